#!/usr/bin/env python3
"""Writes the hand-made files of two jobs in this directory: per format whose
files can hold several calculations, a file of two frequency jobs (A, then
B) and the file of job B alone, from the real NWChem formaldehyde
calculations in tests/data/qc/h2co_nwchem:

  job A: the neutral S0 at its minimum, standard masses (H 1.00783);
  job B: the cation D0 at its own minimum, with deuterium (2.01410) for both
         hydrogens: another geometry, other masses, another Hessian.

No program but NWChem was run: each file holds, in its program's layout, what
the readers of that format look for, and nothing else. The Hessians are
NWChem's unprojected Cartesian ones (*.hess), rounded to six decimals and the
masses to five, so that every layout prints them exactly (GAMESS's f9.6,
Q-Chem's and Turbomole's five-decimal masses): the frequencies of a job are
then the same in every format.

Also written: a Gaussian Link1 log of an isotopologue (S0, then S0 again with
deuterium) with the checkpoint of its second step; a Gaussian log and a
checkpoint whose masses differ; a GAMESS file of two runs, neither with a
Hessian.

    python3 tests/data/qm/jobs/make_job_fixtures.py

Standard library only; deterministic. With numpy present it also prints the
frequencies of the jobs (expected_frequencies), as README.md lists them.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NWCHEM = os.path.join(HERE, "..", "..", "qc", "h2co_nwchem")

ATOMIC_NUMBER = {"C": 6, "O": 8, "H": 1}
BOHR = 0.529177249
STANDARD = {"C": 12.0, "O": 15.99491, "H": 1.00783}
DEUTERIUM = 2.01410
AXES = "xyz"


def geometry(out_name):
    """Symbols and coordinates (angstrom, six decimals) of the last table."""
    lines = open(os.path.join(NWCHEM, out_name)).read().splitlines()
    start = max(i for i, l in enumerate(lines) if "Output coordinates in angstroms" in l)
    atoms = []
    for line in lines[start + 4:]:
        words = line.split()
        if not words:
            break
        atoms.append((words[1], [round(float(w), 6) for w in words[3:6]]))
    return atoms


def hessian(hess_name, n3):
    values = [float(l.replace("D", "E")) for l in open(os.path.join(NWCHEM, hess_name)) if l.strip()]
    h = [[0.0] * n3 for _ in range(n3)]
    k = 0
    for i in range(n3):
        for j in range(i + 1):
            h[i][j] = h[j][i] = round(values[k], 6)
            k += 1
    return h


class Job:
    def __init__(self, name, out_name, hess_name, masses):
        self.name = name
        self.atoms = geometry(out_name)
        self.n = len(self.atoms)
        self.h = hessian(hess_name, 3 * self.n)
        self.masses = masses(self.atoms)

    def symbol(self, a):
        return self.atoms[a][0]

    def bohr(self, a):
        return [c / BOHR for c in self.atoms[a][1]]


JOB_A = Job("S0", "h2co_s0.out", "h2co_s0.hess", lambda atoms: [STANDARD[s] for s, _ in atoms])
JOB_B = Job("D0 of the deuterated cation", "h2co_cation.out", "h2co_cation.hess",
            lambda atoms: [DEUTERIUM if s == "H" else STANDARD[s] for s, _ in atoms])
# S0 again with deuterium: the isotopologue step of a Link1 input.
JOB_D = Job("S0 with deuterium", "h2co_s0.out", "h2co_s0.hess",
            lambda atoms: [DEUTERIUM if s == "H" else STANDARD[s] for s, _ in atoms])


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")


# --- Gaussian log and formatted checkpoint --------------------------------

def gaussian_table(title, job):
    rule = " " + "-" * 69
    out = [" " * 25 + title, rule,
           " Center     Atomic      Atomic             Coordinates (Angstroms)",
           " Number     Number       Type             X           Y           Z", rule]
    for i, (s, x) in enumerate(job.atoms, 1):
        out.append("%7d%11d%12d    %12.6f%12.6f%12.6f" % (i, ATOMIC_NUMBER[s], 0, x[0], x[1], x[2]))
    return out + [rule]


def gaussian_job(job, route, first):
    """One step of a log: the banner for the first, the Link1 line else."""
    if first:
        out = [" Entering Gaussian System, Link 0=g16",
               " Initial command:",
               " ******************************************",
               " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019",
               "                15-Dec-2024 ",
               " ******************************************"]
    else:
        out = [" Link1:  Proceeding to internal job step number  2."]
    out += [" " + route, "", " formaldehyde, " + job.name, "",
            " Charge =  0 Multiplicity = 1",
            " NAtoms=%7d NQM=%9d NQMF=%7d NMMI=%7d NMMIF=%7d" % (job.n, job.n, 0, 0, 0),
            "                    Isotopes and Nuclear Properties:", "",
            "  Atom" + "".join("%12d" % (i + 1) for i in range(job.n)),
            " IAtWgt=" + "".join("%12d" % round(m) for m in job.masses),
            " AtmWgt=" + "".join("%12.7f" % m for m in job.masses)]
    out += gaussian_table("Input orientation:", job)
    out += gaussian_table("Standard orientation:", job)
    out += [" Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering",
            " Frequencies --    100.0000               200.0000               300.0000",
            "", " - Thermochemistry -", " Normal termination of Gaussian 16 at Sun Dec 15 12:00:00 2024."]
    return out


def fchk(job, masses=None):
    masses = masses or job.masses
    n3 = 3 * job.n

    def reals(values):
        return ["".join("%16.8E" % v for v in values[i:i + 5]) for i in range(0, len(values), 5)]

    triangle = [job.h[i][j] for i in range(n3) for j in range(i + 1)]
    out = ["formaldehyde, " + job.name,
           "Freq      RB3LYP                                                      6-31G(d)",
           "Number of atoms                            I%17d" % job.n,
           "Atomic numbers                             I   N=%12d" % job.n,
           "".join("%12d" % ATOMIC_NUMBER[s] for s, _ in job.atoms),
           "Current cartesian coordinates              R   N=%12d" % n3]
    out += reals([c for a in range(job.n) for c in job.bohr(a)])
    out += ["Real atomic weights                        R   N=%12d" % job.n] + reals(masses)
    out += ["Cartesian Force Constants                  R   N=%12d" % len(triangle)] + reals(triangle)
    return out


# --- GAMESS -----------------------------------------------------------------

def gamess(job, with_hessian=True):
    n3 = 3 * job.n
    out = [" " * 10 + "*" * 54,
           " " * 10 + "*         GAMESS VERSION = 30 SEP 2018 (R3)         *",
           " " * 10 + "*" * 54, "",
           " EXECUTION OF GAMESS BEGUN Sun Dec 15 12:00:00 2024", "",
           " ATOM      ATOMIC                      COORDINATES (BOHR)",
           "           CHARGE         X                   Y                   Z"]
    for a in range(job.n):
        s = job.symbol(a)
        out.append(" %-10s %5.1f  %17.10f   %17.10f   %17.10f" % (s, ATOMIC_NUMBER[s], *job.bohr(a)))
    out += ["", " TOTAL NUMBER OF ATOMS                        =%5d" % job.n, ""]
    if with_hessian:
        out += [" " * 10 + "CARTESIAN FORCE CONSTANT MATRIX", " " * 10 + "-" * 31]
        for ib in range(0, n3, 6):
            ie = min(ib + 5, n3 - 1)
            atoms = range(ib // 3, ie // 3 + 1)
            out += ["", " " * 20 + "".join("%14d%13s" % (a + 1, "") for a in atoms).rstrip(),
                    " " * 20 + "".join("%14s%13s" % (job.symbol(a), "") for a in atoms).rstrip(),
                    " " * 20 + "".join("%9s" % AXES[j % 3].upper() for j in range(ib, ie + 1))]
            for i in range(ib, n3):
                a = i // 3
                label = "%5d %-8s     %s" % (a + 1, job.symbol(a), "X") if i % 3 == 0 else \
                    "%19s%s" % ("", AXES[i % 3].upper())
                out.append(label + "".join("%9.6f" % job.h[i][j] for j in range(ib, min(i, ie) + 1)))
        out += [""]
    out += [" " * 10 + "ATOMIC WEIGHTS (AMU)", ""]
    out += ["%5d     %-2s %20.5f" % (a + 1, job.symbol(a), job.masses[a]) for a in range(job.n)]
    return out + ["", " EXECUTION OF GAMESS TERMINATED NORMALLY Sun Dec 15 12:00:01 2024"]


# --- Q-Chem -------------------------------------------------------------------

def qchem(job):
    n3 = 3 * job.n
    rule = " " + "-" * 64
    out = ["", "                  Welcome to Q-Chem",
           " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)", "",
           "             Standard Nuclear Orientation (Angstroms)",
           "    I     Atom           X                Y                Z", rule]
    for a, (s, x) in enumerate(job.atoms):
        out.append("%5d      %-2s %16.10f %16.10f %16.10f" % (a + 1, s, *x))
    out += [rule, "", " Hessian of the SCF Energy"]
    for ib in range(0, n3, 6):
        ie = min(ib + 5, n3 - 1)
        out.append("     " + "".join("%12d" % (j + 1) for j in range(ib, ie + 1)))
        for i in range(n3):
            out.append("%5d " % (i + 1) + "".join("%12.7f" % job.h[i][j] for j in range(ib, ie + 1)))
    out += ["", " **                       VIBRATIONAL ANALYSIS                       **", ""]
    out += ["   Atom %4d Element %-2s Has Mass %10.5f" % (a + 1, job.symbol(a), job.masses[a]) for a in range(job.n)]
    return out + ["", " Total job time:  0.44s(wall), 0.44s(cpu) ",
                  "        *  Thank you very much for using Q-Chem.  Have a nice day.  *"]


# --- ORCA Hessian file --------------------------------------------------------

def orca(job):
    n3 = 3 * job.n
    out = ["", "$orca_hessian_file", "", "$act_atom", "  0", "", "$hessian", "%d" % n3]
    for ib in range(0, n3, 5):
        ie = min(ib + 4, n3 - 1)
        out.append("          " + "".join("%19d" % j for j in range(ib, ie + 1)))
        for i in range(n3):
            out.append("%6d    " % i + "".join("%19.10E" % job.h[i][j] for j in range(ib, ie + 1)))
    out += ["", "$atoms", "%d" % job.n]
    out += [" %-2s %12.5f %18.12f %18.12f %18.12f" % (job.symbol(a), job.masses[a], *job.bohr(a))
            for a in range(job.n)]
    return out + ["", "$end"]


# --- Turbomole (aoforce) ------------------------------------------------------

def turbomole(job):
    n3 = 3 * job.n
    low = [job.symbol(a).lower() for a in range(job.n)]
    out = [" aoforce (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:00:00", "",
           "              +--------------------------------------------------+",
           "              | Atomic coordinate, charge and isotop information |",
           "              +--------------------------------------------------+", "", "",
           "              atomic coordinates              atom shells charge pseudo isotop"]
    for a in range(job.n):
        out.append("    %11.8f   %11.8f   %11.8f    %-2s     %d    %5.3f    0     0" %
                   (*job.bohr(a), low[a], 3, ATOMIC_NUMBER[job.symbol(a)]))
    out += ["", "   total:  %4d    %4d     %4d" % (job.n, 9 * job.n, 3 * job.n), "",
            "            ATOMIC WEIGHTS (average over the natural occurance of isotops)",
            "            ==============================================================",
            "            ('*' denotes special isotop !)"]
    for a in range(job.n):
        special = " *" if low[a] == "h" and job.masses[a] == DEUTERIUM else ""
        out.append("%15d     %-2s %16.5f%s" % (a + 1, low[a], job.masses[a], special))
    out += ["", "          CARTESIAN FORCE CONSTANT MATRIX (hartree/bohr**2)",
            "         (translational & rotational space projected out)",
            "          -------------------------------------------------"]
    for ib in range(0, n3, 6):
        ie = min(ib + 5, n3 - 1)
        out += ["", "   ATOM    " + "".join("%6d %-23s" % (a + 1, low[a]) for a in range(ib // 3, ie // 3 + 1)),
                "              " + "".join("%8s%s" % ("", "d" + AXES[j % 3]) for j in range(ib, ie + 1))]
        je = ib
        for i in range(ib, n3):
            label = "%4d %-4s" % (i // 3 + 1, low[i // 3]) if i % 3 == 0 else " " * 9
            out.append(label + "  d" + AXES[i % 3] + " " + "".join("%10.7f" % job.h[i][j] for j in range(ib, je + 1)))
            je = min(je + 1, ib + 5)
    return out + ["", "    ****  aoforce : all done  ****"]


# --- Molpro -------------------------------------------------------------------

def molpro(job):
    n3 = 3 * job.n
    labels = ["%s%s%d" % (job.symbol(i // 3), AXES[i % 3].upper(), i // 3 + 1) for i in range(n3)]
    out = ["", " " * 41 + "***  PROGRAM SYSTEM MOLPRO  ***", "", " ATOMIC COORDINATES", "",
           " NR  ATOM    CHARGE       X              Y              Z", ""]
    for a in range(job.n):
        out.append("%4d  %-2s %9.2f %14.9f %14.9f %14.9f" % (a + 1, job.symbol(a), ATOMIC_NUMBER[job.symbol(a)],
                                                           *job.bohr(a)))
    out += ["", " Atomic Masses",
            "   1-%3d " % job.n + "".join("%12.6f" % m for m in job.masses), "",
            " Force Constants (Second Derivatives of the Energy) in [a.u.]"]
    for ib in range(0, n3, 5):
        ie = min(ib + 4, n3 - 1)
        out.append("       " + "".join("%15s" % labels[j] for j in range(ib, ie + 1)))
        for i in range(ib, n3):
            out.append(" %-6s" % labels[i] + "".join("%15.8f" % job.h[i][j] for j in range(ib, min(i, ie) + 1)))
    out += ["", " Dump information in style XYZ to output", "", "%6d" % job.n, "  formaldehyde, " + job.name]
    out += [" %-2s %20.10f%20.10f%20.10f" % (s, *x) for s, x in job.atoms]
    return out + ["", " Molpro calculation terminated"]


# --- NUMFORCE -----------------------------------------------------------------

def numforce(job):
    n3 = 3 * job.n
    out = [" NUMERICAL FREQUENCY", " VERSION 2.1", "", " NAtoms %4d" % job.n, " Coordinate Bohr",
           "   No.   Z      Mass             X               Y               Z"]
    for a in range(job.n):
        out.append("%5d %4d %13.8f %15.8f %15.8f %15.8f" % (a + 1, ATOMIC_NUMBER[job.symbol(a)], job.masses[a],
                                                          *job.bohr(a)))
    out += ["", " Unprojected Force Constant Matrix"]
    for i in range(n3):
        out.append("  row %d" % (i + 1))
        row = ["%16.10f" % job.h[i][j] for j in range(n3)]
        for k in range(0, n3, 5):
            out.append("".join(row[k:k + 5]))
    return out


def expected_frequencies(job):
    """The unprojected frequencies (cm-1) of the job's Hessian with its
    masses, as the report's "Original freq" block prints them: numpy's
    eigenvalues of the mass-weighted matrix, 1822.88853 electron masses per
    amu, 219474.6307 cm-1 per hartree, a negative eigenvalue as a negative
    frequency."""
    import numpy as np
    h = np.array(job.h)
    w = np.repeat(np.sqrt(np.array(job.masses) * 1822.88853), 3)
    ev = np.linalg.eigvalsh(h / np.outer(w, w))
    return [math.copysign(math.sqrt(abs(e)), e) * 219474.6307 for e in ev]


def main():
    formats = [("gamess", ".out", gamess), ("qchem", ".out", qchem), ("orca", ".hess", orca),
               ("turbomole", ".out", turbomole), ("molpro", ".out", molpro), ("numforce", ".out", numforce)]
    for name, ext, writer in formats:
        write(name + "_two_jobs" + ext, writer(JOB_A) + writer(JOB_B))
        write(name + "_job_b" + ext, writer(JOB_B))
    route = "#p b3lyp/6-31g(d) freq"
    write("gaussian_two_jobs.log", gaussian_job(JOB_A, route, True) + gaussian_job(JOB_B, route, False))
    write("gaussian_two_jobs.fchk", fchk(JOB_B))
    write("gaussian_job_b.log", gaussian_job(JOB_B, route, True))
    write("gaussian_job_b.fchk", fchk(JOB_B))
    iso = "#p geom=allcheck guess=read freq=(readisotopes)"
    write("gaussian_isotopologue.log", gaussian_job(JOB_A, route, True) + gaussian_job(JOB_D, iso, False))
    write("gaussian_isotopologue.fchk", fchk(JOB_D))
    # S0 with its standard masses beside the checkpoint of the deuterated step.
    write("gaussian_masses_differ.log", gaussian_job(JOB_A, route, True))
    write("gaussian_masses_differ.fchk", fchk(JOB_D))
    write("gamess_no_hessian.out", gamess(JOB_A, False) + gamess(JOB_B, False))
    try:
        for job in (JOB_A, JOB_B, JOB_D):
            print(job.name + ": " + " ".join("%.4f" % f for f in expected_frequencies(job)))
    except ImportError:
        pass


if __name__ == "__main__":
    main()
