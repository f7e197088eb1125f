#!/usr/bin/env python3
"""Turbomole-layout files of chloromethane, a prolate symmetric top, for the
Cartesian program's tests, made from a real ORCA 3 Hessian file
(tests/data/real/more/orca3/CH3Cl_SymmProl.hess, opan's MIT licence in
tests/data/real/more/LICENSE-opan.txt; its three-fold axis along
(1,1,1)), and copies of the molecule turned rigidly (geometry and modes
together): nothing physical differs between any two of them.

From the file: the geometry and masses of "$atoms" and the Hessian
(hartree/bohr^2). The Hessian is mass-weighted (amu), the translations and
rotations are projected out, and it is diagonalised (Jacobi rotations,
make_ch2f2.py); mode k's frequency is sqrt(e_k / 1822.88853) * 219474.6307
cm-1 (0 for modes 1 to 6), its Cartesian vector M^-1/2 l_k normalised to
unity, its reduced mass 1 / |M^-1/2 l_k|^2 (amu).

Written into ch3cl/:
  coord-gs, modes-gs, force-gs   the molecule as the file has it;
  coord-<turn>, modes-<turn>     turned by <turn>: axis10, axis30, axis73,
                                 axis90 about its C-Cl axis (1,1,1) by that
                                 many degrees; tilted by 47 degrees about
                                 (0.3, -0.5, 0.81).
The frequencies, reduced masses and masses do not turn: force-gs serves
every copy.
Run from this folder: python3 make_ch3cl.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "data", "symtop"))

from make_ch2f2 import jacobi, write_force  # noqa: E402
from make_dvb import write_coord, write_modes, turned, rotation  # noqa: E402
from make_turned_tops import read_hess  # noqa: E402

HESS = os.path.join(HERE, "..", "..", "..", "data", "real", "more", "orca3", "CH3Cl_SymmProl.hess")
AMU = 1822.88853
HARTREE = 219474.6307
TURNS = {"axis10": ((1, 1, 1), 10), "axis30": ((1, 1, 1), 30), "axis73": ((1, 1, 1), 73),
         "axis90": ((1, 1, 1), 90), "tilted": ((0.3, -0.5, 0.81), 47)}


def projected(atoms, h):
    """P H P in mass-weighted coordinates, P removing the six rigid motions."""
    n3 = len(h)
    m = [a[1] for a in atoms for _ in range(3)]
    hm = [[h[i][j] / math.sqrt(m[i] * m[j]) for j in range(n3)] for i in range(n3)]
    total = sum(a[1] for a in atoms)
    c = [sum(a[1] * a[2][i] for a in atoms) / total for i in range(3)]
    rigid = []
    for k in range(3):
        rigid.append([math.sqrt(a[1]) * (1.0 if i == k else 0.0) for a in atoms for i in range(3)])
    for k in range(3):
        v = []
        for a in atoms:
            r = [a[2][i] - c[i] for i in range(3)]
            e = [1.0 if i == k else 0.0 for i in range(3)]
            cr = [e[1] * r[2] - e[2] * r[1], e[2] * r[0] - e[0] * r[2], e[0] * r[1] - e[1] * r[0]]
            v += [math.sqrt(a[1]) * x for x in cr]
        rigid.append(v)
    basis = []
    for v in rigid:
        for b in basis:
            d = sum(p * q for p, q in zip(v, b))
            v = [p - d * q for p, q in zip(v, b)]
        nrm = math.sqrt(sum(p * p for p in v))
        basis.append([p / nrm for p in v])
    p = [[(1.0 if i == j else 0.0) - sum(b[i] * b[j] for b in basis) for j in range(n3)] for i in range(n3)]
    ph = [[sum(p[i][k] * hm[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]
    return [[sum(ph[i][k] * p[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]


def main():
    atoms, h = read_hess(HESS)
    n3 = len(h)
    eig, vec = jacobi(projected(atoms, h))
    m = [a[1] for a in atoms for _ in range(3)]
    freq, modes, redmas = [], [], []
    for k, (e, l) in enumerate(zip(eig, vec)):
        freq.append(math.sqrt(abs(e) / AMU) * HARTREE if k >= 6 else 0.0)
        d = [l[i] / math.sqrt(m[i]) for i in range(n3)]
        norm2 = sum(c * c for c in d)
        modes.append([c / math.sqrt(norm2) for c in d])
        redmas.append(1.0 / norm2)
    out = os.path.join(HERE, "ch3cl")
    os.makedirs(out, exist_ok=True)
    coords = [(x, s.lower()) for s, _, x in atoms]
    write_coord(os.path.join(out, "coord-gs"), coords)
    write_modes(os.path.join(out, "modes-gs"), modes)
    write_force(os.path.join(out, "force-gs"), [(s, x) for s, _, x in atoms], {s: mass for s, mass, _ in atoms},
                freq, modes, redmas)
    # The heading line is make_ch2f2.py's; it names the molecule.
    path = os.path.join(out, "force-gs")
    lines = open(path).read().split("\n")
    lines[0] = " chloromethane, ORCA 3 Hessian file (make_ch3cl.py), in the layout of a"
    open(path, "w").write("\n".join(lines))
    for name, (axis, degrees) in TURNS.items():
        t_coords, t_modes = turned(rotation(axis, math.radians(degrees)), coords, modes)
        write_coord(os.path.join(out, "coord-" + name), t_coords)
        write_modes(os.path.join(out, "modes-" + name), t_modes)


if __name__ == "__main__":
    main()
