! The wavenumber lines that the symmetry-blocked diagonalisation prints in
! 128-bit precision, as gfortran writes REAL(16) list-directed: the square
! root of an eigenvalue's magnitude over 4.55634e-6, both widened from double
! precision. The expected lines of the test come from
!   gfortran -o quad_wavenumbers quad_wavenumbers.f90 && ./quad_wavenumbers
program quad_wavenumbers
  double precision, parameter :: eigenvalues(3) = [-4d-6, 4d-6, 0.0123d0]
  integer :: i
  do i = 1, 3
    write(*,*) 'ff', 1, i, sqrt(real(abs(eigenvalues(i)), 16)) / real(4.55634d-6, 16)
  end do
end program
