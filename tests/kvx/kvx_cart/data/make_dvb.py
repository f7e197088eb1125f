#!/usr/bin/env python3
"""Turbomole coordinate and normal-mode files of divinylbenzene for the
Cartesian program's tests, made from Turbomole 5.9's own vibrational-analysis
output (tests/data/real/turbomole/aoforce.out): the geometry of its
"atomic coordinates" block and the normal modes it prints (five decimals),
written in the layouts the program reads ($coord: x, y, z in bohr and the
symbol; normal modes: the 3N rows of the mode matrix, five values to a record
in "(5x,5f15.10)").

Besides the molecule as printed (state "gs"), three second states:
  rot   the whole molecule, geometry and modes, turned by a proper rotation;
  refl  the same mirrored through the plane x = 0;
  disp  the geometry displaced along mass-weighted normal modes 7 and 20 by
        q7 = 5 and q20 = -3 (bohr times the square root of an electron mass,
        with the output's masses), modes as printed.
Run from this folder: python3 make_dvb.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
AOFORCE = os.path.join(HERE, "..", "..", "..", "data", "real", "turbomole", "aoforce.out")
AMU = 1822.88853
DISPLACED = {7: 5.0, 20: -3.0}


def read_output(path):
    lines = open(path).read().splitlines()
    i = next(k for k, l in enumerate(lines) if "atomic coordinates" in l)
    atoms = []
    for l in lines[i + 1:]:
        w = l.split()
        if len(w) < 4:
            break
        atoms.append(([float(v) for v in w[:3]], w[3]))
    n = len(atoms)
    i = next(k for k, l in enumerate(lines) if "ATOMIC WEIGHTS" in l)
    masses = [float(lines[i + 3 + a].split()[2]) for a in range(n)]
    n3 = 3 * n
    modes = [[0.0] * n3 for _ in range(n3)]  # modes[k][row]
    redmas = [0.0] * n3
    k = 0
    while k < len(lines):
        w = lines[k].split()
        if len(w) > 1 and w[0] == "mode" and all(t.isdigit() for t in w[1:]):
            numbers = [int(t) for t in w[1:]]
            row = 0
            j = k + 1
            while row < n3:
                t = lines[j].split()
                j += 1
                if len(t) >= len(numbers) + 1 and t[-len(numbers) - 1] in ("x", "y", "z"):
                    values = [float(v) for v in t[-len(numbers):]]
                    for m, v in zip(numbers, values):
                        modes[m - 1][row] = v
                    row += 1
            while not lines[j].startswith("reduced mass"):
                j += 1
            for m, v in zip(numbers, lines[j].split()[2:]):
                redmas[m - 1] = float(v)
            k = j
        k += 1
    return atoms, masses, modes, redmas


def write_coord(path, atoms):
    with open(path, "w") as f:
        f.write("$coord\n")
        for x, s in atoms:
            f.write("".join("%20.14f  " % v for v in x) + "%6s\n" % s)
        f.write("$end\n")


def write_modes(path, modes):
    n3 = len(modes)
    with open(path, "w") as f:
        f.write("$vibrational normal modes\n")
        for row in range(n3):
            values = [modes[k][row] for k in range(n3)]
            for r in range(0, n3, 5):
                f.write("%3d%2d" % ((row + 1) % 1000, r // 5 + 1) +
                        "".join("%15.10f" % v for v in values[r:r + 5]) + "\n")


def turned(matrix, atoms, modes):
    def apply(v):
        return [sum(matrix[i][j] * v[j] for j in range(3)) for i in range(3)]
    new_atoms = [(apply(x), s) for x, s in atoms]
    new_modes = []
    for m in modes:
        out = []
        for a in range(len(atoms)):
            out += apply(m[3 * a:3 * a + 3])
        new_modes.append(out)
    return new_atoms, new_modes


def rotation(axis, angle):
    n = math.sqrt(sum(c * c for c in axis))
    x, y, z = (c / n for c in axis)
    c, s = math.cos(angle), math.sin(angle)
    return [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
            [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
            [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]


def main():
    atoms, masses, modes, redmas = read_output(AOFORCE)
    out = os.path.join(HERE, "dvb")
    os.makedirs(out, exist_ok=True)
    write_coord(os.path.join(out, "coord-gs"), atoms)
    write_modes(os.path.join(out, "modes-gs"), modes)

    r_atoms, r_modes = turned(rotation((1.0, 2.0, 3.0), 0.7), atoms, modes)
    write_coord(os.path.join(out, "coord-rot"), r_atoms)
    write_modes(os.path.join(out, "modes-rot"), r_modes)

    m_atoms, m_modes = turned([[-1, 0, 0], [0, 1, 0], [0, 0, 1]], atoms, modes)
    write_coord(os.path.join(out, "coord-refl"), m_atoms)
    write_modes(os.path.join(out, "modes-refl"), m_modes)

    # x2 = x1 + sum_k q_k M^-1/2 c_k, c_k the unit mass-weighted mode.
    me = [m * AMU for m in masses]
    d_atoms = [(list(x), s) for x, s in atoms]
    for k, q in DISPLACED.items():
        v = [modes[k - 1][3 * a + i] * math.sqrt(me[a]) for a in range(len(atoms)) for i in range(3)]
        norm = math.sqrt(sum(c * c for c in v))
        for a in range(len(atoms)):
            for i in range(3):
                d_atoms[a][0][i] += q * v[3 * a + i] / norm / math.sqrt(me[a])
    write_coord(os.path.join(out, "coord-disp"), d_atoms)


if __name__ == "__main__":
    main()
