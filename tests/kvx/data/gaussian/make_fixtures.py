#!/usr/bin/env python3
"""Writes the hand-made Gaussian log and formatted-checkpoint pairs of this
directory from the real NWChem formaldehyde calculations in
tests/data/qc/h2co_nwchem (geometry of the frequency task and NWChem's own
unprojected Cartesian Hessian, the *.hess file).

No Gaussian program was run: the files follow, line for line, only what the
readers look for (banner and version line, "NAtoms=", the "Center Atomic
Atomic Coordinates" tables, "AtmWgt=", " Frequencies --", "Number of atoms",
"Cartesian Force Constants"). The masses are the ones NWChem used, so that
the frequencies come out as NWChem printed them.

    python3 tests/kvx/data/gaussian/make_fixtures.py

Standard library only; the output is deterministic.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NWCHEM = os.path.join(HERE, "..", "..", "..", "data", "qc", "h2co_nwchem")

ATOMIC_NUMBER = {"C": 6, "O": 8, "H": 1}
# The masses of NWChem's "Atomic Mass" table.
MASS = {"C": 12.0, "O": 15.99491, "H": 1.007825}
# The angstrom Gaussian 16 converts its bohr coordinates with.
GAUSSIAN_ANGSTROM_PER_BOHR = 0.52917721092


def nwchem_geometry(out_name):
    """Symbols and coordinates (angstrom) of the last output geometry."""
    lines = open(os.path.join(NWCHEM, out_name)).read().splitlines()
    start = max(i for i, l in enumerate(lines) if "Output coordinates in angstroms" in l)
    atoms = []
    for line in lines[start + 4:]:
        words = line.split()
        if not words:
            break
        atoms.append((words[1], [float(w) for w in words[3:6]]))
    return atoms


def nwchem_hessian(hess_name, n3):
    """The full symmetric Cartesian Hessian (hartree/bohr^2) from the lower
    triangle, one value per line."""
    values = [float(l.replace("D", "E")) for l in open(os.path.join(NWCHEM, hess_name)) if l.strip()]
    assert len(values) == n3 * (n3 + 1) // 2
    h = [[0.0] * n3 for _ in range(n3)]
    k = 0
    for i in range(n3):
        for j in range(i + 1):
            h[i][j] = h[j][i] = values[k]
            k += 1
    return h


def nwchem_projected_frequencies(out_name):
    lines = open(os.path.join(NWCHEM, out_name)).read().splitlines()
    freqs = []
    for line in lines:
        if line.startswith(" P.Frequency"):
            freqs += [float(w) for w in line.split()[1:]]
    return freqs[6:]


def rotation(alpha, beta, gamma):
    """A proper rotation: Rz(gamma) Ry(beta) Rx(alpha)."""
    ca, sa = math.cos(alpha), math.sin(alpha)
    cb, sb = math.cos(beta), math.sin(beta)
    cg, sg = math.cos(gamma), math.sin(gamma)
    rx = [[1, 0, 0], [0, ca, -sa], [0, sa, ca]]
    ry = [[cb, 0, sb], [0, 1, 0], [-sb, 0, cb]]
    rz = [[cg, -sg, 0], [sg, cg, 0], [0, 0, 1]]
    return matmul(rz, matmul(ry, rx))


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(len(b[0]))] for i in range(len(a))]


def move(atoms, hess, r, t):
    """Rigid motion: x -> R x + t for every atom, each 3x3 block H -> R H R^T."""
    moved = [(s, [sum(r[i][k] * x[k] for k in range(3)) + t[i] for i in range(3)]) for s, x in atoms]
    n = len(atoms)
    h = [[0.0] * (3 * n) for _ in range(3 * n)]
    rt = [list(row) for row in zip(*r)]
    for a in range(n):
        for b in range(n):
            block = [[hess[3 * a + i][3 * b + j] for j in range(3)] for i in range(3)]
            turned = matmul(matmul(r, block), rt)
            for i in range(3):
                for j in range(3):
                    h[3 * a + i][3 * b + j] = turned[i][j]
    return moved, h


def coordinate_table(title, atoms):
    rule = " " + "-" * 69
    out = [" " * 25 + title, rule,
           " Center     Atomic      Atomic             Coordinates (Angstroms)",
           " Number     Number       Type             X           Y           Z", rule]
    for i, (s, x) in enumerate(atoms, 1):
        out.append("%7d%11d%12d    %12.6f%12.6f%12.6f" % (i, ATOMIC_NUMBER[s], 0, x[0], x[1], x[2]))
    out.append(rule)
    return out


def frequency_lines(freqs):
    out = [" Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering",
           " activities (A**4/AMU), depolarization ratios for plane and unpolarized",
           " incident light, reduced masses (AMU), force constants (mDyne/A),",
           " and normal coordinates:"]
    for first in range(0, len(freqs), 3):
        chunk = freqs[first:first + 3]
        out.append("".join("%23d" % (first + k + 1) for k in range(len(chunk))))
        out.append(" Frequencies --" + "".join("%23.4f" % f if k else "%13.4f" % f for k, f in enumerate(chunk)))
    return out


def write_log(name, title, atoms, freqs, input_atoms=None):
    input_atoms = input_atoms or atoms
    n = len(atoms)
    lines = [
        " Entering Gaussian System, Link 0=g16",
        " Input=%s.gjf" % name,
        " Output=%s.log" % name,
        " Initial command:",
        " ******************************************",
        " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019",
        "                15-Dec-2024 ",
        " ******************************************",
        " #p b3lyp/6-31g(d) freq",
        "",
        " " + title,
        "",
        " Symbolic Z-matrix:",
        " Charge =  0 Multiplicity = 1",
    ]
    for s, x in input_atoms:
        lines.append(" %-20s%10.5f%10.5f%10.5f" % (s, x[0], x[1], x[2]))
    lines += [
        "",
        " NAtoms=%7d NQM=%9d NQMF=%7d NMMI=%7d NMMIF=%7d" % (n, n, 0, 0, 0),
        "                NMic=       0 NMicF=      0.",
        "                    Isotopes and Nuclear Properties:",
        "",
        "  Atom" + "".join("%12d" % (i + 1) for i in range(n)),
        " IAtWgt=" + "".join("%12d" % round(MASS[s]) for s, _ in atoms),
        " AtmWgt=" + "".join("%12.7f" % MASS[s] for s, _ in atoms),
    ]
    lines += coordinate_table("Input orientation:", input_atoms)
    lines += coordinate_table("Standard orientation:", atoms)
    lines += [" SCF Done:  E(RB3LYP) =  -114.500472560     A.U. after    1 cycles", ""]
    lines += frequency_lines(freqs)
    lines += [" Normal termination of Gaussian 16 at Sun Dec 15 12:00:00 2024."]
    open(os.path.join(HERE, name + ".log"), "w").write("\n".join(lines) + "\n")


def write_fchk(name, title, atoms, hess):
    n = len(atoms)
    n3 = 3 * n

    def real_block(values):
        return ["".join("%16.8E" % v for v in values[i:i + 5]) for i in range(0, len(values), 5)]

    def integer_block(values):
        return ["".join("%12d" % v for v in values[i:i + 6]) for i in range(0, len(values), 6)]

    triangle = [hess[i][j] for i in range(n3) for j in range(i + 1)]
    lines = [
        title,
        "Freq      RB3LYP                                                      6-31G(d)",
        "Number of atoms                            I%17d" % n,
        "Charge                                     I%17d" % 0,
        "Multiplicity                               I%17d" % 1,
        "Atomic numbers                             I   N=%12d" % n,
    ]
    lines += integer_block([ATOMIC_NUMBER[s] for s, _ in atoms])
    # The geometry the Hessian belongs to, in bohr, in the frame of the last
    # coordinate table of the log.
    lines.append("Current cartesian coordinates              R   N=%12d" % n3)
    lines += real_block([c / GAUSSIAN_ANGSTROM_PER_BOHR for _, x in atoms for c in x])
    lines.append("Real atomic weights                        R   N=%12d" % n)
    lines += real_block([MASS[s] for s, _ in atoms])
    lines.append("Cartesian Force Constants                  R   N=%12d" % len(triangle))
    lines += real_block(triangle)
    open(os.path.join(HERE, name + ".fchk"), "w").write("\n".join(lines) + "\n")


def make(stem, out_name, hess_name, title):
    atoms = nwchem_geometry(out_name)
    hess = nwchem_hessian(hess_name, 3 * len(atoms))
    freqs = nwchem_projected_frequencies(out_name)
    write_log(stem, title, atoms, freqs)
    write_fchk(stem, title, atoms, hess)
    return atoms, hess, freqs


def main():
    atoms, hess, freqs = make("h2co_s0", "h2co_s0.out", "h2co_s0.hess", "formaldehyde S0, freq")
    make("h2co_cation", "h2co_cation.out", "h2co_cation.hess", "formaldehyde cation D0, freq")
    # The same S0 calculation after a rigid motion of the molecule: turned by
    # a proper rotation and moved by a translation, Hessian turned with it.
    r = rotation(0.7, -0.4, 1.9)
    moved, moved_hess = move(atoms, hess, r, [1.25, -0.8, 2.5])
    write_log("h2co_s0_moved", "formaldehyde S0, freq, turned and moved", moved, freqs)
    write_fchk("h2co_s0_moved", "formaldehyde S0, freq, turned and moved", moved, moved_hess)


if __name__ == "__main__":
    main()
