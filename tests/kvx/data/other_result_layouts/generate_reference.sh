#!/bin/sh
# Rebuilds the reference files of the older result layout and of the block
# result layout with gfortran. Run from anywhere; writes into this directory.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -O0 -ffp-contract=off -J "$work" -o "$work/make_reference" "$here/make_reference.f90"
(cd "$work" && ./make_reference)
for ext in dat abs rrs1 rrs2; do
  cp "$work/kvx.dint.$ext" "$here/older.dint.$ext"
done
for ext in dat mth abs rrs1 rrs2; do
  cp "$work/kvx.block_diag.$ext" "$here/block_diag.$ext"
done
