#!/usr/bin/env python3
"""Writes the hessian_* fixtures: one symmetric test Hessian in the layout of
each program whose force constants the readers take.

    python3 make_hessian_fixtures.py      (run in this directory)

The test Hessian is

    H(i, j) = ((7 i j + 3 (i + j)) mod 41 - 20) / 64 + (2 if i == j else 0)

for i, j = 1..3N. Every value is a multiple of 1/64, so it has at most six
decimals and is exact in binary: each layout prints it exactly (GAMESS's
f9.6 too) and every reader must give back exactly H. The tests compute H
from the same formula. Only NWChem prints a mass-weighted matrix,
H(i, j) * 1000 / sqrt(m_i m_j), which the reader turns back: that one
matches H to rounding.

Sections that the readers must pass over (a first NWChem Hessian, the
Q-Chem SCF Hessian before the final one) hold H + 1 instead.
"""

import math


def hessian(n3, shift=0.0):
    return [[((7 * i * j + 3 * (i + j)) % 41 - 20) / 64 + (2.0 if i == j else 0.0) + shift
             for j in range(1, n3 + 1)] for i in range(1, n3 + 1)]


def write(name, lines):
    with open(name, "w") as f:
        f.write("\n".join(lines) + "\n")


def d_format(x, digits=14):
    """Fortran-style 1.23456789012345D+01."""
    return ("%.*E" % (digits, x)).replace("E", "D")


def e16(x):
    """1PE16.8, as a formatted checkpoint file writes its reals."""
    return "%16.8E" % x


# Water: O, H, H; the masses the files print, where they print any.
WATER = [("O", 15.99491464, (0.0, 0.0, -0.1239)),
         ("H", 1.007825037, (1.43, 0.0, 0.9833)),
         ("H", 1.007825037, (-1.43, 0.0, 0.9833))]
AXES = "xyz"


def chemshell():
    # 4 atoms: blocks of 9 and 3 columns. The full matrix is printed; its
    # upper triangle is off by 1/64 so that the lower one must win.
    n3 = 12
    h = hessian(n3)
    out = [" ChemShell version 3.7.1 (Tcl interface)",
           "",
           "          atomic weights",
           "     1   C     12.000000",
           "     2   O     15.994915",
           "     3   H      1.007825",
           "     4   H      1.007825",
           "",
           " " * 22 + "cartesian force constant matrix",
           " " * 22 + "-------------------------------"]
    for kb in range(1, n3 + 1, 9):
        ke = min(kb + 8, n3)
        heading = ["", " block of columns %d to %d" % (kb, ke), ""]
        heading += [" (heading line %d)" % k for k in range(4, 11)]
        heading += ["     " + "".join("%12d" % j for j in range(kb, ke + 1))]
        assert len(heading) == 11
        out += heading
        for i in range(1, n3 + 1):
            label = "%5d  %-3s %s" % ((i - 1) // 3 + 1, "atm", AXES[(i - 1) % 3])
            row = ""
            for j in range(kb, ke + 1):
                v = h[i - 1][j - 1] + (1 / 64 if j > i else 0.0)
                row += "%12.8f" % v
            out.append("%-20s%s" % (label, row))
    write("hessian_chemshell.out", out)


def molpro():
    # 6 atoms: blocks of 5, 5, 5 and 3 columns, lower triangle.
    n3 = 18
    h = hessian(n3)
    labels = ["G%s%d" % (AXES[(i - 1) % 3].upper(), (i - 1) // 3 + 1) for i in range(1, n3 + 1)]
    out = ["",
           " " * 41 + "***  PROGRAM SYSTEM MOLPRO  ***",
           "",
           " Atomic Masses",
           "   1-  6   12.000000   12.000000    1.007825    1.007825    1.007825    1.007825",
           "",
           " Force Constants (Second Derivatives of the Energy) in [a.u.]"]
    for ib in range(1, n3 + 1, 5):
        ie = min(ib + 4, n3)
        out.append("       " + "".join("%15s" % labels[j - 1] for j in range(ib, ie + 1)))
        for i in range(ib, n3 + 1):
            out.append(" %-6s" % labels[i - 1] +
                       "".join("%15.8f" % h[i - 1][j - 1] for j in range(ib, min(i, ie) + 1)))
    write("hessian_molpro.out", out)


def turbomole():
    # 3 atoms: a block of 6 columns (rows of 1..6 values, then full rows) and
    # one of 3. Atom 2 is labelled "cd": its "d" lies in the first nine
    # characters, which are dropped before the axis label is looked for.
    n3 = 9
    h = hessian(n3)
    symbols = ["o", "cd", "h"]
    out = [" force (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:00:00",
           "",
           "            ATOMIC WEIGHTS (average over the natural occurance of isotops)",
           "              1     o                15.99491",
           "              2     cd              111.90276",
           "              3     h                 1.00783",
           "",
           "          CARTESIAN FORCE CONSTANT MATRIX (hartree/bohr**2)",
           "         (translational & rotational space projected out)"]
    for ib in range(1, n3 + 1, 6):
        atoms = range((ib - 1) // 3 + 1, min(ib + 5, n3) // 3 + 1)
        out.append("")
        out.append("   ATOM    " + "".join("%6d %-23s" % (a, symbols[a - 1]) for a in atoms))
        out.append(" " * 14 + "".join("%10s" % ("d" + AXES[(j - 1) % 3]) for j in range(ib, min(ib + 5, n3) + 1)))
        je = ib
        for i in range(ib, n3 + 1):
            atom = (i - 1) // 3 + 1
            label = "%4d %-4s" % (atom, symbols[atom - 1]) if (i - 1) % 3 == 0 else " " * 9
            out.append(label + "  d" + AXES[(i - 1) % 3] + " " +
                       "".join("%10.7f" % h[i - 1][j - 1] for j in range(ib, je + 1)))
            je = min(je + 1, ib + 5)
    write("hessian_turbomole.out", out)


NWCHEM_ATOMS = [("C", 12.0, (0.0, 0.0, -0.52803860)),
                ("O", 15.99491464, (0.0, 0.0, 0.67843997)),
                ("H", 1.007825037, (0.0, 0.93779286, -1.12270069)),
                ("H", 1.007825037, (0.0, -0.93779286, -1.12270069))]


def nwchem_hessian_section(h, masses):
    n3 = len(h)
    sq = [math.sqrt(masses[(i - 1) // 3]) for i in range(1, n3 + 1)]
    out = ["", "          MASS-WEIGHTED PROJECTED HESSIAN (Hartree/Bohr/Bohr/Kamu)",
           "          --------------------------------------------------------"]
    for ib in range(1, n3 + 1, 10):
        ie = min(ib + 9, n3)
        out += ["", "", "      " + "".join("%13d" % j for j in range(ib, ie + 1)),
                "   ----- ----- ----- ----- -----"]
        for i in range(ib, n3 + 1):
            out.append("%5d  " % i + "".join(
                " " + d_format(h[i - 1][j - 1] * 1000.0 / (sq[i - 1] * sq[j - 1]))
                for j in range(ib, min(i, ie) + 1)))
    return out


def nwchem():
    # 4 atoms (formaldehyde): blocks of 10 and 2 columns; two sections, the
    # first (H + 1) from an earlier task.
    n3 = 12
    masses = [m for _, m, _ in NWCHEM_ATOMS]
    out = ["              Northwest Computational Chemistry Package (NWChem) 7.0.2",
           "",
           "                         Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)",
           "",
           "  No.       Tag          Charge          X              Y              Z",
           " ---- ---------------- ---------- -------------- -------------- --------------"]
    for k, (sym, _, x) in enumerate(NWCHEM_ATOMS, 1):
        charge = {"C": 6.0, "O": 8.0, "H": 1.0}[sym]
        out.append("%5d %-16s %10.4f %14.8f %14.8f %14.8f" % (k, sym, charge, *x))
    out += nwchem_hessian_section(hessian(n3, 1.0), masses)
    out += ["", " (an earlier task ends; the frequency task follows)"]
    out += nwchem_hessian_section(hessian(n3), masses)
    out += ["", " center of mass", " --------------"]
    write("hessian_nwchem.out", out)


def orca():
    # 3 atoms: blocks of 5 and 4 columns, the full matrix; the upper triangle
    # is printed 1/32 too high and the lower 1/32 too low, so only their
    # mean is H.
    n3 = 9
    h = hessian(n3)
    out = ["", "$orca_hessian_file", "", "$act_atom", "  0", "", "$hessian", "%d" % n3]
    for ib in range(1, n3 + 1, 5):
        ie = min(ib + 4, n3)
        out.append("          " + "".join("%19d" % (j - 1) for j in range(ib, ie + 1)))
        for i in range(1, n3 + 1):
            row = ""
            for j in range(ib, ie + 1):
                d = 0.0 if i == j else (1 / 32 if j > i else -1 / 32)
                row += "%19.10E" % (h[i - 1][j - 1] + d)
            out.append("%6d    " % (i - 1) + row)
    out += ["", "$atoms", "3"]
    for sym, m, x in WATER:
        out.append(" %-2s %12.5f %18.12f %18.12f %18.12f" % (sym, m, *x))
    out += ["", "$end"]
    write("hessian_orca.hess", out)


def qchem_block(title, h):
    n3 = len(h)
    out = [" " + title]
    for ib in range(1, n3 + 1, 6):
        ie = min(ib + 5, n3)
        out.append("      " + "".join("%12d" % j for j in range(ib, ie + 1)))
        for i in range(1, n3 + 1):
            out.append("%5d " % i + "".join("%12.7f" % h[i - 1][j - 1] for j in range(ib, ie + 1)))
    return out


def qchem():
    # 3 atoms: blocks of 6 and 3 columns.
    n3 = 9
    head = [" Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)", ""]
    final = head + qchem_block("Hessian of the SCF Energy", hessian(n3, 1.0)) + [""] + \
        qchem_block("Final Hessian.", hessian(n3)) + ["", " VIBRATIONAL ANALYSIS"]
    write("hessian_qchem_final.out", final)
    scf = head + qchem_block("Hessian of the SCF Energy", hessian(n3, 1.0)) + [""] + \
        qchem_block("Hessian of the SCF Energy", hessian(n3)) + ["", " VIBRATIONAL ANALYSIS"]
    write("hessian_qchem_scf.out", scf)


def gamess():
    # 3 atoms: a block of 6 columns read with (20x,6f9.6), one of 3 read with
    # (20x,3f9.6); rows start at the block's first column, lower triangle.
    n3 = 9
    h = hessian(n3)
    out = ["          ******************************************************",
           "          *         GAMESS VERSION = 30 SEP 2018 (R3)         *",
           "          ******************************************************",
           "",
           "          ATOMIC WEIGHTS (AMU)",
           ""]
    for k, (sym, m, _) in enumerate(WATER, 1):
        out.append("%5d     %-2s %20.5f" % (k, sym, m))
    out += ["", "          CARTESIAN FORCE CONSTANT MATRIX", "          -------------------------------"]
    for ib in range(1, n3 + 1, 6):
        ie = min(ib + 5, n3)
        atoms = range((ib - 1) // 3 + 1, ie // 3 + 1)
        out += ["", " " * 20 + "".join("%14d%13s" % (a, "") for a in atoms).rstrip(),
                " " * 20 + "".join("%14s%13s" % (WATER[a - 1][0], "") for a in atoms).rstrip(),
                " " * 20 + "".join("%9s" % AXES[(j - 1) % 3].upper() for j in range(ib, ie + 1))]
        for i in range(ib, n3 + 1):
            atom = (i - 1) // 3 + 1
            label = ("%5d %-2s" % (atom, WATER[atom - 1][0]) if (i - 1) % 3 == 0 else " " * 8)
            label = "%-16s%s   " % (label, AXES[(i - 1) % 3].upper())
            assert len(label) == 20
            out.append(label + "".join("%9.6f" % h[i - 1][j - 1] for j in range(ib, min(i, ie) + 1)))
    write("hessian_gamess.out", out)


def fchk(count, name):
    # 3 atoms: the lower triangle has 45 values; a count of 50 adds five
    # that are read and not used.
    n3 = 9
    h = hessian(n3)
    values = [h[i][j] for i in range(n3) for j in range(i + 1)]
    values += [99.0] * (count - len(values))
    out = ["water Hessian",
           "Freq      RB3LYP                                                      6-31G(d)",
           "Number of atoms                            I                3",
           "Real atomic weights                        R   N=           3",
           e16(15.99491464) + e16(1.00782504) + e16(1.00782504),
           "Cartesian Force Constants                  R   N=%12d" % count]
    for k in range(0, len(values), 5):
        out.append("".join(e16(v) for v in values[k:k + 5]))
    out.append("Dipole Moment                              R   N=           3")
    out.append(e16(0.0) + e16(0.0) + e16(0.7))
    write(name, out)


def numforce():
    # 3 atoms: each row of 9 values follows its own label line and runs over
    # two lines (5 + 4 values).
    n3 = 9
    h = hessian(n3)
    out = [" NUMERICAL FREQUENCY",
           " VERSION 2.1",
           "",
           " NAtoms    3",
           " Coordinate Bohr",
           "   No.   Z      Mass             X               Y               Z"]
    for k, (sym, m, x) in enumerate(WATER, 1):
        out.append("%5d %4d %13.8f %15.8f %15.8f %15.8f" % (k, 8 if sym == "O" else 1, m, *x))
    out += ["", " Unprojected Force Constant Matrix"]
    for i in range(1, n3 + 1):
        out.append("  row %d" % i)
        row = ["%16.10f" % h[i - 1][j - 1] for j in range(1, n3 + 1)]
        out.append("".join(row[:5]))
        out.append("".join(row[5:]))
    write("hessian_numforce.out", out)


if __name__ == "__main__":
    chemshell()
    molpro()
    turbomole()
    nwchem()
    orca()
    qchem()
    gamess()
    fchk(45, "hessian45.fchk")
    fchk(50, "hessian50.fchk")
    numforce()
