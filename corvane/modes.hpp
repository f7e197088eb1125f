// The modes of the calculation: the atom count and the two-state mode table
// of the analysis result file (kvx.cart.dat and its family, or the Cartesian
// program's kvx.dus), converted to atomic units, the selection of the modes
// that enter the spectra, and the compact copy of the selected modes. Also
// the allocation of the run-wide arrays that these steps and the
// Franck-Condon tables fill.
#pragma once

#include <string>

#include "corvane/run_data.hpp"

namespace corvane {

// The atom count: the first word of the line after the first line whose
// columns 1-16 read "BEGIN_BASIC_INFO". The file is opened on iunit and
// closed. A missing file or a missing line is a run-time error (exit 2). The
// next line must give the count of all modes, 3 natom, and natom must leave a
// vibration; a count that is no integer or does not agree ends the run
// (exit 1) with a message naming the file and the line.
//
// nmode: the number of vibrations, the rows of the mode table after its
// external rows (m = 0). Those are rows 1 to 6, or rows 1 to 5 when row 6 is
// already vibration 1 (a molecule linear in both states, a diatomic):
// 3 natom - 6 or 3 natom - 5. The table is found as read_dush finds it and
// its first six rows' numbers n and m are checked as read_dush checks them.
void read_atom(int iunit, const std::string& dsfile, int& natom, int& nmode);
// The atom count alone, with the same checks.
void read_atom(int iunit, const std::string& dsfile, int& natom);

// Allocates factorial (0:maxvib) and the mode arrays of vib (nmode rows).
void allocate_before_dush(Run& run);

// Reads the mode table of keys.dsfile on iunit: after the first line whose
// columns 3-16 read "BEGIN_OUTPUT_1" three lines (the rules and the column
// header) are passed over, then come the 3 natom rows, one per line: the
// 3 natom - nmode (six, or five for a linear molecule) rows of the
// translations and rotations, of which the frequencies and displacements
// are checked and not used, and one row per vibration read in free form (three words, five numbers of
// state 1, a word, five numbers of state 2, the two mode numbers). Each row
// must be the row it stands for (n its place in the table, m = 0 for the
// external rows and n - 6, or n - 5, after them), hold the sixteen values of
// a row with each number finite and each mode number an integer (a row of
// the rigid motions as a vibration's), and the line after the last row be no
// row of the table; otherwise the run ends (exit 1) with a message naming
// the file and the line. A row of the rigid motions must carry no displacement: one whose
// printed D and frequency give either state a Huang-Rhys factor beyond half
// a unit of its fifth decimal ends the run (exit 1), naming the file, the
// row, its line, the state and the displacement. Frequencies become positive hartree times freqscale; g, s, lam,
// frho, feps, avd, the sums and e00 are formed; the zero-point energy of a
// state counts, beside its vibration rows, the one row of the rigid motions
// that holds a vibration of its own (a straight state paired with a bent
// one): the row of largest positive frequency, where the zero-point energy
// that the file's description states ("ZPE1 (Ground ) :", "ZPE2 (Excited)
// :") is nearer with it than without it; the modes are selected
// (iscal, cal_nmode, freqp), and a selected mode with a frequency that is
// not above 0 is dropped with an ERROR line in the log and counted in
// keys.nerr. A missing line or too few rows before the end of the file is a
// run-time error (exit 2).
void read_dush(int iunit, InputFile& keys, VibData& vib, CalVibData& cal);

// The one displacement that both states of a mode take with dsame: the mean
// of the sizes of d1 and d2, with d1's sign (d2's where d1 is 0). Where the
// two signs agree, or one is 0, it is (d1 + d2) / 2 to the bit.
double same_displacement(double d1, double d2);

// Allocates the selected-mode arrays of cal and the tables of fc
// (cal_nmode modes, levels 0:maxvib).
void allocate_before_cal_dush(Run& run);

// Copies the selected modes, in their original order, into cal; sorder(k)
// is the original number of selected mode k. Sums the zero-point energies,
// Huang-Rhys factors and reorganization energies of the selected modes and
// forms cal_zeroeg and cal_e00.
void get_cal_dush(const InputFile& keys, const VibData& vib, CalVibData& cal);

}  // namespace corvane
