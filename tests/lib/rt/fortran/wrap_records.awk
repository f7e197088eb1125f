# Reads what a generated case program printed and writes the table: header
# lines as they are, each record of a case as [text], and a record the write
# left open (no-advance) as [text]$.
BEGIN { incase = 0 }
/^section\t/ { print; next }
/^case\t/ { print; incase = 1; next }
{
  if (!incase) { printf "unexpected output: %s\n", $0 > "/dev/stderr"; exit 1 }
  n = length($0)
  if (n >= 4 && substr($0, n - 3) == "@end") {
    if (n > 4) print "[" substr($0, 1, n - 4) "]$"
    incase = 0
  } else {
    print "[" $0 "]"
  }
}
