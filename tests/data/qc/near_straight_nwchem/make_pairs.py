#!/usr/bin/env python3
"""The NWChem files of this folder's pair folders cut to what the analysis
reads, and the propynal pair written with the ends of its nearly straight
unit numbered the other way.

python3 make_pairs.py [WHOLE_OUTPUTS_DIR]

WHOLE_OUTPUTS_DIR (default: each pair's folder) holds the whole outputs
<name>.full.out that NWChem wrote for the inputs <pair>/<name>.nw. Each is cut
as in ../linear_copies_nwchem (make_copies.py): the lines before the first
"NWChem DFT Module" (or "NWChem SCF Module") and the lines from three before
"Optimization converged" on, and saved as <name>.out.

propynal_s0 and propynal_t1 (C1 the carbonyl carbon, O2, H3, C4, C5, H6:
the unit C1-C4-C5 nearly straight) are also written as
propynal_t1/propynal_<state>_ends.out with the numbers of the unit's ends C1 and C5
exchanged: each coordinate table and atom table with its rows in the new
order (numbered anew) and the mass-weighted projected Hessian with its rows
and columns in it (12 significant digits, the values as printed), as
../split_straight_nwchem/make_pairs.py writes its renumbered pairs.
"""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))
sys.path.insert(0, os.path.join(HERE, '..', 'split_straight_nwchem'))

from make_copies import finished_cut  # noqa: E402
from make_pairs import renumbered  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else None
# Atom k + 1 of the new numbering is atom ENDS[k] + 1 of NWChem's.
ENDS = [4, 1, 2, 3, 0, 5]


def main():
    cuts = {}
    for nw in sorted(glob.glob(os.path.join(HERE, '*', '*.nw'))):
        folder, name = os.path.dirname(nw), os.path.basename(nw)[:-3]
        lines = finished_cut(os.path.join(SOURCE or folder, name + '.full.out'))
        if lines is None:
            continue
        cuts[name] = lines
        with open(os.path.join(folder, name + '.out'), 'w') as fh:
            fh.writelines(cuts[name])
    for name in ('propynal_s0', 'propynal_t1'):
        if name in cuts:
            with open(os.path.join(HERE, 'propynal_t1', name + '_ends.out'), 'w') as fh:
                fh.writelines(renumbered(cuts[name], ENDS))


if __name__ == '__main__':
    main()
