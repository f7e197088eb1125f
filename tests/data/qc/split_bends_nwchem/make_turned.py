#!/usr/bin/env python3
"""The NWChem files of this folder: the CS2 cation and anion outputs cut to
what the analysis reads, and copies of both turned rigidly about random axes
(README.md says which is which). Run from anywhere:

    python3 make_turned.py NWCHEM_OUTPUT_DIR

NWCHEM_OUTPUT_DIR holds the whole outputs cs2_cation.out and cs2_anion.out. The cut and the turn are
those of ../linear_copies_nwchem/make_copies.py: the geometry table turned
and written to 8 decimals, the mass-weighted projected Hessian turned with
it (R H R^T per atom block, 12 decimals).
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))
from make_copies import cut, rotation, turned  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else sys.exit(__doc__)


def whole(name):
    with open(os.path.join(SOURCE, name + '.out')) as fh:
        return fh.readlines()


def save(name, lines):
    with open(os.path.join(HERE, name), 'w') as fh:
        fh.writelines(lines)


def main():
    rng = random.Random(77)
    for name, turns in (('cs2_cation', 3), ('cs2_anion', 2)):
        lines = cut(whole(name))
        save(name + '.out', lines)
        for k in range(1, turns + 1):
            save('%s_turned%d.out' % (name, k), turned(lines, rotation(rng)))


if __name__ == '__main__':
    main()
