#!/usr/bin/env python3
"""Independent reorganization energies of a pair of NWChem outputs (numpy):
each state's mass-weighted Hessian as NWChem printed it, projected again on
the state's own translations and rotations (five for a state whose smallest
principal moment is at most 1e-7 of its largest), state 1 turned onto state 2
by the mass-weighted least-squares rotation (Kabsch, numpy's SVD), and
lambda_k = 1/2 dq^T H_k dq with dq the mass-weighted displacement between the
two geometries. Where one state is linear and the other bent, every turn of
the bent state about the straight state's axis fits alike: the turn taken is
the one of least lambda of the straight state, found by a scan of the turn
over a full circle refined with scipy's bounded scalar minimiser. This is the total reorganization energy of each state's
column lam of the result file: the sum over a state's vibrations of
1/2 omega^2 D^2 is the same quadratic form in its normal coordinates.

usage: python3 reference.py STATE1.out STATE2.out
"""
import sys
import numpy as np
from scipy.optimize import minimize_scalar

HARTREE_TO_CM = 219474.6307
BOHR = 1.0 / 0.529177249  # per angstrom
# The most abundant isotopes (amu); NWChem prints its masses to six decimals.
ISOTOPE = {'H': 1.0078250, 'C': 12.0, 'N': 14.0030740, 'O': 15.9949146, 'F': 18.9984032, 'S': 31.9720707}


def read(path):
    lines = open(path).read().splitlines()
    head = max(i for i, l in enumerate(lines) if 'Output coordinates in angstroms' in l)
    sym, x = [], []
    i = head + 4
    while lines[i].split() and lines[i].split()[0].isdigit():
        w = lines[i].split()
        sym.append(w[1])
        x.append([float(v) for v in w[3:6]])
        i += 1
    n3 = 3 * len(sym)
    h = np.zeros((n3, n3))
    head = max(i for i, l in enumerate(lines) if 'MASS-WEIGHTED PROJECTED HESSIAN' in l)
    block, prev = 0, 0
    i = head + 1
    while True:
        w = lines[i].split()
        if w and w[0].isdigit() and 'D' in lines[i]:
            r = int(w[0])
            if r <= prev:
                block += 10
            prev = r
            for k, t in enumerate(w[1:]):
                h[r - 1, block + k] = h[block + k, r - 1] = float(t.replace('D', 'E'))
        elif prev and w and not w[0].isdigit() and not set(lines[i].strip()) <= set('- '):
            break
        i += 1
    return np.array(x) * BOHR, np.array([ISOTOPE[s] for s in sym]), h


def projected(x, m, h):
    """h (hartree / bohr^2 / kamu, mass-weighted) less the rigid motions at x."""
    xc = x - (m[:, None] * x).sum(0) / m.sum()
    inertia = sum(mi * (np.dot(r, r) * np.eye(3) - np.outer(r, r)) for mi, r in zip(m, xc))
    moments, axes = np.linalg.eigh(inertia)
    linear = moments[0] <= 1e-7 * moments[2]
    s = np.sqrt(m / 1000.0)
    vectors = []
    for k in range(3):
        t = np.zeros_like(xc)
        t[:, k] = 1
        vectors.append((t * s[:, None]).ravel())
    for k in range(1 if linear else 0, 3):
        vectors.append((np.cross(axes[:, k], xc) * s[:, None]).ravel())
    q, _ = np.linalg.qr(np.array(vectors).T)
    p = np.eye(len(h)) - q @ q.T
    return p @ h @ p, xc


def is_linear(x, m):
    xc = x - (m[:, None] * x).sum(0) / m.sum()
    inertia = sum(mi * (np.dot(r, r) * np.eye(3) - np.outer(r, r)) for mi, r in zip(m, xc))
    moments, axes = np.linalg.eigh(inertia)
    return moments[0] <= 1e-7 * moments[2], axes[:, 0]


def turn(axis, phi):
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(phi) * k + (1 - np.cos(phi)) * k @ k


def lambdas(f1, f2):
    x1, m, h1 = read(f1)
    x2, _, h2 = read(f2)
    lin1, axis1 = is_linear(x1, m)
    lin2, axis2 = is_linear(x2, m)
    h1, x1 = projected(x1, m, h1)
    h2, _ = projected(x2, m, h2)
    x2 = x2 - (m[:, None] * x2).sum(0) / m.sum()
    a = (m[:, None] * x1).T @ x2
    u, _, vt = np.linalg.svd(a)
    d = np.sign(np.linalg.det(u @ vt))
    r = vt.T @ np.diag([1, 1, d]) @ u.T
    n = len(m)
    big = np.kron(np.eye(n), r)
    h1 = big @ h1 @ big.T
    x1 = x1 @ r.T
    sq = np.sqrt(m / 1000.0)[:, None]

    if lin1 == lin2:
        dq = ((x2 - x1) * sq).ravel()
        return [0.5 * dq @ h @ dq * HARTREE_TO_CM for h in (h1, h2)]
    # The straight state's axis in the common frame; state 1 turned about it
    # (turning the bent state 1, or the straight state 1, about the straight
    # axis changes the pair alike: both sweep the same relative turns).
    axis = r @ axis1 if lin1 else axis2
    straight = 0 if lin1 else 1

    def turned(phi):
        """Both lambdas with state 1 (geometry and Hessian) turned by phi."""
        t = turn(axis, phi)
        hh = np.kron(np.eye(n), t)
        dq = ((x2 - x1 @ t.T) * sq).ravel()
        return [0.5 * dq @ h @ dq * HARTREE_TO_CM for h in (hh @ h1 @ hh.T, h2)]

    grid = np.linspace(-np.pi, np.pi, 721)
    k = int(np.argmin([turned(p)[straight] for p in grid]))
    best = minimize_scalar(lambda p: turned(p)[straight], bounds=(grid[k] - 0.01, grid[k] + 0.01),
                           method='bounded', options={'xatol': 1e-12}).x
    return turned(best)


if __name__ == '__main__':
    print('%.6f %.6f' % tuple(lambdas(sys.argv[1], sys.argv[2])))
