#!/usr/bin/python3
"""The reorganization energy of each state of an NWChem pair, without normal modes.

/usr/bin/python3 reorganization_energy.py STATE1.out STATE2.out   (numpy: Debian python3-numpy)

For state 1: lambda = 1/2 q^T K q in cm-1, K the mass-weighted projected
Hessian NWChem printed for state 1 (hartree/bohr^2/kamu, made atomic), q the
mass-weighted displacement sqrt(m) (x2 - x1) of the geometries of the two
frequency tasks ("Atom information", bohr), state 2 turned and shifted onto
state 1 by the mass-weighted best fit (state 1's masses); the same for state 2
against state 1. The sum over the vibrations of omega_i^2 d_i^2 / 2 in any
basis of K's eigenvectors is this one number, so it is what a degenerate
set's basis cannot change. The fit is not the program's Eckart step, so the
two agree to the geometries' rounding (about 1e-7 of the total for
acetonitrile S0/T1), not to the last printed digit.
"""
import re
import sys

import numpy as np

AMU = 1822.888486209        # electron masses per atomic mass unit
HARTREE_CM = 219474.6313705  # cm-1 per hartree


def read(path):
    lines = open(path).read().splitlines()
    at = max(i for i, l in enumerate(lines) if 'Atom information' in l) + 3
    xyz, mass = [], []
    while not lines[at].startswith(' ---'):
        w = lines[at].split()
        xyz.append([float(v.replace('D', 'E')) for v in w[2:5]])
        mass.append(float(w[5].replace('D', 'E')))
        at += 1
    n3 = 3 * len(xyz)
    k = np.zeros((n3, n3))
    i = max(i for i, l in enumerate(lines) if 'MASS-WEIGHTED PROJECTED HESSIAN' in l) + 2
    first = 0
    while 'NORMAL MODE' not in lines[i]:
        w = lines[i].split()
        if len(w) >= 2 and re.fullmatch(r'\d+', w[0]) and 'D' in w[1]:
            row = int(w[0]) - 1
            for c, v in enumerate(w[1:]):
                k[row, first + c] = k[first + c, row] = float(v.replace('D', 'E'))
        elif w and all(re.fullmatch(r'\d+', t) for t in w):
            first = int(w[0]) - 1
        i += 1
    return np.array(xyz), np.array(mass), k


def fitted(x1, x2, m):
    c1 = (m[:, None] * x1).sum(0) / m.sum()
    c2 = (m[:, None] * x2).sum(0) / m.sum()
    u, _, vt = np.linalg.svd(((x2 - c2) * m[:, None]).T @ (x1 - c1))
    r = u @ np.diag([1.0, 1.0, np.sign(np.linalg.det(u @ vt))]) @ vt
    return (x2 - c2) @ r + c1


def reorganization_energy(one, two):
    x1, m1, k1 = read(one)
    x2, _, _ = read(two)
    q = (np.sqrt(m1 * AMU)[:, None] * (fitted(x1, x2, m1) - x1)).ravel()
    return 0.5 * q @ (k1 * 1e-3 / AMU) @ q * HARTREE_CM


if __name__ == '__main__':
    print('%.6f %.6f' % (reorganization_energy(sys.argv[1], sys.argv[2]),
                         reorganization_energy(sys.argv[2], sys.argv[1])))
