! Runs every case of namelist.cases through gfortran and writes the table of
! what it read:  namelist_gen < namelist.cases > namelist_cases.txt
! A case's "reads" lists the groups read one after another from the same unit
! (kvx when absent); the table gives the status of each read, then every
! variable, starting values included, and the line the unit stands before.
program namelist_gen
  use case_io
  implicit none
  type(test_case) :: c

  integer :: natom
  real(8) :: mass_atom(4)
  logical :: if_symm
  character(len=5) :: modify_mode
  character(len=200) :: ffreq(2)
  character(len=4) :: def_add_int_coord_c(5, 2)
  real(8) :: geom(3, 2)
  integer :: nlist(-1:2)
  logical :: flags(3)
  real(8) :: temp
  integer(8) :: seed
  integer :: other
  character(len=8) :: label
  namelist /kvx/ natom, mass_atom, if_symm, modify_mode, ffreq, def_add_int_coord_c, geom, nlist, flags, &
                 temp, seed
  namelist /extra/ other, label

  integer, parameter :: u = 10
  integer :: ios, i, j, p, q
  character(len=200) :: reads, group
  character(len=32) :: lab

  do while (next_case(5, c))
    call emit_header(c)
    natom = -7; mass_atom = -7.5d0; if_symm = .false.; modify_mode = 'zzzzz'
    ffreq = 'ff'; def_add_int_coord_c = 'qqqq'; geom = -7.5d0; nlist = -7
    flags = [.true., .false., .true.]; temp = -7.5d0; seed = -7; other = -1; label = 'none'

    call write_input_file('namelist_gen.tmp', c)
    open(u, file='namelist_gen.tmp', status='old', action='read')
    reads = c%reads
    if (len_trim(reads) == 0) reads = 'kvx'
    p = 1
    do while (p <= len_trim(reads))
      q = index(reads(p:), ' ')
      group = reads(p:p + q - 2)
      p = p + q
      select case (trim(group))
      case ('kvx')
        read(u, nml=kvx, iostat=ios)
      case ('extra')
        read(u, nml=extra, iostat=ios)
      case default
        stop 'unknown group'
      end select
      call emit_status(ios)
      if (ios /= 0) exit
    end do

    call emit_int('natom', int(natom, 8))
    do i = 1, 4
      write(lab, '(a,i0,a)') 'mass_atom(', i, ')'
      call emit_real(trim(lab), mass_atom(i))
    end do
    call emit_logical('if_symm', if_symm)
    call emit_text('modify_mode', modify_mode)
    do i = 1, 2
      write(lab, '(a,i0,a)') 'ffreq(', i, ')'
      call emit_text(trim(lab), ffreq(i))
    end do
    do j = 1, 2
      do i = 1, 5
        write(lab, '(a,i0,a,i0,a)') 'def_add_int_coord_c(', i, ',', j, ')'
        call emit_text(trim(lab), def_add_int_coord_c(i, j))
      end do
    end do
    do j = 1, 2
      do i = 1, 3
        write(lab, '(a,i0,a,i0,a)') 'geom(', i, ',', j, ')'
        call emit_real(trim(lab), geom(i, j))
      end do
    end do
    do i = -1, 2
      write(lab, '(a,i0,a)') 'nlist(', i, ')'
      call emit_int(trim(lab), int(nlist(i), 8))
    end do
    do i = 1, 3
      write(lab, '(a,i0,a)') 'flags(', i, ')'
      call emit_logical(trim(lab), flags(i))
    end do
    call emit_real('temp', temp)
    call emit_int('seed', seed)
    call emit_int('other', int(other, 8))
    call emit_text('label', label)
    if (ios == 0) then
      call emit_next(u)
    else
      write(out, '(a)') 'next <error>'
    end if
    close(u, status='delete')
    write(out, '(a)') 'end'
  end do
end program
