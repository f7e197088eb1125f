#!/usr/bin/env python3
"""Writes the synthetic scans that the ruvolt tests run on.

    python3 make_scans.py      (run in this directory)

Each case is a directory laid out as a user leaves it after the displaced
runs: the ground-state frequency output gs-for.out and the reference
coupling output egrad.out (Turbomole), and PES-0 with files.out and one
Turbomole excited-state output per listed name (name + ".log").

The numbers are chosen so that every printed value is exact:
  - Hessian H(i, j) = ((7 i j + 3 (i + j)) mod 41 - 20) / 64 + 2 delta(i, j),
    multiples of 1/64 (f10.7 prints them exactly);
  - coupling Jacobian J(j, i) = ((5 j + 11 i + j i) mod 37 - 18) / 200,
    component j of the coupling per bohr of coordinate i;
  - reference coupling nac0(j) = ((3 j + 1) mod 29 - 14) / 1000;
  - the output of coordinate i displaced by the step h holds
    nac0 + h J(:, i), a multiple of 1e-5 that the D format prints exactly.
So the central difference of each coordinate is J(:, i) whatever its two
steps are, and the expected results are C^T M^-1/2 J M^-1/2 C with C the
modes of M^-1/2 H M^-1/2. truth.txt in each case holds natom, the masses
(amu), H, J and nac0, for the tests to compute that from.

Cases:
  six_atoms   6 atoms (coupling blocks of 5 and 1), steps -0.02/+0.02 in
              tessim's order; egrad.out of version 6.49 in the newer rows.
  one_atom    1 atom (one block of one atom); egrad.out of version 6.4 in
              the older rows.
  mixed_steps 2 atoms, steps of different sizes and sides listed in either
              order, the last entry on the minus side; egrad.out of 7.2.
"""

import os

AXES = "xyz"
# symbol, nuclear charge, mass (amu, as ATOMIC WEIGHTS prints it), x, y, z (bohr)
ATOMS = {
    "c": (6, "12.00000"), "o": (8, "15.99491"), "h": (1, "1.00783"), "n": (7, "14.00307"),
}


def hessian(n3):
    return [[((7 * i * j + 3 * (i + j)) % 41 - 20) / 64 + (2.0 if i == j else 0.0)
             for j in range(1, n3 + 1)] for i in range(1, n3 + 1)]


def jacobian_units(j, i):
    """J(j, i) in units of 1/200."""
    return (5 * j + 11 * i + j * i) % 37 - 18


def nac0_units(j):
    """nac0(j) in units of 1e-5."""
    return ((3 * j + 1) % 29 - 14) * 100


def d14(k):
    """k * 1e-5 in Turbomole's D format (0.ddddddd, seven decimals)."""
    if k == 0:
        return "0.0000000D+00"
    digits = str(abs(k))
    assert len(digits) <= 7
    return ("-" if k < 0 else "") + "0." + (digits + "0000000")[:7] + "D%+03d" % (len(digits) - 5)


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(line.rstrip() for line in lines) + "\n")


def coordinate_section(geometry):
    out = ["",
           "              +--------------------------------------------------+",
           "              | Atomic coordinate, charge and isotop information |",
           "              +--------------------------------------------------+",
           "",
           "",
           "              atomic coordinates              atom shells charge pseudo isotop"]
    for sym, x, y, z in geometry:
        out.append("%15.8f%14.8f%14.8f    %-2s %6d %9.3f    0     0" % (x, y, z, sym, 4, ATOMS[sym][0]))
    return out


def egrad(version, newer, geometry, couplings):
    """An egrad output; couplings[k][a] in units of 1e-5."""
    out = [" egrad (node01) : TURBOMOLE V%s 21 Jan 2017 at 10:00:00" % version]
    out += coordinate_section(geometry)
    heading = " " * 33 + "1 a excitation"
    assert heading[37:47] == "excitation"
    out += ["", heading, "", " Excitation energy:                      0.2345678901", "",
            " " * 11 + "cartesian nonadiabatic coupling matrix elements",
            " " * 11 + "-----------------------------------------------"]
    natom = len(geometry)
    for ib in range(0, natom, 5):
        atoms = range(ib, min(ib + 5, natom))
        out.append("")
        out.append("  ATOM " + "".join("%9d %-4s" % (a + 1, geometry[a][0]) for a in atoms))
        for k, axis in enumerate(AXES):
            if newer:
                out.append("  d%s " % axis + "".join(" %14s" % d14(couplings[k][a]) for a in atoms))
            else:
                out.append("    d%s " % axis + "".join("%14s" % d14(couplings[k][a]) for a in atoms))
    out += ["", " egrad : all done"]
    return out


def gs_for(geometry, h):
    n3 = 3 * len(geometry)
    out = [" force (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:00:00"]
    out += coordinate_section(geometry)
    out += ["",
            "            ATOMIC WEIGHTS (average over the natural occurance of isotops)"]
    for a, (sym, *_xyz) in enumerate(geometry):
        out.append("%15d     %-2s %16s" % (a + 1, sym, ATOMS[sym][1]))
    out += ["",
            "          CARTESIAN FORCE CONSTANT MATRIX (hartree/bohr**2)",
            "         (translational & rotational space projected out)"]
    for ib in range(1, n3 + 1, 6):
        atoms = range((ib - 1) // 3 + 1, min(ib + 5, n3) // 3 + 1)
        out.append("")
        out.append("   ATOM    " + "".join("%6d %-23s" % (a, geometry[a - 1][0]) for a in atoms))
        out.append(" " * 14 + "".join("%10s" % ("d" + AXES[(j - 1) % 3]) for j in range(ib, min(ib + 5, n3) + 1)))
        je = ib
        for i in range(ib, n3 + 1):
            atom = (i - 1) // 3 + 1
            label = "%4d %-4s" % (atom, geometry[atom - 1][0]) if (i - 1) % 3 == 0 else " " * 9
            out.append(label + "  d" + AXES[(i - 1) % 3] + " " +
                       "".join("%10.7f" % h[i - 1][j - 1] for j in range(ib, je + 1)))
            je = min(je + 1, ib + 5)
    out += ["", " force : all done"]
    return out


def name(atom, axis, mills):
    return "coord-%03d-%s%s%07.3f" % (atom, AXES[axis - 1], "+" if mills > 0 else "-", abs(mills) / 1000)


def case(directory, geometry, entries, egrad_version, egrad_newer):
    """entries: (atom, axis, signed step in units of 0.001 bohr), list order."""
    natom = len(geometry)
    n3 = 3 * natom
    os.makedirs(os.path.join(directory, "PES-0"), exist_ok=True)
    h = hessian(n3)
    reference = [[nac0_units(3 * a + k + 1) for a in range(natom)] for k in range(3)]
    write(os.path.join(directory, "gs-for.out"), gs_for(geometry, h))
    write(os.path.join(directory, "egrad.out"), egrad(egrad_version, egrad_newer, geometry, reference))

    names = ["coord-0"]
    for atom, axis, mills in entries:
        i = 3 * (atom - 1) + axis
        # J * h in units of 1e-5: J(j, i) / 200 * mills / 1000.
        assert mills % 2 == 0
        moved = [[reference[k][b] + jacobian_units(3 * b + k + 1, i) * mills // 2 for b in range(natom)]
                 for k in range(3)]
        displaced = [list(g) for g in geometry]
        displaced[atom - 1][axis] += mills / 1000
        names.append(name(atom, axis, mills))
        write(os.path.join(directory, "PES-0", names[-1] + ".log"), egrad("7.2", True, displaced, moved))
    write(os.path.join(directory, "PES-0", "files.out"), ["number of files : %d" % len(names)] + names)

    truth = ["natom %d" % natom, "mass " + " ".join(ATOMS[g[0]][1] for g in geometry), "hessian"]
    truth += [" ".join(repr(v) for v in row) for row in h]
    truth.append("jacobian")
    truth += [" ".join(repr(jacobian_units(j, i) / 200) for i in range(1, n3 + 1)) for j in range(1, n3 + 1)]
    truth.append("nac0 " + " ".join(repr(nac0_units(j) / 100000) for j in range(1, n3 + 1)))
    write(os.path.join(directory, "truth.txt"), truth)


def tessim_order(natom, mills):
    return [(a, ix, s * mills) for a in range(1, natom + 1) for ix in (1, 2, 3) for s in (-1, 1)]


if __name__ == "__main__":
    case("six_atoms",
         [("c", 0.0, 0.0, 0.0), ("o", 0.0, 0.0, 2.28), ("h", 1.77, 0.0, -1.09),
          ("h", -1.77, 0.0, -1.09), ("n", 0.3, 2.6, 0.4), ("h", -0.4, 3.1, 2.0)],
         tessim_order(6, 20), "6.49", True)
    case("one_atom", [("n", 0.1, -0.2, 0.3)], tessim_order(1, 20), "6.4", False)
    case("mixed_steps", [("c", 0.0, 0.0, 0.0), ("h", 0.0, 1.2, 1.6)],
         [(1, 1, -10), (1, 1, 30), (1, 2, 20), (1, 2, -20), (1, 3, 50), (1, 3, -50),
          (2, 1, 20), (2, 1, -20), (2, 2, -30), (2, 2, 10), (2, 3, 20), (2, 3, -20)],
         "7.2", True)
