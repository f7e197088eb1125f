#!/bin/bash
# kvx and corvane on the NWChem pairs of bench/data/int_coord_pairs, each in
# five numberings of its atoms: the total reorganization energies of
# kvx.cart.dat and kvx.dint.dat and corvane's emission rate from each.
#
#   bench/int_coord_numberings.sh BUILD [--pairs P1,P2] [--jobs N] [--keep DIR]
#
# BUILD holds kvx/kvx and corvane/corvane. The table goes to standard output;
# int_coord_numberings.py says what each column holds.
exec python3 "$(dirname "$0")/int_coord_numberings.py" "$@"
