#!/usr/bin/env python3
"""falquin's sign pairing on made transition dipoles: how many derivatives
come out wrong without a word, and how many modes are named.

    bench/falquin_pairing.py FALQUIN [--seed N]

A transition dipole along each mode, mu(q) = r + q g + q^2 h, is written at
the reference and at plus and minus one step, each output with a sign of
its own chosen at random, as excited-state programs print them; falquin
(the binary given) turns them into derivatives. A derivative is right when
it is (mu(step) - mu(-step)) / (2 step) with the reference's sign (falquin
turns the reference so that its largest length-form component is not
negative), to the six decimals the file writes. Sets:

  weak straight, weak curved   reference (0.03, -0.01, 0.005), g up to 0.6
                               per component, h 0 or up to 0.3, step 0.1, 54
                               modes (a weakly allowed transition: one step
                               moves the dipole by more than it holds)
  tiny straight, tiny curved   reference (0.0004, -0.0002, 0.0001), likewise
  strong curved                reference up to 1 per component, likewise
  weak 1-D grid                d0 = 0.01 along x, step 0.05, a step from
                               -0.03 to 0.03 in steps of 0.002 and a curvature
                               b step^2 from -0.003 to 0.003 in steps of
                               0.0005, the four sign patterns of one turned
                               output or none (1612 modes)

For each set: modes, wrong derivatives not named, modes named (pairing or
sign untold), wrong derivatives in all. Only the length form is counted (the
velocity form is a copy of it).
"""
import itertools
import os
import random
import subprocess
import sys
import tempfile


def escf(length, velocity):
    t = " escf: excitation energies and transition moments\n\n 1 singlet a excitation\n\n"
    for marker, v in (("Electric transition dipole moment (velocity rep.)", velocity),
                      ("Electric transition dipole moment (length rep.)", length)):
        t += " %s:\n\n" % marker
        for axis, c in zip("xyz", v):
            t += " %s   %18.12f\n" % (axis, c)
        t += "\n"
    return t + " Magnetic transition dipole moment / i:\n\n\n   ****  escf : all done  ****\n\n"


def list_text(nmode, step):
    rec = lambda label, v: "%s%10d\n" % (label, v)
    t = (rec("Begin      Mode:", 1) + rec("End        Mode:", nmode) + rec("Begin      Mode:", 1) +
         rec("End        Mode:", 1) + "Delta          :" + "%10.5f   %s\n" % (step, repr(step)) +
         rec("Number of atoms:", 4) + rec("Number of modes:", 6) + rec("Number of files:", 2 * nmode + 1) +
         rec("Excited   state:", 1) + "orig\n")
    for j in range(1, nmode + 1):
        t += "p%d_s1\nm%d_s1\n" % (j, j)
    return t


def run_set(falquin, cases):
    """cases: (r, g, h, step, (s0, s1, s2)) with one step for all."""
    step = cases[0][3]
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "pelvark.out"), "w") as fh:
            fh.write(list_text(len(cases), step))
        r0, _, _, _, (s0, _, _) = cases[0]
        # One reference for the set: the first case's.
        ref = [s0 * c for c in r0]
        with open(os.path.join(d, "orig.log"), "w") as fh:
            fh.write(escf(ref, ref))
        truth = []
        for j, (r, g, h, st, (_, s1, s2)) in enumerate(cases, 1):
            plus = [r[c] + st * g[c] + st * st * h[c] for c in range(3)]
            minus = [r[c] - st * g[c] + st * st * h[c] for c in range(3)]
            for name, v, s in (("p%d_s1.log" % j, plus, s1), ("m%d_s1.log" % j, minus, s2)):
                with open(os.path.join(d, name), "w") as fh:
                    fh.write(escf([s * c for c in v], [s * c for c in v]))
            truth.append([(plus[c] - minus[c]) / (2 * st) for c in range(3)])
        run = subprocess.run([falquin], cwd=d, capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            raise SystemExit("falquin failed: %s%s" % (run.stdout, run.stderr))
        rows = open(os.path.join(d, "falquinr.dat")).read().split("\n")
        # The reference's sign as falquin turns it.
        im = max(range(3), key=lambda c: (abs(ref[c]), -c))
        sigma = -1.0 if ref[im] < 0 else 1.0
        # The modes either warning names in the length form: "... modes 1,
        # 2 (length form); 3 (velocity form): ...".
        named = set()
        for line in run.stdout.split("\n"):
            for lead in ("for modes ", "derivatives of modes "):
                if "Warning!" not in line or lead not in line:
                    continue
                for chunk in line.split(lead)[1].split(";"):
                    if "(length form)" in chunk:
                        named.update(int(n) for n in chunk.split("(length form)")[0].split(","))
        wrong = silent = 0
        for j, t in enumerate(truth, 1):
            got = [float(x) for x in rows[j].split()[1:4]]
            ok = all(abs(sigma * s0 * t[c] - got[c]) <= 1.5e-6 for c in range(3))
            if not ok:
                wrong += 1
                if j not in named:
                    silent += 1
        return len(cases), silent, len(named), wrong


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    falquin = os.path.abspath(sys.argv[1])
    seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 116
    rnd = random.Random(seed)
    vec = lambda a: [rnd.uniform(-a, a) for _ in range(3)]
    signs = lambda: tuple(rnd.choice((1.0, -1.0)) for _ in range(3))
    g = [vec(0.6) for _ in range(54)]
    h = [vec(0.3) for _ in range(54)]
    # The reference's printed sign is one for the whole set.
    s = [signs() for _ in range(54)]
    s = [(s[0][0], a, b) for (_, a, b) in s]
    weak, tiny = [0.03, -0.01, 0.005], [0.0004, -0.0002, 0.0001]
    strong = vec(1.0)
    sets = [
        ("weak straight", [(weak, g[j], [0, 0, 0], 0.1, s[j]) for j in range(54)]),
        ("weak curved", [(weak, g[j], h[j], 0.1, s[j]) for j in range(54)]),
        ("tiny straight", [(tiny, g[j], [0, 0, 0], 0.1, s[j]) for j in range(54)]),
        ("tiny curved", [(tiny, g[j], h[j], 0.1, s[j]) for j in range(54)]),
        ("strong curved", [(strong, g[j], h[j], 0.1, s[j]) for j in range(54)]),
    ]
    grid = []
    for pattern in ((1.0, 1.0, 1.0), (1.0, 1.0, -1.0), (1.0, -1.0, 1.0), (1.0, -1.0, -1.0)):
        for a in range(-30, 31, 2):
            for b in range(-6, 7):
                grid.append(([0.01, 0.0, 0.0], [a * 0.001 / 0.05, 0, 0], [b * 0.0005 / 0.0025, 0, 0], 0.05, pattern))
    sets.append(("weak 1-D grid", grid))
    print("%-16s %6s %14s %7s %7s" % ("set", "modes", "wrong, unnamed", "named", "wrong"))
    for name, cases in sets:
        n, silent, named, wrong = run_set(falquin, cases)
        print("%-16s %6d %14d %7d %7d" % (name, n, silent, named, wrong))


if __name__ == "__main__":
    main()
