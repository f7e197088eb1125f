/*
 * Scans one state's vibrations for negative frequencies and words a warning for each. A single
 * helper sends every line to both the report and standard output, so the two agree, and a flag set
 * by the first hit decides whether the closing line follows.
 */
#include "kvx/state/imaginary_modes.hpp"

#include <string>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

void report_imaginary_modes(const file_class::states& st, int state_number, int fout) {
  static const rt::Format frequency("(f10.2)");
  const int first = file_class::first_vibration(st);
  bool any = false;
  const auto say = [fout](const std::string& line) {
    rt::write_line(fout, line);
    rt::write_line(rt::stdout_unit, line);
  };
  for (int i = first; i <= st.n3; ++i) {
    if (!(st.freq(i) < 0.0)) continue;
    any = true;
    const std::string wavenumber(
        rt::trim(rt::adjustl(rt::format_to_string(frequency, st.freq(i) * constants::hartree_to_wavenumber))));
    // The vibration number counts from the first vibration: mode 8 is vibration 2 when first is 7,
    // but 3 when first is 6.
    say("Warning! State " + std::to_string(state_number) + " (" + std::string(rt::trim(st.ffreq)) +
        ") has an imaginary mode: mode " + std::to_string(i) + " (vibration " + std::to_string(i - first + 1) +
        "), " + wavenumber + " cm-1.");
  }
  if (!any) return;
  say("Its geometry is no minimum: the result files list such a mode as a vibration with a negative "
      "frequency, which corvane does not take.");
}

}  // namespace kvx
