/*
 * Writes the mode tables and energy summaries to the log unit keys.ilog. Both output routines only
 * read their arguments, so read_dush must have filled vib, and get_cal_dush cal, before they are
 * called. Stored energies stay in hartree and are converted as each line is written. The two
 * tables share their column titles and the helpers for energy and total lines, so a change to one
 * of these shows in both.
 */
#include "corvane/mode_tables.hpp"

#include <string_view>

#include "corvane/constants.hpp"
#include "corvane/input.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// Each header repeats the field widths of its row format, so a width changed in one must be
// changed in the other; the selected table has one more leading column of 10.
const rt::Format all_modes_header("(2X,A10,2A5,2(A9,A11,2A9,1X),3A11)");
const rt::Format all_modes_row("(2X,I10,2I5,2(F9.2,F11.4,F9.4,F9.2,1X),3F11.4)", rt::Format::WideValues::readable);
const rt::Format selected_header("(2X,2A10,2A5,2(A9,A11,2A9,1X),3A11)");
const rt::Format selected_row("(2X,2I10,2I5,2(F9.2,F11.4,F9.4,F9.2,1X),3F11.4)", rt::Format::WideValues::readable);
// Only the S and lamb sums of the two states are printed here, the 29X and 20X skipping the other
// columns. The S sums show five decimals, the rows four.
const rt::Format total_row("(2X,A10,29X,F9.5,F9.2,20X,F9.5,F9.2)", rt::Format::WideValues::readable);
const rt::Format energy_row("(2X,A,F9.2,1X,'cm-1 =',F9.5,1X,'eV')", rt::Format::WideValues::readable);
const rt::Format threshold_row("(2X,A,F15.6)", rt::Format::WideValues::readable);
const rt::Format count_row("(2X,A,I8)");

// The labels of the energy rows, 41 characters each.
constexpr std::string_view zero_e_label = "Excited state zero point energy ZeroE is ";
constexpr std::string_view zero_g_label = "Ground  state zero point energy ZeroG is ";
constexpr std::string_view zero_diff_label = "ZeroE - ZeroG                         is ";
constexpr std::string_view ead_label = "Adiabatic energy Ead                  is ";
constexpr std::string_view e00_label = "Frequency(0-0)                        is ";

// Entries 0 to 3 head the columns of state 1, 4 to 7 those of state 2, and 8 to 10 the derived
// values; the digit in a title is thus one less than the state's array index.
const char* const column_titles[] = {"freq0", "D0", "S0", "ReoE0", "freq1", "D1", "S1", "ReoE1", "AverD", "Frho", "FEPS"};

void energy_line(int unit, std::string_view label, double e) {
  // An energy of 0.1 hartree prints as 21947.46 cm-1 and 2.72114 eV.
  rt::write(unit, energy_row, label, e * hartree_to_wavenumber, e * hartree_to_ev);
}

// The excited state comes first, so callers pass index 2 before index 1; all five energies are
// plain doubles, and a swapped pair would compile unnoticed. The difference and the 0-0 energy are
// taken as given: ZeroE 0.100, ZeroG 0.102 and Ead 0.100 hartree should arrive with -0.002 and
// 0.098.
void energy_block(int unit, double zero_e, double zero_g, double zero_diff, double ead, double e00) {
  energy_line(unit, zero_e_label, zero_e);
  energy_line(unit, zero_g_label, zero_g);
  energy_line(unit, zero_diff_label, zero_diff);
  rt::write_line(unit, "");
  energy_line(unit, ead_label, ead);
  energy_line(unit, e00_label, e00);
}

void total_line(int unit, double st1, double lamt1, double st2, double lamt2) {
  rt::write(unit, total_row, "Total:", st1, lamt1 * hartree_to_wavenumber, st2, lamt2 * hartree_to_wavenumber);
}

}  // namespace

void output_dush(const InputFile& keys, const VibData& vib) {
  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  rt::write_line(u, "  Vibration parameters");
  write_n_char(u, "-", 30);
  rt::write_line(u, "  Units");
  write_n_char(u, "-", 30);
  rt::write_line(u, "  Frequency: cm-1");
  rt::write_line(u, "  D        : a.u.");
  rt::write_line(u, "  delta    : 1");
  rt::write_line(u, "  S(HRF)   : 1");
  rt::write_line(u, "  lamb     : cm-1");
  write_n_char(u, "=", keys.nchar);
  const auto& t = column_titles;
  rt::write(u, all_modes_header, "orig. ord.", "g", "e", t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]);
  write_n_char(u, "-", keys.nchar);
  // Every vibration gets a row, whether or not it was selected; i is its position after the
  // external rows of the result file.
  for (int i = 1; i <= vib.nmode; ++i)
    rt::write(u, all_modes_row, i, vib.idx_g(i), vib.idx_e(i), vib.freq(i, 1) * hartree_to_wavenumber, vib.d(i, 1),
              vib.s(i, 1), vib.lam(i, 1) * hartree_to_wavenumber, vib.freq(i, 2) * hartree_to_wavenumber, vib.d(i, 2),
              vib.s(i, 2), vib.lam(i, 2) * hartree_to_wavenumber, vib.avd(i), vib.frho(i), vib.feps(i));
  write_n_char(u, "-", keys.nchar);
  total_line(u, vib.st(1), vib.lamt(1), vib.st(2), vib.lamt(2));
}

void output_cal_dush(const InputFile& keys, const VibData& vib, const CalVibData& cal) {
  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  // These energies cover all vibrations. vib.zeroe may also include a straight state's bend taken
  // from a rigid row, so it can exceed half the sum of the frequencies tabulated by output_dush.
  energy_block(u, vib.zeroe(2), vib.zeroe(1), vib.zeroeg, keys.ead, vib.e00);
  write_n_char(u, "=", keys.nchar);
  // A mode becomes a candidate when S of either state reaches seps or its FEPS reaches freqeps, so
  // a mode with a small S can still be selected for its frequency change.
  rt::write(u, threshold_row, "eps of S       is:", keys.seps);
  rt::write(u, threshold_row, "FreqEPS        is:", keys.freqeps);
  rt::write(u, count_row, "Original nmode is:", vib.nmode);
  rt::write(u, count_row, "Selected nmode is:", cal.cal_nmode);
  write_n_char(u, "=", keys.nchar);
  rt::write_line(u, "  AverD = ( D0 + D1 ) / 2");
  rt::write_line(u, "");
  // Frequencies of 1000 and 1200 cm-1, in either order, give Frho = 0.8333 and FEPS = 0.1667 /
  // 1.8333 = 0.0909.
  rt::write_line(u, "  Frho  = freq0 / freq1, if freq0 <= freq1");
  rt::write_line(u, "        = freq1 / freq0, if freq0 >  freq1");
  rt::write_line(u, "");
  rt::write_line(u, "  0 <  Frho <= 1, Frho -> 0: distorstion");
  rt::write_line(u, "");
  rt::write_line(u, "  FEPS  = ( 1 - Frho ) / ( 1 + Frho )");
  rt::write_line(u, "");
  rt::write_line(u, "  0 <= FEPS <  1, FEPS -> 1: distorstion");
  rt::write_line(u, "");
  rt::write_line(u, "  Calculated modes and Huang-Rhys factors are as following");
  write_n_char(u, "=", keys.nchar);
  const auto& t = column_titles;
  rt::write(u, selected_header, "n", "orig.ord.", "g", "e", t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10]);
  write_n_char(u, "-", keys.nchar);
  // Column n is the running number k and orig.ord. the row in the table of all modes: if modes 2
  // and 5 are kept, the rows start 1 2 and 2 5. With no mode selected the table has no rows and
  // its totals are zero.
  for (int k = 1; k <= cal.cal_nmode; ++k)
    rt::write(u, selected_row, k, cal.sorder(k), cal.cal_idx_g(k), cal.cal_idx_e(k),
              cal.cal_freq(k, 1) * hartree_to_wavenumber, cal.cal_d(k, 1), cal.cal_s(k, 1),
              cal.cal_lam(k, 1) * hartree_to_wavenumber, cal.cal_freq(k, 2) * hartree_to_wavenumber, cal.cal_d(k, 2),
              cal.cal_s(k, 2), cal.cal_lam(k, 2) * hartree_to_wavenumber, cal.cal_avd(k), cal.cal_frho(k),
              cal.cal_feps(k));
  write_n_char(u, "-", keys.nchar);
  // These sums run over the selected modes alone; their shortfall against the totals of
  // output_dush is what the selection left out.
  total_line(u, cal.cal_st(1), cal.cal_lamt(1), cal.cal_st(2), cal.cal_lamt(2));
  write_n_char(u, "=", keys.nchar);
  // The same five lines as above, now from the selected modes with Ead unchanged, so comparing the
  // blocks shows how far the selection shifts the 0-0 energy.
  energy_block(u, cal.cal_zeroe(2), cal.cal_zeroe(1), cal.cal_zeroeg, keys.ead, cal.cal_e00);
  write_n_char(u, "=", keys.nchar);
}

}  // namespace corvane
