#!/usr/bin/env python3
"""Rigidly turned copies of two ORCA Hessian files whose molecules are tops:
geometry and Hessian turned together (H' = R3 H R3^T, R3 the rotation on
every atom's block), written in full precision so that equal moments of
inertia stay equal to the last bit or two.

From tests/data/real/more/orca3/:
  CH3Cl_SymmProl.hess   chloromethane, its three-fold axis along (1,1,1)
                        (a prolate symmetric top);
  test_orca_v3.0.2.hess methane, nearly tetrahedral as printed.

Written here:
  CH3Cl_axis30.hess, CH3Cl_axis73.hess, CH3Cl_axis90.hess
        chloromethane turned about its C-Cl axis (1,1,1) by 30, 73, 90 degrees;
  CH3Cl_tilted.hess
        chloromethane turned by 47 degrees about the axis (0.3, -0.5, 0.81)
        and moved by (0.7, -1.2, 2.5) bohr;
  CH4_exact.hess
        methane made exactly tetrahedral: the file's Hessian turned into the
        frame in which its hydrogens lie nearest to a(1,1,1), a(1,-1,-1),
        a(-1,1,-1), a(-1,-1,1), and the atoms put there, a = the mean C-H
        length / sqrt(3) rounded to six decimals (so every moment of inertia
        is the same sum of the same numbers);
  CH4_exact_turned.hess
        that molecule turned by 30 degrees about the axis (0.2, 0.9, -0.4).
(CH3Cl_turned10.hess beside them, turned by 10 degrees about the C-Cl axis,
came with the issue that asked for these cases; it is written with eight
decimals and its three-fold symmetry is exact all the same, as the turn is
about (1,1,1).)
Run from this folder: python3 make_turned_tops.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
REAL = os.path.join(HERE, "..", "..", "..", "data", "real", "more", "orca3")


def read_hess(path):
    """Atoms (symbol, mass, [x, y, z] bohr) and the Hessian of an ORCA file."""
    lines = open(path).read().splitlines()
    k = lines.index("$atoms")
    n = int(lines[k + 1])
    atoms = []
    for l in lines[k + 2:k + 2 + n]:
        w = l.split()
        atoms.append((w[0], float(w[1]), [float(v) for v in w[2:5]]))
    k = lines.index("$hessian")
    n3 = int(lines[k + 1])
    h = [[0.0] * n3 for _ in range(n3)]
    k += 2
    while k < len(lines) and lines[k].strip() and not lines[k].startswith("$"):
        cols = [int(t) for t in lines[k].split()]
        for i in range(n3):
            w = lines[k + 1 + i].split()
            for c, v in zip(cols, w[1:]):
                h[i][c] = float(v)
        k += 1 + n3
    return atoms, h


def write_hess(path, atoms, h, note):
    n3 = len(h)
    with open(path, "w") as f:
        f.write("\n$orca_hessian_file\n\n")
        f.write("# %s (make_turned_tops.py)\n\n" % note)
        f.write("$hessian\n%d\n" % n3)
        for b in range(0, n3, 5):
            cols = list(range(b, min(b + 5, n3)))
            f.write(" " * 8 + "".join("%25d" % c for c in cols) + "\n")
            for i in range(n3):
                f.write("%6d  " % i + "".join("%25.16e" % h[i][c] for c in cols) + "\n")
        f.write("\n$atoms\n%d\n" % len(atoms))
        for s, m, x in atoms:
            f.write(" %-2s %10.4f" % (s, m) + "".join("%25.16e" % v for v in x) + "\n")
        f.write("\n$end\n")


def rotation(axis, degrees):
    n = math.sqrt(sum(c * c for c in axis))
    x, y, z = (c / n for c in axis)
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
            [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
            [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]


def apply(r, v):
    return [sum(r[i][j] * v[j] for j in range(3)) for i in range(3)]


def turned(atoms, h, r, shift=(0.0, 0.0, 0.0)):
    new_atoms = [(s, m, [p + q for p, q in zip(apply(r, x), shift)]) for s, m, x in atoms]
    n3 = len(h)
    big = [[0.0] * n3 for _ in range(n3)]  # R3, block diagonal
    for a in range(n3 // 3):
        for i in range(3):
            for j in range(3):
                big[3 * a + i][3 * a + j] = r[i][j]
    half = [[sum(big[i][k] * h[k][j] for k in range(3 * (i // 3), 3 * (i // 3) + 3)) for j in range(n3)]
            for i in range(n3)]
    new_h = [[sum(half[i][k] * big[j][k] for k in range(3 * (j // 3), 3 * (j // 3) + 3)) for j in range(n3)]
             for i in range(n3)]
    return new_atoms, new_h


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def frame(p, q):
    """The right-handed orthonormal frame (as rows) of p and q."""
    e1 = unit(p)
    d = sum(a * b for a, b in zip(q, e1))
    e2 = unit([a - d * b for a, b in zip(q, e1)])
    return [e1, e2, cross(e1, e2)]


def exact_methane(atoms, h):
    hydrogens = [x for s, m, x in atoms if s == "H"]
    corners = [[1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]]
    # The proper rotation that carries hydrogen 1 onto corner 1 and the
    # plane of hydrogens 1 and 2 onto that of corners 1 and 2.
    f, t = frame(hydrogens[0], hydrogens[1]), frame(corners[0], corners[1])
    r = [[sum(t[k][i] * f[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    new_atoms, new_h = turned(atoms, h, r)
    length = sum(math.sqrt(sum(c * c for c in x)) for x in hydrogens) / 4
    a = round(length / math.sqrt(3.0), 6)
    out = []
    for s, m, x in new_atoms:
        if s == "H":
            corner = min(corners, key=lambda c: sum((p - a * q) ** 2 for p, q in zip(x, c)))
            assert sum((p - a * q) ** 2 for p, q in zip(x, corner)) < 1e-6
            x = [a * q for q in corner]
        else:
            x = [0.0, 0.0, 0.0]
        out.append((s, m, x))
    return out, new_h


def main():
    atoms, h = read_hess(os.path.join(REAL, "CH3Cl_SymmProl.hess"))
    for degrees in (30, 73, 90):
        t_atoms, t_h = turned(atoms, h, rotation((1, 1, 1), degrees))
        write_hess(os.path.join(HERE, "CH3Cl_axis%d.hess" % degrees), t_atoms, t_h,
                   "CH3Cl_SymmProl.hess turned by %d degrees about its C-Cl axis (1,1,1)" % degrees)
    t_atoms, t_h = turned(atoms, h, rotation((0.3, -0.5, 0.81), 47), (0.7, -1.2, 2.5))
    write_hess(os.path.join(HERE, "CH3Cl_tilted.hess"), t_atoms, t_h,
               "CH3Cl_SymmProl.hess turned by 47 degrees about (0.3,-0.5,0.81), moved by (0.7,-1.2,2.5)")

    atoms, h = read_hess(os.path.join(REAL, "test_orca_v3.0.2.hess"))
    e_atoms, e_h = exact_methane(atoms, h)
    write_hess(os.path.join(HERE, "CH4_exact.hess"), e_atoms, e_h,
               "test_orca_v3.0.2.hess made exactly tetrahedral")
    t_atoms, t_h = turned(e_atoms, e_h, rotation((0.2, 0.9, -0.4), 30))
    write_hess(os.path.join(HERE, "CH4_exact_turned.hess"), t_atoms, t_h,
               "CH4_exact.hess turned by 30 degrees about (0.2,0.9,-0.4)")


if __name__ == "__main__":
    main()
