#!/usr/bin/env python3
"""Rigidly turned copies of NWChem frequency outputs of symmetric tops.

Each copy is its source file line by line, with every geometry in it turned
about the origin by one rotation R (a proper rotation about a unit axis):
  - the "Output coordinates in angstroms" tables, written with eight
    decimals as NWChem writes them;
  - the vibrational analysis' "Atom information" table (bohr), written as
    NWChem writes it (eight significant digits, D exponents), its masses kept;
and its Hessians turned with it, H' = R3 H R3^T (R3 the rotation on every
atom's 3 x 3 block, which commutes with the mass weighting):
  - "MASS-WEIGHTED NUCLEAR HESSIAN" and "MASS-WEIGHTED PROJECTED HESSIAN",
    lower triangles in blocks of ten columns as NWChem prints them, each
    value with eleven significant digits (NWChem prints six), so that the
    copy's Hessian is the source's printed Hessian turned, not rounded again.
Everything else (energies, gradients, normal modes, dipole derivatives) is
left as the source has it, unturned: the analysis reads none of it. A
first line says which file and turn made the copy.

Run from this folder: python3 make_turned_copies.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The rotation about an axis and its action on a vector, as the turned
# ORCA tops beside this folder are made.
sys.path.insert(0, os.path.join(HERE, "..", "symtop"))
from make_turned_tops import apply as turn, rotation  # noqa: E402

# (source, copy, axis, degrees)
COPIES = [
    ("nh3_s0.out", "nh3_s0_turned_a.out", (0.62, -0.35, 0.70), 37.3),
    ("nh3_cation.out", "nh3_cation_turned_a.out", (-0.18, 0.93, 0.31), 128.6),
    ("bf3_pbe0.out", "bf3_pbe0_turned12.out", (-0.31, -0.22, -0.45), 12.1),
    ("bf3_pbe0.out", "bf3_pbe0_turned_a.out", (0.83, 0.12, -0.55), 71.3),
    ("bf3_b3lyp.out", "bf3_b3lyp_turned_b.out", (0.21, 0.90, 0.38), 143.7),
]

NUMBER = re.compile(r"-?\d\.\d+D[+-]\d\d")


def d_format(v, digits):
    """v as NWChem's Fortran D format with `digits` decimals: 1.2345678D+00."""
    text = "%.*E" % (digits, v)
    mantissa, exponent = text.split("E")
    return "%sD%s%02d" % (mantissa, exponent[0], abs(int(exponent)))


def turned_hessian(lines, k, r, out):
    """The lower triangle under the heading at line k, in its blocks (a line
    of column numbers, a rule, then rows "i v v ..."), copied to out with its
    values turned; returns the index of the first line after it, the first
    whose first word is neither a number nor a rule."""
    values = {}
    rows = []  # (place in out, row i, first column, count)
    first = 0
    j = k + 1
    while j < len(lines):
        w = lines[j].split()
        if w and all(t.isdigit() for t in w):
            first = int(w[0])
            out.append(lines[j])
        elif len(w) >= 2 and w[0].isdigit() and NUMBER.fullmatch(w[1]):
            i = int(w[0])
            for c, t in enumerate(w[1:]):
                values[(i, first + c)] = float(t.replace("D", "E"))
            rows.append((len(out), i, first, len(w) - 1))
            out.append(None)
        elif not w or set(w[0]) == {"-"}:
            out.append(lines[j])
        else:
            break
        j += 1
    n3 = max(i for i, _ in values)
    h = [[0.0] * n3 for _ in range(n3)]
    for (i, c), v in values.items():
        h[i - 1][c - 1] = h[c - 1][i - 1] = v
    new = [[sum(r[p][m] * h[3 * (i // 3) + m][c] for m in range(3)) for c in range(n3)]
           for i, p in ((i, i % 3) for i in range(n3))]
    new = [[sum(new[i][3 * (c // 3) + m] * r[c % 3][m] for m in range(3)) for c in range(n3)]
           for i in range(n3)]
    for place, i, first, count in rows:
        out[place] = "%5d  " % i + "".join(" %17s" % d_format(new[i - 1][first - 1 + c], 10) for c in range(count))
    return j


def turned_copy(source, copy, axis, degrees):
    r = rotation(axis, degrees)
    lines = open(os.path.join(HERE, source)).read().split("\n")
    out = ["Rigidly turned copy of %s: %.1f degrees about (%s) (make_turned_copies.py)"
           % (source, degrees, ", ".join("%.2f" % c for c in axis))]
    k = 0
    while k < len(lines):
        line = lines[k]
        if "Output coordinates in angstroms" in line:
            out.extend(lines[k:k + 4])
            k += 4
            while k < len(lines) and len(lines[k].split()) == 6:
                w = lines[k].split()
                x = turn(r, [float(t) for t in w[3:6]])
                out.append(lines[k][:33] + "".join(" %14.8f" % v for v in x))
                k += 1
            continue
        if "Atom information" in line:
            out.extend(lines[k:k + 3])
            k += 3
            while k < len(lines) and NUMBER.search(lines[k]):
                found = NUMBER.findall(lines[k])
                head = lines[k][:lines[k].index(found[0])].rstrip()
                x = turn(r, [float(t.replace("D", "E")) for t in found[:3]])
                out.append(head + "".join(" %14s" % d_format(v, 7) for v in x) + " %14s" % found[3])
                k += 1
            continue
        if "MASS-WEIGHTED NUCLEAR HESSIAN" in line or "MASS-WEIGHTED PROJECTED HESSIAN" in line:
            out.append(line)
            k = turned_hessian(lines, k, r, out)
            continue
        out.append(line)
        k += 1
    with open(os.path.join(HERE, copy), "w") as f:
        f.write("\n".join(out))


def main():
    for source, copy, axis, degrees in COPIES:
        turned_copy(source, copy, axis, degrees)


if __name__ == "__main__":
    main()
