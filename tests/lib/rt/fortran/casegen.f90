! Helpers shared by the programs that print the expected output tables.
!
! A case is printed as one header line that carries the format and every item
! in an exact form (reals as their bit patterns), followed by the records the
! write statement itself produced on unit 6, followed by an end marker. The
! generator script wraps the records in brackets afterwards, so trailing
! blanks survive review tools and editors.
module casegen
  use iso_fortran_env, only: int32, int64, real32, real64
  use ieee_arithmetic
  implicit none
  private
  public :: section, begin_case, end_header, end_case, put
  public :: inf8, nan8, inf4, nan4, seq8, iseq

  character(len=:), allocatable :: header

  interface put
    module procedure put_i4, put_i8, put_r8, put_r4, put_l, put_s
  end interface put

contains

  subroutine section(name)
    character(len=*), intent(in) :: name
    write(6, '(a)') 'section' // achar(9) // name
  end subroutine section

  subroutine begin_case(fmt)
    character(len=*), intent(in) :: fmt
    header = 'case' // achar(9) // fmt
  end subroutine begin_case

  subroutine end_header()
    write(6, '(a)') header
  end subroutine end_header

  subroutine end_case()
    ! Follows whatever the write left, so a record left open by $ shows up
    ! as text in front of the marker.
    write(6, '(a)') '@end'
  end subroutine end_case

  impure elemental subroutine put_i4(v)
    integer(int32), intent(in) :: v
    character(len=24) :: t
    write(t, '(i0)') v
    header = header // achar(9) // 'i4:' // trim(t)
  end subroutine put_i4

  impure elemental subroutine put_i8(v)
    integer(int64), intent(in) :: v
    character(len=24) :: t
    write(t, '(i0)') v
    header = header // achar(9) // 'i8:' // trim(t)
  end subroutine put_i8

  impure elemental subroutine put_r8(v)
    real(real64), intent(in) :: v
    character(len=16) :: bits
    character(len=32) :: t
    write(bits, '(z16.16)') transfer(v, 0_int64)
    write(t, '(es25.17e3)') v
    header = header // achar(9) // 'r8:' // bits // ':' // trim(adjustl(t))
  end subroutine put_r8

  impure elemental subroutine put_r4(v)
    real(real32), intent(in) :: v
    character(len=8) :: bits
    character(len=32) :: t
    write(bits, '(z8.8)') transfer(v, 0_int32)
    write(t, '(es16.8e2)') v
    header = header // achar(9) // 'r4:' // bits // ':' // trim(adjustl(t))
  end subroutine put_r4

  impure elemental subroutine put_l(v)
    logical, intent(in) :: v
    character(len=1) :: t
    write(t, '(l1)') v
    header = header // achar(9) // 'l:' // t
  end subroutine put_l

  ! The length goes first so that trailing blanks stay with the text.
  impure elemental subroutine put_s(v)
    character(len=*), intent(in) :: v
    character(len=12) :: t
    write(t, '(i0)') len(v)
    header = header // achar(9) // 's:' // trim(t) // ':' // v
  end subroutine put_s

  real(real64) function inf8(sgn)
    integer, intent(in) :: sgn
    inf8 = ieee_value(1.0_real64, ieee_positive_inf)
    if (sgn < 0) inf8 = -inf8
  end function inf8

  real(real64) function nan8()
    nan8 = ieee_value(1.0_real64, ieee_quiet_nan)
  end function nan8

  real(real32) function inf4(sgn)
    integer, intent(in) :: sgn
    inf4 = ieee_value(1.0_real32, ieee_positive_inf)
    if (sgn < 0) inf4 = -inf4
  end function inf4

  real(real32) function nan4()
    nan4 = ieee_value(1.0_real32, ieee_quiet_nan)
  end function nan4

  ! n values first, first+step, ... as real(8) or default integers.
  function seq8(n, first, step) result(v)
    integer, intent(in) :: n
    real(real64), intent(in) :: first, step
    real(real64) :: v(n)
    integer :: i
    v = [(first + (i - 1) * step, i = 1, n)]
  end function seq8

  function iseq(n, first, step) result(v)
    integer, intent(in) :: n, first, step
    integer :: v(n)
    integer :: i
    v = [(first + (i - 1) * step, i = 1, n)]
  end function iseq

end module casegen
