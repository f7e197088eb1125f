"""Projected harmonic frequencies of the ORCA 3 Hessian file of HC2Cl at the
geometry of its $atoms block, in plain python (no numpy).

Usage: python3 hc2cl_frequencies.py FILE.hess

The Hessian (hartree/bohr^2) is symmetrised, 0.5 (H + H^T); the masses of the
$atoms block (amu) are turned into electron masses with 1822.88853; the
translations and the rotations about the two principal axes across the
molecule's axis (a linear molecule: five rigid motions) are projected out of
the mass-weighted Hessian, P H P with P = I - sum v v^T over the orthonormalised
rigid vectors; the eigenvalues (Jacobi rotations) are turned into cm-1 with
219474.6307 cm-1 per hartree.
"""
import math
import sys

AMU = 1822.88853
HARTREE_CM = 219474.6307


def read_hess(path):
    lines = open(path).read().split("\n")
    i = lines.index("$hessian")
    n3 = int(lines[i + 1])
    h = [[0.0] * n3 for _ in range(n3)]
    k = i + 2
    done = 0
    while done < n3:
        cols = [int(c) for c in lines[k].split()]
        k += 1
        for r in range(n3):
            words = lines[k + r].split()
            for c, w in zip(cols, words[1:]):
                h[int(words[0])][c] = float(w)
        k += n3
        done += len(cols)
    i = lines.index("$atoms")
    natom = int(lines[i + 1])
    mass, x = [], []
    for a in range(natom):
        w = lines[i + 2 + a].split()
        mass.append(float(w[1]))
        x.append([float(v) for v in w[2:5]])
    return h, mass, x


def jacobi(a):
    n = len(a)
    a = [row[:] for row in a]
    for _ in range(100):
        off = sum(a[p][q] ** 2 for p in range(n) for q in range(n) if p != q)
        if off < 1e-40:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if a[p][q] == 0.0:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p] = c * akp - s * akq
                    a[k][q] = s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k] = c * apk - s * aqk
                    a[q][k] = s * apk + c * aqk
    return sorted(a[i][i] for i in range(n))


def main(path):
    h, mass, x = read_hess(path)
    n = len(mass)
    n3 = 3 * n
    m = [mi * AMU for mi in mass]
    h = [[0.5 * (h[i][j] + h[j][i]) for j in range(n3)] for i in range(n3)]
    hm = [[h[i][j] / math.sqrt(m[i // 3] * m[j // 3]) for j in range(n3)] for i in range(n3)]
    total = sum(m)
    com = [sum(m[a] * x[a][c] for a in range(n)) / total for c in range(3)]
    xc = [[x[a][c] - com[c] for c in range(3)] for a in range(n)]
    # The molecule's axis: from the first atom to the last.
    d = [x[n - 1][c] - x[0][c] for c in range(3)]
    ln = math.sqrt(sum(v * v for v in d))
    axis = [v / ln for v in d]
    # Two unit directions across it.
    trial = [1.0, 0.0, 0.0] if abs(axis[0]) < 0.9 else [0.0, 1.0, 0.0]
    dot = sum(t * a for t, a in zip(trial, axis))
    e1 = [t - dot * a for t, a in zip(trial, axis)]
    l1 = math.sqrt(sum(v * v for v in e1))
    e1 = [v / l1 for v in e1]
    e2 = [axis[1] * e1[2] - axis[2] * e1[1], axis[2] * e1[0] - axis[0] * e1[2], axis[0] * e1[1] - axis[1] * e1[0]]
    vectors = []
    for c in range(3):
        v = [0.0] * n3
        for a in range(n):
            v[3 * a + c] = math.sqrt(m[a])
        vectors.append(v)
    for e in (e1, e2):
        v = [0.0] * n3
        for a in range(n):
            r = xc[a]
            cross = [e[1] * r[2] - e[2] * r[1], e[2] * r[0] - e[0] * r[2], e[0] * r[1] - e[1] * r[0]]
            for c in range(3):
                v[3 * a + c] = math.sqrt(m[a]) * cross[c]
        vectors.append(v)
    basis = []
    for v in vectors:
        v = v[:]
        for b in basis:
            p = sum(vi * bi for vi, bi in zip(v, b))
            v = [vi - p * bi for vi, bi in zip(v, b)]
        lv = math.sqrt(sum(vi * vi for vi in v))
        basis.append([vi / lv for vi in v])
    p = [[(1.0 if i == j else 0.0) - sum(b[i] * b[j] for b in basis) for j in range(n3)] for i in range(n3)]
    ph = [[sum(p[i][k] * hm[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]
    php = [[sum(ph[i][k] * p[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]
    for e in jacobi(php):
        print("%.4f" % (math.copysign(math.sqrt(abs(e)), e) * HARTREE_CM))


if __name__ == "__main__":
    main(sys.argv[1])
