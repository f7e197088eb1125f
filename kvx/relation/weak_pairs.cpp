/*
 * Warns, in the output unit fout and on standard output, when rows of the result files pair modes
 * of the two states that hardly overlap. One pass over the vibrational rows counts the weak ones
 * and keeps the weakest, from which the message is then built. The states are only read, so both
 * order tables and the overlap matrix s of state 1 must be filled before the call.
 */
#include "kvx/relation/weak_pairs.hpp"

#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

void warn_on_weak_pairs(const rt::Array<file_class::states, 1>& state, int sort_mode, int fout) {
  static const rt::Format frequency("(f10.2)");
  static const rt::Format overlap("(f7.4)");
  static const rt::Format threshold("(f3.1)");
  const auto text = [](const rt::Format& f, double v) {
    return std::string(rt::trim(rt::adjustl(rt::format_to_string(f, v))));
  };
  // A frequency too wide for f10.2 (a damaged Hessian) as messages show any
  // number, rather than as asterisks.
  const auto wavenumber = [&](double v) {
    // The field holds ten characters: -1234567.89 needs eleven, comes back as asterisks and goes
    // to number_text instead.
    const std::string fixed = text(frequency, v);
    return fixed.find('*') == std::string::npos ? fixed : rt::number_text(v);
  };
  const file_class::states& g = state(1);
  const file_class::states& e = state(2);
  const int n3 = g.n3;
  const auto vibration = [](const file_class::states& st, int mode) {
    // The magnitude is compared, so an imaginary mode, held as a negative frequency, still counts
    // as a vibration when it is large enough.
    return std::fabs(st.freq(mode)) * constants::hartree_to_wavenumber >= rigid_mode_wavenumber;
  };
  int rows = 0, weak = 0, worst = 0;
  double worst_overlap = 0.0;
  for (int i = file_class::first_vibration(g, e); i <= n3; ++i) {
    // Row i names a mode of each state through order(i, 1); if either is below the limit, the row
    // is left out of both counts.
    if (!vibration(g, g.order(i, 1)) || !vibration(e, e.order(i, 1))) continue;
    ++rows;
    const double s = std::fabs(g.s(g.order(i, 1), e.order(i, 1)));
    if (!(s < weak_pair_overlap)) continue;
    ++weak;
    // worst is 0 until the first weak row is found; on a tie the earlier row stays.
    if (worst == 0 || s < worst_overlap) {
      worst = i;
      worst_overlap = s;
    }
  }
  if (weak == 0) return;

  const int mode1 = g.order(worst, 1), mode2 = e.order(worst, 1);
  const std::string lines[] = {
      "Warning! " + std::to_string(weak) + " of " + std::to_string(rows) +
          " vibrational rows of the result files pair modes whose overlap |S(g,e)| is below " +
          text(threshold, weak_pair_overlap) + ".",
      "The worst is row " + std::to_string(worst) + ": mode " + std::to_string(mode1) + " of state 1 (" +
          wavenumber(g.freq(mode1) * constants::hartree_to_wavenumber) + " cm-1) with mode " +
          std::to_string(mode2) + " of state 2 (" +
          wavenumber(e.freq(mode2) * constants::hartree_to_wavenumber) + " cm-1), |S(g,e)| = " +
          text(overlap, worst_overlap) + ".",
      sort_mode >= 1 && sort_mode <= 3
          ? "The rows already pair the modes by their overlap (sort_mode = " + std::to_string(sort_mode) +
                "): these modes mix between the two states."
          : "The rows pair the modes by their order (sort_mode = " + std::to_string(sort_mode) +
                "): rerun kvx with sort_mode = 1, which pairs them by their overlap, before corvane reads the "
                "result files.",
  };
  for (const std::string& line : lines) {
    rt::write_line(fout, line);
    rt::write_line(rt::stdout_unit, line);
  }
}

}  // namespace kvx
