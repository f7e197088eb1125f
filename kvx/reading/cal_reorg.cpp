#include "kvx/reading/cal_reorg.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "qm/qm_file.hpp"
#include "rt/list_output.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

void read_energies(std::string_view fname, file_class::states& st) {
  int info = 0;
  // The name as the main program tests it for being given: leading blanks
  // are not part of it.
  const std::string name(rt::trim(rt::adjustl(fname)));
  lib::qm_file_energy2(name, st.qe, st.tdpl, info);
  if (info != 0) {
    rt::write_list(rt::stdout_unit, "Error in reading energy and transition dipole moment in ", name);
    rt::error_exit(rt::exit_data_error);
  }
  // A value read as NaN or Infinity would make every energy of the result
  // file's energy block one.
  const std::pair<const char*, double> read[] = {{"the ground-state energy", st.qe(1)},
                                                 {"the excited-state energy", st.qe(2)},
                                                 {"the x component of the transition dipole", st.tdpl(1)},
                                                 {"the y component of the transition dipole", st.tdpl(2)},
                                                 {"the z component of the transition dipole", st.tdpl(3)}};
  for (const auto& [what, v] : read) {
    if (std::isfinite(v)) continue;
    rt::write_line(rt::stdout_unit, " Error! " + name + " gives " + what + " as " + rt::number_text(v) +
                                        ", not a number. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
}

double length(const rt::Array<double, 1>& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

}  // namespace

void cal_reorg(const input_data::InputData& keys, parameters::Run& run) {
  file_class::states& s1 = run.state(1);
  file_class::states& s2 = run.state(2);
  read_energies(keys.finit_final, s1);
  read_energies(s2.ffreq, s2);
  s1.qe_reorg = s2.qe(1) - s1.qe(1);
  s2.qe_reorg = s1.qe(2) - s2.qe(2);
  s1.tdplr = length(s1.tdpl);
  s2.tdplr = length(s2.tdpl);
}

}  // namespace kvx
