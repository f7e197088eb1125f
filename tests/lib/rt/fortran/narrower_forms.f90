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
  ! Whole records of a readable format (rt::Format::WideValues::readable),
  ! each field that would not read back as its own word in the narrower
  ! descriptor the one routine picks for it:
  ! proj_reorg.dat's sum line (3f11.4 ... f13.4);
  write (*, '("[",a6,8x," |",16x," |",9x," |",f11.4,f11.3,f11.4," |",f11.2,f11.4,f11.2," ||",f13.1,"]")') &
    '  sum:', 37074.2384d0, -22617.1660d0, 14457.0724d0, 1234567.5d0, -0.5d0, 1234567.0d0, 1.0d9
  ! corvane's table of all modes;
  write (*, '("[",2x,i10,2i5,f9.0,f11.4,f9.3,f9.0,1x,f9.2,f11.4,f9.4,f9.2,1x,3f11.4,"]")') &
    2, 8, 7, 1.0d6, -691.1450d0, 2654.4089d0, 1.0d6, 1200.0d0, -0.25d0, 0.0123d0, 14.76d0, 0.125d0, &
    1000.0d0 / 1200.0d0, 0.2d0 / 2.2d0
  ! a full field that starts its record, then one after it;
  write (*, '("[",f8.2,f8.1,"]")') 12345.67d0, 12345.67d0
  ! a full field after a blank;
  write (*, '("[",a,f8.2,"]")') 'x ', 12345.67d0
  ! exponent form after a blank of its own.
  write (*, '("[",i3,1x,es7.1,"]")') 1, 1.23d7
end program narrower_forms
