/*
 * Prints the absorption and emission spectra as one fixed-width table and notes the broadening
 * width and grid step in the log in cm-1. Both spectra are checked before a table is opened, so a
 * bad grid point ends the run ahead of any output here. The check and the table take their numbers
 * from the same block function, so what was tested is what gets printed.
 */
#include "corvane/spec_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "corvane/constants.hpp"
#include "corvane/run_checks.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The 8-column first field and twelve 18-column fields recur in the three row layouts below, which
// keeps labels, numbers and "--" fillers aligned.
const rt::Format header("(A8,12A18)");
const rt::Format both("(I8,12ES18.9)");
const rt::Format absorption_only("(I8,6ES18.9,6A18)");
const rt::Format emission_only("(I8,6A18,6ES18.9)");
const rt::Format width_line("(2X,A,F15.4,1X,'cm-1')", rt::Format::WideValues::readable);

// Absorption comes first, then emission, each half in the order block returns its values;
// check_finite relies on this when it adds an offset of 0 or 6.
constexpr std::string_view labels[] = {"abs_ene(au)", "abs_ene(eV)", "abs_ene(cm-1)", "abs_ene(nm)",
                                       "abs_spec",    "abs_spec_norm", "emi_ene(au)", "emi_ene(eV)",
                                       "emi_ene(cm-1)", "emi_ene(nm)", "emi_spec",   "emi_spec_norm"};

// The six values of grid point i: energy in hartree, eV, cm-1 and nm (the
// energy with the given sign), broadened and normalised intensity.
std::array<double, 6> block(const ClassSpec& s, int i, double sign) {
  const double w = sign * s.w(i);
  // The sign carries through to the wavelength too, while the intensities keep their own.
  return {w, w * hartree_to_ev, w * hartree_to_wavenumber, nm_per_wavenumber / (w * hartree_to_wavenumber), s.fw(i),
          s.fwn(i)};
}

void write_table(const std::string& name, const ClassSpec& se, const ClassSpec& sa, double emission_sign) {
  const int unit = rt::get_free_fid();
  rt::open_write(unit, name, rt::WriteMode::atomic);
  rt::write(unit, header, "n", labels);
  const std::array<std::string, 6> none{"--", "--", "--", "--", "--", "--"};
  for (int i = 1; i <= std::max(se.n, sa.n); ++i) {
    // With sa.n = 3 and se.n = 5, rows 1 to 3 carry both blocks and rows 4 and 5 take the last
    // branch; the loop bound guarantees that at least one flag is true.
    const bool a = i <= sa.n, e = i <= se.n;
    if (a && e)
      rt::write(unit, both, i, block(sa, i, 1.0), block(se, i, emission_sign));
    else if (a)
      rt::write(unit, absorption_only, i, block(sa, i, 1.0), none);
    else
      rt::write(unit, emission_only, i, none, block(se, i, emission_sign));
  }
  rt::close(unit);
}

// Every value of every grid point must be a finite number (a grid energy
// of 0 has an infinite wavelength): else the run stops, naming the point.
void check_finite(const ClassSpec& s, const char* name, int label_offset, double sign) {
  for (int i = 1; i <= s.n; ++i) {
    const std::array<double, 6> v = block(s, i, sign);
    for (std::size_t c = 0; c < v.size(); ++c)
      if (!std::isfinite(v[c]))
        stop_on_data({"  ERROR : grid point " + std::to_string(i) + " of the " + name + " spectrum (" +
                      number_text(s.w(i) * hartree_to_wavenumber) + " cm-1): " +
                      std::string(labels[static_cast<std::size_t>(label_offset) + c]) + " = " +
                      number_text(v[c]) + " is not a finite number."});
  }
}

}  // namespace

void write_spec(const ClassSpec& se, const ClassSpec& sa, const InputFile& keys) {
  check_finite(sa, "absorption", 0, 1.0);
  check_finite(se, "emission", 6, 1.0);
  if (keys.if_cal_isc) check_finite(se, "emission", 6, -1.0);
  write_table(spectrum_file, se, sa, 1.0);
  if (keys.if_cal_isc) write_table(isc_file, se, sa, -1.0);
  rt::write_line(keys.ilog, "");
  rt::write(keys.ilog, width_line, "Broadening degauss = ", keys.degauss * hartree_to_wavenumber);
  rt::write(keys.ilog, width_line, "dw                 = ", keys.dw * hartree_to_wavenumber);
  rt::write_line(keys.ilog, "");
}

}  // namespace corvane
