#!/usr/bin/env python3
"""Internal coordinates over atom numberings: kvx and corvane on real NWChem
pairs, each pair in five numberings of its atoms.

    bench/int_coord_numberings.sh BUILD [--pairs P1,P2,...] [--jobs N]
                                        [--keep DIR] [--data DIR] [--tmp DIR]

    bench/int_coord_numberings.sh BUILD --turns [--kvx-keys 'positive_diag = t']

BUILD is a build folder holding kvx/kvx and corvane/corvane. The pairs are
those of bench/data/int_coord_pairs/pairs.txt: a name, state 1's output and
state 2's output (paths under bench/data/int_coord_pairs), and optionally
corvane's maxvib=N and fc_eps=X for the pair and extra=K1,K2,... , a sixth
numbering (new atom k is old atom Kk). For each pair and each numbering
(as written, reversed, and three fixed permutations, printed in the
header), the script writes renumbered copies of both outputs (every
"Output coordinates in angstroms" table, every "Atom information" table and
the last mass-weighted projected Hessian, rewritten consistently; the
geometry lines keep their text, the Hessian is written to 13 significant
digits, more than NWChem prints), runs kvx with the default keys
(`ffreq = 'a.out', 'b.out'`), then corvane once on kvx.cart.dat and once on
kvx.dint.dat (one rank, the corvane.inp below, `ead` from the two outputs'
last "Total DFT energy"). Each run works in a temporary folder of its own;
the data folder is only read.

It prints one row per pair and numbering: the total reorganization
energies of both states from kvx.cart.dat and kvx.dint.dat (the line under
the mode table), corvane's emission rate (s-1, from its log) from each,
kvx's exit status and the count of its warning lines; then the warning
lines themselves (for each pair, each distinct line with the numberings
that printed it); then a summary per pair: the spread over the numberings
of each total (max - min, cm-1) and of each rate (max / min).

With --turns each numbering runs again on two rigidly turned copies of
both outputs (the last geometry table turned and written to eight
decimals, the atom blocks of the mass-weighted Hessian turned with it,
R H R^T, as tests/kvx/nwchem_copies.hpp's nwchem_turned does; each state
its own turn), and the rows are named "numbering / turn". --kvx-keys adds
keys to kvx's input (for example 'positive_diag = t' or
'proper_rotation = t'; several separated by ';').

Standard library only.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, 'data', 'int_coord_pairs')

# corvane's input: the example's keys, with the levels of each mode cut at
# a relative Franck-Condon factor of 1e-4 so that the pairs with large
# internal-coordinate displacements stay small enough to run.
CORVANE_INP = """&spec_sums
  dsfile = {dsfile}
  ead    = {ead:.12f}
  maxvib = {maxvib}
  fwhm   = 100 cm-1
  fc_eps_emi = {fc_eps}
  fc_eps_abs = {fc_eps}
/
"""
MAXVIB = 6
FC_EPS = '1e-4'
KVX_TIMEOUT = 600
CORVANE_TIMEOUT = 900


# ---------------------------------------------------------------- copies
# The renumbering of tests/kvx/nwchem_copies.hpp (nwchem_renumbered): new
# atom k + 1 is old atom order[k] + 1 in every geometry and atom table and
# in the Hessian.

def words(line):
    return line.split()


def all_digits(t):
    return t.isdigit()


def table_rows(lines, heading, skip, number_word):
    tables = []
    for h, line in enumerate(lines):
        if heading not in line:
            continue
        rows = []
        i = h + skip
        while i < len(lines):
            w = words(lines[i])
            if len(w) < 4 or not all_digits(w[number_word]):
                break
            rows.append(i)
            i += 1
        tables.append(rows)
    return tables


def hessian_rows(lines):
    head = max(i for i, l in enumerate(lines) if 'MASS-WEIGHTED PROJECTED HESSIAN' in l)
    rows, row, first = [], [], []
    n = 0
    block_start, previous = 1, 0
    for i in range(head + 2, len(lines)):
        w = words(lines[i])
        if w and all_digits(w[0]) and 'D' in lines[i]:
            r = int(w[0])
            if r <= previous:
                block_start += 10
            previous = r
            rows.append(i)
            row.append(r)
            first.append(block_start)
            n = max(n, r)
        elif rows and w and not all_digits(w[0]) and lines[i].strip(' -\n'):
            break
    return rows, row, first, n


def read_hessian(lines, h):
    rows, row, first, n = h
    m = [[0.0] * n for _ in range(n)]
    for k, i in enumerate(rows):
        w = words(lines[i])
        for j, t in enumerate(w[1:]):
            r = row[k] - 1
            c = first[k] - 1 + j
            m[r][c] = m[c][r] = float(t.replace('D', 'E').replace('d', 'E'))
    return m


def write_hessian(lines, h, m):
    rows, row, first, n = h
    for k, i in enumerate(rows):
        count = len(words(lines[i])) - 1
        text = '%5d' % row[k] + ''.join(' %19.12E' % m[row[k] - 1][first[k] - 1 + j] for j in range(count))
        lines[i] = text.replace('E', 'D')


def renumber_rows(lines, rows, order, number_word):
    old = [lines[r] for r in rows]
    for k, r in enumerate(rows):
        line = old[order[k]]
        w = words(line)
        at = 0
        for j in range(number_word + 1):
            at = line.find(w[j], 0 if j == 0 else at + len(w[j - 1]))
        end = at + len(w[number_word])
        number = str(k + 1)
        line = line[:at] + ' ' * (end - at) + line[end:]
        line = line[:end - len(number)] + number + line[end:]
        lines[r] = line


def renumbered(text, order):
    lines = text.split('\n')
    for rows in table_rows(lines, 'Output coordinates in angstroms', 4, 0):
        renumber_rows(lines, rows, order, 0)
    for rows in table_rows(lines, 'Atom information', 3, 1):
        renumber_rows(lines, rows, order, 1)
    h = hessian_rows(lines)
    m = read_hessian(lines, h)
    n = h[3]
    p = [[m[3 * order[r // 3] + r % 3][3 * order[s // 3] + s % 3] for s in range(n)] for r in range(n)]
    write_hessian(lines, h, p)
    return '\n'.join(lines)


def turning(a, b, c):
    """A proper rotation from three angles (z, y, z, radians), as
    tests/kvx/turned_copy.hpp's turning builds it."""
    import math

    def product(p, q):
        return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    z1 = [[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]]
    y = [[math.cos(b), 0, math.sin(b)], [0, 1, 0], [-math.sin(b), 0, math.cos(b)]]
    z2 = [[math.cos(c), -math.sin(c), 0], [math.sin(c), math.cos(c), 0], [0, 0, 1]]
    return product(z2, product(y, z1))


# The two turns of each state (identity first): state 1's and state 2's.
TURNS = [('unturned', None, None),
         ('turn a', (0.7, 1.9, -2.3), (-1.1, 0.4, 2.2)),
         ('turn b', (2.9, -0.6, 1.3), (0.3, 2.6, -0.8))]


def turned(text, r):
    """The output with its last geometry table turned by r (eight decimals)
    and the atom blocks of its mass-weighted Hessian turned with it."""
    lines = text.split('\n')
    for i in table_rows(lines, 'Output coordinates in angstroms', 4, 0)[-1]:
        w = words(lines[i])
        x = [float(w[3]), float(w[4]), float(w[5])]
        lines[i] = lines[i][:33] + '     ' + ''.join(
            '%15.8f' % sum(r[c][k] * x[k] for k in range(3)) for c in range(3))
    h = hessian_rows(lines)
    m = read_hessian(lines, h)
    n = h[3]
    t = [row[:] for row in m]
    for a in range(n // 3):
        for b in range(n // 3):
            for i in range(3):
                for j in range(3):
                    t[3 * a + i][3 * b + j] = sum(r[i][p] * m[3 * a + p][3 * b + q] * r[j][q]
                                                  for p in range(3) for q in range(3))
    write_hessian(lines, h, t)
    return '\n'.join(lines)


def atom_count(text):
    lines = text.split('\n')
    return len(table_rows(lines, 'Output coordinates in angstroms', 4, 0)[-1])


def last_energy(text):
    found = re.findall(r'Total (?:DFT|SCF) energy\s*=\s*(-?\d+\.\d+)', text)
    if not found:
        raise SystemExit('no "Total DFT energy" line')
    return float(found[-1])


# ------------------------------------------------------------ numberings

def numberings(n):
    """Five fixed orders of n atoms: (name, order), order[k] the old index
    of new atom k + 1. Where n is small two of them may coincide."""
    ident = list(range(n))
    result = [('as written', ident), ('reversed', ident[::-1]),
              ('rotated', ident[1:] + ident[:1]),
              ('pairs swapped', [k ^ 1 if (k ^ 1) < n else k for k in ident])]
    rng = random.Random(101 * n + 7)
    seen = {tuple(o) for _, o in result}
    shuffled = list(ident)
    for _ in range(200):
        rng.shuffle(shuffled)
        if tuple(shuffled) not in seen:
            break
    result.append(('shuffled', list(shuffled)))
    return result


# ------------------------------------------------------------ the runs

def read_total(path):
    with open(path) as fh:
        for line in fh:
            if 'Total reorganization energy' in line:
                w = line.split()
                return float(w[-2]), float(w[-1])
    return None


def vibration_rows(path):
    """The words of each vibrational row (m > 0) of a result file's mode
    table, in the file's order."""
    inside = False
    with open(path) as fh:
        for line in fh:
            if 'BEGIN_OUTPUT_1' in line:
                inside = True
                continue
            if inside and 'Total reorganization energy' in line:
                return
            w = line.split()
            if inside and len(w) >= 14 and w[0].isdigit() and w[1].isdigit() and int(w[1]) > 0:
                yield w


def full_rate(corvane, cdir, env, inp, warnings, what):
    """corvane's emission rate of a whole run with input inp in cdir (None where
    its log has none); a status other than 0 is noted in warnings. The spectra
    are large and not read here: they are removed."""
    with open(os.path.join(cdir, 'corvane.inp'), 'w') as fh:
        fh.write(inp)
    status = run_corvane(corvane, cdir, env)
    rate = read_rate(os.path.join(cdir, 'log'))
    if status != 0:
        warnings.append('%s: exit %s' % (what, status))
    for f in os.listdir(cdir):
        if f.startswith('spec.sums'):
            os.remove(os.path.join(cdir, f))
    return rate


def read_vibrations(path):
    """State 1's and state 2's vibrational frequencies of a result file's
    mode table (the rows with m > 0), each in ascending order."""
    rows = list(vibration_rows(path))
    return sorted(float(w[3]) for w in rows), sorted(float(w[9]) for w in rows)


def sign_pattern(path, floor=0.01):
    """For each vibrational row of a result file, '+' where D1 and D2 have
    one sign, '-' where they have opposite signs, '.' where either is below
    floor (atomic units) in magnitude."""
    out = []
    for w in vibration_rows(path):
        d1, d2 = float(w[4]), float(w[10])
        out.append('.' if min(abs(d1), abs(d2)) < floor else '+' if d1 * d2 > 0 else '-')
    return ''.join(out)


def sign_flips(patterns):
    """The rows (numbered from 1) that are + in one pattern and - in another."""
    if not patterns:
        return []
    n = min(len(p) for p in patterns)
    return [i + 1 for i in range(n) if {'+', '-'} <= {p[i] for p in patterns}]


def nwchem_vibrations(text):
    """The projected frequencies of the last frequency analysis, less the
    rigid motions (the 6, or 5, of least magnitude), ascending."""
    i = text.rfind('Projected Frequencies expressed in cm-1')
    f = []
    for line in text[i:].split('\n'):
        if line.strip().startswith('P.Frequency'):
            f += [float(x) for x in line.split()[1:]]
        elif f and 'Projected Infra Red Intensities' in line:
            break
    return f


def read_rate(path):
    if not os.path.exists(path):
        return None
    with open(path) as fh:
        for line in fh:
            m = re.search(r'Emission rate is:\s*(\S+)\s+s-1', line)
            if m:
                return float(m.group(1))
    return None


def run_corvane(corvane, cdir, env):
    try:
        c = subprocess.run(['mpirun', '--oversubscribe', '-n', '1', corvane, 'corvane.inp'], cwd=cdir,
                           env=env, capture_output=True, text=True, timeout=CORVANE_TIMEOUT)
        return c.returncode
    except subprocess.TimeoutExpired:
        return 'timeout'


def count_states(log):
    """Emission plus absorption product states of a dry run's log."""
    if not os.path.exists(log):
        return None
    total, found = 0, 0
    with open(log) as fh:
        for line in fh:
            m = re.match(r'\s*Product states of (?:emission|absorption)\s*:\s*(\d+)', line)
            if m:
                total += int(m.group(1))
                found += 1
    return total if found == 2 else None


def run_one(build, pair, state1, state2, name, order, ead, keep, tmp, settings, max_states, turn=None,
            kvx_keys=''):
    work = tempfile.mkdtemp(prefix='int_coord_%s_' % pair, dir=tmp)
    row = {'pair': pair, 'numbering': name, 'warnings': []}
    try:
        for k, (src, dst) in enumerate(((state1, 'a.out'), (state2, 'b.out'))):
            with open(src) as fh:
                text = renumbered(fh.read(), order)
            if turn is not None:
                text = turned(text, turning(*turn[k]))
            with open(os.path.join(work, dst), 'w') as fh:
                fh.write(text)
        with open(os.path.join(work, 'kvx.inp'), 'w') as fh:
            fh.write("&kvx\n  ffreq = 'a.out', 'b.out'\n%s/\n" % ''.join('  %s\n' % k.strip()
                                                                        for k in kvx_keys.split(';') if k.strip()))
        kvx = os.path.join(build, 'kvx', 'kvx')
        try:
            p = subprocess.run([kvx, 'kvx.inp'], cwd=work, capture_output=True, text=True, timeout=KVX_TIMEOUT)
            row['kvx_status'] = p.returncode
            said = p.stdout + p.stderr
        except subprocess.TimeoutExpired:
            row['kvx_status'] = 'timeout'
            said = ''
        with open(os.path.join(work, 'kvx.stdout'), 'w') as fh:
            fh.write(said)
        row['warnings'] = [l.strip() for l in said.splitlines() if 'warn' in l.lower()]
        if row['kvx_status'] != 0:
            row['warnings'] += ['(exit %s) %s' % (row['kvx_status'], l.strip())
                                for l in said.splitlines()[-3:] if l.strip()]
        env = dict(os.environ, OMPI_ALLOW_RUN_AS_ROOT='1', OMPI_ALLOW_RUN_AS_ROOT_CONFIRM='1')
        corvane = os.path.join(build, 'corvane', 'corvane')
        for kind in ('cart', 'dint'):
            dat = os.path.join(work, 'kvx.%s.dat' % kind)
            row[kind] = read_total(dat) if os.path.exists(dat) else None
            if kind == 'cart' and row[kind] is not None:
                row['vibrations'] = read_vibrations(dat)
            row['rate_' + kind] = None
            row['rate_same_' + kind] = None
            row['signs_' + kind] = None
            if row[kind] is None:
                continue
            row['signs_' + kind] = sign_pattern(dat)
            cdir = os.path.join(work, 'corvane_' + kind)
            os.mkdir(cdir)
            shutil.copy(dat, cdir)
            inp = CORVANE_INP.format(dsfile='kvx.%s.dat' % kind, ead=ead, maxvib=settings['maxvib'],
                                     fc_eps=settings['fc_eps'])
            # A dry run first: the count of product states, against the cap.
            with open(os.path.join(cdir, 'corvane.inp'), 'w') as fh:
                fh.write(inp.replace('/\n', '  test = .true.\n/\n'))
            status = run_corvane(corvane, cdir, env)
            states = count_states(os.path.join(cdir, 'log'))
            if status != 0 or states is None:
                row['warnings'].append('corvane (test) on kvx.%s.dat: exit %s' % (kind, status))
                continue
            if states > max_states:
                row['warnings'].append('corvane on kvx.%s.dat not run: %d product states, more than %d'
                                       % (kind, states, max_states))
                continue
            os.rename(os.path.join(cdir, 'log'), os.path.join(cdir, 'log.test'))
            row['rate_' + kind] = full_rate(corvane, cdir, env, inp, row['warnings'],
                                            'corvane on kvx.%s.dat' % kind)
            # Again with dsame = .true.: each mode takes one displacement for
            # both states, formed from its two.
            sdir = os.path.join(work, 'corvane_%s_dsame' % kind)
            os.mkdir(sdir)
            shutil.copy(dat, sdir)
            row['rate_same_' + kind] = full_rate(corvane, sdir, env, inp.replace('/\n', '  dsame = .true.\n/\n'),
                                                 row['warnings'], 'corvane (dsame) on kvx.%s.dat' % kind)
    finally:
        if keep:
            dest = os.path.join(keep, pair, name.replace(' ', '_'))
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.rmtree(dest, ignore_errors=True)
            shutil.move(work, dest)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return row


# ------------------------------------------------------------ the table

def fmt_total(v):
    return '%12.6f' % v if v is not None else '%12s' % '-'


def fmt_rate(v):
    return '%13.6e' % v if v is not None else '%13s' % '-'


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('build')
    ap.add_argument('--pairs', help='comma-separated pair names (default: every pair of pairs.txt)')
    ap.add_argument('--jobs', type=int, default=2, help='runs at a time (default 2)')
    ap.add_argument('--keep', help='keep each run folder under this folder')
    ap.add_argument('--data', default=DATA)
    ap.add_argument('--max-states', type=int, default=5000000,
                    help='corvane runs only where its dry run counts at most this many product states '
                    '(emission and absorption; default 5e6, about 2 GB of spectra)')
    ap.add_argument('--turns', action='store_true',
                    help='run each numbering on two rigidly turned copies of both outputs as well')
    ap.add_argument('--kvx-keys', default='', help="keys added to kvx's input, separated by ';'")
    ap.add_argument('--maxvib', help="corvane's maxvib for every pair, in place of pairs.txt's")
    ap.add_argument('--tmp', help='folder of the temporary run folders (default /dev/shm where it is writable, '
                    'else the system\'s): corvane wants 100 MB free beside its spectra')
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    for prog in ('kvx/kvx', 'corvane/corvane'):
        if not os.access(os.path.join(build, prog), os.X_OK):
            sys.exit('%s: no %s there' % (build, prog))
    pairs = []
    settings = {}
    with open(os.path.join(args.data, 'pairs.txt')) as fh:
        for line in fh:
            w = line.split('#')[0].split()
            if len(w) < 3:
                continue
            pairs.append(w[:3])
            settings[w[0]] = {'maxvib': MAXVIB, 'fc_eps': FC_EPS, 'extra': None}
            for item in w[3:]:
                key, _, value = item.partition('=')
                if key not in settings[w[0]]:
                    sys.exit('pairs.txt: %s: unknown setting %s' % (w[0], item))
                settings[w[0]][key] = value
    if args.maxvib:
        for pair in settings:
            settings[pair]['maxvib'] = args.maxvib
    if args.pairs:
        wanted = args.pairs.split(',')
        unknown = set(wanted) - {p[0] for p in pairs}
        if unknown:
            sys.exit('no such pair: %s' % ', '.join(sorted(unknown)))
        pairs = [p for p in pairs if p[0] in wanted]
    keep = os.path.abspath(args.keep) if args.keep else None
    tmp = args.tmp
    if tmp is None and os.path.isdir('/dev/shm') and os.access('/dev/shm', os.W_OK):
        tmp = '/dev/shm'

    print('# kvx and corvane over atom numberings%s; build %s' % (' and rigid turns' if args.turns else '', build))
    if args.kvx_keys:
        print('# kvx keys: %s' % args.kvx_keys)
    print('# corvane: one rank, fwhm = 100 cm-1, ead from the outputs\' last total energies, maxvib and the')
    print('# Franck-Condon thresholds as pairs.txt gives them (default maxvib = %d, %s)' % (MAXVIB, FC_EPS))
    jobs = []
    nw_freqs = {}
    skipped = []
    for pair, s1, s2 in pairs:
        p1, p2 = os.path.join(args.data, s1), os.path.join(args.data, s2)
        missing = [p for p in (p1, p2) if not os.path.exists(p)]
        if missing:
            print('# %-16s skipped: no %s' % (pair, ', '.join(missing)))
            skipped.append(pair)
            continue
        with open(p1) as fh:
            t1 = fh.read()
        with open(p2) as fh:
            t2 = fh.read()
        n = atom_count(t1)
        if atom_count(t2) != n:
            sys.exit('%s: the two outputs hold different atom counts' % pair)
        ead = last_energy(t2) - last_energy(t1)
        nw_freqs[pair] = (nwchem_vibrations(t1), nwchem_vibrations(t2))
        print('# %-16s N = %2d, ead = %.9f hartree, corvane maxvib = %s, fc_eps_emi = fc_eps_abs = %s;'
              % (pair, n, ead, settings[pair]['maxvib'], settings[pair]['fc_eps']))
        print('#     numberings (new atom k is old atom order[k]):')
        orders = numberings(n)
        if settings[pair]['extra']:
            extra = [int(k) - 1 for k in settings[pair]['extra'].split(',')]
            if sorted(extra) != list(range(n)):
                sys.exit('pairs.txt: %s: extra=%s is no order of %d atoms' % (pair, settings[pair]['extra'], n))
            orders.append(('extra', extra))
        for name, order in orders:
            print('#     %-13s %s' % (name, ' '.join(str(k + 1) for k in order)))
            for turn_name, turn1, turn2 in (TURNS if args.turns else TURNS[:1]):
                label = name if turn1 is None else '%s / %s' % (name, turn_name)
                jobs.append((build, pair, p1, p2, label, order, ead, keep, tmp, settings[pair], args.max_states,
                             None if turn1 is None else (turn1, turn2), args.kvx_keys))
    pairs = [p for p in pairs if p[0] not in skipped]
    sys.stdout.flush()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as ex:
        rows = list(ex.map(lambda j: run_one(*j), jobs))

    print()
    print('%-16s %-22s %12s %12s %12s %12s %13s %13s %13s %13s %4s %4s' % (
        'pair', 'numbering', 'cart lam1', 'cart lam2', 'dint lam1', 'dint lam2',
        'rate cart', 'rate dint', 'cart dsame', 'dint dsame', 'kvx', 'warn'))
    for r in rows:
        c = r['cart'] or (None, None)
        d = r['dint'] or (None, None)
        print('%-16s %-22s %s %s %s %s %s %s %s %s %4s %4d' % (
            r['pair'], r['numbering'], fmt_total(c[0]), fmt_total(c[1]), fmt_total(d[0]), fmt_total(d[1]),
            fmt_rate(r['rate_cart']), fmt_rate(r['rate_dint']),
            fmt_rate(r.get('rate_same_cart')), fmt_rate(r.get('rate_same_dint')),
            r['kvx_status'], len(r['warnings'])))
    print('(totals: the total reorganization energy of state 1 / state 2 in cm-1, as the result file prints it;')
    print(' rates: corvane\'s emission rate in s-1 from kvx.cart.dat and kvx.dint.dat, then the same with')
    print(' dsame = .true. (each mode takes one displacement for both states); warn: the count of warning lines below)')

    print()
    print('Warnings (each distinct line, with the numberings that printed it):')
    for pair, _, _ in pairs:
        seen = {}
        for r in rows:
            if r['pair'] != pair:
                continue
            for w in r['warnings']:
                seen.setdefault(w, []).append(r['numbering'])
        for w, names in seen.items():
            print('  %-16s [%s] %s' % (pair, ', '.join(names), w))

    print()
    print('Vibrations of kvx.cart.dat against the projected frequencies NWChem printed (the rigid motions,')
    print('those of least magnitude, left out): largest difference over the numberings, cm-1; NWChem\'s')
    print('imaginary vibrations (negative) counted:')
    for pair, _, _ in pairs:
        cells = []
        for s in (0, 1):
            nw = nw_freqs[pair][s]
            got = [r['vibrations'][s] for r in rows if r['pair'] == pair and r.get('vibrations')]
            if not got:
                cells.append('state %d: no kvx.cart.dat' % (s + 1))
                continue
            vib = sorted(sorted(nw, key=abs)[len(nw) - len(got[0]):])
            if len(vib) != len(got[0]):
                cells.append('state %d: %d NWChem frequencies, %d vibrations' % (s + 1, len(nw), len(got[0])))
                continue
            worst = max(abs(a - b) for g in got for a, b in zip(g, vib))
            cells.append('state %d: %d vibrations %.2f..%.2f, max |diff| %.2f, imaginary %d'
                         % (s + 1, len(vib), vib[0], vib[-1], worst, sum(1 for v in vib if v < 0)))
        print('  %-16s %s' % (pair, '; '.join(cells)))

    print()
    print('Sign of D2 against D1 by vibrational row (+ one sign, - opposite, . |D| below 0.01 au in either state):')
    for pair, _, _ in pairs:
        for kind in ('cart', 'dint'):
            seen = {}
            for r in rows:
                if r['pair'] == pair and r.get('signs_' + kind) is not None:
                    seen.setdefault(r['signs_' + kind], []).append(r['numbering'])
            flips = sign_flips(list(seen))
            for pattern, names in seen.items():
                print('  %-16s %s %-14s [%s]%s' % (pair, kind, pattern, ', '.join(names),
                                                  '  sign flips in rows %s' % ', '.join(map(str, flips))
                                                  if flips else ''))

    print()
    print('Spread over the numberings (totals: max - min in cm-1; rates: max / min; flips: the count of')
    print('rows whose sign of D2 against D1 is + in one numbering and - in another; dint/cart: the most')
    print('rows, in any numbering, whose sign in kvx.dint.dat is the opposite of kvx.cart.dat\'s):')
    print('%-16s %10s %10s %10s %10s %10s %10s %10s %10s %5s %5s %9s' % (
        'pair', 'cart lam1', 'cart lam2', 'dint lam1', 'dint lam2', 'rate cart', 'rate dint',
        'cart dsame', 'dint dsame', 'flipc', 'flipd', 'dint/cart'))
    for pair, _, _ in pairs:
        rs = [r for r in rows if r['pair'] == pair]
        cells = []
        for kind in ('cart', 'dint'):
            for s in (0, 1):
                v = [r[kind][s] for r in rs if r[kind] is not None]
                cells.append('%10.6f' % (max(v) - min(v)) if len(v) == len(rs) else '%10s' % 'n/a')
        for kind in ('rate_cart', 'rate_dint', 'rate_same_cart', 'rate_same_dint'):
            v = [r.get(kind) for r in rs if r.get(kind) is not None]
            cells.append('%10.6f' % (max(v) / min(v)) if len(v) == len(rs) and min(v) > 0 else '%10s' % 'n/a')
        for kind in ('signs_cart', 'signs_dint'):
            v = [r.get(kind) for r in rs if r.get(kind) is not None]
            cells.append('%5d' % len(sign_flips(v)) if v else '%5s' % 'n/a')
        both = [(r['signs_cart'], r['signs_dint']) for r in rs
                if r.get('signs_cart') is not None and r.get('signs_dint') is not None]
        cells.append('%9d' % max(len(sign_flips(list(b))) for b in both) if both else '%9s' % 'n/a')
        print('%-16s %s' % (pair, ' '.join(cells)))


if __name__ == '__main__':
    main()
