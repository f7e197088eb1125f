# Turns a case list (*.cases) into a Fortran program that prints, for every
# case, a header line and then the records of one write statement on unit 6.
#
# Lines of a case list (fields separated by one TAB):
#   section  NAME
#   case     FORMAT   [ITEM ; ITEM ; ...]
#   grid     FORMAT | FORMAT | ...   VALUE ; VALUE ; ...
# FORMAT "*" means list-directed output. Items are Fortran expressions; an
# array expression stands for all of its elements. A grid is every format
# applied to every value, one item per case. Blank lines and lines starting
# with "#" are ignored.
#
# The format goes through a variable, not a literal, so that gfortran treats
# it as the run-time library does and never rejects it at compile time.

BEGIN {
  FS = "\t"
  print "program " prog
  print "  use casegen"
  print "  use iso_fortran_env, only: int32, int64, real32, real64"
  print "  implicit none"
  print "  character(len=:), allocatable :: f"
}

function strip(s) {
  sub(/^[ ]+/, "", s)
  sub(/[ ]+$/, "", s)
  return s
}

function quote(s) {
  gsub(/"/, "\"\"", s)
  return "\"" s "\""
}

function emit(fmt, items,    n, exprs, i, list) {
  n = (items == "") ? 0 : split(items, exprs, ";")
  print "  call begin_case(" quote(fmt) ")"
  list = ""
  for (i = 1; i <= n; i++) {
    exprs[i] = strip(exprs[i])
    print "  call put(" exprs[i] ")"
    list = list (i > 1 ? ", " : " ") exprs[i]
  }
  print "  call end_header()"
  if (fmt == "*") {
    print "  write(6, *)" list
  } else {
    print "  f = " quote(fmt)
    print "  write(6, f)" list
  }
  print "  call end_case()"
}

/^[ \t]*$/ || /^#/ { next }

$1 == "section" { print "  call section(" quote($2) ")"; next }

$1 == "case" { emit($2, NF >= 3 ? $3 : ""); next }

$1 == "grid" {
  nf = split($2, fmts, "|")
  nv = split($3, vals, ";")
  for (a = 1; a <= nf; a++)
    for (b = 1; b <= nv; b++)
      emit(strip(fmts[a]), strip(vals[b]))
  next
}

{ printf "%s:%d: cannot read this line\n", FILENAME, FNR > "/dev/stderr"; exit 1 }

END { print "end program " prog }
