#!/usr/bin/env python3
"""Writes the column-exact coupling fixtures: the Turbomole egrad outputs
(nacme_turbomole_v*.out) and the NWChem one (nacme_nwchem.out).

    python3 make_coupling_fixtures.py      (run in this directory)

Turbomole: methylamine, 7 atoms, so the coupling rows come in a block of
five atoms and one of two. The same couplings are written three times:
version 7.2 and 6.49 in the newer row layout (5 characters, then per atom a
blank and 14 characters), version 6.4 in the older one (7 characters, then
14 per atom). The values are in NUMBERS below; the tests hold their own copy.
"""

TURBOMOLE_ATOMS = [  # x, y, z (bohr), symbol, shells, charge
    (0.0, 0.0, 1.3, "c", 4, 6.0),
    (0.0, 0.0, -1.4, "n", 4, 7.0),
    (1.0, 1.7, 2.0, "h", 2, 1.0),
    (1.0, -1.7, 2.0, "h", 2, 1.0),
    (-1.9, 0.0, 2.0, "h", 2, 1.0),
    (0.9, 1.5, -2.1, "h", 2, 1.0),
    (0.9, -1.5, -2.1, "h", 2, 1.0),
]

# nacme(k, a): x, y, z rows of atoms 1..7, in D format as Turbomole writes.
NUMBERS = [
    ["0.1234567D-01", "-0.2345678D-01", "0.3456789D-02", "0.4567891D-03", "-0.5678912D-01",
     "0.6789123D-02", "-0.7891234D-02"],
    ["-0.1111111D+00", "0.2222222D-01", "0.0000000D+00", "-0.3333333D-02", "0.4444444D-01",
     "0.5555555D-03", "0.6666666D-02"],
    ["0.9876543D-01", "0.8765432D-02", "-0.7654321D-03", "0.6543210D-01", "-0.5432109D-02",
     "0.4321098D-01", "-0.3210987D-02"],
]
EXCITATION_ENERGY = "0.2345678901"


def f14(text):
    return "%14s" % text


def turbomole(version, newer, name):
    out = [" egrad (node01) : TURBOMOLE V%s 21 Jan 2017 at 10:00:00" % version,
           "",
           "              +--------------------------------------------------+",
           "              | Atomic coordinate, charge and isotop information |",
           "              +--------------------------------------------------+",
           "",
           "",
           "              atomic coordinates              atom shells charge pseudo isotop"]
    for x, y, z, sym, shells, charge in TURBOMOLE_ATOMS:
        out.append("%15.8f%14.8f%14.8f    %-2s %6d %9.3f    0     0" % (x, y, z, sym, shells, charge))
    heading = " " * 33 + "1 a excitation"
    assert heading[37:47] == "excitation"
    out += ["", heading, "", " Excitation energy:                      " + EXCITATION_ENERGY, "",
            " " * 11 + "cartesian nonadiabatic coupling matrix elements",
            " " * 11 + "-----------------------------------------------"]
    for ib in range(0, len(TURBOMOLE_ATOMS), 5):
        atoms = range(ib, min(ib + 5, len(TURBOMOLE_ATOMS)))
        out.append("")
        out.append("  ATOM " + "".join("%9d %-4s" % (a + 1, TURBOMOLE_ATOMS[a][3]) for a in atoms))
        for k, axis in enumerate("xyz"):
            if newer:
                out.append("  d%s " % axis + "".join(" " + f14(NUMBERS[k][a]) for a in atoms))
            else:
                out.append("    d%s " % axis + "".join(f14(NUMBERS[k][a]) for a in atoms))
    out += ["", " egrad : all done"]
    with open(name, "w") as f:
        f.write("\n".join(line.rstrip() for line in out) + "\n")


# NWChem TDDFT: water, the first coordinate table, the "Root   1" line with
# the energy in columns 25-55, and the transition field rows (number, tag,
# x, y, z).
def nwchem():
    out = ["              Northwest Computational Chemistry Package (NWChem) 7.0.2",
           "",
           "                         Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)",
           "",
           "  No.       Tag          Charge          X              Y              Z",
           " ---- ---------------- ---------- -------------- -------------- --------------",
           "    1 O                    8.0000     0.00000000     0.00000000     0.11900000",
           "    2 H                    1.0000     0.76100000     0.00000000    -0.47600000",
           "    3 H                    1.0000    -0.76100000     0.00000000    -0.47600000",
           "",
           "  ----------------------------------------------------------------------------"]
    root = "  Root   1 singlet b2  " + "%14.9f a.u.   " % 0.104170025 + "%14.4f eV" % 2.8346
    assert root[24:55].split()[0] == "0.104170025"
    out += [root,
            "  ----------------------------------------------------------------------------",
            "",
            "              Electrostatic Properties (Atomic Units)",
            "",
            "    Center     Tag          Field X        Field Y        Field Z",
            "    1          O          0.0123400     -0.0234500      0.0345600",
            "    2          H          0.0010000      0.0020000     -0.0030000",
            "    3          H         -0.0010000      0.0040000      0.0050000",
            "",
            " Task  times  cpu:        1.0s     wall:        1.0s"]
    with open("nacme_nwchem.out", "w") as f:
        f.write("\n".join(line.rstrip() for line in out) + "\n")


if __name__ == "__main__":
    turbomole("7.2", True, "nacme_turbomole_v72.out")
    turbomole("6.49", True, "nacme_turbomole_v649.out")
    turbomole("6.4", False, "nacme_turbomole_v64.out")
    nwchem()
