"""The reorganization energy of the straight HCN state (hcn_s0.out) along its
degenerate bend when the molecule is bent by 12 degrees (hcn_b12.out), in
plain python (no numpy), from the geometries, the masses and the bend
frequency that NWChem printed.

Usage: python3 hcn_bend_reorganization.py

Cartesian normal coordinates. Both geometries about their centres of mass;
the straight one (state 1) turned in the bending plane (x-z) into the Eckart
frame of the bent one (sum over atoms of m b x s = 0, b the bent and s the
straight positions). The straight molecule's in-plane bend is the one
mass-weighted direction of x displacements across its axis that neither
translates nor turns it (for three atoms it follows from the masses and the
geometry alone). Q = its overlap with the mass-weighted displacement
sqrt(m) (b - s); lambda = omega^2 Q^2 / 2 (atomic units), omega the bend
frequency. The bend's other component moves the atoms along y, where the two
geometries do not differ: its Q and lambda are zero.

Internal coordinates. In a linear triatomic the two bend components are the
only coordinates of their symmetry, so that lambda = omega^2 ds^2 / (2 g),
ds the bend angle (12 degrees at C) and g the G-matrix element of a linear
bend, 1/(m_H r1^2) + 1/(m_N r2^2) + (1/r1 + 1/r2)^2 / m_C.
"""
import math

AMU = 1822.88853
BOHR = 0.529177249
HARTREE_CM = 219474.6307

# NWChem's masses (amu) and last geometries (angstrom): H, C, N.
MASS = [1.007825, 12.000000, 14.003070]
STRAIGHT = [(0.0, 0.0, -1.57288873), (0.0, 0.0, -0.50244186), (0.0, 0.0, 0.65461630)]
BENT = [(0.22255842, 0.0, -1.04705504), (0.0, 0.0, 0.0), (0.0, 0.0, 1.15705816)]
BEND_CM = 766.49  # the straight state's degenerate bend, NWChem's P.Frequency


def centred(x, m):
    total = sum(m)
    com = [sum(mi * xi[c] for mi, xi in zip(m, x)) / total for c in range(3)]
    return [[xi[c] - com[c] for c in range(3)] for xi in x]


def main():
    m = [mi * AMU for mi in MASS]
    s = centred([[v / BOHR for v in p] for p in STRAIGHT], m)
    b = centred([[v / BOHR for v in p] for p in BENT], m)
    # Eckart: turn s by t about y, s' = (z sin t, 0, z cos t) for s = (0, 0, z).
    num = sum(mi * bi[0] * si[2] for mi, bi, si in zip(m, b, s))
    den = sum(mi * bi[2] * si[2] for mi, bi, si in zip(m, b, s))
    t = math.atan2(num, den)
    st = [[si[2] * math.sin(t), 0.0, si[2] * math.cos(t)] for si in s]
    across = (math.cos(t), 0.0, -math.sin(t))
    z = [si[2] for si in s]
    # alpha_i: displacement across the axis; sum m alpha = 0, sum m alpha z = 0.
    m0, m1, m2 = m
    # Solve with alpha_0 = 1: m1 a1 + m2 a2 = -m0, m1 z1 a1 + m2 z2 a2 = -m0 z0.
    det = m1 * m2 * z[2] - m2 * m1 * z[1]
    a1 = (-m0 * m2 * z[2] + m2 * m0 * z[0]) / det
    a2 = (-m1 * m0 * z[0] + m0 * m1 * z[1]) / det
    alpha = [1.0, a1, a2]
    q = [math.sqrt(mi) * ai for mi, ai in zip(m, alpha)]
    norm = math.sqrt(sum(v * v for v in q))
    q = [v / norm for v in q]
    big_q = 0.0
    for qi, mi, bi, si in zip(q, m, b, st):
        big_q += qi * math.sqrt(mi) * sum((bi[c] - si[c]) * across[c] for c in range(3))
    omega = BEND_CM / HARTREE_CM
    lam_cart = 0.5 * omega * omega * big_q * big_q * HARTREE_CM
    print("Eckart turn of the straight state (degrees): %.6f" % math.degrees(t))
    print("Cartesian: |D| of the in-plane bend (a.u.): %.5f" % abs(big_q))
    print("Cartesian: lambda of the bend (cm-1): %.2f" % lam_cart)

    r1 = (STRAIGHT[1][2] - STRAIGHT[0][2]) / BOHR
    r2 = (STRAIGHT[2][2] - STRAIGHT[1][2]) / BOHR
    g = 1.0 / (m[0] * r1 * r1) + 1.0 / (m[2] * r2 * r2) + (1.0 / r1 + 1.0 / r2) ** 2 / m[1]
    ds = math.atan2(BENT[0][0], BENT[1][2] - BENT[0][2])
    lam_int = 0.5 * omega * omega * ds * ds / g * HARTREE_CM
    print("Bend angle (degrees): %.6f" % math.degrees(ds))
    print("Internal: |D| of the bend (a.u.): %.5f" % (ds / math.sqrt(g)))
    print("Internal: lambda of the bend (cm-1): %.2f" % lam_int)


if __name__ == "__main__":
    main()
