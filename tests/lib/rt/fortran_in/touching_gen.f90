! Reads every line of the cases of touching_rows.cases with the case's
! format, as gfortran reads a row of a table, and writes the table of the
! numbers it took:
!   touching_gen < touching_rows.cases > touching_rows.txt
! A case's layout is the count of numbers read from a line; its source is
! "unit" (each line read from a file) or "from N" (each line read from its
! character N + 1 on). Each line is followed by its status and its values,
! labelled "<line>.<number>".
program touching_gen
  use case_io
  implicit none
  type(test_case) :: c
  integer :: u, i, k, n, ios, skipped
  real(8) :: x(64)
  character(len=16) :: label
  character(len=200) :: buf

  do while (next_case(5, c))
    call emit_header(c)
    read(c%layout, *) n
    skipped = 0
    if (c%source(1:5) == 'from ') read(c%source(6:), *) skipped
    call write_input_file('touching_gen.tmp', c)
    open(newunit=u, file='touching_gen.tmp', status='old', action='read')
    do i = 1, c%nlines
      x = -7.5d0
      if (skipped == 0) then
        read(u, trim(c%format), iostat=ios) x(1:n)
      else
        read(u, '(a)') buf
        read(buf(skipped + 1:c%lens(i)), trim(c%format), iostat=ios) x(1:n)
      end if
      call emit_status(ios)
      do k = 1, n
        write(label, '(i0,a,i0)') i, '.', k
        call emit_real(trim(label), x(k))
      end do
    end do
    close(u, status='delete')
    write(out, '(a)') 'end'
  end do
end program
