! Writes the reference files of the two result layouts that no run writes,
! record by record from their layouts, with gfortran's own formatted output:
!
! - the older layout for the 4-atom fixture (n3 = 12) of
!   other_layouts_test.cpp: kvx.dint.dat, .abs, .rrs1 and .rrs2. The
!   fixture is the pair of ../result_files/make_reference.f90 with an
!   internal-coordinate displacement set and the internal-coordinate
!   Duschinsky pair s_o added; dushin_int is set and dint_type is 1, so s_o
!   is written. State 2's s_o is not the transpose of state 1's, so that the
!   index pair of sheet 2 shows.
! - the block layout for an 8-row block basis (3 atoms; full rows 1, 2, 4 to
!   9 kept, so the sixth kept row holds full row 7): kvx.block_diag.dat,
!   .mth, .abs, .rrs1 and .rrs2, with dush_block_diag "set diag" (suffix
!   "_diag") and if_rrs set. Two labels are blank and are written as "A".
!   The fixed orthogonality tolerance is the single-precision 0.01, so an
!   overlap of exactly 0.01 in double precision is listed.
!
! The numbers are made by the same operations, in the same order, as the C++
! fixtures, so that both hold the same doubles. Regenerate with
! generate_reference.sh (needs gfortran) and commit the files it writes.
module record_layouts
  implicit none
  double precision, parameter :: c = 219474.6307d0

contains

  ! BEGIN_DATA_1 to END_DESCRIPTION_1: the five lines of these layouts, the
  ! legend and the zero-point energies (cm-1).
  subroutine description(u, zpe)
    integer, intent(in) :: u
    double precision, intent(in) :: zpe(3)
    write(u, '(a,i1)') 'BEGIN_DATA_', 1
    write(u, '(a,i1)') '  BEGIN_DESCRIPTION_', 1
    write(u, '(a)') '    Qg = S Qe + D'
    write(u, '(a)') '    Fix g of S(g,e), change e of S(g,e)'
    write(u, '(a)') '    DATA for Absorption'
    write(u, '(a)') '    1              : ground  state'
    write(u, '(a)') '    2              : excited state'
    write(u, '(a)') '    n              : index of mode, from 1 to 3n'
    write(u, '(a)') '    m              : index of mode, from 1 to 3n-6'
    write(u, '(a)') '    sym            : irreducible representation'
    write(u, '(a)') '    freq   (cm-1 ) : frequency'
    write(u, '(a)') '    D      (a.u. ) : displacement of mode'
    write(u, '(a)') '    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)'
    write(u, '(a)') '    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 '
    write(u, '(a)') '    lam    (cm-1 ) : reorganization energy, lam = HR * \hbar * freq'
    write(u, '(a,f15.7,a)') '    ZPE1 (Ground ) : ', zpe(1), ' cm-1'
    write(u, '(a,f15.7,a)') '    ZPE2 (Excited) : ', zpe(2), ' cm-1'
    write(u, '(a,f15.7,a)') '    ZPE2 - ZPE1    : ', zpe(3), ' cm-1'
    write(u, '(a,i1)') '  END_DESCRIPTION_', 1
    write(u, '(a,i1)') '  BEGIN_OUTPUT_', 1
    write(u, '(a)') repeat('=', 136)
    write(u, '(2a4,2(a5,a8,3a11,a8),2a5,a9)') 'n', 'm', 'sym1', 'freq1', 'D1', 'delta1', 'HR1', 'lam1', &
        'sym2', 'freq2', 'D2', 'delta2', 'HR2', 'lam2', 'g', 'e', 'S(g,e)'
    write(u, '(a)') repeat('-', 136)
  end subroutine description

  subroutine mode_row(u, n, m, sym1, f1, d1, delta1, hr1, lam1, sym2, f2, d2, delta2, hr2, lam2, g, e, sge)
    integer, intent(in) :: u, n, m, g, e
    character(len=*), intent(in) :: sym1, sym2
    double precision, intent(in) :: f1, d1, delta1, hr1, lam1, f2, d2, delta2, hr2, lam2, sge
    write(u, '(2i4,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)') n, m, &
        trim(sym1), f1, d1, delta1, hr1, lam1, trim(sym2), f2, d2, delta2, hr2, lam2, g, e, sge
  end subroutine mode_row

  ! From the rule after the mode rows to the empty record after END_DATA_1.
  subroutine table_end(u, total)
    integer, intent(in) :: u
    double precision, intent(in) :: total(2)
    write(u, '(a)') repeat('-', 136)
    write(u, '(a,2x,2f21.6)') '  Total reorganization energy (cm-1):', total(1), total(2)
    write(u, '(a)') repeat('-', 136)
    write(u, '(a,i1)') '  END_OUTPUT_', 1
    write(u, '(a,i1)') 'END_DATA_', 1
    write(u, *)
  end subroutine table_end

  subroutine dush_begin(u, p, delta_s)
    integer, intent(in) :: u, p
    double precision, intent(in) :: delta_s
    write(u, '(a,i1,4x,a,f7.2,a)') 'BEGIN_DUSH_', p, ' Delta DUSH = ', 100.0d0 * delta_s, ' %'
    write(u, '(a,i1)') '  BEGIN_DUSH_INFORMATION', p
    if (p == 1) then
      write(u, '(a)') '  Qg = S(g,e) Qe + Dg'
    else
      write(u, '(a)') '  Qe = S(e,g) Qg + De'
    end if
    write(u, '(a,i1)') '  END_DUSH_INFORMATION', p
    write(u, '(a,i1)') '  BEGIN_DUSH_DATA_', p
    write(u, '(a)') repeat('-', 136)
  end subroutine dush_begin

  ! From the rule after the matrix rows to END_DUSH_p: the orthogonality
  ! test of o with the tolerance eps (printed F13.6).
  subroutine dush_end(u, p, n, o, eps)
    integer, intent(in) :: u, p, n
    double precision, intent(in) :: o(n, n), eps
    integer :: i, j
    write(u, '(a)') repeat('-', 136)
    write(u, '(a,i1)') '  END_DUSH_DATA_', p
    write(u, '(a,f13.6)') '  BEGIN_DUSH_ORTH_TEST EPS = ', eps
    do i = 1, n
      do j = 1, n
        if (i == j) then
          if (abs(abs(o(i, i)) - 1.0d0) > eps) write(u, '(2i6,f13.6)') i, j, o(i, j)
        else
          if (abs(o(i, j)) > eps) write(u, '(2i6,f13.6)') i, j, o(i, j)
        end if
      end do
    end do
    write(u, '(a)') '  END_DUSH_ORTH_TEST'
    write(u, '(a,i1)') 'END_DUSH_', p
  end subroutine dush_end

  ! The two sheets of s as plain tables, n fields of (2x,f9.5) a row.
  subroutine matrix_file(u, name, n, s)
    integer, intent(in) :: u, n
    character(len=*), intent(in) :: name
    double precision, intent(in) :: s(n, n, 2)
    character(len=20) :: row_format
    integer :: i, j
    write(row_format, '(a,i0,a)') '(', n, '(2x,f9.5))'
    open(u, file=name, status='unknown', recl=11 * n)
    write(u, '(a)') '#DUSH1 Qg = S(g,e) Qe + Dg'
    do i = 1, n
      write(u, row_format) (s(i, j, 1), j = 1, n)
    end do
    write(u, '(a)') '#DUSH2 Qe = S(e,g) Qg + De'
    do i = 1, n
      write(u, row_format) (s(i, j, 2), j = 1, n)
    end do
    close(u)
  end subroutine matrix_file

  ! O(i,j) = sum over k of a(k,i) a(k,j): the overlaps of the columns of a.
  subroutine column_overlaps(n, a, o)
    integer, intent(in) :: n
    double precision, intent(in) :: a(n, n)
    double precision, intent(out) :: o(n, n)
    double precision :: sum
    integer :: i, j, k
    do i = 1, n
      do j = 1, n
        sum = 0.0d0
        do k = 1, n
          sum = sum + a(k, i) * a(k, j)
        end do
        o(i, j) = sum
      end do
    end do
  end subroutine column_overlaps

  ! The Duschinsky deviation: 1 - the mean |a(i,i)| over rows 7 to n.
  double precision function deviation(n, a)
    integer, intent(in) :: n
    double precision, intent(in) :: a(n, n)
    double precision :: sum
    integer :: i
    sum = 0.0d0
    do i = 7, n
      sum = sum + abs(a(i, i))
    end do
    deviation = 1.0d0 - sum / dble(n - 6)
  end function deviation

  ! One matrix row of a DUSH block: its mode line and its values.
  subroutine dush_row(u, i, n, row)
    integer, intent(in) :: u, i, n
    double precision, intent(in) :: row(n)
    integer :: j
    write(u, '(2x,a,2x,i6)') 'MODE', i
    write(u, '(10(es13.6,1x))') (row(j), j = 1, n)
  end subroutine dush_row

  subroutine basic_info(u, natom, n)
    integer, intent(in) :: u, natom, n
    write(u, '(a)') 'BEGIN_BASIC_INFO'
    write(u, '(i4,a)') natom, '  # num of atoms '
    write(u, '(i4,a)') n, '  # num of modes '
    write(u, '(a)') 'END_BASIC_INFO'
    write(u, *)
  end subroutine basic_info

end module record_layouts

program make_reference
  use record_layouts
  implicit none
  call older_layout()
  call block_layout()

contains

  subroutine older_layout()
    integer, parameter :: natom = 4, n3 = 12
    double precision, parameter :: eps_test_orth = 0.001d0
    double precision :: freq(n3, 2), d(n3, 2), d_c(n3, 2), d0_c(n3, 2), hr_c(n3, 2), lam_c(n3, 2)
    double precision :: lamt_c(2), freqt(2), e00(3)
    double precision :: s1(n3, n3), s2(n3, n3)
    character(len=6) :: irrep(n3, 2)
    integer :: order(n3, 2)
    double precision :: s_order(n3, n3, 2), s_orth(n3, n3), delta_s
    integer :: i, j, p, j1, j2, udat, urrs1, urrs2
    character(len=4), parameter :: labels1(4) = (/ 'A1  ', 'A2  ', 'B1  ', 'B2  ' /)

    include '../result_files/four_atom_pair.inc'
    do p = 1, 2
      freqt(p) = 0.0d0
      do i = 7, n3
        freqt(p) = freqt(p) + abs(freq(i, p))
      end do
    end do
    ! The internal-coordinate set.
    do i = 1, n3
      d_c(i, 1) = d(i, 1) * 0.5d0 + 0.01d0 * i
      d_c(i, 2) = d(i, 2) * (-0.75d0) + 0.02d0
    end do
    do p = 1, 2
      lamt_c(p) = 0.0d0
      do i = 1, n3
        d0_c(i, p) = d_c(i, p) * sqrt(abs(freq(i, p)))
        hr_c(i, p) = 0.5d0 * d0_c(i, p) * d0_c(i, p)
        lam_c(i, p) = hr_c(i, p) * freq(i, p)
        lamt_c(p) = lamt_c(p) + lam_c(i, p)
      end do
    end do
    ! s_o of state 1 and of state 2.
    s1 = 0.0d0
    s2 = 0.0d0
    do i = 1, n3
      s1(i, i) = 1.0d0
      s2(i, i) = 1.0d0
    end do
    s1(7, 7) = 0.6d0
    s1(7, 8) = 0.8d0
    s1(8, 7) = -0.8d0
    s1(8, 8) = 0.6d0
    s1(9, 10) = 0.02d0
    s2(10, 10) = 0.9d0
    s2(10, 12) = 0.3d0
    s2(12, 10) = -0.3d0
    s2(12, 12) = 0.9d0
    s2(7, 9) = -0.125d0

    e00(1) = 0.5d0 * freqt(1)
    e00(2) = 0.5d0 * freqt(2)
    e00(3) = e00(2) - e00(1)
    ! Both sheets take row i from state 1's pairing and column j from state
    ! 2's.
    do i = 1, n3
      do j = 1, n3
        s_order(i, j, 1) = s1(order(i, 1), order(j, 2))
        s_order(i, j, 2) = s2(order(j, 2), order(i, 1))
      end do
    end do
    call column_overlaps(n3, s_order(:, :, 1), s_orth)
    delta_s = deviation(n3, s_order(:, :, 1))

    urrs1 = 101
    urrs2 = 102
    udat = 103
    open(urrs1, file='kvx.dint.rrs1', status='unknown')
    open(urrs2, file='kvx.dint.rrs2', status='unknown')
    open(udat, file='kvx.dint.dat', status='unknown')
    call basic_info(udat, natom, n3)
    call description(udat, e00 * c)
    do i = 1, n3
      j1 = order(i, 1)
      j2 = order(i, 2)
      write(urrs1, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, d0_c(j2, 2)
      call mode_row(udat, i, max(0, i - 6), &
          irrep(j1, 1), freq(j1, 1) * c, d_c(j1, 1), d0_c(j1, 1), hr_c(j1, 1), lam_c(j1, 1) * c, &
          irrep(j2, 2), freq(j2, 2) * c, d_c(j2, 2), d0_c(j2, 2), hr_c(j2, 2), lam_c(j2, 2) * c, &
          j1, j2, s_order(i, i, 1))
      if (i <= 6) then
        write(urrs1, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, sqrt(abs(freq(j2, 2))) * d_c(j2, 2)
      else
        write(urrs2, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, sqrt(abs(freq(j2, 2))) * d_c(j2, 2)
      end if
    end do
    call table_end(udat, lamt_c * c)
    do p = 1, 2
      call dush_begin(udat, p, delta_s)
      do i = 1, n3
        if (p == 2) then
          write(urrs1, '(5(2x,d15.8))') (s_order(i, j, 2), j = 1, n3)
          if (i >= 7) write(urrs2, '(5(2x,d15.8))') (s_order(i, j, 2), j = 7, n3)
        end if
        call dush_row(udat, i, n3, s_order(i, :, p))
      end do
      call dush_end(udat, p, n3, s_orth, eps_test_orth)
    end do
    close(udat)
    close(urrs1)
    close(urrs2)
    call matrix_file(104, 'kvx.dint.abs', n3, abs(s_order))
  end subroutine older_layout

  subroutine block_layout()
    integer, parameter :: natom = 3, m = 8
    real, parameter :: eps = 0.01
    integer :: new_n(m), new_m(m), new_g(m), new_e(m)
    character(len=4) :: new_symm(m, 2)
    double precision :: new_freq(m, 2), new_freq_au(m, 2), new_d(m, 2), new_delta(m, 2)
    double precision :: new_hr(m, 2), new_lam(m, 2), new_sge(m), new_lamt(2), new_e00(3)
    double precision :: new_dush(m, m, 2), o(m, m), delta_s
    integer :: i, j, p, udat, urrs1, urrs2

    do i = 1, m
      if (i <= 2) then
        new_n(i) = i
      else
        new_n(i) = i + 1
      end if
      new_m(i) = 0
      if (i > 6) new_m(i) = new_n(i) - 6
      new_g(i) = new_n(i)
      new_e(i) = new_n(i)
      if (mod(i, 2) == 1) then
        new_symm(i, 1) = 'A1'
        new_symm(i, 2) = 'Bg'
      else
        new_symm(i, 1) = 'B2'
        new_symm(i, 2) = 'Au'
      end if
      if (i <= 6) then
        new_freq(i, 1) = 10.0d0 * i
        new_freq(i, 2) = -5.0d0 * i
      else
        new_freq(i, 1) = 1000.0d0 + 250.25d0 * (i - 6)
        new_freq(i, 2) = 950.5d0 + 300.0d0 * (i - 6)
      end if
      new_d(i, 1) = (i - 4.5d0) * 0.75d0
      new_d(i, 2) = -(i * i) * 0.05d0
    end do
    new_e(7) = 9
    new_e(8) = 8
    new_symm(3, 2) = ' '
    new_symm(5, 1) = ' '
    new_freq(7, 2) = -210.5d0
    do p = 1, 2
      new_lamt(p) = 0.0d0
      new_e00(p) = 0.0d0
      do i = 1, m
        new_freq_au(i, p) = new_freq(i, p) / c
        new_delta(i, p) = new_d(i, p) * sqrt(abs(new_freq_au(i, p)))
        new_hr(i, p) = 0.5d0 * new_delta(i, p) * new_delta(i, p)
        new_lam(i, p) = new_hr(i, p) * new_freq(i, p)
        if (i > 6) then
          new_e00(p) = new_e00(p) + new_freq(i, p)
          new_lamt(p) = new_lamt(p) + new_lam(i, p)
        end if
      end do
      new_e00(p) = new_e00(p) * 0.5d0
    end do
    new_e00(3) = new_e00(2) - new_e00(1)

    new_dush = 0.0d0
    do i = 1, m
      new_dush(i, i, 1) = 1.0d0
    end do
    new_dush(7, 7, 1) = 0.8d0
    new_dush(7, 8, 1) = 0.6d0
    new_dush(8, 7, 1) = -0.6d0
    new_dush(8, 8, 1) = 0.8d0
    new_dush(2, 5, 1) = 0.05d0
    new_dush(4, 4, 1) = 0.98d0
    new_dush(1, 6, 1) = 0.01d0
    do i = 1, m
      do j = 1, m
        new_dush(i, j, 2) = new_dush(j, i, 1)
      end do
    end do
    new_dush(3, 8, 2) = -0.5d0
    do i = 1, m
      new_sge(i) = new_dush(i, i, 1)
    end do

    ! What the writer forms: "A" for blank labels, the row overlaps of S1
    ! and the deviation of its diagonal.
    do i = 1, m
      do p = 1, 2
        if (len_trim(new_symm(i, p)) == 0) new_symm(i, p) = 'A'
      end do
    end do
    call column_overlaps(m, transpose(new_dush(:, :, 1)), o)
    delta_s = deviation(m, new_dush(:, :, 1))

    urrs1 = 101
    urrs2 = 102
    udat = 103
    open(urrs1, file='kvx.block_diag.rrs1')
    open(urrs2, file='kvx.block_diag.rrs2')
    open(udat, file='kvx.block_diag.dat')
    call basic_info(udat, natom, m)
    call description(udat, new_e00)
    do i = 1, m
      write(urrs1, '(3(2x,f12.6))') new_freq(i, 1), new_freq(i, 2), new_delta(i, 2)
      if (i > 6) write(urrs2, '(3(2x,f12.6))') new_freq(i, 1), new_freq(i, 2), new_delta(i, 2)
      call mode_row(udat, new_n(i), new_m(i), &
          new_symm(i, 1), new_freq(i, 1), new_d(i, 1), new_delta(i, 1), new_hr(i, 1), new_lam(i, 1), &
          new_symm(i, 2), new_freq(i, 2), new_d(i, 2), new_delta(i, 2), new_hr(i, 2), new_lam(i, 2), &
          new_g(i), new_e(i), new_sge(i))
    end do
    call table_end(udat, new_lamt)
    do p = 1, 2
      call dush_begin(udat, p, delta_s)
      do i = 1, m
        write(urrs1, '(5(2x,d15.8))') (new_dush(i, j, p), j = 1, m)
        if (i > 6) write(urrs2, '(5(2x,d15.8))') (new_dush(i, j, p), j = 7, m)
        call dush_row(udat, i, m, new_dush(i, :, p))
      end do
      call dush_end(udat, p, m, o, dble(eps))
    end do
    close(udat)
    close(urrs1)
    close(urrs2)
    call matrix_file(79, 'kvx.block_diag.mth', m, new_dush)
    call matrix_file(79, 'kvx.block_diag.abs', m, abs(new_dush))
  end subroutine block_layout

end program make_reference
