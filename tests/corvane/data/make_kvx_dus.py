# Writes h2co.kvx.dus: the modes of h2co.kvx.cart.dat in the layout of the
# Cartesian program's result file.
import math

rows = []
for line in open('h2co.kvx.cart.dat'):
    t = line.split()
    if len(t) == 17 and t[0].isdigit() and int(t[0]) <= 12 and t[2] == 'A':
        rows.append(t)


def f(x, w, d):
    return ('%.*f' % (d, x)).rjust(w)


out = ['BEGIN_BASIC_INFO', '%4d  # num of atoms ' % 4, '%4d  # num of modes ' % 12, 'END_BASIC_INFO', '',
       'BEGIN_DATA_1', '  BEGIN_DESCRIPTION_1', '    Qg = S Qe + D', '    Fix g of S(g,e), change e of S(g,e)',
       '    DATA for Absorption']
out += ["    1              : ground  state", "    2              : excited state",
        "    n              : index of mode, from 1 to 3n", "    m              : index of mode, from 1 to 3n-6",
        "    sym            : irreducible representation", "    freq   (cm-1 ) : frequency",
        "    D      (a.u. ) : displacement of mode",
        "    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)",
        "    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 ",
        "    lam    (cm-1 ) : reorganization energy, lam = HR * \\hbar * freq"]
zpe = [sum(abs(float(t[3])) for t in rows[6:]) / 2, sum(abs(float(t[9])) for t in rows[6:]) / 2]
out.append('    ZPE1 (Ground ) : ' + f(zpe[0], 15, 7) + ' cm-1')
out.append('    ZPE2 (Excited) : ' + f(zpe[1], 15, 7) + ' cm-1')
out.append('    ZPE2 - ZPE1    : ' + f(zpe[1] - zpe[0], 15, 7) + ' cm-1')
out += ['  END_DESCRIPTION_1', '  BEGIN_OUTPUT_1', '=' * 136]
titles = ["n", "m", "sym1", "freq1", "D1", "delta1", "HR1", "lam1", "sym2", "freq2", "D2", "delta2", "HR2", "lam2",
          "g", "e", "S(g,e)"]
widths = [4, 4, 5, 8, 11, 11, 11, 8, 5, 8, 11, 11, 11, 8, 5, 5, 9]
out.append(''.join(t.rjust(w) for t, w in zip(titles, widths)))
out.append('-' * 136)
tot = [0, 0]
for t in rows:
    i = int(t[0])
    line = '%4d%4d' % (i, 0 if i <= 6 else i - 6)
    for k, (fi, di) in enumerate([(3, 4), (9, 10)]):
        fr, D = float(t[fi]), float(t[di])
        delta = D * math.sqrt(abs(fr) * 4.55634e-6)
        hr = 0.5 * delta * delta
        tot[k] += hr * fr
        line += '  A  ' + f(fr, 8, 2) + f(D, 12, 5) + f(delta, 10, 5) + f(hr, 11, 5) + f(hr * fr, 8, 2)
    out.append(line + '%5d%5d' % (i, i) + f(float(t[16]), 9, 4))
out += ['-' * 136, '  Total reorganization energy (cm-1):  ' + f(tot[0], 21, 6) + f(tot[1], 21, 6), '-' * 136,
        '  END_OUTPUT_1', 'END_DATA_1', '']
open('h2co.kvx.dus', 'w').write('\n'.join(out) + '\n')
