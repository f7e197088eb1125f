#!/bin/sh
# Rebuilds the reference result files of the 4-atom fixture with gfortran.
# Run from anywhere; writes into this directory.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -ffp-contract=off -o "$work/make_reference" "$here/make_reference.f90"
(cd "$work" && ./make_reference)
for ext in dat abs bin rrs1 rrs2; do
  cp "$work/kvx.cart.$ext" "$here/reference.cart.$ext"
done
