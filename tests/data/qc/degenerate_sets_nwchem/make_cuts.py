#!/usr/bin/env python3
"""The NWChem outputs of this folder cut to what the analysis reads.

python3 make_cuts.py [WHOLE_OUTPUTS_DIR]

WHOLE_OUTPUTS_DIR (default: this folder) holds the whole outputs
<name>.full.out that NWChem wrote for the inputs <name>.nw here. Each is cut
as in ../linear_copies_nwchem (make_copies.py): the lines before the first
"NWChem DFT Module" and the lines from three before "Optimization converged"
on, and saved as <name>.out (the methane cation, optimised without
symmetry from ch4_cation_c1.nw, as ch4_cation.out).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))

from make_copies import cut_whole_outputs  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else HERE
# Saved as: made from the whole output of.
NAMES = {'hcp_s0': 'hcp_s0', 'hcp_t1': 'hcp_t1', 'c2h2_cation': 'c2h2_cation',
         'ch3f_s0': 'ch3f_s0', 'ch3f_cation': 'ch3f_cation', 'ch4_s0': 'ch4_s0',
         'ch4_cation': 'ch4_cation_c1', 'c2h6_s0': 'c2h6_s0', 'c2h6_cation': 'c2h6_cation'}


def main():
    cut_whole_outputs(NAMES, SOURCE, HERE)


if __name__ == '__main__':
    main()
