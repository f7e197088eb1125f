#!/usr/bin/env python3
"""Every file of the data folders through every input of the side tools,
with two builds: the outcomes compared.

    bench/side_tools_sweep.py BEFORE_BUILD AFTER_BUILD DATA_DIR... [-j N]

Each file is copied, under a short name, into a fresh folder for each run,
beside the other inputs the run needs (from the repository's data), and
taken as:
  nimbrel   the Gaussian (g) and the Turbomole (t) frequency output, with a
            field file of 5000 atoms;
  falmont   fcoord, fmodes, fforce (beside the files of
            bench/data/falmont_scan) and fdush, one mode, one step;
  kvx_cart  fcoord(2), fmodes(2), fforce(2) (state 1: divinylbenzene);
  falbrek   the Duschinsky output and the dipole-derivative file.
A run's outcome is its exit status, standard output, standard error and
the files it leaves in its folder. The script prints, per program and
input, how many outcomes are the same in both builds, and each that
changed with its first line of output before and after.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCAN = os.path.join(ROOT, "bench/data/falmont_scan")
DVB = os.path.join(ROOT, "tests/kvx/kvx_cart/data/dvb")
AOFORCE = os.path.join(ROOT, "tests/data/real/turbomole/aoforce.out")
T5 = os.path.join(ROOT, "../shared/data/t5/falbrek-cut-after-blank")

FIELD = "".join(
    [" Electrostatic Properties\n\n              Electrostatic Properties (Atomic Units)\n\n",
     " ----\n", "    Center     Electric         -------- Electric Field --------\n",
     "               Potential          X             Y             Z\n", " ----\n"]
    + ["%5d Atom     -1.000000%14.6f%14.6f%14.6f\n" % (i, 0.01 * (i % 7), -0.02 * (i % 5), 0.5)
       for i in range(1, 5001)])


def falmont_input(fcal, files):
    return ("&control workdir = ' ', fcal = '%s', bdelta = 1, edelta = 1, delta = 0.05 /\n"
            "&calmodes bmode = 7, emode = 7 /\n&inputfile %s /\n"
            "&outputfile dfile = 'pelvark.out' /\n" % (fcal, files))


def kvx_cart_group(slot):
    names = {"fcoord": ("coord-gs", "coord-2"), "fmodes": ("modes-gs", "modes-2"),
             "fforce": ("force-gs", "force-es")}
    keys = []
    for key, (one, two) in names.items():
        keys.append("%s = '%s', '%s'" % (key, one, "target" if key == slot else two))
    return "&control " + ", ".join(keys) + " /\n"


# (program, input, files placed {name: source}, argv, stdin)
def cases():
    t = [("nimbrel", kind, {"field.log": None}, [], "%s\ntarget\nfield.log\n" % kind) for kind in "gt"]
    scan = {n: os.path.join(SCAN, n) for n in ("coord", "modes", "aoforce.out")}
    for slot in ("fcoord", "fmodes", "fforce"):
        files = ", ".join("%s = '%s'" % (k, "target" if k == slot else v)
                          for k, v in (("fcoord", "coord"), ("fmodes", "modes"), ("fforce", "aoforce.out")))
        t.append(("falmont", slot, scan, [], falmont_input("tm", files)))
    t.append(("falmont", "fdush", {}, [], falmont_input("DUSH", "fdush = 'target'")))
    dvb = {"coord-gs": os.path.join(DVB, "coord-gs"), "coord-2": os.path.join(DVB, "coord-gs"),
           "modes-gs": os.path.join(DVB, "modes-gs"), "modes-2": os.path.join(DVB, "modes-gs"),
           "force-gs": AOFORCE, "force-es": AOFORCE}
    for slot in ("fcoord", "fmodes", "fforce"):
        t.append(("kvx_cart", slot + "(2)", dvb, [], kvx_cart_group(slot)))
    t5 = {"dushin.out": os.path.join(T5, "dushin.out"), "falquinr.dat": os.path.join(T5, "falquinr.dat")}
    t.append(("falbrek", "Duschinsky output", t5, ["target", "falquinr.dat"], ""))
    t.append(("falbrek", "dipole-derivative file", t5, ["dushin.out", "target"], ""))
    return t


PROGRAMS = {"nimbrel": "tools/coupling/nimbrel", "falmont": "tools/turbomole/dipole/falmont",
            "kvx_cart": "kvx/kvx_cart/kvx_cart", "falbrek": "tools/turbomole/dipole/falbrek"}


def outcome(build, case, target):
    program, _, placed, argv, stdin = case
    with tempfile.TemporaryDirectory(prefix="sweep.") as folder:
        for name, source in placed.items():
            if source is None:
                with open(os.path.join(folder, name), "w") as f:
                    f.write(FIELD)
            else:
                shutil.copyfile(source, os.path.join(folder, name))
        shutil.copyfile(target, os.path.join(folder, "target"))
        before = set(os.listdir(folder))
        try:
            r = subprocess.run([os.path.join(build, PROGRAMS[program])] + argv, cwd=folder, input=stdin.encode(),
                               capture_output=True, timeout=120)
            status, out, err = r.returncode, r.stdout, r.stderr
        except subprocess.TimeoutExpired:
            status, out, err = "timeout", b"", b""
        written = {}
        for name in sorted(set(os.listdir(folder)) - before):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    written[name] = f.read()
        return status, out.replace(folder.encode(), b"<dir>"), err.replace(folder.encode(), b"<dir>"), written


def first_line(result):
    status, out, err, _ = result
    text = (err if status == 2 else out).decode(errors="replace").strip().splitlines()
    return "%s %s" % (status, text[-1][:110] if text else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("data", nargs="+")
    parser.add_argument("-j", type=int, default=4)
    args = parser.parse_args()
    args.before, args.after = os.path.abspath(args.before), os.path.abspath(args.after)
    files = sorted(os.path.join(d, f) for top in args.data for d, _, fs in os.walk(top) for f in fs)
    jobs = [(case, f) for case in cases() for f in files]

    def run(job):
        case, f = job
        return case, f, outcome(args.before, case, f), outcome(args.after, case, f)

    tally = {}
    changed = []
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        for case, f, before, after in pool.map(run, jobs):
            key = (case[0], case[1])
            same, ok, total = tally.get(key, (0, 0, 0))
            tally[key] = (same + (before == after), ok + (after[0] == 0), total + 1)
            if before != after:
                changed.append((key, f, first_line(before), first_line(after)))
    print("%d files" % len(files))
    print("%-9s %-24s %6s %6s %6s" % ("program", "input", "runs", "same", "exit 0"))
    for (program, slot), (same, ok, total) in sorted(tally.items()):
        print("%-9s %-24s %6d %6d %6d" % (program, slot, total, same, ok))
    for (program, slot), f, before, after in changed:
        print("changed: %s %s %s\n  before: %s\n  after:  %s" % (program, slot, os.path.relpath(f, ROOT), before,
                                                                   after))


if __name__ == "__main__":
    main()
