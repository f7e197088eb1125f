#!/usr/bin/env python3
"""The NWChem files of this folder cut to what the analysis reads, the
straight cations turned about random axes, and the N-methylacetonitrilium
pair written in every numbering of its hydrogens.

python3 make_pairs.py [WHOLE_OUTPUTS_DIR]

WHOLE_OUTPUTS_DIR (default: this folder) holds the whole outputs
<input>.full.out that NWChem wrote for the inputs <input>.nw here (the
radical's minimum is dmcn_radical_min.nw, saved as dmcn_radical.out). Each is
cut
as in ../linear_copies_nwchem (make_copies.py): the lines before the first
"NWChem DFT Module" and the lines from three before "Optimization
converged" on, and saved as <name>.out.

<cation>_turned<k>.out, k = 1, 2, for the CO2, N2O, HCN and OCS cations:
the last geometry table and the mass-weighted projected Hessian turned
rigidly by one rotation (seeded generator), the geometry to 8 decimals, the
Hessian's atom blocks as R H R^T to 12 decimals (make_copies.py of
../linear_copies_nwchem).

dmcn_cation and dmcn_radical (CH3-C#N(+)-CH3 and its bent neutral radical,
atoms 1-4 the chain C-C-N-C, 5-7 the hydrogens of carbon 1, 8-10 those of
carbon 4) are also written with the hydrogens of each methyl group numbered
from another one of them: dmcn_<state>_h<t1><t2>.out, the first group's
numbers turned by t1 (5, 6, 7 -> 5 + t1, ...) and the second's by t2, for t1
and t2 of 0, 1, 2: each coordinate table and atom table with its rows in the
new order (numbered anew) and the mass-weighted projected Hessian with its
rows and columns in it (12 significant digits, the values as printed).
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'linear_copies_nwchem'))

from make_copies import cut_whole_outputs, read_hessian, rotation, turned, write_hessian  # noqa: E402

SOURCE = sys.argv[1] if len(sys.argv) > 1 else HERE
# Saved as: made from the whole output of.
NAMES = {'co2_cation': 'co2_cation', 'n2o_cation': 'n2o_cation', 'hcn_cation': 'hcn_cation',
         'ocs_cation': 'ocs_cation', 'ocs_anion': 'ocs_anion', 'dmcn_cation': 'dmcn_cation',
         'dmcn_radical': 'dmcn_radical_min'}


def table_rows(lines, heading, skip, first_word_digit):
    """Indices of the rows of every table under `heading`: after `skip`
    lines, up to the first line that is no row."""
    tables = []
    for h, line in enumerate(lines):
        if heading not in line:
            continue
        rows = []
        i = h + skip
        while i < len(lines):
            w = lines[i].split()
            if len(w) < 4 or not (w[0].isdigit() if first_word_digit else w[1].isdigit()):
                break
            rows.append(i)
            i += 1
        tables.append(rows)
    return tables


def renumbered_rows(lines, rows, order, number_column, width):
    """The rows in the new order (row k of the result is old row order[k]),
    each with its number replaced by its new one, written in the same
    columns."""
    out = []
    for k, old in enumerate(order):
        line = lines[rows[old]]
        w = line.split()
        at = line.index(w[number_column], 0 if number_column == 0 else line.index(w[0]) + len(w[0]))
        end = at + len(w[number_column])
        # Right-aligned where the old number ended, into the blanks before it.
        new = str(k + 1)
        blanked = line[:at] + ' ' * (end - at) + line[end:]
        out.append(blanked[:end - len(new)] + new + blanked[end:])
    return out


def renumbered(lines, order):
    out = list(lines)
    for rows in table_rows(lines, 'Output coordinates in angstroms', 4, True):
        for i, text in zip(rows, renumbered_rows(lines, rows, order, 0, 5)):
            out[i] = text
    for rows in table_rows(lines, 'Atom information', 3, False):
        for i, text in zip(rows, renumbered_rows(lines, rows, order, 1, 8)):
            out[i] = text
    h = read_hessian(lines)
    n = len(h)
    coordinate = [3 * a + c for a in order for c in range(3)]
    p = [[h[coordinate[r]][coordinate[s]] for s in range(n)] for r in range(n)]
    return write_hessian(out, p)


def main():
    cuts = cut_whole_outputs(NAMES, SOURCE, HERE)
    rng = random.Random(84)
    for name in ('co2_cation', 'n2o_cation', 'hcn_cation', 'ocs_cation'):
        for k in (1, 2):
            r = rotation(rng)
            if name in cuts:
                with open(os.path.join(HERE, '%s_turned%d.out' % (name, k)), 'w') as fh:
                    fh.writelines(turned(cuts[name], r))
    for name in ('dmcn_cation', 'dmcn_radical'):
        if name not in cuts:
            continue
        for t1 in range(3):
            for t2 in range(3):
                order = [0, 1, 2, 3] + [4 + (h + t1) % 3 for h in range(3)] + [7 + (h + t2) % 3 for h in range(3)]
                with open(os.path.join(HERE, '%s_h%d%d.out' % (name, t1, t2)), 'w') as fh:
                    fh.writelines(renumbered(cuts[name], order))


if __name__ == '__main__':
    main()
