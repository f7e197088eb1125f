#!/usr/bin/env python3
"""The grid of the broadened spectra over the broadening width, for two
builds of corvane.

    bench/spectrum_grid.py BUILD_BEFORE BUILD_AFTER [--dsfile FILE] [--ead E]
                           [--maxvib N] [--widths W1,W2,...]

Each BUILD holds corvane/corvane. For every width (fwhm in cm-1) both builds
run corvane on one rank in a folder of their own on the same result file
(default: the formaldehyde example's kvx.cart.dat, which kvx writes from
examples/h2co_nwchem; give it with --dsfile) and the script prints, per
build and per spectrum: the grid points, the grid's first and last energy
(cm-1), the normalised value at each end (a band cut by its grid ends well
above 0), and whether spec.sums.spec.dat is the same, byte for byte, in
both builds.

Standard library only.
"""
import argparse
import os
import subprocess
import sys
import tempfile

INP = """&spec_sums
  dsfile = {dsfile}
  ead    = {ead}
  maxvib = {maxvib}
  fwhm   = {fwhm} cm-1
/
"""


def run(build, dsfile, ead, maxvib, fwhm, work):
    os.makedirs(work)
    os.symlink(os.path.abspath(dsfile), os.path.join(work, os.path.basename(dsfile)))
    with open(os.path.join(work, 'corvane.inp'), 'w') as fh:
        fh.write(INP.format(dsfile=os.path.basename(dsfile), ead=ead, maxvib=maxvib, fwhm=fwhm))
    env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT='1', OMPI_ALLOW_RUN_AS_ROOT_CONFIRM='1')
    p = subprocess.run([os.path.join(build, 'corvane', 'corvane'), 'corvane.inp'], cwd=work, env=env,
                       capture_output=True, text=True)
    path = os.path.join(work, 'spec.sums.spec.dat')
    if p.returncode != 0 or not os.path.exists(path):
        return None, 'exit %d: %s' % (p.returncode, (p.stdout + p.stderr).strip().splitlines()[-1:])
    with open(path, 'rb') as fh:
        data = fh.read()
    # Columns: n, then abs_ene(au, eV, cm-1, nm), abs_spec, abs_spec_norm,
    # then the same six of emission; "--" past the shorter grid.
    grids = {'abs': [], 'emi': []}
    for line in data.decode().splitlines()[1:]:
        w = line.split()
        if w[1] != '--':
            grids['abs'].append((float(w[3]), float(w[6])))
        if w[7] != '--':
            grids['emi'].append((float(w[9]), float(w[12])))
    return data, grids


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('before')
    ap.add_argument('after')
    ap.add_argument('--dsfile', required=True, help="a result file of kvx (the example's kvx.cart.dat)")
    ap.add_argument('--ead', default='0.393858470698')
    ap.add_argument('--maxvib', default='6')
    ap.add_argument('--widths', default='50,100,235,300,1000,2500,4000')
    args = ap.parse_args()
    print('# corvane on %s, ead = %s, maxvib = %s; one rank' % (args.dsfile, args.ead, args.maxvib))
    print('%8s %-7s %-4s %7s %12s %12s %11s %11s %s' % ('fwhm', 'build', 'type', 'points', 'first cm-1',
                                                         'last cm-1', 'norm first', 'norm last', 'file'))
    with tempfile.TemporaryDirectory(prefix='spectrum_grid_') as tmp:
        for fwhm in args.widths.split(','):
            results = {}
            for name, build in (('before', os.path.abspath(args.before)), ('after', os.path.abspath(args.after))):
                results[name] = run(build, args.dsfile, args.ead, args.maxvib, fwhm,
                                    os.path.join(tmp, '%s_%s' % (name, fwhm)))
            same = results['before'][0] is not None and results['before'][0] == results['after'][0]
            for name in ('before', 'after'):
                data, grids = results[name]
                if data is None:
                    print('%8s %-7s %s' % (fwhm, name, grids))
                    continue
                for kind in ('emi', 'abs'):
                    g = grids[kind]
                    print('%8s %-7s %-4s %7d %12.2f %12.2f %11.3e %11.3e %s' % (
                        fwhm, name, kind, len(g), g[0][0], g[-1][0], g[0][1], g[-1][1],
                        'same' if same else 'moves'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
