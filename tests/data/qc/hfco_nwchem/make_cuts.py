#!/usr/bin/env python3
"""The NWChem outputs of this folder cut to what the analysis reads.

python3 make_cuts.py [WHOLE_OUTPUTS_DIR]

WHOLE_OUTPUTS_DIR (default: this folder) holds the whole outputs
<name>.full.out that NWChem wrote for the inputs <name>.nw here. Each is cut
as in ../linear_copies_nwchem (make_copies.py): the lines before the first
"NWChem DFT Module" and the lines from three before "Optimization converged"
on, and saved as <name>.out.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))

from make_copies import cut_whole_outputs  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else HERE
# Saved as: made from the whole output of.
NAMES = {'hfco_s0': 'hfco_s0', 'hfco_t1': 'hfco_t1'}


def main():
    cut_whole_outputs(NAMES, SOURCE, HERE)


if __name__ == '__main__':
    main()
