#include "kvx/kvx_main.hpp"

#include <string>

#include "kvx/fixed_text.hpp"
#include "kvx/state_allocation.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// Length of the main program's working file-name stem.
constexpr std::size_t fname_len = 100;

std::string trimmed(std::string_view s) { return std::string(rt::trim(s)); }

}  // namespace

void kvx_main(const std::vector<std::string>& args) {
  input_data::InputData keys;
  parameters::Run run;

  // Start-up: keys, input, report, run flags and the states' settings.
  input_data::init(keys);
  keys.finp = rt::fit(args.empty() ? std::string() : args[0], input_data::file_name_len);
  input_data::read_input(keys);
  require_frequency_files(keys);
  keys.prefix = rt::fit("kvx", input_data::file_name_len);
  open_report(keys);
  set_run_flags(keys);
  copy_settings_to_states(keys, run);

  // Reading, checking and analysing the two states follow here, in run order.

  // End.
  file_class::dush_deallocate(run.state(1));
  file_class::dush_deallocate(run.state(2));
}

void require_frequency_files(const input_data::InputData& keys) {
  for (int i = 1; i <= 2; ++i) {
    if (!is_unset_or_blank(keys.ffreq(i))) continue;
    rt::write_line(rt::stdout_unit, "Error! ffreq(" + std::to_string(i) + "), the frequency file of state " +
                                        std::to_string(i) + ", is not given in the input group kvx.");
    rt::write_line(rt::stdout_unit, "Give both frequency files, e.g. ffreq = 'state1.log', 'state2.log'");
    rt::error_exit(rt::exit_data_error);
  }
}

void open_report(const input_data::InputData& keys) {
  const std::string fname = rt::fit(trimmed(keys.prefix) + ".out", fname_len);
  rt::open_write(parameters::fout, trimmed(fname), rt::WriteMode::replace);
}

void set_run_flags(input_data::InputData& keys) {
  keys.do_nacme = !rt::is_blank(rt::adjustl(keys.fnacme));
  keys.do_tdipd = !rt::is_blank(rt::adjustl(keys.ftdipd));
}

void copy_settings_to_states(const input_data::InputData& keys, parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) {
    file_class::states& st = run.state(i);
    st.ffreq = keys.ffreq(i);
    st.start_mode = keys.start_mode;
    st.symm_tol = keys.symm_tol;
    // The same coupling and dipole files serve both states; which state they
    // belong to is found when they are read.
    if (keys.do_nacme) st.fnacm = keys.fnacme;
    if (keys.do_tdipd) st.ftdipd = keys.ftdipd;
  }
}

void check_atom_counts(const parameters::Run& run) {
  const file_class::states& s1 = run.state(1);
  const file_class::states& s2 = run.state(2);
  if (s1.natom == s2.natom) return;
  rt::write_line(rt::stdout_unit, "Error! The frequency files " + trimmed(s1.ffreq) + " and " + trimmed(s2.ffreq) +
                                      " describe different numbers of atoms: " + std::to_string(s1.natom) +
                                      " and " + std::to_string(s2.natom) + ".");
  rt::error_exit(rt::exit_data_error);
}

void choose_matching_state(bool matches_state1, bool matches_state2, int& proj, std::string_view key_name,
                           std::string_view file) {
  if (matches_state1) {
    proj = 1;
    return;
  }
  if (matches_state2) {
    proj = 2;
    return;
  }
  rt::write_line(rt::stdout_unit,
                 "Error! The coordiantes from " + trimmed(file) + " are different from two states!");
  if (proj == 1 || proj == 2) return;
  rt::write_line(rt::stdout_unit, std::string(key_name) + " = " + std::to_string(proj) +
                                      " names no state; set it to 1 or 2 to use the file with that state. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void copy_selected_force_constants(parameters::Run& run, int select_state) {
  if (select_state != 1 && select_state != 2) return;
  const file_class::states& from = run.state(select_state);
  file_class::states& to = run.state(3 - select_state);
  to.fc0 = from.fc0;
  to.fc = from.fc;
}

}  // namespace kvx
