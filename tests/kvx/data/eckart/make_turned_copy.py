#!/usr/bin/env python3
"""Writes dvb_ir_turned.out and dvb_ir_turned.fchk: the real Gaussian 16
divinylbenzene frequency run of tests/data/real/gaussian (dvb_ir.out with its
checkpoint dvb_ir.fchk) rigidly turned and shifted, as a second run of the
same molecule made in another orientation would print it.

Every position is turned by the proper rotation R = Rz(-2.2) Ry(1.3) Rx(0.45)
(radians, applied right to left) and shifted by (1.25, -0.8, 2.5) angstrom;
what turns with the molecule is turned with the same R, in the file's own
layout:
  - the log: both "Center Atomic Atomic Coordinates" tables (input and
    standard orientation), written back as (i7, i11, i12, 4x, 3f12.6);
  - the checkpoint: "Current cartesian coordinates" (bohr, shifted by the
    shift over 0.52917721092), "Cartesian Gradient" and "Dipole Moment"
    (vectors), "Dipole Derivatives" (R D R^T per atom: dipole and coordinate
    index both turn) and "Cartesian Force Constants" (every 3x3 atom block as
    R F R^T, lower triangle), five values a line as (5e16.8).
Everything else (frequencies, masses, the printed normal modes, energies) is
left as it was; the analysis reads only the tables above from these files.

    python3 tests/kvx/data/eckart/make_turned_copy.py

Standard library only; the output is deterministic.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..", "data", "real", "gaussian")
SHIFT = (1.25, -0.8, 2.5)
BOHR = 0.52917721092


def rotation():
    def rx(a):
        return [[1, 0, 0], [0, math.cos(a), -math.sin(a)], [0, math.sin(a), math.cos(a)]]

    def ry(a):
        return [[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]]

    def rz(a):
        return [[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]]

    def mul(p, q):
        return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return mul(rz(-2.2), mul(ry(1.3), rx(0.45)))


R = rotation()


def turn(v):
    return [sum(R[i][k] * v[k] for k in range(3)) for i in range(3)]


def turn_log(lines):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        out.append(line)
        i += 1
        if "".join(line.split()) != "CenterAtomicAtomicCoordinates(Angstroms)":
            continue
        # Two more heading lines, then rows up to the closing rule.
        out.extend(lines[i:i + 2])
        i += 2
        while not lines[i].startswith(" ----"):
            w = lines[i].split()
            p = [a + s for a, s in zip(turn([float(x) for x in w[3:6]]), SHIFT)]
            out.append("%7d%11d%12d    %12.6f%12.6f%12.6f" % (int(w[0]), int(w[1]), int(w[2]), p[0], p[1], p[2]))
            i += 1
    return out


def fchk_sections(lines):
    """(heading index, count, first value line, end line) of every real array."""
    sections = {}
    i = 0
    while i < len(lines):
        line = lines[i]
        if len(line) > 47 and line[43] == "R" and "N=" in line[44:]:
            count = int(line.split("N=")[1])
            end = i + 1 + (count + 4) // 5
            sections[line[:40].strip()] = (i, count, i + 1, end)
            i = end
        else:
            i += 1
    return sections


def values(lines, section):
    _, count, first, end = section
    v = [float(x) for l in lines[first:end] for x in l.split()]
    assert len(v) == count
    return v


def formatted(v):
    rows = []
    for k in range(0, len(v), 5):
        rows.append("".join("%16.8E" % x for x in v[k:k + 5]))
    return rows


def turn_fchk(lines):
    s = fchk_sections(lines)
    natom = len(values(lines, s["Current cartesian coordinates"])) // 3
    n3 = 3 * natom
    new = {}

    x = values(lines, s["Current cartesian coordinates"])
    new["Current cartesian coordinates"] = [
        c for a in range(natom) for c in [p + t / BOHR for p, t in zip(turn(x[3 * a:3 * a + 3]), SHIFT)]]
    g = values(lines, s["Cartesian Gradient"])
    new["Cartesian Gradient"] = [c for a in range(natom) for c in turn(g[3 * a:3 * a + 3])]
    new["Dipole Moment"] = turn(values(lines, s["Dipole Moment"]))
    # Element 3 (3 (a - 1) + j - 1) + k - 1: d mu_k / d x_j of atom a.
    d = values(lines, s["Dipole Derivatives"])
    dd = []
    for a in range(natom):
        t = [[d[3 * (3 * a + j) + k] for j in range(3)] for k in range(3)]  # t[k][j]
        rt = [[sum(R[k][p] * t[p][q] * R[j][q] for p in range(3) for q in range(3)) for j in range(3)] for k in range(3)]
        dd.extend(rt[k][j] for j in range(3) for k in range(3))
    new["Dipole Derivatives"] = dd

    tri = values(lines, s["Cartesian Force Constants"])
    f = [[0.0] * n3 for _ in range(n3)]
    k = 0
    for i in range(n3):
        for j in range(i + 1):
            f[i][j] = f[j][i] = tri[k]
            k += 1
    turned = [[0.0] * n3 for _ in range(n3)]
    for a in range(natom):
        for b in range(natom):
            for i in range(3):
                for j in range(3):
                    turned[3 * a + i][3 * b + j] = sum(
                        R[i][p] * f[3 * a + p][3 * b + q] * R[j][q] for p in range(3) for q in range(3))
    new["Cartesian Force Constants"] = [turned[i][j] for i in range(n3) for j in range(i + 1)]

    out = []
    i = 0
    by_start = {sec[0]: name for name, sec in s.items() if name in new}
    while i < len(lines):
        if i in by_start:
            name = by_start[i]
            _, _, first, end = s[name]
            out.append(lines[i])
            out.extend(formatted(new[name]))
            i = end
        else:
            out.append(lines[i])
            i += 1
    return out


def main():
    log = open(os.path.join(SOURCE, "dvb_ir.out")).read().splitlines()
    fchk = open(os.path.join(SOURCE, "dvb_ir.fchk")).read().splitlines()
    with open(os.path.join(HERE, "dvb_ir_turned.out"), "w") as f:
        f.write("\n".join(turn_log(log)) + "\n")
    with open(os.path.join(HERE, "dvb_ir_turned.fchk"), "w") as f:
        f.write("\n".join(turn_fchk(fchk)) + "\n")


if __name__ == "__main__":
    main()
