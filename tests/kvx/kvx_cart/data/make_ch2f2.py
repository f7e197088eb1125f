#!/usr/bin/env python3
"""Turbomole-layout files of difluoromethane for the Cartesian program's
tests, made from NWChem's own frequency output
(tests/data/qc/ch2f2_nwchem/ch2f2_scf.out, SCF/3-21G): a molecule that is
not planar, so that a turned copy of it tells whether the two states'
principal-axis frames agree in handedness.

From the output: the geometry of the last "Output coordinates in angstroms"
table, the masses of its "Atomic Mass" table and the lower triangle of the
"MASS-WEIGHTED PROJECTED HESSIAN (Hartree/Bohr/Bohr/Kamu)". The Hessian is
diagonalised here (Jacobi rotations); mode k's frequency is
sqrt(e_k / 1000 / 1822.88853) * 219474.6307 cm-1 (0 for modes 1 to 6),
its Cartesian vector
M^-1/2 l_k normalised to unity, its reduced mass 1 / |M^-1/2 l_k|^2 (amu).

Written into ch2f2/:
  coord-gs  $coord: x, y, z in bohr and the symbol;
  modes-gs  $vibrational normal modes: the 3N rows of the mode matrix, five
            values to a record in "(5x,5f15.10)";
  force-gs  the parts of a vibrational-analysis output that the program
            reads: symmetry operations and representations, ATOMIC WEIGHTS,
            and the mode blocks with frequencies, labels, the Cartesian
            vectors and the reduced masses.
Run from this folder: python3 make_ch2f2.py
"""
import math
import os

from make_dvb import write_coord, write_modes  # the same two layouts

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "..", "..", "data", "qc", "ch2f2_nwchem", "ch2f2_scf.out")
BOHR = 1.889725989  # the output's own angstrom-to-bohr factor
AMU = 1822.88853
HARTREE = 219474.6307


def read_output(path):
    lines = open(path).read().splitlines()
    start = [k for k, l in enumerate(lines) if "Output coordinates in angstroms" in l][-1]
    atoms = []
    for l in lines[start + 4:]:
        w = l.split()
        if len(w) != 6:
            break
        atoms.append((w[1], [float(v) * BOHR for v in w[3:6]]))
    k = next(k for k in range(start, len(lines)) if "Atomic Mass" in lines[k])
    masses = {}
    for l in lines[k + 3:]:
        w = l.split()
        if len(w) != 2:
            break
        masses[w[0]] = float(w[1])
    n3 = 3 * len(atoms)
    h = [[0.0] * n3 for _ in range(n3)]
    k = next(k for k, l in enumerate(lines) if "MASS-WEIGHTED PROJECTED HESSIAN" in l)
    # Blocks of ten columns, each under a line of column numbers; a row
    # "i v1 v2 ..." holds columns first, first + 1, ... of row i.
    first = 0
    done = 0
    for l in lines[k + 3:]:
        w = l.split()
        if done == n3 * (n3 + 1) // 2:
            break
        if w and all(t.isdigit() for t in w):
            first = int(w[0]) - 1
        elif len(w) >= 2 and w[0].isdigit() and "D" in w[1]:
            i = int(w[0]) - 1
            for j, v in enumerate(w[1:]):
                h[i][first + j] = h[first + j][i] = float(v.replace("D", "E"))
                done += 1
    return atoms, masses, h


def jacobi(a):
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n - 1):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    order = sorted(range(n), key=lambda k: a[k][k])
    return [a[k][k] for k in order], [[v[i][k] for i in range(n)] for k in order]


def write_force(path, atoms, masses, freq, modes, redmas):
    n3 = len(modes)
    with open(path, "w") as f:
        f.write(" difluoromethane, NWChem SCF/3-21G (make_ch2f2.py), in the layout of a\n")
        f.write(" vibrational-analysis output\n\n")
        f.write("    1 symmetry operations found\n\n")
        f.write(" there are 1 real representations :   a   \n\n")
        f.write("            " + "=" * 62 + "\n")
        f.write("            ATOMIC WEIGHTS (average over the natural occurance of isotops)\n")
        f.write("            " + "=" * 62 + "\n")
        f.write("            ('*' denotes special isotop !)\n")
        for a, (s, _) in enumerate(atoms):
            f.write("%15d     %-2s%22.5f\n" % (a + 1, s.lower(), masses[s]))
        f.write("\n")
        for b in range(0, n3, 6):
            block = list(range(b, min(b + 6, n3)))
            f.write("\n       mode     " + "".join("%9d" % (k + 1) for k in block) + "\n\n")
            f.write("     frequency      " + "".join("%9.2f" % freq[k] for k in block) + "\n\n")
            f.write("     symmetry           " + "".join(" a       " for k in block) + "\n\n")
            f.write("        IR              " + "".join(" -       " for k in block) + "\n")
            f.write("|dDIP/dQ|   (a.u.)  " + "".join("%9.4f" % 0.0 for k in block) + "\n")
            f.write("intensity (km/mol)  " + "".join("%9.2f" % 0.0 for k in block) + "\n")
            f.write("intensity (  %   )  " + "".join("%9.2f" % 0.0 for k in block) + "\n\n")
            f.write("       RAMAN            " + "".join(" -       " for k in block) + "\n\n")
            for row in range(n3):
                a, c = divmod(row, 3)
                label = "%3d   %-2s" % (a + 1, atoms[a][0].lower()) if c == 0 else " " * 8
                f.write(label + " " * 10 + "xyz"[c] + "".join("%9.5f" % modes[k][row] for k in block) + "\n")
            f.write("\nreduced mass(g/mol) " + "".join("%9.3f" % redmas[k] for k in block) + "\n\n")
        f.write("\n   ****  force : all done  ****\n")


def main():
    atoms, masses, h = read_output(OUTPUT)
    eig, vec = jacobi(h)
    n3 = len(h)
    m = [masses[s] for s, _ in atoms for _ in range(3)]
    freq, modes, redmas = [], [], []
    for k, (e, l) in enumerate(zip(eig, vec)):
        # Modes 1 to 6 are the translations and rotations: zero, as NWChem
        # prints them, rather than the printed Hessian's rounding.
        freq.append(math.sqrt(abs(e) / 1000.0 / AMU) * HARTREE if k >= 6 else 0.0)
        d = [l[i] / math.sqrt(m[i]) for i in range(n3)]
        norm2 = sum(c * c for c in d)
        modes.append([c / math.sqrt(norm2) for c in d])
        redmas.append(1.0 / norm2)
    out = os.path.join(HERE, "ch2f2")
    os.makedirs(out, exist_ok=True)
    write_coord(os.path.join(out, "coord-gs"), [(x, s.lower()) for s, x in atoms])
    write_modes(os.path.join(out, "modes-gs"), modes)
    write_force(os.path.join(out, "force-gs"), atoms, masses, freq, modes, redmas)


if __name__ == "__main__":
    main()
