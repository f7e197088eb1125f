! The forms a value too wide for its F column takes in the result files'
! mode tables (rt::NumberField::readable_text), as gfortran writes them:
! each line is the value in the descriptor named beside it, between
! brackets. An ES form follows a blank of its own in the column.
! Build and run: gfortran narrower_forms.f90 -o narrower_forms && ./narrower_forms
program narrower_forms
  implicit none
  write (*, '(a,"[",f8.2,"]")') 'f8.2   9999.99       ', 9999.99d0
  write (*, '(a,"[",f8.1,"]")') 'f8.1   11183.0844    ', 11183.0844d0
  write (*, '(a,"[",f8.1,"]")') 'f8.1   28314.4       ', 28314.4d0
  write (*, '(a,"[",f8.2,"]")') 'f8.2   9999.995      ', 9999.995d0
  write (*, '(a,"[",f8.1,"]")') 'f8.1   9999.995      ', 9999.995d0
  write (*, '(a,"[",f8.2,"]")') 'f8.2   -1234.567     ', -1234.567d0
  write (*, '(a,"[",f8.1,"]")') 'f8.1   -1234.567     ', -1234.567d0
  write (*, '(a,"[",f8.1,"]")') 'f8.1   -12345.6      ', -12345.6d0
  write (*, '(a,"[",f8.0,"]")') 'f8.0   -12345.6      ', -12345.6d0
  write (*, '(a,"[",f8.0,"]")') 'f8.0   391361.587    ', 391361.587d0
  write (*, '(a,"[",f8.0,"]")') 'f8.0   999999.6      ', 999999.6d0
  write (*, '(a,"[",es7.1,"]")') 'es7.1  999999.6      ', 999999.6d0
  write (*, '(a,"[",es7.1,"]")') 'es7.1  -1.2345e6     ', -1.2345d6
  write (*, '(a,"[",es7.0,"]")') 'es7.0  -1.2345e6     ', -1.2345d6
  write (*, '(a,"[",es7.1,"]")') 'es7.1  9.9e99        ', 9.9d99
  write (*, '(a,"[",es7.1,"]")') 'es7.1  9.96e99       ', 9.96d99
  write (*, '(a,"[",es7.0,"]")') 'es7.0  9.96e99       ', 9.96d99
  write (*, '(a,"[",f12.5,"]")') 'f12.5  -123456.123456', -123456.123456d0
  write (*, '(a,"[",f12.4,"]")') 'f12.4  -123456.123456', -123456.123456d0
  write (*, '(a,"[",f12.3,"]")') 'f12.3  -123456.123456', -123456.123456d0
  write (*, '(a,"[",f12.0,"]")') 'f12.0  -1.2345e9     ', -1.2345d9
  write (*, '(a,"[",es11.4,"]")') 'es11.4 -1.2345e9     ', -1.2345d9
end program narrower_forms
