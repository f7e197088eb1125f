! Expected printed lines of the symmetrisation routines, as gfortran writes
! them with the routines' formats and the values of the test cases in
! get_array_test.cpp. Build and run:
!   gfortran printed_lines.f90 -o printed_lines && ./printed_lines
! The output is kept in printed_lines.txt.
program printed_lines
  implicit none
  double precision :: s, dx, f11, f44

  ! get_array3, two atoms whose z components are 1.0 and 1.05.
  s = abs(1.05d0 - 1.0d0)
  write(*,'("get_array3: ",4i4,4f15.7)') 2, 3, 1, 3, 1.05d0, 1.0d0, 1.0d0, s
  dx = sqrt(s*s / 6)
  write(*,'(2x,"tol = ", f15.7)') 0.01d0
  write(*,'(2x,"dx  = ", f15.7)') dx
  write(*,'(2x,"dx > tol, fs is not the same as f0, stop!")')

  ! get_array9, element (4,4) = 0.52 against its image (1,1) = 0.5.
  f11 = 0.5d0
  f44 = 0.52d0
  s = (f11 - f44)**2
  write(*,'("get_array9:", 4(i4,2x), 4x 4(2i4,2x), 4x, i4, 4f15.7)') &
       4, 4, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, s, f11, f44, f11

  ! The error lines of point_group1.
  write(*,*)
  write(*,*) 'Error! Wrong coordinate in subroutine point_group1'
  write(*,*)
end program printed_lines
