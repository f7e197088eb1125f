#!/usr/bin/env python3
"""Reference results of the ammonia pair (pyramidal minimum nh3_py.out and
planar transition state nh3_pl.out, NWChem 7.0.2), in both orders, computed
apart from the suite in plain python:

- geometry: the last "Output coordinates in angstroms" table, divided by
  0.529177249 angstrom per bohr; masses: NWChem's "Atomic Mass" table;
- modes and frequencies: the eigenvectors and eigenvalues (Jacobi rotations)
  of NWChem's last "MASS-WEIGHTED PROJECTED HESSIAN" (hartree/bohr^2/kamu),
  frequency sign(e) sqrt(|e| / 1000 / 1822.88853) hartree, 219474.6307 cm-1
  per hartree. The six eigenvalues nearest zero are the translations and
  rotations that NWChem projected out; the other modes, in ascending order,
  are the vibrations, an imaginary one (negative eigenvalue) the first;
- alignment: each geometry centred on its centre of mass (state 1's masses),
  then the mass-weighted least-squares rotation R of state 1 onto state 2
  (Kabsch, from the singular value decomposition of A = sum_a m_a x1_a x2_a^T
  by one-sided Jacobi rotations, with the sign of the smallest singular
  value's direction fixed to a proper rotation; the planar state leaves that
  value zero, its direction the cross product of the other two);
- displacements (bohr times the square root of an electron mass): state 1
  d_k = l1_k . (sqrt(m) (R^T x2 - x1)), state 2 d_k = l2_k . (sqrt(m)
  (R x1 - x2)); lambda_k = d_k^2 |w_k| w_k / 2, negative for an imaginary
  mode; the total of a state sums lambda over all its modes; its zero-point
  energy is half the sum of |w| over its vibrations.

Printed: per order and state the total lambda and the zero-point energy
(cm-1), and per vibration the frequency, |d| and lambda.

The formaldehyde pair ch2o_s0_d.out and ch2o_cat_d.out ran NWChem's
frequencies with deuterium on atoms 3 and 4 ("mass 3 2.014101778" in the
input): the masses of the vibrational analysis' "Atom information" table
(eight digits) undo the weighting of its projected Hessian; that Hessian
weighted again with other masses (hydrogen's 1.007825037 on atoms 3 and 4,
as an isotope key would set them), its rigid motions projected out at the
geometry of the last coordinate table (six Gram-Schmidt orthonormalised
mass-weighted translations and rotations about the centre of mass, H' =
P H P with P = 1 - Q Q^T), gives the frequencies of that isotopomer.
Printed: the vibrations of each file with its own masses and with hydrogen.
Run from this folder: python3 modes_reference.py
"""
import math
import os
import sys

# The NWChem reader and the small linear algebra the methane reference
# beside this folder uses; its singular value decomposition and the modes
# are this script's own (a planar state, imaginary modes).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ch4_nwchem"))
from kabsch_reference import apply, centred, det, jacobi, read_output, transpose  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BOHR = 0.529177249
AMU = 1822.88853
HARTREE = 219474.6307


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
    # A planar geometry leaves one singular value zero: its direction of U is
    # the cross product of the other two (the sign the proper-rotation rule
    # of kabsch fixes).
    small = min(range(3), key=lambda k: sv[k])
    u = [[w[i][k] / sv[k] if k != small else 0.0 for k in range(3)] for i in range(3)]
    if sv[small] <= 1e-12 * max(sv):
        a, b = [k for k in range(3) if k != small]
        ua, ub = [u[i][a] for i in range(3)], [u[i][b] for i in range(3)]
        c = [ua[1] * ub[2] - ua[2] * ub[1], ua[2] * ub[0] - ua[0] * ub[2], ua[0] * ub[1] - ua[1] * ub[0]]
        for i in range(3):
            u[i][small] = c[i]
    else:
        for i in range(3):
            u[i][small] = w[i][small] / sv[small]
    return u, sv, v


def kabsch(mass, x1, x2):
    a = [[sum(m * p[i] * q[j] for m, p, q in zip(mass, x1, x2)) for j in range(3)] for i in range(3)]
    u, s, v = svd3(a)
    d = [1.0, 1.0, 1.0]
    vut = [[sum(v[i][k] * u[j][k] for k in range(3)) for j in range(3)] for i in range(3)]
    if det(vut) < 0.0:
        d[min(range(3), key=lambda k: s[k])] = -1.0
    return [[sum(v[i][k] * d[k] * u[j][k] for k in range(3)) for j in range(3)] for i in range(3)]


def modes(h):
    e, l = jacobi(h)
    freq = [math.copysign(math.sqrt(abs(v) / 1000.0 / AMU), v) for v in e]
    # The six eigenvalues nearest zero are the rigid motions; the vibrations
    # follow them in ascending order.
    rigid = sorted(sorted(range(len(e)), key=lambda k: abs(e[k]))[:6])
    order = rigid + [k for k in range(len(e)) if k not in rigid]
    return [freq[k] for k in order], [l[k] for k in order]


def report(name, freq, d):
    lam = [0.5 * dk * dk * abs(f) * f for dk, f in zip(d, freq)]
    zpe = 0.5 * sum(abs(f) for f in freq[6:])
    print("%s: total lambda %.6f cm-1, zero-point energy %.6f cm-1" % (name, sum(lam) * HARTREE, zpe * HARTREE))
    for k in range(6):
        print("  rigid %d  %10.6f cm-1" % (k + 1, freq[k] * HARTREE))
    for k in range(6, len(d)):
        print("  mode %2d  %10.2f cm-1  |d| %.6e  lambda %.6f cm-1" % (k + 1, freq[k] * HARTREE, abs(d[k]),
                                                                     lam[k] * HARTREE))


def pair(file1, file2):
    atoms1, mass1, h1 = read_output(os.path.join(HERE, file1))
    atoms2, mass2, h2 = read_output(os.path.join(HERE, file2))
    x1 = centred(mass1, [x for _, x in atoms1])
    x2 = centred(mass1, [x for _, x in atoms2])
    r = kabsch(mass1, x1, x2)
    back = [apply(transpose(r), p) for p in x2]
    turned = [apply(r, p) for p in x1]
    sqm = [math.sqrt(m * AMU) for m in mass1 for _ in range(3)]
    index = [(a, i) for a in range(len(x1)) for i in range(3)]
    delta1 = [s * (back[a][i] - x1[a][i]) for (a, i), s in zip(index, sqm)]
    delta2 = [s * (turned[a][i] - x2[a][i]) for (a, i), s in zip(index, sqm)]
    f1, l1 = modes(h1)
    f2, l2 = modes(h2)
    d1 = [sum(p * q for p, q in zip(l, delta1)) for l in l1]
    d2 = [sum(p * q for p, q in zip(l, delta2)) for l in l2]
    print("== state 1 %s, state 2 %s" % (file1, file2))
    report("state 1", f1, d1)
    report("state 2", f2, d2)


def stated_masses(path):
    lines = open(path).read().splitlines()
    k = [k for k, l in enumerate(lines) if "Atom information" in l][-1]
    masses = []
    for l in lines[k + 3:]:
        w = l.split()
        if len(w) != 6:
            break
        masses.append(float(w[5].replace("D", "E")))
    return masses


def isotopomer(path, masses):
    """The vibrations (cm-1) of the file's Hessian with the given masses."""
    atoms, _, h = read_output(path)
    stated = stated_masses(path)
    n3 = len(h)
    old = [m for m in stated for _ in range(3)]
    new = [m for m in masses for _ in range(3)]
    hm = [[h[i][j] / 1000.0 * math.sqrt(old[i] * old[j]) / math.sqrt(new[i] * new[j]) for j in range(n3)]
          for i in range(n3)]
    x = centred(masses, [p for _, p in atoms])
    vectors = []
    for k in range(3):
        vectors.append([math.sqrt(masses[a]) * (1.0 if i == k else 0.0) for a in range(len(x)) for i in range(3)])
    for k in range(3):
        v = []
        for a, p in enumerate(x):
            e = [1.0 if i == k else 0.0 for i in range(3)]
            r = [e[1] * p[2] - e[2] * p[1], e[2] * p[0] - e[0] * p[2], e[0] * p[1] - e[1] * p[0]]
            v.extend(math.sqrt(masses[a]) * c for c in r)
        vectors.append(v)
    basis = []
    for v in vectors:
        for b in basis:
            d = sum(p * q for p, q in zip(v, b))
            v = [p - d * q for p, q in zip(v, b)]
        norm = math.sqrt(sum(p * p for p in v))
        if norm > 1e-6:
            basis.append([p / norm for p in v])
    proj = [[(1.0 if i == j else 0.0) - sum(b[i] * b[j] for b in basis) for j in range(n3)] for i in range(n3)]
    hp = [[sum(proj[i][k] * hm[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]
    hp = [[sum(hp[i][k] * proj[k][j] for k in range(n3)) for j in range(n3)] for i in range(n3)]
    e, _ = jacobi(hp)
    freq = sorted(math.copysign(math.sqrt(abs(v) / AMU), v) * HARTREE for v in e)
    return freq[len(freq) - (n3 - 6):]


def main():
    pair("nh3_py.out", "nh3_pl.out")
    pair("nh3_pl.out", "nh3_py.out")
    for name in ("ch2o_s0_d.out", "ch2o_cat_d.out"):
        path = os.path.join(HERE, name)
        stated = stated_masses(path)
        hydrogen = stated[:2] + [1.007825037, 1.007825037]
        print("== %s, masses %s" % (name, " ".join("%.7f" % m for m in stated)))
        print("  its own masses: " + " ".join("%.4f" % f for f in isotopomer(path, stated)))
        print("  H on atoms 3, 4: " + " ".join("%.4f" % f for f in isotopomer(path, hydrogen)))


if __name__ == "__main__":
    main()
