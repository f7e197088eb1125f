#!/usr/bin/env python3
"""Writes the hand-made dipole-derivative files of this directory in the
layout of a numerical-frequency (NUMFORCE) output, from the real NWChem
formaldehyde calculations in tests/data/qc/h2co_nwchem: the geometry of the
frequency task (the last "Output coordinates in angstroms" table, in bohr
here), the masses NWChem used, and NWChem's own finite-difference dipole
derivatives (*.fd_ddipole: per atom and coordinate the x, y, z components,
atomic units) as the derivatives of the transition dipole.

    python3 tests/kvx/data/dipole/make_dipole_files.py

Standard library only; the output is deterministic.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NWCHEM = os.path.join(HERE, "..", "..", "..", "data", "qc", "h2co_nwchem")
# The geometry reader and the rotations of the Gaussian fixtures.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "gaussian"))
from make_fixtures import ATOMIC_NUMBER, MASS, matmul, nwchem_geometry, rotation  # noqa: E402

BOHR = 0.529177249


def geometry_in_bohr(out_name):
    """Symbols and coordinates (bohr) of the last output geometry."""
    return [(s, [v / BOHR for v in x]) for s, x in nwchem_geometry(out_name)]


def nwchem_derivatives(name, natom):
    """blocks[a][k][c]: derivative of dipole component c along coordinate k
    of atom a, in the order NWChem writes them."""
    values = [float(l.replace("D", "E")) for l in open(os.path.join(NWCHEM, name)) if l.strip()]
    assert len(values) == 9 * natom
    return [[[values[9 * a + 3 * k + c] for c in range(3)] for k in range(3)] for a in range(natom)]


def turn(r, v):
    return [sum(r[i][k] * v[k] for k in range(3)) for i in range(3)]


def move(atoms, dip0, blocks, r, t):
    """Rigid motion: x -> R x + t, dip0 -> R dip0, and each atom's block
    T(c, k) -> R T R^T (the dipole and the coordinate index both turn)."""
    moved = [(s, [a + b for a, b in zip(turn(r, x), t)]) for s, x in atoms]
    turned = []
    for block in blocks:
        t_ck = [[block[k][c] for k in range(3)] for c in range(3)]
        rt = [list(row) for row in zip(*r)]
        new = matmul(matmul(r, t_ck), rt)
        turned.append([[new[c][k] for c in range(3)] for k in range(3)])
    return moved, turn(r, dip0), turned


def write_numforce(name, title, atoms, dip0, blocks):
    lines = [" NUMERICAL FREQUENCY", " " + title, " VERSION 2.1", "",
             " NAtoms %4d" % len(atoms), " Coordinate Bohr",
             "   No.   Z      Mass             X               Y               Z"]
    for i, (s, x) in enumerate(atoms, 1):
        lines.append("%5d%5d%14.8f%20.12f%20.12f%20.12f" % (i, ATOMIC_NUMBER[s], MASS[s], x[0], x[1], x[2]))
    lines += ["", " Transition dipole moment derivative (Atomic unit)",
              "   ref   dipole   at   R0 %20.12f%20.12f%20.12f" % tuple(dip0)]
    for a, block in enumerate(blocks, 1):
        for k, axis in enumerate("xyz"):
            lines.append("   d   atom %3d   %s %20.12f%20.12f%20.12f" % (a, axis, *block[k]))
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    s0 = geometry_in_bohr("h2co_s0.out")
    s0_blocks = nwchem_derivatives("h2co_s0.fd_ddipole", len(s0))
    s0_dip0 = [0.1, -0.2, 0.3]
    write_numforce("h2co_s0_tdipd.out", "Transition dipole moment by central differences", s0, s0_dip0, s0_blocks)
    moved = move(s0, s0_dip0, s0_blocks, rotation(0.7, -0.4, 1.9), [1.25 / BOHR, -0.8 / BOHR, 2.5 / BOHR])
    write_numforce("h2co_s0_tdipd_moved.out", "Transition dipole moment by central differences", *moved)

    cation = geometry_in_bohr("h2co_cation.out")
    cation_blocks = nwchem_derivatives("h2co_cation.fd_ddipole", len(cation))
    write_numforce("h2co_cation_tdipd.out", "Transition dipole moment by central differences", cation,
                   [0.05, 0.0, -0.4], cation_blocks)


if __name__ == "__main__":
    main()
