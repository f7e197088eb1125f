#!/usr/bin/env python3
"""The NWChem outputs of this folder cut to what the analysis reads.

python3 make_cuts.py [WHOLE_OUTPUTS_DIR]

WHOLE_OUTPUTS_DIR (default: this folder) holds the whole outputs
<name>.full.out that NWChem wrote for the inputs <name>.nw here. The
optimisations followed by frequencies are cut as in ../linear_copies_nwchem
(make_copies.py): the lines before the first "NWChem DFT Module" and the
lines from three before "Optimization converged" on. The frequency runs at
a fixed geometry (ketene_bent4, ketene_cation_bent4, ketene_cation_oop12)
are kept whole.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))

from make_copies import cut_whole_outputs  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else HERE
OPTIMISED = {'ketene_s0': 'ketene_s0', 'ketene_t1': 'ketene_t1', 'ketene_t1_min': 'ketene_t1_min'}
FIXED = ['ketene_bent4', 'ketene_cation_bent4', 'ketene_cation_oop12']


def main():
    cut_whole_outputs(OPTIMISED, SOURCE, HERE)
    for name in FIXED:
        whole = os.path.join(SOURCE, name + '.full.out')
        if os.path.exists(whole):
            shutil.copyfile(whole, os.path.join(HERE, name + '.out'))


if __name__ == '__main__':
    main()
