! Expected printed lines of the symmetrisation routines, as gfortran writes
! them with the routines' formats and the values of the test cases in
! get_array_test.cpp. Build and run:
!   gfortran printed_lines.f90 -o printed_lines && ./printed_lines
! The output is kept in printed_lines.txt.
program printed_lines
  implicit none
  double precision :: s, dx

  ! get_array3, two atoms whose z components are 1.0 and 1.05.
  s = abs(1.05d0 - 1.0d0)
  dx = sqrt(s*s / 6)
  write(*,'(2x,"tol = ", f15.7)') 0.01d0
  write(*,'(2x,"dx  = ", f15.7)') dx
  write(*,'(2x,"dx > tol, fs is not the same as f0, stop!")')

  ! The error lines of point_group1.
  write(*,*)
  write(*,*) 'Error! Wrong coordinate in subroutine point_group1'
  write(*,*)
end program printed_lines
