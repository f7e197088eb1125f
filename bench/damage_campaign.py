#!/usr/bin/env python3
"""Damages every table the programs read, in every way hand edits, copies and
transfers damage files, and runs the programs on each damaged copy.

    damage_campaign.py --bin BUILD_DIR [--jobs 4] [--keep DIR] [--only SUBSTR]

Each table of each input (a Hessian block, an atom table, masses, modes,
the rows of a tool's input) is damaged at its first, an inner and its last
row: a row that lost its last number, the file cut right after a blank of
the row, a blank or a tab put before the row, a blank line put before it,
blanks typed as a tab, the row doubled, dropped, swapped with the line after
it, a blank put into a number, a value blanked, a decimal comma, a value
written as NaN or as 1e308; and in files of several runs appended (cases
"jobs: ..."), each line that tells their jobs apart (a banner, a run's end,
a Hessian's heading) dropped, doubled, lower-cased, with a NUL in it, cut
after or inside, and a NUL at the very end. The program runs on the damaged copy (beside
the undamaged files it needs) in a folder of its own, and each run is one of

    refused      exit status not 0, nothing written (the message is kept, and
                 whether it names the file and a line)
    same         exit status 0 and every result file as from the whole input
    OTHER        exit status 0 and other numbers: a damage read as data

The table of counts per program and table is printed; every OTHER run is
listed with its damage. The target is no OTHER run. BUILD_DIR is a release
build of the suite (kvx/kvx, kvx/kvx_cart/kvx_cart, corvane/corvane, tools/...).

    damage_campaign.py --cut --bin BUILD_DIR [--jobs 4] [--most 40] [--only SUBSTR]

The cut campaign: every real output of tests/data, examples and
../shared/data that kvx reads whole is cut short at the line boundaries of
its frequency step and of what follows it (at most --most of them, evenly
spread, besides those before and inside each line after the Hessian's
heading that begins or ends a step), and kvx reads each cut as the first state (the whole
file the second). Each cut is counted per format as read with the whole
file's results (with the warning that the file lacks its closing line, or
without it), refused, or read with OTHER results. The target is no OTHER
cut.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REAL = os.path.join(ROOT, 'tests', 'data', 'real')
QM = os.path.join(ROOT, 'tests', 'data', 'qm')
NUMFREQ = os.path.join(ROOT, 'tests', 'tools', 'numfreq', 'data', 'six_atoms')
KVX_CART = os.path.join(ROOT, 'tests', 'kvx', 'kvx_cart', 'data', 'dvb')
CORVANE = os.path.join(ROOT, 'tests', 'corvane', 'data')


def read(path):
    with open(path, 'rb') as f:
        return f.read().decode('latin-1')


# ---------------------------------------------------------------------------
# Damages, made from the undamaged text (lines counted from 1).

def split_lines(text):
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    return lines


def joined(lines):
    return ''.join(l + '\n' for l in lines)


def last_number(line):
    """(start, end) of the row's last word holding a digit, or None."""
    words = [(m.start(), m.end()) for m in re.finditer(r'[^ \t]+', line)]
    for start, end in reversed(words):
        if re.search(r'[0-9]', line[start:end]):
            return start, end
    return None


def last_match(pattern, line):
    """The last match of pattern in line, or None."""
    m = None
    for m in re.finditer(pattern, line):
        pass
    return m


def damaged(text, n, kind):
    """The text with line n damaged, or None where the row offers no place."""
    lines = split_lines(text)
    i = n - 1
    if i >= len(lines):
        return None
    line = lines[i]
    where = last_number(line)
    if kind == 'last number lost':
        if where is None or where[0] == 0:
            return None
        lines[i] = line[:where[0]]
    elif kind == 'cut after a blank':
        if where is None or where[0] == 0:
            return None
        return joined(lines[:i]) + line[:where[0]]
    elif kind == 'blank before the row':
        lines[i] = ' ' + line
    elif kind == 'tab before the row':
        lines[i] = '\t' + line
    elif kind == 'blank line before the row':
        lines.insert(i, '')
    elif kind == 'blanks typed as a tab':
        m = re.search(r'[^ ]  +', line)
        if m is None:
            return None
        lines[i] = line[:m.start() + 1] + '\t' + line[m.end():]
    elif kind == 'row doubled':
        lines.insert(i, line)
    elif kind == 'row dropped':
        del lines[i]
    elif kind == 'row swapped with the next line':
        if i + 1 >= len(lines) or lines[i + 1] == line:
            return None
        lines[i], lines[i + 1] = lines[i + 1], line
    elif kind == 'blank inside a number':
        m = last_match(r'-?[0-9]*\.[0-9]+', line)
        if m is None:
            return None
        point = line.index('.', m.start())
        at = point if point > m.start() and line[point - 1] != '-' else point + 1
        lines[i] = line[:at] + ' ' + line[at:]
    elif kind == 'value blanked':
        if where is None or where[0] == 0:
            return None
        lines[i] = line[:where[0]] + ' ' * (where[1] - where[0]) + line[where[1]:]
    elif kind == 'decimal comma':
        m = last_match(r'[0-9]\.[0-9]', line)
        if m is None:
            return None
        lines[i] = line[:m.start() + 1] + ',' + line[m.start() + 2:]
    elif kind in ('NaN', '1e308'):
        if where is None or where[0] == 0:
            return None
        width = where[1] - where[0]
        value = kind.rjust(width) if width >= len(kind) else None
        if value is None:
            return None
        lines[i] = line[:where[0]] + value + line[where[1]:]
    elif kind == 'NUL in the line':
        at = len(line) - len(line.lstrip())
        lines[i] = line[:at + 3] + '\0' + line[at + 4:]
    elif kind == 'line lower-cased':
        lines[i] = line.lower()
    elif kind == 'cut after the line':
        return joined(lines[:i + 1])
    elif kind == 'cut inside the line':
        return joined(lines[:i]) + line[:len(line) // 2]
    elif kind == 'NUL at the end':
        return joined(lines) + '\0'
    else:
        raise ValueError(kind)
    return joined(lines)


DAMAGES = ['last number lost', 'cut after a blank', 'blank before the row', 'tab before the row',
           'blank line before the row', 'blanks typed as a tab', 'row doubled', 'row dropped',
           'row swapped with the next line', 'blank inside a number', 'value blanked', 'decimal comma', 'NaN',
           '1e308']


# Damages to the lines that tell the jobs of a file apart (a run's banner,
# its end, its Hessian's heading): each such line of a file of several runs.
JOB_DAMAGES = ['row dropped', 'row doubled', 'NUL in the line', 'line lower-cased', 'cut after the line',
               'cut inside the line', 'blank line before the row', 'NUL at the end']


def line_holding(text, marker, last=False, after=1):
    found = 0
    for n, line in enumerate(split_lines(text), 1):
        if n >= after and marker in line:
            found = n
            if not last:
                return n
    return found


# ---------------------------------------------------------------------------
# Inputs the script writes itself for the tools (layouts as the tools read
# them; values of no chemical meaning).

def field_log(natom):
    t = ' Gaussian field output\n              Electrostatic Properties (Atomic Units)\n\n'
    t += ' -----------------------------------------------------------------\n'
    t += '    Center     Electric         -------- Electric Field --------\n'
    t += '               Potential          X             Y             Z\n'
    t += ' -----------------------------------------------------------------\n'
    for a in range(1, natom + 1):
        t += '%5d Atom    %10.6f%14.6f%14.6f%14.6f\n' % (a, -1.0 * a, 0.01 * a, -0.02 * a, 0.005 * a)
    return t + ' -----------------------------------------------------------------\n'


def dush_file():
    # Formaldehyde: C, O, H, H in bohr, and an orthonormal 12 x 12 matrix
    # (a rotation in each pair of coordinates) in fields of 18.
    import math
    atoms = [(0.0, 0.0, -1.0, 'c', 12.0), (0.0, 0.0, 1.28, 'o', 15.99491), (0.0, 1.77, -2.1, 'h', 1.00783),
             (0.0, -1.77, -2.1, 'h', 1.00783)]
    t = '    4\n'
    for x, y, z, s, m in atoms:
        t += '%14.8f%14.8f%14.8f  %-2s%12.5f\n' % (x, y, z, s, m)
    t += ' mass-weighted normal modes\n'
    n = 12
    for i in range(n):
        row = ''
        for j in range(n):
            a = 0.3 + 0.1 * (i // 2)
            if i // 2 == j // 2:
                v = (math.cos(a) if i == j else (math.sin(a) if i % 2 == 0 else -math.sin(a)))
            else:
                v = 0.0
            row += '%16.10f  ' % v
        t += row + '\n'
    return t


def dushin_files():
    # 4 atoms, 6 vibrations; the matrix a permutation in its vibrational block.
    freq = [500.0, 1234.5, 1000.0, 1500.0, 2000.0, 3000.0]
    disp = [0.5, -1.0, 2.0, 0.25, -0.75, 1.5]
    perm = [1, 2, 0, 4, 5, 3]
    t = ' Duschinsky analysis\n\n    4   number of atoms\n    6   number of modes\n'
    for i in range(5, 14):
        t += ' header line %d\n' % i
    for k in range(6):
        line = list(' ' * 66)
        label = ' mode %d' % (k + 1)
        line[0:len(label)] = label
        line[27:34] = '%7.1f' % freq[k]
        line[36:40] = 'cm-1'
        line[49:66] = '%17.6f' % disp[k]
        t += ''.join(line) + '\n'
    t += '\nDushin Matrix S (rows: state 1 modes, columns: state 2 modes)\n columns 1 ...\n'
    for i in range(12):
        t += ' row %d\n' % (i + 1)
        row = ''
        for j in range(12):
            v = 9.8765 if i < 6 or j < 6 else (1.0 if perm[i - 6] == j - 6 else 0.0)
            row += '%8.4f  ' % v
        t += row + '\n'
    dip = '%6d%15.6f%15.6f%15.6f\n' % (0, 0.1, 0.2, 0.3)
    for k in range(6):
        dip += '%6d%15.6f%15.6f%15.6f\n' % (7 + k, 0.5 * k, -0.25 * k, 0.125 * k)
    return t, dip


# ---------------------------------------------------------------------------
# Cases: a program, its inputs (name -> text, or a folder copied whole), the
# file damaged and its tables.

class Table:
    """Rows first to last; labelled: the rows carry labels (or must differ
    in a way their order shows), so that two of them swapped are damage.
    Without labels two rows swapped are another molecule, not tried."""
    def __init__(self, what, first, last, labelled=True, places=None, damages=None):
        self.what, self.first, self.last, self.labelled = what, first, last, labelled
        self.places = places or sorted({first, (first + last) // 2, last})
        self.damages = damages or DAMAGES


def job_lines(text, what, markers):
    """Every line of text that holds one of markers, damaged in the ways
    that lose or cut a job's line."""
    places = [n for n, line in enumerate(split_lines(text), 1) if any(m in line for m in markers)]
    if not places:
        raise SystemExit('no line with %r' % (markers,))
    return Table(what, places[0], places[-1], places=places, damages=JOB_DAMAGES)


def table(text, what, marker, skipped, rows, last=False, after=1, labelled=True):
    heading = line_holding(text, marker, last, after)
    if heading == 0:
        raise SystemExit('no line with %r' % marker)
    first = heading + 1 + skipped
    last = first + rows - 1
    # A table's first and last rows are rows: a blank line there (the one
    # after the table, say) would be damaged in place of a row.
    lines = split_lines(text)
    for n in (first, last):
        if not lines[n - 1].strip():
            raise SystemExit('%s: line %d, counted as a row of the table, is blank' % (what, n))
    return Table(what, first, last, labelled)


class Case:
    def __init__(self, program, name, files, damaged_file, tables, args=(), stdin=None, folder=None, cwd='.',
                 results=()):
        self.program, self.name, self.files, self.damaged_file = program, name, files, damaged_file
        self.tables, self.args, self.stdin, self.folder, self.cwd, self.results = tables, args, stdin, folder, cwd, results


def kvx_case(name, ext, text, tables, checkpoint=None, damaged_checkpoint=False):
    files = {'d' + ext: text, 'u' + ext: text,
             'kvx.inp': "&kvx\n  ffreq = 'd%s', 'u%s'\n  set_cart = .true.\n/\n" % (ext, ext)}
    if checkpoint is not None:
        files['d.fchk'] = checkpoint
        files['u.fchk'] = checkpoint
    return Case('kvx/kvx', name, files, 'd.fchk' if damaged_checkpoint else 'd' + ext, tables, args=['kvx.inp'],
                results=['kvx.out', 'kvx.cart.dat'])


def cases():
    out = []
    g = read(os.path.join(REAL, 'gamess', 'nh3_ts_ir.out'))
    out.append(kvx_case('GAMESS', '.out', g, [
        table(g, 'Hessian rows', 'CARTESIAN FORCE CONSTANT MATRIX', 5, 12),
        table(g, 'atomic weights', 'ATOMIC WEIGHTS (AMU)', 1, 4),
        table(g, 'geometry (bohr)', 'ATOM      ATOMIC', 1, 4, labelled=False)]))
    n = read(os.path.join(REAL, 'nwchem', 'dvb_ir.out'))
    out.append(kvx_case('NWChem', '.out', n, [
        table(n, 'Hessian rows (first block)', 'MASS-WEIGHTED PROJECTED HESSIAN', 5, 60),
        table(n, 'coordinates', 'Output coordinates in angstroms', 3, 20, last=True),
        table(n, 'atom information (masses)', 'Atom information', 2, 20, last=True)]))
    q = read(os.path.join(REAL, 'qchem', 'water_ir.out'))
    out.append(kvx_case('Q-Chem', '.out', q, [
        table(q, 'Hessian rows (first block)', 'Hessian of the SCF Energy', 1, 9, last=True),
        table(q, 'standard orientation', 'Standard Nuclear Orientation', 2, 3, last=True),
        table(q, 'mass lines', 'Atom    1 Element', -1, 3)]))
    t = read(os.path.join(REAL, 'turbomole', 'aoforce.out'))
    out.append(kvx_case('Turbomole', '.out', t, [
        table(t, 'Hessian rows (first block)', 'CARTESIAN FORCE CONSTANT MATRIX', 5, 60),
        table(t, 'atom table', 'atomic coordinates', 0, 20, labelled=False),
        table(t, 'atomic weights', 'ATOMIC WEIGHTS', 2, 20)]))
    o = read(os.path.join(REAL, 'more', 'orca3', 'test_orca_v3.0.2.hess'))
    out.append(kvx_case('ORCA', '.hess', o, [
        table(o, 'Hessian rows (first block)', '$hessian', 2, 15),
        table(o, '$atoms', '$atoms', 1, 5, labelled=False)]))
    log = read(os.path.join(REAL, 'gaussian', 'ch3oh-freq.g09'))
    fchk = read(os.path.join(REAL, 'gaussian', 'ch3oh-freq.fchk'))
    out.append(kvx_case('Gaussian log', '.g09', log, [
        table(log, 'input orientation', 'Input orientation', 4, 6),
        table(log, 'last standard orientation', 'Standard orientation', 4, 6, last=True),
        table(log, 'thermochemistry atoms', 'Thermochemistry', 2, 6)], checkpoint=fchk))
    out.append(kvx_case('Gaussian checkpoint', '.g09', log, [
        table(fchk, 'force constants', 'Cartesian Force Constants', 0, 35, labelled=False),
        table(fchk, 'coordinates', 'Current cartesian coordinates', 0, 4, labelled=False),
        table(fchk, 'atomic numbers', 'Atomic numbers', 0, 1, labelled=False)], checkpoint=fchk, damaged_checkpoint=True))
    dvb = read(os.path.join(REAL, 'gaussian', 'dvb_ir.out'))
    dvb_fchk = read(os.path.join(REAL, 'gaussian', 'dvb_ir.fchk'))
    first_weights = line_holding(dvb, 'AtmWgt=')
    out.append(kvx_case('Gaussian log, AtmWgt', '.out', dvb, [
        Table('AtmWgt lines', first_weights, first_weights),
        Table('AtmWgt lines', line_holding(dvb, 'AtmWgt=', after=first_weights + 1),
              line_holding(dvb, 'AtmWgt=', after=first_weights + 1))], checkpoint=dvb_fchk))

    # nimbrel: the real Turbomole output and a field output of its 20 atoms.
    # The second block of modes: nimbrel passes over the first (translations
    # and rotations).
    first_masses = next(n for n, l in enumerate(split_lines(t), 1) if l.startswith('reduced mass'))
    modes = line_holding(t, 'RAMAN', after=first_masses) + 2
    out.append(Case('tools/coupling/nimbrel', 'nimbrel (Turbomole)', {'aoforce.out': t, 'field.log': field_log(20)},
                    'aoforce.out', [table(t, 'atom table', 'atomic coordinates', 0, 20, labelled=False),
                                    Table('mode rows', modes, modes + 59)],
                    stdin='t\naoforce.out\nfield.log\n', results=['nimbrel.log']))
    out.append(Case('tools/coupling/nimbrel', 'nimbrel (field)', {'aoforce.out': t, 'field.log': field_log(20)},
                    'field.log', [Table('field rows', 8, 27)], stdin='t\naoforce.out\nfield.log\n',
                    results=['nimbrel.log']))

    # falbrek: a Duschinsky output and a dipole-derivative file.
    dushin, dip = dushin_files()
    head = line_holding(dushin, 'Dushin Matrix S')
    out.append(Case('tools/turbomole/dipole/falbrek', 'falbrek (Duschinsky output)',
                    {'dushin.out': dushin, 'falquinr.dat': dip}, 'dushin.out',
                    [Table('mode lines', 14, 19, False), Table('matrix rows', head + 15, head + 25, False)],
                    args=['dushin.out', 'falquinr.dat'], results=['mu.out', 'muabs.out']))
    out.append(Case('tools/turbomole/dipole/falbrek', 'falbrek (dipole file)', {'dushin.out': dushin, 'falquinr.dat': dip},
                    'falquinr.dat', [Table('dipole rows', 1, 7)], args=['dushin.out', 'falquinr.dat'],
                    results=['mu.out', 'muabs.out']))

    # falmont: a DUSH file.
    dush = dush_file()
    out.append(Case('tools/turbomole/dipole/falmont', 'falmont (DUSH)', {'h2co.dush': dush}, 'h2co.dush',
                    [Table('atom rows', 2, 5, False), Table('mode matrix rows', 7, 18, False)],
                    stdin="&control workdir = ' ', fcal = 'DUSH', bdelta = 1, edelta = 1, delta = 0.05 /\n"
                          "&calmodes allmodes = .true. /\n&inputfile fdush = 'h2co.dush' /\n"
                          "&outputfile dfile = 'pelvark.out', flog = 'log' /\n",
                    results=['*']))

    # kvx_cart: divinylbenzene's Turbomole files.
    cart_files = {name: read(os.path.join(KVX_CART, name)) for name in ('coord-gs', 'modes-gs')}
    cart_files['coord-2'] = read(os.path.join(KVX_CART, 'coord-disp'))
    cart_files['modes-2'] = read(os.path.join(KVX_CART, 'modes-gs'))
    cart_files['force-gs'] = t
    cart_files['force-es'] = t
    cart_stdin = "&control fcoord = 'coord-gs', 'coord-2', fmodes(2) = 'modes-2' /\n"
    weights = line_holding(t, "('*' denotes") + 1
    out.append(Case('kvx/kvx_cart/kvx_cart', 'kvx_cart (modes)', cart_files, 'modes-2', [Table('mode records', 2, 721)],
                    stdin=cart_stdin, results=['kvx.dus', 'kvx.mth', 'kvx.abs']))
    out.append(Case('kvx/kvx_cart/kvx_cart', 'kvx_cart (weights)', cart_files, 'force-es',
                    [Table('atomic weights', weights, weights + 19)], stdin=cart_stdin,
                    results=['kvx.dus', 'kvx.mth', 'kvx.abs']))
    out.append(Case('kvx/kvx_cart/kvx_cart', 'kvx_cart (coordinates)', cart_files, 'coord-2',
                    [Table('$coord rows', 2, 21, False)], stdin=cart_stdin, results=['kvx.dus', 'kvx.mth', 'kvx.abs']))

    # corvane: kvx's result file of the formaldehyde pair, its rows of the
    # rigid motions and of the vibrations; run without the launcher.
    dat = read(os.path.join(CORVANE, 'h2co.kvx.cart.dat'))
    spectra = ['spec.sums.emi.dirac.dat', 'spec.sums.abs.dirac.dat', 'spec.sums.spec.dat']
    out.append(Case('corvane/corvane', 'corvane (kvx.cart.dat)',
                    {'kvx.cart.dat': dat,
                     'corvane.inp': '&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 0.39\n  maxvib = 2\n/\n'},
                    'kvx.cart.dat', [table(dat, 'rigid rows', '   n   m sym1', 1, 6),
                                     table(dat, 'vibration rows', '   n   m sym1', 7, 6)],
                    args=['corvane.inp'], results=spectra))

    # ruvolt: a six-atom scan; its ground-state output (Hessian, atoms, masses).
    gs = read(os.path.join(NUMFREQ, 'gs-for.out'))
    out.append(Case('tools/numfreq/ruvolt', 'ruvolt (ground-state output)', {}, 'gs-for.out', [
        table(gs, 'Hessian rows', 'CARTESIAN FORCE CONSTANT MATRIX', 4, 18),
        table(gs, 'atom table', 'atomic coordinates', 0, 6, labelled=False),
        table(gs, 'atomic weights', 'ATOMIC WEIGHTS', 0, 6)], folder=NUMFREQ, cwd='PES-0',
        results=['PES-0/dRkl.dat', 'PES-0/nacme.dat']))
    return out + job_cases()


def job_cases():
    """Files of several runs (real runs appended), their job lines damaged:
    the runs' banners and ends, their Hessians' headings and the lines a run
    prints once, and the last run's Hessian rows."""
    def real(*path):
        return read(os.path.join(REAL, *path))

    def firefly(text):
        return text.replace('EXECUTION OF GAMESS BEGUN', 'EXECUTION OF FIREFLY BEGUN').replace(
            'EXECUTION OF GAMESS TERMINATED', 'EXECUTION OF FIREFLY TERMINATED')
    jobs = os.path.join(QM, 'jobs', 'nwchem')
    bases = [
        ('jobs: Q-Chem water_ir + dvb_ir', '.out', real('qchem', 'water_ir.out') + real('qchem', 'dvb_ir.out'),
         ['Welcome to Q-Chem', 'Total job time', 'Q-Chem begins on', 'Hessian of the SCF Energy',
          'VIBRATIONAL ANALYSIS'], None),
        ('jobs: GAMESS nh3_ts_ir + dvb_ir', '.out', real('gamess', 'nh3_ts_ir.out') + real('gamess', 'dvb_ir.out'),
         ['EXECUTION OF GAMESS', 'TOTAL NUMBER OF ATOMS', 'CARTESIAN FORCE CONSTANT MATRIX', 'RUNTYP=HESSIAN',
          'END OF NORMAL COORDINATE'], None),
        ('jobs: Firefly nh3_ts_ir + dvb_ir', '.out',
         firefly(real('gamess', 'nh3_ts_ir.out')) + firefly(real('gamess', 'dvb_ir.out')),
         ['EXECUTION OF FIREFLY', 'TOTAL NUMBER OF ATOMS', 'CARTESIAN FORCE CONSTANT MATRIX'], None),
        ('jobs: Gaussian dvb_ir twice', '.log', real('gaussian', 'dvb_ir.out') * 2,
         ['Entering Gaussian System', 'Entering Link 1', 'Normal termination', 'Harmonic frequencies',
          'Thermochemistry'], real('gaussian', 'dvb_ir.fchk')),
        ('jobs: NWChem water + hdo', '.out', read(os.path.join(jobs, 'water.out')) + read(os.path.join(jobs, 'hdo.out')),
         ['Northwest Computational Chemistry Package', 'Total times', 'MASS-WEIGHTED PROJECTED HESSIAN',
          'NWChem Nuclear Hessian and Frequency Analysis', 'Task  times'], None),
        ('jobs: NWChem two freq tasks + energy', '.out',
         read(os.path.join(jobs, 'two_freq_321g.out')) + read(os.path.join(jobs, 'energy_echo.out')),
         ['Northwest Computational Chemistry Package', 'Total times', 'MASS-WEIGHTED PROJECTED HESSIAN',
          'NWChem Nuclear Hessian and Frequency Analysis', 'Task  times', 'echo of input deck'], None),
    ]
    return [kvx_case(name, ext, text, [job_lines(text, 'job lines', markers)], checkpoint=fchk)
            for name, ext, text, markers, fchk in bases]


# ---------------------------------------------------------------------------

def run_case(bindir, case, damaged_text, keep=None):
    work = tempfile.mkdtemp(prefix='damage', dir='/tmp')
    try:
        if case.folder:
            shutil.rmtree(work)
            shutil.copytree(case.folder, work)
        for name, text in case.files.items():
            with open(os.path.join(work, name), 'wb') as f:
                f.write(text.encode('latin-1'))
        if damaged_text is not None:
            target = os.path.join(work, case.damaged_file)
            with open(target, 'wb') as f:
                f.write(damaged_text.encode('latin-1'))
        cwd = os.path.join(work, case.cwd)
        # corvane started without the MPI launcher, as root where the tests run.
        env = dict(os.environ, OMPI_MCA_ess_singleton_isolated='1', OMPI_ALLOW_RUN_AS_ROOT='1',
                   OMPI_ALLOW_RUN_AS_ROOT_CONFIRM='1')
        try:
            p = subprocess.run([os.path.join(bindir, case.program)] + list(case.args), cwd=cwd,
                               input=(case.stdin or '').encode(), capture_output=True, timeout=300, env=env)
            status, said = p.returncode, (p.stdout + p.stderr).decode('latin-1')
        except subprocess.TimeoutExpired:
            status, said = 'timeout', ''
        results = {}
        names = case.results
        if names == ['*']:  # every file the run wrote
            names = sorted(f for f in os.listdir(work) if f not in case.files)
        for name in names:
            path = os.path.join(work, name)
            results[name] = read(path) if os.path.exists(path) else None
        return status, said, results
    finally:
        shutil.rmtree(work, ignore_errors=True)


def names_line(said, file, line):
    return os.path.basename(file) in said and re.search(r'line %d(?![0-9])' % line, said) is not None


# ---------------------------------------------------------------------------
# The cut campaign: every real output cut short, as a run, a copy or a
# transfer that stopped leaves it.

# Where the frequency step of each format begins (the first of the last
# lines holding each of these), and the lines that begin or end what follows
# it: the step's end, a later step's heading, the run's end.
STEP_BEGINS = {
    'NWCHEM': ['NWChem Nuclear Hessian and Frequency Analysis'],
    'GAUSSIAN LOG': ['Harmonic frequencies', 'Standard orientation:'],
    'QCHEM': ['Standard Nuclear Orientation', 'Hessian of the SCF Energy', 'Final Hessian'],
    'GAMESS_US': ['CARTESIAN FORCE CONSTANT MATRIX', 'NORMAL COORDINATE ANALYSIS'],
    'TURBOMOLE': ['CARTESIAN FORCE CONSTANT MATRIX'],
    'MOLPRO': ['PROGRAM * FREQUENCIES', 'Force Constants'],
    'ORCA_HESSIAN': ['$hessian'],
}
HESSIAN = {
    'NWCHEM': ['MASS-WEIGHTED PROJECTED HESSIAN'],
    'GAUSSIAN LOG': ['Harmonic frequencies'],
    'QCHEM': ['Hessian of the SCF Energy', 'Final Hessian'],
    'GAMESS_US': ['CARTESIAN FORCE CONSTANT MATRIX'],
    'TURBOMOLE': ['CARTESIAN FORCE CONSTANT MATRIX'],
    'MOLPRO': ['Force Constants'],
    'ORCA_HESSIAN': ['$hessian'],
}
KEY_LINES = re.compile(r'Task  times|NWChem [A-Z][A-Za-z -]*(Module|Analysis|Optimization|Hessian)|Total times|'
                       r'Normal termination|Error termination|Total job time|VIBRATIONAL|TERMINATED|'
                       r'END OF NORMAL COORDINATE|all done|Molpro calculation terminated|Variable memory released|'
                       r'Atomic Masses|AtmWgt=|Thermochemistry|Has Mass|ATOMIC WEIGHTS|Atom information|'
                       r'Standard Nuclear Orientation|\$end|\$atoms|PROGRAM \*')


def real_outputs():
    """The real outputs of tests/data, examples and ../shared/data that kvx
    takes as a frequency file, each once (by its contents), with the
    checkpoint file of a Gaussian log."""
    shared = os.path.join(os.path.dirname(ROOT), 'shared', 'data')
    roots = [os.path.join(ROOT, 'tests', 'data', 'real'), os.path.join(ROOT, 'tests', 'data', 'qc'),
             os.path.join(QM, 'jobs', 'nwchem'), os.path.join(ROOT, 'examples'), os.path.join(shared, 'real'),
             os.path.join(shared, 'qc'), os.path.join(shared, 't5', 'linear')]
    seen, found = set(), []
    for top in roots:
        for folder, _, names in sorted(os.walk(top)):
            for name in sorted(names):
                if not re.search(r'\.(out|log|g09|hess)$', name):
                    continue
                path = os.path.join(folder, name)
                # Of the runs of several tasks, those NWChem wrote (beside
                # their input), not those put together from them.
                if folder.endswith(os.path.join('jobs', 'nwchem')) and \
                        not os.path.exists(os.path.splitext(path)[0] + '.nw'):
                    continue
                text = read(path)
                if text in seen:
                    continue
                seen.add(text)
                checkpoint = os.path.join(folder, os.path.splitext(name)[0] + '.fchk')
                found.append((path, text, read(checkpoint) if os.path.exists(checkpoint) else None))
    return found


def file_type(bindir, path):
    p = subprocess.run([os.path.join(bindir, 'bench', 'read_bench'), '--dump', path], capture_output=True)
    first = p.stdout.decode('latin-1').split('\n', 1)[0]
    return first.split(': ', 1)[1].strip() if ': ' in first else ''


def cut_places(text, kind, most):
    """(name, cut text) for the places text is cut: every line boundary from
    the frequency step on, or most of them evenly spread, and before and
    inside each line after the Hessian's heading that begins or ends a step."""
    lines = split_lines(text)
    # The frequency step the whole file is read from: that of the last
    # frequency task or job, where the file holds several.
    begins = [max((n for n, l in enumerate(lines) if m in l), default=len(lines)) for m in STEP_BEGINS.get(kind, [])]
    start = min(begins) if begins and min(begins) < len(lines) else 0
    # The step's own tables (the orientation above a Q-Chem Hessian, the
    # orientation of a Gaussian frequency step) begin a little above.
    start = max(0, start - 40)
    ends = list(range(start + 1, len(lines)))
    if len(ends) > most:
        ends = sorted({ends[(k * (len(ends) - 1)) // (most - 1)] for k in range(most)})
    places = {n: ('after line %d' % n, joined(lines[:n])) for n in ends}
    hessians = [n for n, l in enumerate(lines[start:], start) if any(m in l for m in HESSIAN.get(kind, []))]
    for n in range(hessians[0] if hessians else start, len(lines)):
        if KEY_LINES.search(lines[n]):
            if n > 0:
                places.setdefault(n, ('after line %d' % n, joined(lines[:n])))
            half = len(lines[n].rstrip()) // 2
            if half > 0:
                places[-(n + 1)] = ('inside line %d' % (n + 1), joined(lines[:n]) + lines[n][:half])
    return [places[k] for k in sorted(places, key=abs)]


def cut_campaign(bindir, jobs, most, only):
    """Counts per format the cuts read with the whole file's values (and
    whether with the warning), refused, and read with other values."""
    env_threads = {'OMP_NUM_THREADS': '1', 'OPENBLAS_NUM_THREADS': '1'}
    os.environ.update(env_threads)
    runs, whole, skipped = [], {}, []
    for path, text, checkpoint in real_outputs():
        if only not in path:
            continue
        kind = file_type(bindir, path)
        ext = os.path.splitext(path)[1]
        case = kvx_case(path, ext, text, [], checkpoint=checkpoint)
        status, said, results = run_case(bindir, case, None)
        if status != 0 or kind not in STEP_BEGINS:
            skipped.append('%s (%s): %s' % (path, kind or 'no type', 'status %s' % status if status else 'no step'))
            continue
        whole[path] = results
        for where, cut in cut_places(text, kind, most):
            runs.append((path, kind, case, where, cut))

    def one(job):
        path, kind, case, where, cut = job
        return job, run_case(bindir, case, cut)

    with ThreadPoolExecutor(jobs) as ex:
        outcomes = list(ex.map(one, runs))
    counts, other = {}, []
    for (path, kind, case, where, cut), (status, said, results) in outcomes:
        c = counts.setdefault(kind, {'files': set(), 'cuts': 0, 'whole, warned': 0, 'whole, silent': 0,
                                     'refused': 0, 'OTHER': 0})
        c['files'].add(path)
        c['cuts'] += 1
        if status != 0:
            c['refused'] += 1
        elif results == whole[path] or strip_warning(results) == strip_warning(whole[path]):
            c['whole, warned' if 'Warning! The frequency file' in said else 'whole, silent'] += 1
        else:
            c['OTHER'] += 1
            other.append('%s (%s), cut %s' % (path, kind, where))
    print('%-14s %5s %6s %14s %14s %8s %6s' % ('format', 'files', 'cuts', 'whole, warned', 'whole, silent',
                                                'refused', 'OTHER'))
    total = {'files': 0, 'cuts': 0, 'whole, warned': 0, 'whole, silent': 0, 'refused': 0, 'OTHER': 0}
    for kind in sorted(counts):
        c = counts[kind]
        print('%-14s %5d %6d %14d %14d %8d %6d' % (kind, len(c['files']), c['cuts'], c['whole, warned'],
                                                    c['whole, silent'], c['refused'], c['OTHER']))
        for k in total:
            total[k] += len(c[k]) if k == 'files' else c[k]
    print('%-14s %5d %6d %14d %14d %8d %6d' % ('all', total['files'], total['cuts'], total['whole, warned'],
                                                total['whole, silent'], total['refused'], total['OTHER']))
    for o in other:
        print('OTHER: ' + o)
    for s in skipped:
        print('not cut (the whole file is not a state kvx reads): ' + s)


def strip_warning(results):
    """The results without the lines that say the file was cut."""
    return {name: None if text is None else '\n'.join(l for l in text.split('\n')
                                                      if 'ends without its program' not in l)
            for name, text in results.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--bin', required=True)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--only', default='')
    ap.add_argument('--cut', action='store_true', help='the cut campaign of the real outputs instead')
    ap.add_argument('--most', type=int, default=40, help='cuts at most at this many line boundaries of a file, '
                    'besides those around its steps\' headings and ends')
    args = ap.parse_args()
    bindir = os.path.abspath(args.bin)
    if args.cut:
        cut_campaign(bindir, args.jobs, args.most, args.only)
        return
    runs = []
    whole = {}
    all_cases = [c for c in cases() if args.only in c.name]
    for case in all_cases:
        status, said, results = run_case(bindir, case, None)
        if status != 0:
            print('the undamaged input of %s is refused:\n%s' % (case.name, said))
            sys.exit(1)
        whole[case.name] = results
        text = case.files.get(case.damaged_file)
        if text is None:
            text = read(os.path.join(case.folder, case.damaged_file))
        tried = set()
        for t in case.tables:
            for kind in t.damages:
                if kind == 'row swapped with the next line' and not t.labelled:
                    continue
                for line in t.places:
                    copy = damaged(text, line, kind)
                    if copy is not None and copy not in tried:
                        tried.add(copy)
                        runs.append((case, t, kind, line, copy))

    def one(job):
        case, t, kind, line, copy = job
        status, said, results = run_case(bindir, case, copy)
        return job, status, said, results

    with ThreadPoolExecutor(args.jobs) as ex:
        outcomes = list(ex.map(one, runs))

    counts = {}
    other = []
    crashed = []
    for (case, t, kind, line, copy), status, said, results in outcomes:
        key = (case.name, t.what)
        c = counts.setdefault(key, {'runs': 0, 'refused': 0, 'with line': 0, 'same': 0, 'OTHER': 0})
        c['runs'] += 1
        # A signal, a hang, a status no stop gives or a sanitizer's report.
        if status not in (0, 1, 2) or re.search(r'Sanitizer|runtime error:', said):
            crashed.append('%s, %s: %s at line %d: status %s\n%s' % (case.name, t.what, kind, line, status,
                                                                    said[-2000:]))
        if status != 0:
            c['refused'] += 1
            if re.search(r'line [0-9]+', said):
                c['with line'] += 1
        elif results == whole[case.name]:
            c['same'] += 1
        else:
            c['OTHER'] += 1
            other.append('%s, %s: %s at line %d' % (case.name, t.what, kind, line))
    print('%-34s %-30s %5s %8s %9s %5s %6s' % ('input', 'table', 'runs', 'refused', 'with line', 'same', 'OTHER'))
    total = {'runs': 0, 'refused': 0, 'with line': 0, 'same': 0, 'OTHER': 0}
    for (name, what), c in counts.items():
        print('%-34s %-30s %5d %8d %9d %5d %6d' % (name, what, c['runs'], c['refused'], c['with line'], c['same'],
                                                   c['OTHER']))
        for k in total:
            total[k] += c[k]
    print('%-34s %-30s %5d %8d %9d %5d %6d' % ('all', '', total['runs'], total['refused'], total['with line'],
                                               total['same'], total['OTHER']))
    for o in other:
        print('OTHER: ' + o)
    print('runs crashed, hung or reported by a sanitizer: %d' % len(crashed))
    for c in crashed:
        print('CRASH: ' + c)


if __name__ == '__main__':
    main()
