#!/usr/bin/env python3
"""The NWChem files of this folder: the shared originals cut to what the
analysis reads, and the copies made from them (README.md says which is
which). Run from anywhere: python3 make_copies.py [ORIGINALS_DIR]

ORIGINALS_DIR (default /work/shared/data/t6/linear) holds the whole outputs.
Each file is cut to the lines before the first "NWChem DFT Module" (banner,
input, first geometry table with the masses) and the lines from three before
"Optimization converged" on (final geometry table and the frequency task).

Copies of a state, all made from the cut file:
- offset: atom 1 moved across the molecule's axis by d angstrom in the last
  geometry table (written to 8 decimals, as NWChem writes it), the Hessian
  kept (as print noise leaves it);
- turned: the last geometry table and the mass-weighted projected Hessian
  turned rigidly by one rotation (axis and angle from a seeded generator),
  the geometry written to 8 decimals, the Hessian's 3 x 3 atom blocks as
  R H R^T to 12 decimals;
- split: the x-x block of the Hessian (every element whose row and column
  are both x components) times a factor, splitting the x and y components
  of each bend of a molecule along z;
- oblique split: the Hessian's curvature along one direction u across the
  axis (in the xy plane, at an angle to x) times a factor, H' = S H S with
  S = 1 + (sqrt(f) - 1) u u^T on every atom, so that the bend pair's
  components lie along u and across it, at an angle to the file's axes.
"""
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = sys.argv[1] if len(sys.argv) > 1 else '/work/shared/data/t6/linear'


def cut(lines):
    # The first energy module, DFT or (for Hartree-Fock runs) SCF.
    first = next(i for i, l in enumerate(lines) if 'NWChem DFT Module' in l or 'NWChem SCF Module' in l)
    converged = next(i for i, l in enumerate(lines) if 'Optimization converged' in l)
    return lines[:first] + lines[converged - 3:]


def finished_cut(path):
    """The whole NWChem output at path cut as cut() cuts it; None where there
    is none yet or NWChem is still writing it."""
    if not os.path.exists(path):
        return None
    with open(path) as fh:
        lines = fh.readlines()
    if not any('Total times' in l for l in lines[-40:]):
        return None
    return cut(lines)


def cut_whole_outputs(names, source, dest):
    """Cuts the whole outputs <source>/<whole>.full.out of NWChem runs that
    have ended, for each name: whole of names, and saves each as
    <dest>/<name>.out; returns the cut lines by name."""
    cuts = {}
    for name, whole in names.items():
        lines = finished_cut(os.path.join(source, whole + '.full.out'))
        if lines is None:
            continue
        cuts[name] = lines
        with open(os.path.join(dest, name + '.out'), 'w') as fh:
            fh.writelines(lines)
    return cuts


def last_geometry(lines):
    """Indices of the atom lines of the last geometry table."""
    head = max(i for i, l in enumerate(lines) if 'Output coordinates in angstroms' in l)
    rows = []
    i = head + 4  # blank, column titles, rule
    while lines[i].split() and lines[i].split()[0].isdigit():
        rows.append(i)
        i += 1
    return rows


def read_atom(line):
    w = line.split()
    return [float(w[3]), float(w[4]), float(w[5])]


def write_atom(line, x, decimals=8):
    # "    1 N                    7.0000     0.00000000     0.00000000    -1.20087302"
    # The label and charge end in column 33; the copies keep five blanks
    # after them and write the three coordinates in 15 columns each.
    return line[:33] + ' ' * 5 + ''.join('%15.*f' % (decimals, v) for v in x) + '\n'


def hessian_block(lines):
    """The lines of the last mass-weighted projected Hessian and its order."""
    head = max(i for i, l in enumerate(lines) if 'MASS-WEIGHTED PROJECTED HESSIAN' in l)
    rows = []
    i = head + 2
    n = 0
    while True:
        w = lines[i].split()
        if w and w[0].isdigit() and 'D' in lines[i]:
            rows.append(i)
            n = max(n, int(w[0]))
        elif rows and w and not w[0].isdigit() and not set(lines[i].strip()) <= set('- '):
            break
        i += 1
    return rows, n


def read_hessian(lines):
    rows, n = hessian_block(lines)
    h = [[0.0] * n for _ in range(n)]
    col0 = {}
    # Blocks of up to ten columns; each block's rows start at its first column.
    block_start = 1
    prev_row = 0
    for i in rows:
        w = lines[i].split()
        r = int(w[0])
        if r <= prev_row:
            block_start += 10
        prev_row = r
        for k, t in enumerate(w[1:]):
            c = block_start + k
            v = float(t.replace('D', 'E'))
            h[r - 1][c - 1] = v
            h[c - 1][r - 1] = v
    return h


def write_hessian(lines, h):
    rows, n = hessian_block(lines)
    block_start = 1
    prev_row = 0
    out = list(lines)
    for i in rows:
        w = lines[i].split()
        r = int(w[0])
        if r <= prev_row:
            block_start += 10
        prev_row = r
        count = len(w) - 1
        text = '%5d' % r + ''.join(' %19.12E' % h[r - 1][block_start + k - 1] for k in range(count))
        out[i] = text.replace('E', 'D') + '\n'
    return out


def rotation(rng):
    u = [rng.gauss(0, 1) for _ in range(3)]
    s = math.sqrt(sum(v * v for v in u))
    u = [v / s for v in u]
    a = rng.uniform(0.3, math.pi)
    c, sn = math.cos(a), math.sin(a)
    x, y, z = u
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * sn, x * z * (1 - c) + y * sn],
            [y * x * (1 - c) + z * sn, c + y * y * (1 - c), y * z * (1 - c) - x * sn],
            [z * x * (1 - c) - y * sn, z * y * (1 - c) + x * sn, c + z * z * (1 - c)]]


def by_atom_blocks(h, r):
    """R H R^T, each 3 x 3 atom block of H turned by R."""
    n = len(h)
    t = [[0.0] * n for _ in range(n)]
    for ai in range(n // 3):
        for bj in range(n // 3):
            for a in range(3):
                for b in range(3):
                    t[3 * ai + a][3 * bj + b] = sum(r[a][p] * h[3 * ai + p][3 * bj + q] * r[b][q]
                                                    for p in range(3) for q in range(3))
    return t


def turned(lines, r, decimals=8):
    """The last geometry table turned by R (written with `decimals`) and the
    Hessian with it."""
    out = list(lines)
    for i in last_geometry(lines):
        x = read_atom(lines[i])
        out[i] = write_atom(lines[i], [sum(r[a][b] * x[b] for b in range(3)) for a in range(3)], decimals)
    return write_hessian(out, by_atom_blocks(read_hessian(lines), r))


def offset(lines, d):
    out = list(lines)
    i = last_geometry(lines)[0]
    x = read_atom(lines[i])
    x[0] += d
    out[i] = write_atom(lines[i], x)
    return out


def split(lines, factor):
    h = read_hessian(lines)
    n = len(h)
    for p in range(0, n, 3):
        for q in range(0, n, 3):
            h[p][q] *= factor
    return write_hessian(lines, h)


def oblique_split(lines, factor, degrees):
    a = math.radians(degrees)
    u = [math.cos(a), math.sin(a), 0.0]
    g = math.sqrt(factor) - 1.0
    s = [[(1.0 if p == q else 0.0) + g * u[p] * u[q] for q in range(3)] for p in range(3)]
    return write_hessian(lines, by_atom_blocks(read_hessian(lines), s))


def save(name, lines):
    with open(os.path.join(HERE, name), 'w') as fh:
        fh.writelines(lines)


def main():
    cuts = {}
    for name in ('n2o_s0.out', 'n2o_an.out', 'fcn_s0.out', 'fcn_t1.out', 'n2o_s0_off1e-7.out',
                 'n2o_s0_bends_split_0.4pct.out'):
        with open(os.path.join(SOURCE, name)) as fh:
            cuts[name] = cut(fh.readlines())
        save(name, cuts[name])
    s0 = cuts['n2o_s0.out']
    for d in ('1e-9', '1e-8', '1e-6', '1e-5', '1e-4', '1e-3'):
        save('n2o_s0_off%s.out' % d, offset(s0, float(d)))
    rng = random.Random(68)
    for k in (1, 2, 3):
        save('n2o_s0_turned%d.out' % k, turned(s0, rotation(rng)))
    for k in (1, 2):
        save('n2o_s0_off1e-7_turned%d.out' % k, turned(cuts['n2o_s0_off1e-7.out'], rotation(rng)))
    save('fcn_s0_turned.out', turned(cuts['fcn_s0.out'], rotation(rng)))
    for pct in (2, 5):
        save('n2o_s0_split%dpct.out' % pct, split(s0, 1 + pct / 100))
    # Drawn after every copy above, so that those stay as they were.
    oblique = oblique_split(s0, 1.10, 35.0)
    save('n2o_s0_split10pct_oblique.out', oblique)
    for k in (1, 2):
        save('n2o_s0_split10pct_oblique_turned%d.out' % k, turned(oblique, rotation(rng)))
    for k in (1, 2):
        save('n2o_an_turned%d.out' % k, turned(cuts['n2o_an.out'], rotation(rng)))


if __name__ == '__main__':
    main()
