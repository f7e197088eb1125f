/*
 * Tabulates a derivative coupling mode by mode, in several scalings and units, from couplings and
 * frequencies in atomic units. write_nacme first computes the nine numbers of each row, then has
 * require_numbers check them together with the energy difference, and only then opens the file, so
 * a number that fails the check leaves nothing half written. The same stored rows are printed
 * afterwards, which keeps the checked and the written values identical. The order of the nine
 * values is shared by the row array, row_names, the check's fields and the row format, so a new
 * column has to be added to all of them and to the headings.
 */
#include "kvx/output/write_nacme.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

constexpr double wavenumber = constants::hartree_to_wavenumber;
constexpr double ev = constants::hartree_to_ev;
constexpr double inverse_sqrt2 = 0.7071067811865475;

const rt::Format mode_count_record("(1x,a6,i8)");
const rt::Format energy_record("(f15.10,' a.u. = ',f15.10,' eV = ',f15.8,' cm-1')");
const rt::Format column_heads("(3a6,a12,8a18)");
// Two mode numbers, the label, then nine reals whose descriptors are repeated one by one in
// row_fields; a width changed here must change there too, or the check no longer speaks for the
// file.
const rt::Format mode_row("(2i6,a6,f12.2,3f18.10,f18.2,f18.6,2f18.8,es18.8)");

// Records 3 to 28 of the file: the energy line stands after the fourth.
constexpr std::array<std::string_view, 3> energy_heading = {"", " Energy Difference at present geometry:", ""};
constexpr std::array<std::string_view, 22> legend = {
    "",
    " Derivative Coupling before scaling and after scaling",
    "",
    " STEP 1:  Read nacm from output file.",
    R"(          nacm_x = < \Psi_b | \frac{ \parital H }{ \partial x_{i \alpha} | \Psi_a > / ( E_a - E_b )  (au))",
    "",
    " STEP 2:  Transform the coordinates form x to q.",
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial q_{i \alpha} | \Psi_a > / ( E_a - E_b )  (au))",
    R"(          where q_{i \alpha} = \sqrt(m_i) * x_{i \alpha})",
    "",
    " STEP 3:  Transform the coordinates form q to normal mode coordinates Q.",
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial Q_j | \Psi_a > / ( E_a - E_b )  (au))",
    "",
    R"( STEP 4:  Transform the normal mode coordinates Q to dimensionless coordinates Q^\prime.)",
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial Q^\prime_j | \Psi_a > / ( E_a - E_b )  (au))",
    R"(          where Q^\prime = Q * SQRT(w),    and w is the corresponding frequency.)",
    "",
    R"(     nacm_before(  au):   < \Psi_b | d/dQ \Psi_a >                                (  au))",
    R"(     nacm_before(   1):   < \Psi_b | d/dQ \Psi_a >  / SQRT(w/hbar)                (   1))",
    R"(     nacm_after (  au):   < \Psi_b | d/dQ \Psi_a > * ( E_a - E_b ) / SQRT(w/hbar) (  au))",
    R"(     nacm_after (cm-1):   < \Psi_b | d/dQ \Psi_a > * ( E_a - E_b ) / SQRT(w/hbar) (cm-1))",
    "",
};

void write_lines(int unit, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) rt::write_line(unit, line);
}

// The columns of a row after its label, and what each is.
constexpr std::array<std::string_view, 9> row_names = {
    "freq(cm-1)",       "nacm_before(au)", "nacm_before(1)", "nacm_after(au)",  "nacm_after(cm-1)",
    "nacm_after(eV)",   "nacm_lin(cm-1)",  "nacm_jpca(cm-1)", "nacm_jpca(s-1)"};

// Every number of the file must read back, checked before it is opened.
void require_numbers(const std::string& fname, double energy, int start_mode, lib::ConstArrayRef<double, 1> freq,
                     lib::ConstArrayRef<double, 1> nacme, const std::vector<std::array<double, 9>>& rows) {
  using Described = std::pair<std::string, std::string>;
  static const std::array<rt::NumberField, 3> energy_fields = {rt::NumberField("f15.10"), rt::NumberField("f15.10"),
                                                               rt::NumberField("f15.8")};
  static const std::array<rt::NumberField, 9> row_fields = {
      rt::NumberField("f12.2"),  rt::NumberField("f18.10"), rt::NumberField("f18.10"),
      rt::NumberField("f18.10"), rt::NumberField("f18.2"),  rt::NumberField("f18.6"),
      rt::NumberField("f18.8"),  rt::NumberField("f18.8"),  rt::NumberField("es18.8")};
  const std::array<double, 3> energies = {energy, energy * ev, energy * wavenumber};
  static const std::array<std::string_view, 3> energy_units = {"a.u.", "eV", "cm-1"};
  // The three energies are one quantity in three units, yet each is checked, since the larger cm-1
  // value can overflow its field while the others fit.
  for (std::size_t q = 0; q < energies.size(); ++q)
    rt::require_number(fname, energies[q], energy_fields[q], [&] {
      return Described{"the energy difference (" + std::string(energy_units[q]) + ")",
                       "It is the excitation energy of the coupling file."};
    });
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Rows count from 0 and modes from start_mode: with start_mode 7, row 0 is mode 7. The
    // messages and the lookups in freq and nacme need the mode number.
    const int i = start_mode + static_cast<int>(row);
    for (std::size_t q = 0; q < row_fields.size(); ++q)
      rt::require_number(fname, rows[row][q], row_fields[q], [&] {
        return Described{std::string(row_names[q]) + " of mode " + std::to_string(i),
                         "It comes from the mode's frequency " + rt::number_text(freq(i) * wavenumber) +
                             " cm-1, its coupling " + rt::number_text(nacme(i)) + " and the energy difference " +
                             rt::number_text(energy) + " hartree."};
      });
  }
}

}  // namespace

void write_nacme(std::string_view fname, int n3, double energy, lib::ConstArrayRef<double, 1> freq,
                 lib::ConstArrayRef<std::string, 1> irrep, lib::ConstArrayRef<double, 1> nacme, int start_mode) {
  // The table starts either at the first mode or behind the first six; any other start ends the
  // run before a file is touched.
  if (start_mode != 1 && start_mode != 7) {
    rt::write_list(rt::stdout_unit, "start_mode is wrong! Exit!");
    rt::error_exit(rt::exit_data_error);
  }
  const std::string_view label = start_mode == 1 ? "N3:" : "N3-6:";
  // For n3 = 9 this gives 9 modes from start_mode 1 and 3 from start_mode 7, in line with the
  // label beside it.
  const int nmode = n3 - (start_mode - 1);
  const double de = energy;

  // Each row's numbers, made once: checked before the file is opened, then
  // written.
  std::vector<std::array<double, 9>> rows;
  for (int i = start_mode; i <= n3; ++i) {
    // w is in hartree and may be negative, hence the absolute value under the root. Neither w nor
    // the energy difference may be zero, as both are divided by. Example: w = 0.01, coupling 0.2
    // and de = 0.1 give nacm_bf_q = 0.2 / 0.1 = 2 and nacm_af_q = 0.2.
    const double w = freq(i);
    const double nacm_bf_q1 = nacme(i);
    const double nacm_bf_q = nacm_bf_q1 / std::sqrt(std::fabs(w));
    const double nacm_af_q = de * nacm_bf_q;
    // The energy difference cancels here apart from rounding, leaving nacm_bf_q * w / sqrt(2); in
    // the example 0.2 * 0.1 * 0.7071 = 0.01414.
    const double nacm_lin = nacm_af_q * ((w / de) * inverse_sqrt2);
    const double ratio = nacm_af_q / de;
    // ratio is nacm_bf_q again, so in magnitude this is the square of the input coupling: 0.01 * 2
    // * 2 = 0.04 = 0.2 * 0.2. Its sign is that of w.
    const double nacm_jpca = w * (ratio * ratio);
    // The frequency and the three atomic-unit couplings keep their signs; the five columns after
    // them are magnitudes. Dividing by the atomic time unit in seconds turns the last one into a
    // rate per second.
    rows.push_back({w * wavenumber, nacm_bf_q1, nacm_bf_q, nacm_af_q, std::fabs(wavenumber * nacm_af_q),
                    std::fabs(ev * nacm_af_q), wavenumber * std::fabs(nacm_lin), wavenumber * std::fabs(nacm_jpca),
                    std::fabs(nacm_jpca) / constants::au_time_to_second});
  }
  require_numbers(std::string(rt::trim(fname)), energy, start_mode, freq, nacme, rows);

  const int unit = rt::get_free_fid();
  rt::open_write(unit, std::string(rt::trim(fname)), rt::WriteMode::atomic);
  rt::write_line(unit, "");
  rt::write(unit, mode_count_record, label, nmode);
  write_lines(unit, energy_heading);
  rt::write(unit, energy_record, de, de * ev, de * wavenumber);
  write_lines(unit, legend);
  rt::write(unit, column_heads, "m", "n", "irrep", "freq(cm-1)", "nacm_before(au)", "nacm_before(1)",
            "nacm_after(au)", "nacm_after(cm-1)", "nacm_after(eV)", "nacm_lin(cm-1)", "nacm_jpca(cm-1)",
            "nacm_jpca(s-1)");
  rt::write_line(unit, "");
  for (int i = start_mode; i <= n3; ++i) {
    const std::array<double, 9>& r = rows[static_cast<std::size_t>(i - start_mode)];
    // The second number counts modes from the seventh on, so mode 7 prints 1, while with
    // start_mode 1 the first six rows print -5 to 0. adjustr moves a label's trailing blanks to
    // its front, which lines the labels up on the right under their heading.
    rt::write(unit, mode_row, i, i - 6, rt::adjustr(irrep(i)), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
  }
  rt::write_line(unit, " End");
  rt::close(unit);
}

}  // namespace kvx
