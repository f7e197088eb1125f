#!/usr/bin/env python3
"""Nearly symmetric tops written as NWChem prints them, turned about random
axes and rounded to 5, 6 and 8 decimals, for the point-group tests of kvx.

python3 make_near_tops.py NWCHEM_OUTPUT_DIR

NWCHEM_OUTPUT_DIR holds the whole NWChem output cyclopropane.out; methane
is ../ch4_nwchem/ch4_dft.out (B3LYP, Td).

- cyclopropane.out: the NWChem optimisation and frequencies (D3h), cut to
  what the analysis reads (see ../linear_copies_nwchem/make_copies.py).
- cyclopropane_stretched.out: its geometry stretched by 2.5e-4 along the
  twofold axis through atom 1 (every coordinate along that axis times
  1.00025), the Hessian kept: a true C2v molecule whose two smaller moments
  differ by 2.4e-4 of the largest.
- <name>_d<k>_turned<t>.out: the geometry table turned about a random axis
  (seeded) and written with k decimals, the mass-weighted Hessian turned with
  it (12 significant digits); <name>_d5.out: unturned, 5 decimals. <name> is
  cyclopropane_stretched or ch4 (the methane file whole, as the repository
  holds it).
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))
from make_copies import cut, last_geometry, read_atom, rotation, turned, write_atom  # noqa: E402

CYCLOPROPANE = os.path.join(sys.argv[1], 'cyclopropane.out') if len(sys.argv) > 1 else None
METHANE = os.path.join(HERE, '..', 'ch4_nwchem', 'ch4_dft.out')


def geometry_written(lines, f, decimals):
    out = list(lines)
    for i in last_geometry(lines):
        out[i] = write_atom(lines[i], f(read_atom(lines[i])), decimals)
    return out


def stretched(lines, factor):
    rows = last_geometry(lines)
    c = read_atom(lines[rows[0]])
    u = [v / math.sqrt(sum(w * w for w in c)) for v in c]

    def f(x):
        along = sum(a * b for a, b in zip(x, u))
        return [v + (factor - 1.0) * along * w for v, w in zip(x, u)]
    return geometry_written(lines, f, 8)


def save(name, lines):
    with open(os.path.join(HERE, name), 'w') as fh:
        fh.writelines(lines)


def main():
    with open(CYCLOPROPANE) as fh:
        cyclopropane = cut(fh.readlines())
    save('cyclopropane.out', cyclopropane)
    stretch = stretched(cyclopropane, 1.00025)
    save('cyclopropane_stretched.out', stretch)
    with open(METHANE) as fh:
        methane = fh.readlines()
    rng = random.Random(77)
    for name, lines in (('cyclopropane_stretched', stretch), ('ch4', methane)):
        save('%s_d5.out' % name, geometry_written(lines, lambda x: x, 5))
        for decimals in (5, 6, 8):
            for t in (1, 2, 3):
                save('%s_d%d_turned%d.out' % (name, decimals, t), turned(lines, rotation(rng), decimals))


if __name__ == '__main__':
    main()
