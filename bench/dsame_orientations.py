#!/usr/bin/env python3
"""corvane's emission rate with dsame over turned and renumbered copies of
NWChem pairs, from kvx.cart.dat and kvx.dint.dat, for two builds of corvane.

    bench/dsame_orientations.py KVX_BUILD BEFORE AFTER [--pairs P1,P2,...]
                                [--jobs N] [--fixes]

KVX_BUILD holds kvx/kvx, BEFORE and AFTER corvane/corvane. The pairs are
those of bench/data/int_coord_pairs/pairs.txt; each is run in the five
numberings of int_coord_numberings.py, each unturned and turned (its
"turn a"), and with --fixes again with positive_diag and with
proper_rotation. corvane runs on one rank with dsame = .true., ead from the
outputs' energies and the displaced modes alone (seps = 0.5, freqeps = 1,
maxvib = 3), so that every pair runs in seconds. Printed per pair, file,
build and kvx keys: the rate's least and largest value over the copies
(s-1) and their ratio.

Standard library only.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import int_coord_numberings as h  # noqa: E402

INP = "&spec_sums\n  dsfile = kvx.%s.dat\n  ead = %.12f\n  maxvib = 3\n  seps = 0.5\n  freqeps = 1.0\n  dsame = .true.\n/\n"


def one_copy(kvx, builds, t1, t2, order, turn, fix, ead, tmp):
    work = tempfile.mkdtemp(prefix='dsame_', dir=tmp)
    try:
        for k, (text, name) in enumerate(((t1, 'a.out'), (t2, 'b.out'))):
            text = h.renumbered(text, order)
            if turn is not None:
                text = h.turned(text, h.turning(*turn[k]))
            with open(os.path.join(work, name), 'w') as fh:
                fh.write(text)
        with open(os.path.join(work, 'kvx.inp'), 'w') as fh:
            fh.write("&kvx\n  ffreq = 'a.out', 'b.out'\n%s/\n" % ('  %s\n' % fix if fix else ''))
        subprocess.run([kvx, 'kvx.inp'], cwd=work, capture_output=True)
        env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT='1', OMPI_ALLOW_RUN_AS_ROOT_CONFIRM='1')
        rates = {}
        for kind in ('cart', 'dint'):
            for bname, build in builds:
                rates[(kind, bname)] = None
                if not os.path.exists(os.path.join(work, 'kvx.%s.dat' % kind)):
                    continue
                with open(os.path.join(work, 'corvane.inp'), 'w') as fh:
                    fh.write(INP % (kind, ead))
                if os.path.exists(os.path.join(work, 'log')):
                    os.remove(os.path.join(work, 'log'))
                subprocess.run([os.path.join(build, 'corvane', 'corvane'), 'corvane.inp'], cwd=work, env=env,
                               capture_output=True)
                rates[(kind, bname)] = h.read_rate(os.path.join(work, 'log'))
        return rates
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('kvx_build')
    ap.add_argument('before')
    ap.add_argument('after')
    ap.add_argument('--pairs')
    ap.add_argument('--jobs', type=int, default=3)
    ap.add_argument('--fixes', action='store_true')
    args = ap.parse_args()
    kvx = os.path.join(os.path.abspath(args.kvx_build), 'kvx', 'kvx')
    builds = [('before', os.path.abspath(args.before)), ('after', os.path.abspath(args.after))]
    tmp = '/dev/shm' if os.access('/dev/shm', os.W_OK) else None
    pairs = []
    with open(os.path.join(h.DATA, 'pairs.txt')) as fh:
        for line in fh:
            w = line.split('#')[0].split()
            if len(w) >= 3:
                pairs.append(w[:3])
    if args.pairs:
        pairs = [p for p in pairs if p[0] in args.pairs.split(',')]
    fixes = ['', 'positive_diag = t', 'proper_rotation = t'] if args.fixes else ['']
    print('# corvane with dsame: maxvib = 3, seps = 0.5, freqeps = 1, one rank; 5 numberings x (unturned, turned)')
    print('%-16s %-4s %-7s %-20s %13s %13s %9s %3s' % ('pair', 'file', 'build', 'kvx keys', 'least', 'largest',
                                                       'ratio', 'n'))
    for pair, s1, s2 in pairs:
        with open(os.path.join(h.DATA, s1)) as fh:
            t1 = fh.read()
        with open(os.path.join(h.DATA, s2)) as fh:
            t2 = fh.read()
        ead = h.last_energy(t2) - h.last_energy(t1)
        for fix in fixes:
            jobs = [(kvx, builds, t1, t2, order, turn[1:] if turn[1] else None, fix, ead, tmp)
                    for _, order in h.numberings(h.atom_count(t1)) for turn in h.TURNS[:2]]
            with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as ex:
                results = list(ex.map(lambda j: one_copy(*j), jobs))
            for kind in ('cart', 'dint'):
                for bname, _ in builds:
                    v = [r[(kind, bname)] for r in results if r[(kind, bname)]]
                    if not v:
                        print('%-16s %-4s %-7s %-20s %13s' % (pair, kind, bname, fix or '-', 'no rate'))
                        continue
                    print('%-16s %-4s %-7s %-20s %13.6e %13.6e %9.4f %3d' % (
                        pair, kind, bname, fix or '-', min(v), max(v), max(v) / min(v), len(v)))
            sys.stdout.flush()


if __name__ == '__main__':
    main()
