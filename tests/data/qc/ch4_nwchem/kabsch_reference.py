#!/usr/bin/env python3
"""Reference displacements and reorganization energies of the methane pair
(state 1 ch4_scf.out, state 2 ch4_dft.out), with state 2 turned by 30 degrees
about the axis (1, 2, 3), computed apart from the suite in plain python:

- geometry: the last "Output coordinates in angstroms" table, divided by
  0.529177249 angstrom per bohr; masses: NWChem's "Atomic Mass" table;
- modes and frequencies: the eigenvectors and eigenvalues (Jacobi rotations)
  of NWChem's last "MASS-WEIGHTED PROJECTED HESSIAN" (hartree/bohr^2/kamu),
  frequency sqrt(e / 1000 / 1822.88853) hartree, 219474.6307 cm-1 per hartree;
- alignment: each geometry centred on its centre of mass, then the
  mass-weighted least-squares rotation R of state 1 onto state 2 (Kabsch):
  the singular value decomposition A = U S V^T of A = sum_a m_a x1_a x2_a^T
  by one-sided Jacobi rotations of A's columns, R = V D U^T with D = diag(1,
  1, det(V U^T)) on the smallest singular value;
- displacements (bohr times the square root of an electron mass): state 1
  d_k = l1_k . (sqrt(m) (R^T x2 - x1)), state 2 d_k = l2_k . (sqrt(m)
  (R x1 - x2)), m the masses in electron masses; lambda_k = d_k^2 |w_k| w_k / 2.

Printed: per state the total lambda (cm-1) and, for every vibration, the
frequency, |d| and lambda; and |d| over each set of degenerate modes
(frequencies within 0.05 cm-1), which does not depend on the basis that a
program picks within the set.
Run from this folder: python3 kabsch_reference.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BOHR = 0.529177249
AMU = 1822.88853
HARTREE = 219474.6307
AXIS, DEGREES = (1.0, 2.0, 3.0), 30.0


def read_output(path):
    lines = open(path).read().splitlines()
    start = [k for k, l in enumerate(lines) if "Output coordinates in angstroms" in l][-1]
    atoms = []
    for l in lines[start + 4:]:
        w = l.split()
        if len(w) != 6:
            break
        atoms.append((w[1], [float(v) / BOHR for v in w[3:6]]))
    k = next(k for k, l in enumerate(lines) if "Atomic Mass" in l and "-" not in l)
    masses = {}
    for l in lines[k + 3:]:
        w = l.split()
        if len(w) != 2:
            break
        masses[w[0]] = float(w[1])
    n3 = 3 * len(atoms)
    h = [[0.0] * n3 for _ in range(n3)]
    k = [k for k, l in enumerate(lines) if "MASS-WEIGHTED PROJECTED HESSIAN" in l][-1]
    first, done = 0, 0
    for l in lines[k + 3:]:
        w = l.split()
        if done == n3 * (n3 + 1) // 2:
            break
        if w and all(t.isdigit() for t in w):
            first = int(w[0]) - 1
        elif len(w) >= 2 and w[0].isdigit() and "D" in w[1]:
            i = int(w[0]) - 1
            for j, v in enumerate(w[1:]):
                h[i][first + j] = h[first + j][i] = float(v.replace("D", "E"))
                done += 1
    return atoms, [masses[s] for s, _ in atoms], h


def jacobi(a):
    """Eigenvalues (ascending) and eigenvectors (as rows) of a symmetric matrix."""
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        if sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j) < 1e-26:
            break
        for p in range(n - 1):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for k in range(n):
                    a[k][p], a[k][q] = c * a[k][p] - s * a[k][q], s * a[k][p] + c * a[k][q]
                for k in range(n):
                    a[p][k], a[q][k] = c * a[p][k] - s * a[q][k], s * a[p][k] + c * a[q][k]
                for k in range(n):
                    v[k][p], v[k][q] = c * v[k][p] - s * v[k][q], s * v[k][p] + c * v[k][q]
    order = sorted(range(n), key=lambda k: a[k][k])
    return [a[k][k] for k in order], [[v[i][k] for i in range(n)] for k in order]


def svd3(a):
    """A = U S V^T by one-sided Jacobi rotations of the columns of A."""
    w = [row[:] for row in a]  # becomes U S
    v = [[1.0 if i == j else 0.0 for j in range(3)] for i in range(3)]
    for _ in range(60):
        off = 0.0
        for p in range(2):
            for q in range(p + 1, 3):
                alpha = sum(w[i][p] ** 2 for i in range(3))
                beta = sum(w[i][q] ** 2 for i in range(3))
                gamma = sum(w[i][p] * w[i][q] for i in range(3))
                if gamma == 0.0:
                    continue
                off = max(off, abs(gamma) / math.sqrt(alpha * beta))
                zeta = (beta - alpha) / (2.0 * gamma)
                t = math.copysign(1.0, zeta) / (abs(zeta) + math.sqrt(1.0 + zeta * zeta))
                c = 1.0 / math.sqrt(1.0 + t * t)
                s = c * t
                for i in range(3):
                    w[i][p], w[i][q] = c * w[i][p] - s * w[i][q], s * w[i][p] + c * w[i][q]
                    v[i][p], v[i][q] = c * v[i][p] - s * v[i][q], s * v[i][p] + c * v[i][q]
        if off < 1e-15:
            break
    sv = [math.sqrt(sum(w[i][k] ** 2 for i in range(3))) for k in range(3)]
    u = [[w[i][k] / sv[k] for k in range(3)] for i in range(3)]
    return u, sv, v


def det(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def kabsch(mass, x1, x2):
    a = [[sum(m * p[i] * q[j] for m, p, q in zip(mass, x1, x2)) for j in range(3)] for i in range(3)]
    u, s, v = svd3(a)
    d = [1.0, 1.0, 1.0]
    vut = [[sum(v[i][k] * u[j][k] for k in range(3)) for j in range(3)] for i in range(3)]
    if det(vut) < 0.0:
        d[min(range(3), key=lambda k: s[k])] = -1.0
    return [[sum(v[i][k] * d[k] * u[j][k] for k in range(3)) for j in range(3)] for i in range(3)]


def rotation(axis, degrees):
    n = math.sqrt(sum(c * c for c in axis))
    x, y, z = (c / n for c in axis)
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
            [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
            [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]


def apply(r, p):
    return [sum(r[i][j] * p[j] for j in range(3)) for i in range(3)]


def transpose(r):
    return [[r[j][i] for j in range(3)] for i in range(3)]


def centred(mass, x):
    total = sum(mass)
    c = [sum(m * p[i] for m, p in zip(mass, x)) / total for i in range(3)]
    return [[p[i] - c[i] for i in range(3)] for p in x]


def modes(h):
    e, l = jacobi(h)
    freq = [math.copysign(math.sqrt(abs(v) / 1000.0 / AMU), v) for v in e]
    return freq, l


def report(name, freq, d):
    lam = [0.5 * dk * dk * abs(f) * f for dk, f in zip(d, freq)]
    print("%s: total lambda %.6f cm-1" % (name, sum(lam) * HARTREE))
    for k in range(6, len(d)):
        print("  mode %2d  %10.2f cm-1  |d| %.6e  lambda %.6e cm-1" % (k + 1, freq[k] * HARTREE, abs(d[k]),
                                                                    lam[k] * HARTREE))
    k = 6
    while k < len(d):
        j = k
        while j + 1 < len(d) and abs(freq[j + 1] - freq[k]) * HARTREE < 0.05:
            j += 1
        print("  modes %2d-%2d  |d| over the set %.6e" % (k + 1, j + 1, math.sqrt(sum(v * v for v in d[k:j + 1]))))
        k = j + 1


def main():
    atoms1, mass1, h1 = read_output(os.path.join(HERE, "ch4_scf.out"))
    atoms2, mass2, h2 = read_output(os.path.join(HERE, "ch4_dft.out"))
    q = rotation(AXIS, DEGREES)
    x1 = centred(mass1, [x for _, x in atoms1])
    x2 = centred(mass2, [apply(q, x) for _, x in atoms2])
    r = kabsch(mass1, x1, x2)
    back = [apply(transpose(r), p) for p in x2]
    turned = [apply(r, p) for p in x1]
    sqm = [math.sqrt(m * AMU) for m in mass1 for _ in range(3)]
    delta1 = [s * (back[a][i] - x1[a][i]) for (a, i), s in zip([(a, i) for a in range(len(x1)) for i in range(3)], sqm)]
    delta2 = [s * (turned[a][i] - x2[a][i]) for (a, i), s in zip([(a, i) for a in range(len(x1)) for i in range(3)], sqm)]
    f1, l1 = modes(h1)
    f2, l2 = modes(h2)
    # The modes of state 2 are turned with it.
    l2 = [sum((apply(q, v[3 * a:3 * a + 3]) for a in range(len(x2))), []) for v in l2]
    d1 = [sum(p * q_ for p, q_ in zip(l, delta1)) for l in l1]
    d2 = [sum(p * q_ for p, q_ in zip(l, delta2)) for l in l2]
    report("state 1 (SCF)", f1, d1)
    report("state 2 (B3LYP), turned", f2, d2)


if __name__ == "__main__":
    main()
