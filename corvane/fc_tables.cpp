#include "corvane/fc_tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/constants.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/run_checks.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

constexpr const char* type_name[] = {"", "emission", "absorption", "internal conversion"};
constexpr const char* threshold_key[] = {"", "fc_eps_emi", "fc_eps_abs", "fc_eps_ic"};

// The count of product states of a type does not fit a 64-bit integer.
[[noreturn]] void too_many_product_states(const InputFile& keys, int k, int mode, int cal_nmode) {
  stop_on_data({
      "  ERROR : the number of product states of " + std::string(type_name[k]) +
          " exceeds 9223372036854775807 with the kept levels of modes 1 to " + std::to_string(mode) + " of " +
          std::to_string(cal_nmode),
      "  Lower maxvib (now " + std::to_string(keys.maxvib) + ") or raise " + threshold_key[k] + ".",
  });
}

// An overlap that double precision cannot hold: a level too high for the
// mode's displacement and frequencies.
[[noreturn]] void overlap_not_finite(const InputFile& keys, const CalVibData& cal, int k, int mode, int v,
                                     double fc) {
  stop_on_data({
      "  ERROR : the " + std::string(type_name[k]) + " Franck-Condon overlap of level " + std::to_string(v) +
          " of selected mode " + std::to_string(mode) + " (mode " + std::to_string(cal.sorder(mode)) +
          " of the result file) is " + number_text(fc) + ", not a finite number.",
      "  Lower maxvib (now " + std::to_string(keys.maxvib) + "), or leave the mode out with seps and freqeps.",
  });
}

// The log report's layouts. The row heads and the total are built for each
// table (table_layout), their integer columns as wide as the numbers need.
const rt::Format quantum_number("(I9)");
// A factor or an energy of a table row follows the field before it: one
// that would fill its column takes the narrower form that keeps a blank
// before it.
const rt::NumberField factor("f9.5");
const rt::NumberField level_energy("f9.2");
const rt::Format threshold_line("(2X,A,1X,F15.6)", rt::Format::WideValues::readable);

// The mode number (I4), the level count (I4) and the product-state count
// (I15) of a table's rows: a count from 10^14 on, which a 64-bit count of a
// few hundred modes reaches, would fill its column and join the level count,
// one from 10^15 on come out as asterisks, and so would a mode number from
// 10000 on; each of them gets one column more than its digits instead. The
// tables of smaller runs keep their columns to the byte.
// The bars of the total and the product line stand under the rows' bars.
struct TableLayout {
  rt::Format header;
  rt::Format row_head;
  rt::Format total;
  rt::Format product;
};

TableLayout table_layout(int cal_nmode, std::int64_t largest_count) {
  const int mode_width = rt::integer_field_width(4, cal_nmode, true);
  const int points_width = rt::integer_field_width(15, largest_count, false);
  const std::string mode = std::to_string(mode_width), points = std::to_string(points_width);
  const std::string bar = std::to_string(2 + mode_width + 4 + points_width + 1);
  return TableLayout{rt::Format("(2X,A" + mode + ",A4,A" + points + ",1X,'|',A60)"),
                     rt::Format("(2X,I" + mode + ",I4,I" + points + ",1X,'|')"),
                     rt::Format("(2X,A" + std::to_string(mode_width + 4) + ",I" + points + ",1X,'|')"),
                     rt::Format("(" + bar + "X,'|',2X,'FCs0 =',F9.5,20X,'FCsmax = ',F9.5)",
                                rt::Format::WideValues::readable)};
}

enum class Column { quantum_number, factor, scaled_factor, energy };

// v in field's columns as a field after another; as the field writes it
// where no form reads back (the run has stopped on such values before).
std::string table_field(const rt::NumberField& field, double v) {
  std::string text = field.readable_text(v);
  if (text.empty()) text = rt::format_to_string(rt::Format("(" + field.edit() + ")"), v);
  return text;
}

// One table of a section: its header and one row per reported mode.
void fc_table(const InputFile& keys, const CalVibData& cal, const FcData& fc, int k, std::string_view title,
              Column column, const TableLayout& layout) {
  const int u = keys.ilog;
  rt::write(u, layout.header, "mode", "nj", "points", title);
  write_n_char(u, "-", keys.nchar);
  for (int i = 1; i <= cal.cal_nmode; ++i) {
    if (k == 1 && fc.nj(i, k) <= 0) continue;
    std::string row = rt::format_to_string(layout.row_head, i, fc.nj(i, k), fc.jpoints(i, k));
    for (int j = 0; j < fc.nj(i, k); ++j) {
      switch (column) {
        case Column::quantum_number: row += rt::format_to_string(quantum_number, fc.vj(j, i, k)); break;
        case Column::factor: row += table_field(factor, fc.cal_fc2(j, i, k)); break;
        case Column::scaled_factor: row += table_field(factor, fc.cal_fc2r(j, i, k)); break;
        case Column::energy: row += table_field(level_energy, fc.cal_ene(j, i, k) * hartree_to_wavenumber); break;
      }
    }
    rt::write_line(u, row);
  }
}

void fc_section(const InputFile& keys, const CalVibData& cal, const FcData& fc, int k) {
  const int u = keys.ilog;
  std::int64_t largest = fc.npoints(k);
  for (int i = 1; i <= cal.cal_nmode; ++i) largest = std::max(largest, fc.jpoints(i, k));
  const TableLayout layout = table_layout(cal.cal_nmode, largest);
  write_n_char(u, "=", keys.nchar);
  rt::write_line(u, k == 2 ? "  Data for absorption" : "  Data for emission");
  write_n_char(u, "=", keys.nchar);
  rt::write(u, threshold_line, k == 2 ? "FC_eps_abs =" : "FC_eps_emi =", k == 2 ? keys.fc_eps_abs : keys.fc_eps_emi);
  write_n_char(u, "=", keys.nchar);
  fc_table(keys, cal, fc, k, "vj", Column::quantum_number, layout);
  write_n_char(u, "=", keys.nchar);
  fc_table(keys, cal, fc, k, "Franck-Condon-factors ( |FC(i,j)|^2 ) ", Column::factor, layout);
  write_n_char(u, "-", keys.nchar);
  rt::write(u, layout.product, fc.fcs0(k), fc.fcsmax(k));
  write_n_char(u, "=", keys.nchar);
  fc_table(keys, cal, fc, k, "Franck-Condon-percent ( |FC(i,j)|^2 / |FC(imax,j)|^2)", Column::scaled_factor, layout);
  write_n_char(u, "=", keys.nchar);
  fc_table(keys, cal, fc, k, "Transition-energy(cm-1)", Column::energy, layout);
  write_n_char(u, "-", keys.nchar);
  rt::write(u, layout.total, "Total:", fc.npoints(k));
}

}  // namespace

void get_fc(const InputFile& keys, const CalVibData& cal, const rt::Array<double, 1>& factorial, VibData& vib,
            FcData& fc) {
  const int n = cal.cal_nmode;
  const int maxvib = keys.maxvib;

  // The overlaps of all three types, whatever is treated: emission from level
  // 0 of the excited state to level v of the ground state with the ground
  // state's displacement, absorption the other way round.
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) fc.fc2m(i, k) = 0.0;
  for (int k = 1; k <= 3; ++k) fc.fcsmax(k) = 1.0;
  for (int i = 1; i <= n; ++i) {
    for (int v = 0; v <= maxvib; ++v) {
      fc.fc(v, i, 1) = francon(v, 0, cal.cal_freq(i, 2), cal.cal_freq(i, 1), cal.cal_d(i, 1), factorial);
      fc.fc(v, i, 2) = francon(v, 0, cal.cal_freq(i, 1), cal.cal_freq(i, 2), cal.cal_d(i, 2), factorial);
      fc.fc(v, i, 3) = fc.fc(v, i, 1);
      for (int k = 1; k <= 2; ++k)
        if (!std::isfinite(fc.fc(v, i, k)) || !std::isfinite(fc.fc(v, i, k) * fc.fc(v, i, k)))
          overlap_not_finite(keys, cal, k, i, v, fc.fc(v, i, k));
      for (int k = 1; k <= 3; ++k) {
        fc.fc2(v, i, k) = fc.fc(v, i, k) * fc.fc(v, i, k);
        if (fc.fc2(v, i, k) > fc.fc2m(i, k)) fc.fc2m(i, k) = fc.fc2(v, i, k);
      }
    }
    for (int k = 1; k <= 3; ++k) fc.fcsmax(k) *= fc.fc2m(i, k);
  }

  // The selection, packed to the front of each mode's list.
  fc.vj.fill(0);
  fc.nj.fill(0);
  bool first[4] = {false, true, true, true};
  for (int k = 1; k <= 3; ++k) {
    fc.jpoints(0, k) = 1;
    fc.npoints(k) = 1;
    fc.fcs0(k) = 1.0;
  }
  const double fc_eps_s[4] = {0.0, keys.fc_eps_emi, keys.fc_eps_abs, keys.fc_eps_ic};
  vib.e00_ic = vib.e00 - cal.freqp;

  for (int k = 1; k <= 3; ++k) {
    if (k == 3 && !keys.if_cal_ic) continue;
    for (int i = 1; i <= n; ++i) {
      int kj = 0;
      for (int v = 0; v <= maxvib; ++v) {
        fc.fc2r(v, i, k) = fc.fc2(v, i, k) / fc.fc2m(i, k);
        const double energy = static_cast<double>(v) * cal.cal_freq(i, k == 2 ? 2 : 1);
        const bool energy_passes = k == 1   ? keys.if_cal_isc || energy < vib.e00
                                   : k == 2 ? true
                                            : energy < vib.e00_ic;
        if (!(fc.fc2r(v, i, k) > fc_eps_s[k] && energy_passes)) continue;
        fc.vj(kj, i, k) = v;
        fc.cal_fc2(kj, i, k) = fc.fc2(v, i, k);
        fc.cal_fc2r(kj, i, k) = fc.fc2r(v, i, k);
        fc.cal_ene(kj, i, k) = energy;
        ++kj;
        if (first[k]) {
          fc.fcs0(k) *= fc.fc2(v, i, k);
          first[k] = false;
        }
      }
      first[k] = true;
      fc.nj(i, k) = kj;
      std::int64_t product = 0;
      if (__builtin_mul_overflow(fc.npoints(k), static_cast<std::int64_t>(kj), &product)) {
        // Emission and absorption enumerate their product states; internal
        // conversion only builds its tables, so its count, which no step
        // walks, stays at the largest 64-bit integer, a count it exceeds.
        if (k != 3) too_many_product_states(keys, k, i, n);
        product = std::numeric_limits<std::int64_t>::max();
      }
      fc.npoints(k) = product;
      fc.jpoints(i, k) = product;
    }
  }
}

void output_fc(const InputFile& keys, const CalVibData& cal, const FcData& fc) {
  fc_section(keys, cal, fc, 2);
  fc_section(keys, cal, fc, 1);
}

std::vector<ShortMode> modes_short_of_weight(const InputFile& keys, const CalVibData& cal, const FcData& fc) {
  std::vector<ShortMode> short_modes;
  // The factorial table of the levels beyond maxvib, made once when a mode
  // needs it.
  rt::Array<double, 1> factorial("factorial of the levels beyond maxvib");
  for (int i = 1; i <= cal.cal_nmode; ++i) {
    ShortMode m;
    m.mode = i;
    for (int k = 1; k <= 2; ++k) {
      double kept = 0.0;
      for (int v = 0; v <= keys.maxvib; ++v) kept += fc.fc2(v, i, k);
      m.kept[k - 1] = kept;
    }
    if (!(m.kept[0] < least_kept_weight || m.kept[1] < least_kept_weight)) continue;
    if (!factorial.allocated()) {
      factorial.allocate(rt::Bounds{0, max_maxvib});
      get_factorial(max_maxvib, factorial);
    }
    // The levels as get_fc forms them: emission ends in the levels of state
    // 1 with state 1's displacement, absorption in those of state 2.
    double sum[2] = {m.kept[0], m.kept[1]};
    int v = keys.maxvib;
    while ((sum[0] < enough_kept_weight || sum[1] < enough_kept_weight) && v < max_maxvib) {
      ++v;
      const double f[2] = {francon(v, 0, cal.cal_freq(i, 2), cal.cal_freq(i, 1), cal.cal_d(i, 1), factorial),
                           francon(v, 0, cal.cal_freq(i, 1), cal.cal_freq(i, 2), cal.cal_d(i, 2), factorial)};
      // A factor double precision no longer forms ends the search.
      if (!std::isfinite(f[0] * f[0]) || !std::isfinite(f[1] * f[1])) break;
      for (int k = 0; k < 2; ++k) sum[k] += f[k] * f[k];
    }
    m.enough_maxvib = sum[0] >= enough_kept_weight && sum[1] >= enough_kept_weight ? v : 0;
    short_modes.push_back(m);
  }
  return short_modes;
}

namespace {

// A share of the weight in per cent, as the warning shows it.
std::string percent_text(double share) {
  const double p = 100.0 * share;
  return (p < 0.01 ? number_text(p) : rt::decimal_text(p, 2)) + " %";
}

}  // namespace

void warn_of_short_modes(const InputFile& keys, const CalVibData& cal, const FcData& fc) {
  const std::vector<ShortMode> short_modes = modes_short_of_weight(keys, cal, fc);
  if (short_modes.empty()) return;
  std::vector<std::string> lines;
  const std::string levels = "levels 0 to maxvib = " + std::to_string(keys.maxvib);
  for (const ShortMode& m : short_modes) {
    const int i = m.mode;
    const std::string enough =
        m.enough_maxvib > 0
            ? "; maxvib = " + std::to_string(m.enough_maxvib) + " would keep " + percent_text(enough_kept_weight) +
                  " of both"
            : "; no maxvib up to " + std::to_string(max_maxvib) + " keeps " + percent_text(enough_kept_weight) +
                  " of both";
    lines.push_back("  WARNING : " + levels + " of mode " + std::to_string(cal.sorder(i)) +
                    " of the result file (selected mode " + std::to_string(i) + ", Huang-Rhys factors " +
                    rt::decimal_text(cal.cal_s(i, 1), 2) + " and " + rt::decimal_text(cal.cal_s(i, 2), 2) +
                    ") hold " + percent_text(m.kept[0]) + " of its emission and " + percent_text(m.kept[1]) +
                    " of its absorption Franck-Condon weight" + enough + ".");
  }
  lines.push_back("  The spectra and the rate lack the rest of that weight: the band stops short and the rate comes out "
                  "too small.");
  lines.push_back("  The Franck-Condon-percent tables give each level against the strongest level kept, not against "
                  "the whole weight. Raise maxvib; fc_eps_emi and fc_eps_abs keep the weak levels out of the work.");
  for (const std::string& l : lines) {
    rt::write_line(rt::stdout_unit, l);
    rt::write_line(keys.ilog, l);
  }
}

}  // namespace corvane
