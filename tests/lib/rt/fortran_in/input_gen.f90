! Runs every case of a list-directed or formatted case list through gfortran
! and writes the table of what it read.
!   input_gen list  < list_input.cases  > list_input_cases.txt
!   input_gen fixed < fixed_input.cases > fixed_input_cases.txt
! Each layout is a fixed set of receivers with known starting values, so a
! receiver the read leaves alone shows its starting value in the table.
program input_gen
  use case_io
  implicit none
  character(len=8) :: mode
  type(test_case) :: c
  integer :: u

  call get_command_argument(1, mode)
  if (mode /= 'list' .and. mode /= 'fixed') stop 'usage: input_gen list|fixed'
  do while (next_case(5, c))
    call emit_header(c)
    if (c%source == 'unit') then
      call write_input_file('input_gen.tmp', c)
      u = 10
      open(u, file='input_gen.tmp', status='old', action='read')
      call run(c, u, '')
      call emit_next(u)
      close(u, status='delete')
    else if (c%source == 'text') then
      if (c%nlines /= 1) stop 'a text source has one line'
      call run(c, -1, c%lines(1)(1:c%lens(1)))
    else
      stop 'unknown source'
    end if
    write(out, '(a)') 'end'
  end do

contains

  ! One read of the case's layout from unit u, or from text when u < 0.
  subroutine run(c, u, text)
    type(test_case), intent(in) :: c
    integer, intent(in) :: u
    character(len=*), intent(in) :: text
    integer :: ios, i, j
    character(len=16) :: label
    integer :: n, i1, i2, i3, a(4)
    integer(8) :: k
    real(8) :: x, x1, x2, x3, m(2, 3)
    character(len=8) :: s
    character(len=6) :: t1, t2
    character(len=5) :: s5
    logical :: l, l1, l2, l3, l4
    character(len=:), allocatable :: fmt

    n = -7; i1 = -7; i2 = -7; i3 = -7; a = -7; k = -7
    x = -7.5d0; x1 = -7.5d0; x2 = -7.5d0; x3 = -7.5d0; m = -7.5d0
    s = 'sentinel'; t1 = 'zzzzzz'; t2 = 'yyyyyy'; s5 = 'zzzzz'
    l = .false.; l1 = .true.; l2 = .false.; l3 = .true.; l4 = .false.
    ! A fresh copy each time: gfortran caches parsed formats.
    fmt = trim(c%format)

    select case (trim(c%layout))
    case ('mixed')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) n, x, s, l
        else
          read(text, *, iostat=ios) n, x, s, l
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) n, x, s, l
        else
          read(text, fmt, iostat=ios) n, x, s, l
        end if
      end if
      call emit_status(ios)
      call emit_int('n', int(n, 8)); call emit_real('x', x); call emit_text('s', s); call emit_logical('l', l)
    case ('ints3')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) i1, i2, i3
        else
          read(text, *, iostat=ios) i1, i2, i3
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) i1, i2, i3
        else
          read(text, fmt, iostat=ios) i1, i2, i3
        end if
      end if
      call emit_status(ios)
      call emit_int('i1', int(i1, 8)); call emit_int('i2', int(i2, 8)); call emit_int('i3', int(i3, 8))
    case ('reals3')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) x1, x2, x3
        else
          read(text, *, iostat=ios) x1, x2, x3
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) x1, x2, x3
        else
          read(text, fmt, iostat=ios) x1, x2, x3
        end if
      end if
      call emit_status(ios)
      call emit_real('x1', x1); call emit_real('x2', x2); call emit_real('x3', x3)
    case ('int4')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) a
        else
          read(text, *, iostat=ios) a
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) a
        else
          read(text, fmt, iostat=ios) a
        end if
      end if
      call emit_status(ios)
      do i = 1, 4
        write(label, '(a,i0,a)') 'a(', i, ')'
        call emit_int(trim(label), int(a(i), 8))
      end do
    case ('real23')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) m
        else
          read(text, *, iostat=ios) m
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) m
        else
          read(text, fmt, iostat=ios) m
        end if
      end if
      call emit_status(ios)
      do j = 1, 3
        do i = 1, 2
          write(label, '(a,i0,a,i0,a)') 'm(', i, ',', j, ')'
          call emit_real(trim(label), m(i, j))
        end do
      end do
    case ('texts2')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) t1, t2
        else
          read(text, *, iostat=ios) t1, t2
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) t1, t2
        else
          read(text, fmt, iostat=ios) t1, t2
        end if
      end if
      call emit_status(ios)
      call emit_text('t1', t1); call emit_text('t2', t2)
    case ('logic4')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) l1, l2, l3, l4
        else
          read(text, *, iostat=ios) l1, l2, l3, l4
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) l1, l2, l3, l4
        else
          read(text, fmt, iostat=ios) l1, l2, l3, l4
        end if
      end if
      call emit_status(ios)
      call emit_logical('l1', l1); call emit_logical('l2', l2)
      call emit_logical('l3', l3); call emit_logical('l4', l4)
    case ('none')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios)
        else
          read(text, *, iostat=ios)
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios)
        else
          read(text, fmt, iostat=ios)
        end if
      end if
      call emit_status(ios)
    case ('int1')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) n
        else
          read(text, *, iostat=ios) n
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) n
        else
          read(text, fmt, iostat=ios) n
        end if
      end if
      call emit_status(ios)
      call emit_int('n', int(n, 8))
    case ('long1')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) k
        else
          read(text, *, iostat=ios) k
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) k
        else
          read(text, fmt, iostat=ios) k
        end if
      end if
      call emit_status(ios)
      call emit_int('k', k)
    case ('real1')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) x
        else
          read(text, *, iostat=ios) x
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) x
        else
          read(text, fmt, iostat=ios) x
        end if
      end if
      call emit_status(ios)
      call emit_real('x', x)
    case ('text1')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) s5
        else
          read(text, *, iostat=ios) s5
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) s5
        else
          read(text, fmt, iostat=ios) s5
        end if
      end if
      call emit_status(ios)
      call emit_text('s', s5)
    case ('logic1')
      if (mode == 'list') then
        if (u >= 0) then
          read(u, *, iostat=ios) l
        else
          read(text, *, iostat=ios) l
        end if
      else
        if (u >= 0) then
          read(u, fmt, iostat=ios) l
        else
          read(text, fmt, iostat=ios) l
        end if
      end if
      call emit_status(ios)
      call emit_logical('l', l)
    case default
      write(0, *) 'unknown layout ', trim(c%layout)
      stop 1
    end select
  end subroutine

end program
