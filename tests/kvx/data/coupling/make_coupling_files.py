#!/usr/bin/env python3
"""Writes the coupling files of the kvx coupling tests.

    python3 make_coupling_files.py      (run in this directory)

Every water file describes the same molecule, a slightly asymmetric water
whose geometry the tests give their hand-made state (WATER below, bohr),
printed in another frame: turned by a proper rotation and moved, a different
one per file, so that only an alignment of the two geometries finds them
equal. Each file prints one coupling or field table and one excitation
energy; the tests hold their own copies of those numbers.

The two formaldehyde files are NWChem coupling outputs at the final
geometries of the real NWChem logs in ../../../data/qc/h2co_nwchem (their
rows copied as printed), one for the neutral molecule and one for the
cation, for the runs of the whole program.
"""

import math

ANGSTROM_PER_BOHR = 0.529177249

# O, H, H in bohr; the second hydrogen is off the mirror plane so that the
# three principal moments differ clearly.
WATER = [("O", 8, (0.0, 0.0, -0.1239)),
         ("H", 1, (1.43, 0.0, 0.9833)),
         ("H", 1, (-1.38, 0.15, 1.01))]

# Coupling (or field) rows in the file's own frame, x, y, z per atom.
VECTORS = [(0.012345, -0.023456, 0.034567),
           (0.001000, 0.002000, -0.003000),
           (-0.001000, 0.004000, 0.005000)]


def rotation(alpha, beta, gamma):
    """Rz(alpha) Ry(beta) Rx(gamma), angles in degrees."""
    a, b, c = (math.radians(t) for t in (alpha, beta, gamma))
    rz = [[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]]
    ry = [[math.cos(b), 0, math.sin(b)], [0, 1, 0], [-math.sin(b), 0, math.cos(b)]]
    rx = [[1, 0, 0], [0, math.cos(c), -math.sin(c)], [0, math.sin(c), math.cos(c)]]

    def mul(p, q):
        return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return mul(rz, mul(ry, rx))


def moved(angles, shift, atoms=WATER):
    """The atoms' positions turned by the rotation and moved by shift (bohr)."""
    r = rotation(*angles)
    return [tuple(sum(r[i][k] * p[k] for k in range(3)) + shift[i] for i in range(3)) for _, _, p in atoms]


def angstrom(p):
    return tuple(v * ANGSTROM_PER_BOHR for v in p)


def write(name, lines):
    with open(name, "w") as f:
        f.write("\n".join(line.rstrip() for line in lines) + "\n")


GAUSSIAN_BANNER = [" Entering Gaussian System, Link 0=g09",
                   " ******************************************",
                   " Gaussian 09:  ES64L-G09RevD.01 24-Apr-2013",
                   " ******************************************"]


def gaussian_table(atoms, positions):
    out = ["                         Standard orientation:",
           " ---------------------------------------------------------------------",
           " Center     Atomic      Atomic             Coordinates (Angstroms)",
           " Number     Number       Type             X           Y           Z",
           " ---------------------------------------------------------------------"]
    for i, ((_, z, _), p) in enumerate(zip(atoms, positions)):
        out.append("%7d%11d%12d    %12.6f%12.6f%12.6f" % ((i + 1, z, 0) + angstrom(p)))
    out.append(" ---------------------------------------------------------------------")
    return out


def gaussian_coupling_table(atoms, vectors):
    out = [" -------------------------------------------------------------------",
           " Center     Atomic                   Nonadiabatic Coupling (Bohr^-1)",
           " Number     Number              X              Y              Z",
           " -------------------------------------------------------------------"]
    for i, ((_, z, _), v) in enumerate(zip(atoms, vectors)):
        out.append("%7d%9d    %15.9f%15.9f%15.9f" % ((i + 1, z) + v))
    return out


def gaussian(name, with_field):
    """Gaussian TD log: the field table (six words a row) or the coupling table."""
    positions = moved((30.0, -20.0, 45.0), (0.7, -1.2, 2.5))
    out = GAUSSIAN_BANNER + [
        " #p td(nstates=3,root=1) b3lyp/6-31g(d) prop=(read,field)",
        " Symbolic Z-matrix:",
        " Charge =  0 Multiplicity = 1"]
    out += [" %-2s %12.6f %12.6f %12.6f" % ((s,) + angstrom(p)) for (s, _, p) in WATER]
    out += ["", " NAtoms=      3 NQM=        3 NQMF=       0 NMMI=      0 NMMIF=      0"]
    out += gaussian_table(WATER, positions)
    out += [" Excitation energies and oscillator strengths:", "",
            " Excited State   1:      Singlet-B1     7.1234 eV  174.05 nm  f=0.0123  <S**2>=0.000",
            "       5 ->  6         0.70000", ""]
    if with_field:
        out += ["              Electrostatic Properties (Atomic Units)", "",
                " -----------------------------------------------------------------",
                "    Center     Electric         -------- Electric Field --------",
                "               Potential          X             Y             Z",
                " -----------------------------------------------------------------"]
        for i, v in enumerate(VECTORS):
            out.append("%5d Atom    %10.6f  %12.6f  %12.6f  %12.6f" % ((i + 1, -1.0 - i) + v))
        out.append(" -----------------------------------------------------------------")
    else:
        out += gaussian_coupling_table(WATER, VECTORS)
    out.append(" Normal termination of Gaussian 09 at Mon Jan  1 00:00:00 2018.")
    write(name, out)


# ONIOM: water as the high layer, with a carbon and a hydrogen of the low
# layer between its atoms; the file lists all five atoms.
ONIOM_ATOMS = [("O", 8, WATER[0][2], "H"),
               ("C", 6, (3.5, 0.2, -1.0), "L"),
               ("H", 1, WATER[1][2], "H"),
               ("H", 1, (4.6, 0.9, -2.3), "L"),
               ("H", 1, WATER[2][2], "H")]
ONIOM_VECTORS = [VECTORS[0], (0.9, 0.9, 0.9), VECTORS[1], (0.8, 0.8, 0.8), VECTORS[2]]


def gaussian_oniom(name):
    atoms = [(s, z, p) for s, z, p, _ in ONIOM_ATOMS]
    positions = moved((-60.0, 10.0, 5.0), (-3.0, 0.4, 1.1), atoms)
    out = GAUSSIAN_BANNER + [
        " #p oniom(td(nstates=3,root=1) b3lyp/6-31g(d):uff) prop=(read,field)",
        " Symbolic Z-matrix:",
        " Charge =  0 Multiplicity = 1 for low   level calculation on real  system.",
        " Charge =  0 Multiplicity = 1 for high  level calculation on model system.",
        " Charge =  0 Multiplicity = 1 for low   level calculation on model system."]
    for (s, _, _, layer), p in zip(ONIOM_ATOMS, positions):
        out.append(" %-2s %20d %12.6f %12.6f %12.6f %s" % ((s, 0) + angstrom(p) + (layer,)))
    out += ["", " NAtoms=      5 NQM=        3 NQMF=       0 NMMI=      0 NMMIF=      0"]
    out += gaussian_table(atoms, positions)
    out += gaussian_coupling_table(atoms, ONIOM_VECTORS)
    out += [" Excitation energies and oscillator strengths:", "",
            " Excited State   1:      Singlet-B1     7.1234 eV  174.05 nm  f=0.0123  <S**2>=0.000",
            " Normal termination of Gaussian 09 at Mon Jan  1 00:00:00 2018."]
    write(name, out)


def turbomole(name, version, newer):
    """egrad output: coordinates in bohr, couplings in one block of three atoms."""
    positions = moved((-75.0, 35.0, 160.0), (1.5, 2.0, -0.5))
    out = [" egrad (node01) : TURBOMOLE V%s 21 Jan 2017 at 10:00:00" % version,
           "",
           "              +--------------------------------------------------+",
           "              | Atomic coordinate, charge and isotop information |",
           "              +--------------------------------------------------+",
           "",
           "",
           "              atomic coordinates              atom shells charge pseudo isotop"]
    for (s, z, _), p in zip(WATER, positions):
        out.append("%15.8f%14.8f%14.8f    %-2s %6d %9.3f    0     0" % (p + (s.lower(), 2 if z == 1 else 4, z)))
    out += ["",
            "   ---------------------------------------------------------------------------",
            "    o       24     19      9   def-SVP   [3s2p1d|7s4p1d]",
            "    h        7      5      3   def-SVP   [2s1p|4s1p]",
            "   ---------------------------------------------------------------------------",
            "   total:    3     38     24",
            "   ---------------------------------------------------------------------------",
            "",
            " " * 33 + "1 a excitation",
            "",
            " Excitation energy:                      0.2345678901",
            "",
            " " * 11 + "cartesian nonadiabatic coupling matrix elements",
            " " * 11 + "-----------------------------------------------",
            "",
            "  ATOM " + "".join("%9d %-4s" % (i + 1, s.lower()) for i, (s, _, _) in enumerate(WATER))]
    for k, axis in enumerate("xyz"):
        values = ["%.7fD%+03d" % (0.0, 0) if v == 0 else fortran_d(v) for v in (vec[k] for vec in VECTORS)]
        if newer:
            out.append("  d%s " % axis + "".join(" %14s" % v for v in values))
        else:
            out.append("    d%s " % axis + "".join("%14s" % v for v in values))
    out += ["", " egrad : all done"]
    write(name, out)


def fortran_d(v):
    """v as Turbomole prints it: 0.1234567D-01."""
    exponent = math.floor(math.log10(abs(v))) + 1
    mantissa = v / 10.0 ** exponent
    return "%.7fD%+03d" % (mantissa, exponent)


def qchem(name):
    """Q-Chem CIS couplings: the orientation in angstrom, the last coupling section."""
    positions = moved((120.0, 60.0, -30.0), (0.0, 0.0, 0.0))
    out = ["                  Welcome to Q-Chem",
           " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)",
           "",
           " ----------------------------------------------------------------",
           "             Standard Nuclear Orientation (Angstroms)",
           "    I     Atom           X                Y                Z",
           " ----------------------------------------------------------------"]
    for i, ((s, _, _), p) in enumerate(zip(WATER, positions)):
        out.append("%5d      %-2s %16.10f %16.10f %16.10f" % ((i + 1, s) + angstrom(p)))
    out += [" ----------------------------------------------------------------",
            "",
            " ---------------------------------------------------",
            " CIS Derivative Couplings between states 0 and 1",
            " ---------------------------------------------------",
            "   Ej-Ei=     0.30123456",
            " DC between ground and excited states with ETF:",
            "   Atom         X              Y              Z",
            " ---------------------------------------------------"]
    for i, v in enumerate(VECTORS):
        out.append("%6d   %12.6f   %12.6f   %12.6f" % ((i + 1,) + v))
    out.append(" ---------------------------------------------------")
    write(name, out)


def molpro(name):
    """Molpro: charges in the bohr table, the geometry from the XYZ dump."""
    positions = moved((10.0, 80.0, -100.0), (-2.0, 1.0, 0.3))
    out = ["",
           "                                         ***  PROGRAM SYSTEM MOLPRO  ***",
           "                                       Copyright, TTI GmbH Stuttgart, 2015",
           "                                    Version 2015.1 linked Jan  1 2016 00:00:00",
           "",
           "",
           " ATOMIC COORDINATES",
           "",
           " NR  ATOM    CHARGE       X              Y              Z",
           ""]
    for i, ((s, z, _), p) in enumerate(zip(WATER, positions)):
        out.append("%4d  %-2s %9.2f %14.9f %14.9f %14.9f" % ((i + 1, s, float(z)) + p))
    out += ["",
            " Dump information in style XYZ to output",
            "",
            "     3",
            "  water coupling"]
    for (s, _, _), p in zip(WATER, positions):
        out.append(" %-2s %19.10f %19.10f %19.10f" % ((s,) + angstrom(p)))
    out += ["",
            " Energy Difference at present geometry    0.25830000",
            "",
            " Derivative Coupling before scaling"]
    for v in VECTORS:
        out.append("   %14.8f %14.8f %14.8f" % v)
    out += ["", " Derivative Coupling after scaling", "      9.99999999      9.99999999      9.99999999"]
    write(name, out)


NWCHEM_BANNER = ["              Northwest Computational Chemistry Package (NWChem) 7.0.2", ""]


def nwchem_geometry(rows):
    return ['                         Geometry "geometry" -> "geometry"',
            "                         ---------------------------------",
            "",
            " Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)",
            "",
            "  No.       Tag          Charge          X              Y              Z",
            " ---- ---------------- ---------- -------------- -------------- --------------"] + rows + [""]


def nwchem_root_and_field(energy, fields):
    root = "  Root   1 singlet b2  " + "%14.9f a.u.   " % energy + "%14.4f eV" % (energy * 27.21139617)
    assert root[24:55].split()[0] == "%.9f" % energy
    out = ["  ----------------------------------------------------------------------------",
           root,
           "  ----------------------------------------------------------------------------",
           "",
           "              Electrostatic Properties (Atomic Units)",
           "",
           "    Center     Tag          Field X        Field Y        Field Z"]
    for i, (tag, v) in enumerate(fields):
        out.append("    %-10d %-10s%13.7f  %13.7f  %13.7f" % ((i + 1, tag) + v))
    return out + ["", " Task  times  cpu:        1.0s     wall:        1.0s"]


def nwchem_water(name):
    positions = moved((200.0, -15.0, 70.0), (0.25, 0.5, -1.75))
    rows = ["%5d %-16s %10.4f %14.8f %14.8f %14.8f" % ((i + 1, s, float(z)) + angstrom(p))
            for i, ((s, z, _), p) in enumerate(zip(WATER, positions))]
    write(name, NWCHEM_BANNER + nwchem_geometry(rows) +
          nwchem_root_and_field(0.104170025, [(s, v) for (s, _, _), v in zip(WATER, VECTORS)]))


def last_geometry_rows(log):
    """The atom rows of the last "Output coordinates in angstroms" table of a log."""
    with open(log) as f:
        lines = f.read().split("\n")
    start = max(i for i, line in enumerate(lines) if "Output coordinates in angstroms" in line)
    rows = []
    for line in lines[start + 4:]:
        if not line.strip():
            break
        rows.append(line)
    return rows


def nwchem_formaldehyde(name, log, energy):
    rows = last_geometry_rows(log)
    fields = [(row.split()[1], (0.01 * (i + 1), -0.02 * (i + 1), 0.005 * (i + 1))) for i, row in enumerate(rows)]
    write(name, NWCHEM_BANNER + nwchem_geometry(rows) + nwchem_root_and_field(energy, fields))


if __name__ == "__main__":
    gaussian("gaussian_field.log", True)
    gaussian("gaussian_coupling.log", False)
    gaussian_oniom("gaussian_oniom.log")
    turbomole("turbomole_v72.out", "7.2", True)
    turbomole("turbomole_v64.out", "6.4", False)
    qchem("qchem.out")
    molpro("molpro.out")
    nwchem_water("nwchem.out")
    nwchem_formaldehyde("h2co_s0_nacme.out", "../../../data/qc/h2co_nwchem/h2co_s0.out", 0.125)
    nwchem_formaldehyde("h2co_cation_nacme.out", "../../../data/qc/h2co_nwchem/h2co_cation.out", 0.0625)
