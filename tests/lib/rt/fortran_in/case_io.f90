! Case lists in, expected-value tables out, for the input-engine generators.
!
! A case list holds blocks
!   case <name>
!   <key> <value>          (layout, source, format, reads: what the block needs)
!   line [<text>]          (one input line; the brackets keep trailing blanks)
!   end
! and lines starting with '#' are comments. The table repeats each block with
! the results gfortran produced added before its 'end'.
module case_io
  implicit none
  private
  public :: test_case, next_case, write_input_file, emit_header, emit_status, &
            emit_int, emit_real, emit_logical, emit_text, emit_next, out

  integer, parameter :: max_lines = 40
  integer, parameter :: out = 6

  type :: test_case
    character(len=64) :: name = ''
    character(len=32) :: layout = ''
    character(len=16) :: source = 'unit'
    character(len=200) :: format = ''
    character(len=200) :: reads = ''
    integer :: nlines = 0
    character(len=200) :: lines(max_lines) = ''
    integer :: lens(max_lines) = 0
  end type

contains

  ! Reads the next block; .false. at the end of the list.
  logical function next_case(unit, c) result(found)
    integer, intent(in) :: unit
    type(test_case), intent(out) :: c
    character(len=400) :: buf
    integer :: ios, first, last, sp
    found = .false.
    do
      read(unit, '(a)', iostat=ios) buf
      if (ios /= 0) then
        if (found) stop 'case list ends inside a case'
        return
      end if
      if (len_trim(buf) == 0 .or. buf(1:1) == '#') cycle
      sp = index(buf, ' ')
      select case (buf(1:sp - 1))
      case ('case')
        c%name = adjustl(buf(sp + 1:))
        found = .true.
      case ('layout')
        c%layout = adjustl(buf(sp + 1:))
      case ('source')
        c%source = adjustl(buf(sp + 1:))
      case ('format')
        c%format = adjustl(buf(sp + 1:))
      case ('reads')
        c%reads = adjustl(buf(sp + 1:))
      case ('line')
        first = index(buf, '[')
        last = index(buf, ']', back=.true.)
        if (first == 0 .or. last < first) stop 'line without [...]'
        c%nlines = c%nlines + 1
        c%lines(c%nlines) = buf(first + 1:last - 1)
        c%lens(c%nlines) = last - first - 1
      case ('end')
        if (.not. found) stop 'end without case'
        return
      case default
        write(0, *) 'unknown key: ', trim(buf)
        stop 1
      end select
    end do
  end function

  ! The case's lines as a file, each ended by a line feed.
  subroutine write_input_file(path, c)
    character(len=*), intent(in) :: path
    type(test_case), intent(in) :: c
    integer :: u, i
    open(newunit=u, file=path, status='replace', access='stream', form='unformatted')
    do i = 1, c%nlines
      write(u) c%lines(i)(1:c%lens(i)) // achar(10)
    end do
    close(u)
  end subroutine

  subroutine emit_header(c)
    type(test_case), intent(in) :: c
    integer :: i
    write(out, '(a)') 'case ' // trim(c%name)
    if (len_trim(c%layout) > 0) write(out, '(a)') 'layout ' // trim(c%layout)
    write(out, '(a)') 'source ' // trim(c%source)
    if (len_trim(c%format) > 0) write(out, '(a)') 'format ' // trim(c%format)
    if (len_trim(c%reads) > 0) write(out, '(a)') 'reads ' // trim(c%reads)
    do i = 1, c%nlines
      write(out, '(a)') 'line [' // c%lines(i)(1:c%lens(i)) // ']'
    end do
  end subroutine

  subroutine emit_status(ios)
    integer, intent(in) :: ios
    if (ios == 0) then
      write(out, '(a)') 'status ok'
    else if (ios < 0) then
      write(out, '(a)') 'status end'
    else
      write(out, '(a)') 'status error'
    end if
  end subroutine

  subroutine emit_int(label, v)
    character(len=*), intent(in) :: label
    integer(8), intent(in) :: v
    character(len=32) :: s
    write(s, '(i0)') v
    write(out, '(a)') 'value ' // label // ' ' // trim(s)
  end subroutine

  subroutine emit_real(label, v)
    character(len=*), intent(in) :: label
    real(8), intent(in) :: v
    character(len=32) :: s
    write(s, '(es26.16e3)') v
    write(out, '(a)') 'value ' // label // ' ' // trim(adjustl(s))
  end subroutine

  subroutine emit_logical(label, v)
    character(len=*), intent(in) :: label
    logical, intent(in) :: v
    if (v) then
      write(out, '(a)') 'value ' // label // ' T'
    else
      write(out, '(a)') 'value ' // label // ' F'
    end if
  end subroutine

  ! Text without its trailing blanks: the reader of the table knows the
  ! declared length and pads it back.
  subroutine emit_text(label, v)
    character(len=*), intent(in) :: label, v
    write(out, '(a)') 'value ' // label // ' [' // trim(v) // ']'
  end subroutine

  ! The line a unit stands before after the reads.
  subroutine emit_next(unit)
    integer, intent(in) :: unit
    character(len=400) :: buf
    integer :: ios, n
    read(unit, '(a)', iostat=ios, size=n, advance='no') buf
    if (ios > 0) then
      write(out, '(a)') 'next <error>'
    else if (is_iostat_end(ios)) then
      write(out, '(a)') 'next <eof>'
    else
      write(out, '(a)') 'next [' // buf(1:n) // ']'
    end if
  end subroutine

end module
