! Writes the reference result-file family of the 4-atom fixture (n3 = 12)
! that result_files_test.cpp builds: kvx.cart.dat, .abs, .bin, .rrs1 and
! .rrs2, record by record from the layouts of the result file and its
! companions, with gfortran's own formatted and unformatted output.
!
! The fixture's numbers are made by the same few operations, in the same
! order, on both sides, so that both hold the same doubles. Regenerate with
! generate_reference.sh (needs gfortran) and commit the files it writes.
program make_reference
  implicit none
  integer, parameter :: natom = 4, n3 = 12
  double precision, parameter :: c = 219474.6307d0, debye = 2.541580252938d0
  double precision, parameter :: eps_test_orth = 0.001d0
  integer, parameter :: print_level = 0
  logical, parameter :: if_cal_reorg = .true.

  double precision :: freq(n3, 2), d(n3, 2), d0(n3, 2), hr(n3, 2), lam(n3, 2)
  double precision :: lamt(2), freqt(2), e00(3)
  double precision :: s1(n3, n3), s2(n3, n3)
  double precision :: qe(2, 2), qe_reorg(2), tdpl(3, 2), tdplr(2)
  character(len=6) :: irrep(n3, 2)
  integer :: order(n3, 2)
  double precision :: s_order(n3, n3, 2), sabs_order(n3, n3, 2), s_orth(n3, n3), delta_s, sum
  integer :: i, j, k, p, j1, j2, udat, ubin, urrs1, urrs2, uabs
  character(len=20) :: abs_format
  character(len=4), parameter :: labels1(4) = (/ 'A1  ', 'A2  ', 'B1  ', 'B2  ' /)

  ! ---- the fixture --------------------------------------------------------
  include 'four_atom_pair.inc'
  do p = 1, 2
    lamt(p) = 0.0d0
    freqt(p) = 0.0d0
    do i = 1, n3
      d0(i, p) = d(i, p) * sqrt(abs(freq(i, p)))
      hr(i, p) = 0.5d0 * d0(i, p) * d0(i, p)
      lam(i, p) = hr(i, p) * freq(i, p)
      lamt(p) = lamt(p) + lam(i, p)
      if (i >= 7) freqt(p) = freqt(p) + abs(freq(i, p))
    end do
  end do

  s1 = 0.0d0
  do i = 1, n3
    s1(i, i) = 1.0d0
  end do
  s1(7, 7) = 0.8d0
  s1(7, 8) = 0.6d0
  s1(8, 7) = -0.6d0
  s1(8, 8) = 0.8d0
  s1(11, 11) = 0.99d0
  s1(11, 12) = 0.06d0
  s1(12, 11) = -0.05d0
  s1(12, 12) = 0.97d0
  s2 = transpose(s1)

  qe(1, 1) = -114.5d0
  qe(2, 1) = -114.2d0
  qe(1, 2) = -114.49d0
  qe(2, 2) = -114.21d0
  qe_reorg(1) = qe(1, 2) - qe(1, 1)
  qe_reorg(2) = qe(2, 1) - qe(2, 2)
  tdpl(:, 1) = (/ 0.1d0, -0.2d0, 0.3d0 /)
  tdpl(:, 2) = (/ 0.0d0, 0.5d0, -0.25d0 /)
  do p = 1, 2
    tdplr(p) = sqrt(tdpl(1, p) * tdpl(1, p) + tdpl(2, p) * tdpl(2, p) + tdpl(3, p) * tdpl(3, p))
  end do

  ! ---- working data -------------------------------------------------------
  e00(1) = 0.5d0 * freqt(1)
  e00(2) = 0.5d0 * freqt(2)
  e00(3) = e00(2) - e00(1)
  do i = 1, n3
    do j = 1, n3
      s_order(i, j, 1) = s1(order(i, 1), order(j, 2))
      sabs_order(i, j, 1) = abs(s_order(i, j, 1))
    end do
  end do
  do i = 1, n3
    do j = 1, n3
      s_order(i, j, 2) = s2(order(i, 2), order(j, 1))
      sabs_order(i, j, 2) = abs(s_order(i, j, 2))
    end do
  end do
  do i = 1, n3
    do j = 1, n3
      sum = 0.0d0
      do k = 1, n3
        sum = sum + s_order(k, i, 1) * s_order(k, j, 1)
      end do
      s_orth(i, j) = sum
    end do
  end do
  sum = 0.0d0
  do i = 7, n3
    sum = sum + abs(s_order(i, i, 1))
  end do
  delta_s = 1.0d0 - sum / dble(n3 - 6)

  ! ---- the files ----------------------------------------------------------
  urrs1 = 101
  urrs2 = 102
  udat = 103
  ubin = 104
  uabs = 105
  open(urrs1, file='kvx.cart.rrs1', status='unknown')
  open(urrs2, file='kvx.cart.rrs2', status='unknown')
  open(udat, file='kvx.cart.dat', status='unknown')
  open(ubin, file='kvx.cart.bin', status='unknown', form='unformatted', access='sequential')

  write(udat, '(a)') 'BEGIN_BASIC_INFO'
  write(udat, '(i4,a)') natom, '  # num of atoms '
  write(udat, '(i4,a)') n3, '  # num of modes '
  write(ubin) n3
  write(udat, '(a)') 'END_BASIC_INFO'
  write(udat, *)
  write(udat, '(a,i1)') 'BEGIN_DATA_', 1
  write(udat, '(a,i1)') '  BEGIN_DESCRIPTION_', 1
  write(udat, *)
  write(udat, *) '                2         2'
  write(udat, *) '                 2       2'
  write(udat, *) '                  2     2'
  write(udat, *) '              D2  |2   2'
  write(udat, *) '                  | 222'
  write(udat, *) '                  |  |'
  write(udat, *) '                  |  |'
  write(udat, *) '             1    |  | 1'
  write(udat, *) '              1   |  |1'
  write(udat, *) '               1  |  1'
  write(udat, *) '                1 | 1  D1'
  write(udat, *) '                 111'
  write(udat, *)
  write(udat, '(a)') '    Q1 = S(1 <- 2) Q2 + D2'
  write(udat, '(a)') '    Q1 = S2        Q2 + D2'
  write(udat, '(a)') '    Q2 = S(2 <- 1) Q1 + D1'
  write(udat, '(a)') '    Q2 = S1        Q1 + D1'
  write(udat, '(a)') '    n              : index of mode, from 1 to 3n'
  write(udat, '(a)') '    m              : index of mode, from 1 to 3n-6'
  write(udat, '(a)') '    sym            : irreducible representation'
  write(udat, '(a)') '    freq   (cm-1 ) : frequency'
  write(udat, '(a)') '    D      (a.u. ) : displacement of mode'
  write(udat, '(a)') '    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)'
  write(udat, '(a)') '    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 '
  write(udat, '(a)') '    lam    (cm-1 ) : reorganization energy, lam = HR * \hbar * freq'
  write(udat, '(a,f15.7,a)') '    ZPE1 (Ground ) : ', e00(1) * c, ' cm-1'
  write(udat, '(a,f15.7,a)') '    ZPE2 (Excited) : ', e00(2) * c, ' cm-1'
  write(udat, '(a,f15.7,a)') '    ZPE2 - ZPE1    : ', e00(3) * c, ' cm-1'
  write(udat, '(a,i1)') '  END_DESCRIPTION_', 1
  write(udat, '(a,i1)') '  BEGIN_OUTPUT_', 1
  write(udat, '(a)') repeat('=', 136)
  write(udat, '(2a4,2(a5,a8,3a11,a8),2a5,a9)') 'n', 'm', 'sym1', 'freq1', 'D1', 'delta1', 'HR1', 'lam1', &
      'sym2', 'freq2', 'D2', 'delta2', 'HR2', 'lam2', 'g', 'e', 'S(g,e)'
  write(udat, '(a)') repeat('-', 136)
  do i = 1, n3
    j1 = order(i, 1)
    j2 = order(i, 2)
    write(urrs1, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, d0(j2, 2)
    write(udat, '(2i4,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)') i, max(0, i - 6), &
        adjustr_to5(irrep(j1, 1)), freq(j1, 1) * c, d(j1, 1), d0(j1, 1), hr(j1, 1), lam(j1, 1) * c, &
        adjustr_to5(irrep(j2, 2)), freq(j2, 2) * c, d(j2, 2), d0(j2, 2), hr(j2, 2), lam(j2, 2) * c, &
        j1, j2, s_order(i, i, 1)
    write(ubin) freq(j1, 1) * c
    write(ubin) d(j1, 1)
    write(ubin) hr(j1, 1)
    write(ubin) lam(j1, 1) * c
    write(ubin) freq(j2, 2) * c
    write(ubin) d(j2, 2)
    write(ubin) hr(j2, 2)
    write(ubin) lam(j2, 2) * c
    write(ubin) j1
    write(ubin) j2
    if (i <= 6) then
      write(urrs1, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, sqrt(abs(freq(j2, 2))) * d(j2, 2)
    else
      write(urrs2, '(3(2x,f12.6))') freq(j1, 1) * c, freq(j2, 2) * c, sqrt(abs(freq(j2, 2))) * d(j2, 2)
    end if
  end do
  write(udat, '(a)') repeat('-', 136)
  if (print_level == 0) then
    write(udat, '(a,2x,2f18.6)') '  Total reorganization energy      (cm-1):', lamt(1) * c, lamt(2) * c
  else
    write(udat, '(a,2x,2f18.6)') '  Total reorganization energy (NM) (cm-1):', lamt(1) * c, lamt(2) * c
  end if
  write(udat, '(a)') repeat('-', 136)
  if (if_cal_reorg) then
    write(udat, '(a,2x,2f18.6)') '  energy (state 1)                   (au):', qe(1, 1), qe(2, 1)
    write(udat, '(a,2x,2f18.6)') '  energy (state 2)                   (au):', qe(1, 2), qe(2, 2)
    write(udat, '(a)') repeat('-', 136)
    write(udat, '(a,2x,2f18.6)') '  Total reorganization energy (QM) (cm-1):', qe_reorg(1) * c, qe_reorg(2) * c
    write(udat, '(a,2x,f18.6)') '  Adiabatic energy                 (cm-1):', (qe(2, 2) - qe(1, 1)) * c
    write(udat, '(a)') repeat('-', 136)
    write(udat, '(a)') '  Transition dipole moment (1) (Debye) (x, y, z, norm)'
    write(udat, '(3f18.6,2x,f18.6)') tdpl(1, 1) * debye, tdpl(2, 1) * debye, tdpl(3, 1) * debye, tdplr(1) * debye
    write(udat, '(a)') '  Transition dipole moment (2) (Debgy) (x, y, z, norm)'
    write(udat, '(3f18.6,2x,f18.6)') tdpl(1, 2) * debye, tdpl(2, 2) * debye, tdpl(3, 2) * debye, tdplr(2) * debye
  end if
  write(udat, '(a)') repeat('-', 136)
  write(udat, '(a,i1)') '  END_OUTPUT_', 1
  write(udat, '(a,i1)') 'END_DATA_', 1
  write(udat, *)

  do p = 1, 2
    write(udat, '(a,i1,4x,a,f7.2,a)') 'BEGIN_DUSH_', p, ' Delta DUSH = ', 100.0d0 * delta_s, ' %'
    write(udat, '(a,i1)') '  BEGIN_DUSH_INFORMATION', p
    if (p == 1) then
      write(udat, '(a)') '  Qg = S(g,e) Qe + Dg'
    else
      write(udat, '(a)') '  Qe = S(e,g) Qg + De'
    end if
    write(udat, '(a,i1)') '  END_DUSH_INFORMATION', p
    write(udat, '(a,i1)') '  BEGIN_DUSH_DATA_', p
    write(udat, '(a)') repeat('-', 136)
    do i = 1, n3
      if (p == 2) then
        write(urrs1, '(5(2x,d15.8))') (s_order(i, j, 2), j = 1, n3)
        if (i >= 7) write(urrs2, '(5(2x,d15.8))') (s_order(i, j, 2), j = 7, n3)
      end if
      write(udat, '(2x,a,2x,i6)') 'MODE', i
      write(udat, '(10(es13.6,1x))') (s_order(i, j, p), j = 1, n3)
      do j = 1, n3
        write(ubin) s_order(i, j, p)
      end do
    end do
    write(udat, '(a)') repeat('-', 136)
    write(udat, '(a,i1)') '  END_DUSH_DATA_', p
    write(udat, '(a,g16.6)') '  BEGIN_DUSH_ORTH_TEST EPS = ', eps_test_orth
    do i = 1, n3
      do j = 1, n3
        if (i == j) then
          if (abs(abs(s_orth(i, i)) - 1.0d0) > eps_test_orth) write(udat, '(2i6,f13.6)') i, j, s_orth(i, j)
        else
          if (abs(s_orth(i, j)) > eps_test_orth) write(udat, '(2i6,f13.6)') i, j, s_orth(i, j)
        end if
      end do
    end do
    write(udat, '(a)') '  END_DUSH_ORTH_TEST'
    write(udat, '(a,i1)') 'END_DUSH_', p
  end do

  close(udat)
  close(ubin)
  close(urrs1)
  close(urrs2)

  write(abs_format, '(a,i0,a)') '(', n3, '(2x,f9.5))'
  open(uabs, file='kvx.cart.abs', status='unknown', recl=11 * n3)
  write(uabs, '(a)') '#DUSH1 Qg = S(g,e) Qe + Dg'
  do i = 1, n3
    write(uabs, abs_format) (sabs_order(i, j, 1), j = 1, n3)
  end do
  write(uabs, '(a)') '#DUSH2 Qe = S(e,g) Qg + De'
  do i = 1, n3
    write(uabs, abs_format) (sabs_order(i, j, 2), j = 1, n3)
  end do
  close(uabs)

contains

  ! A label without its trailing blanks, right-aligned in 5 columns, as the
  ! A5 field receives it.
  function adjustr_to5(label) result(field)
    character(len=*), intent(in) :: label
    character(len=5) :: field
    field = adjustr(label(1:5))
    if (len_trim(label) > 5) field = label(1:5)
  end function adjustr_to5

end program make_reference
