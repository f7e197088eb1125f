#include "kvx/kvx_main.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "geometry/mass_weighting.hpp"
#include "kvx/internal/bond_info.hpp"
#include "kvx/reading/cal_reorg.hpp"
#include "kvx/reading/check.hpp"
#include "kvx/reading/coupling_data.hpp"
#include "kvx/relation/coupling_projection.hpp"
#include "kvx/relation/degenerate_sets.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/relation/eckart.hpp"
#include "kvx/fixed_text.hpp"
#include "kvx/reading/frequency_file.hpp"
#include "kvx/relation/get_nacme_n3.hpp"
#include "kvx/reading/get_tdipd.hpp"
#include "kvx/state/imaginary_modes.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/internal/int_coord_run.hpp"
#include "kvx/reading/isotope.hpp"
#include "kvx/relation/mode_fixups.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/output/output_files.hpp"
#include "kvx/reading/oniom_index.hpp"
#include "kvx/state/point_group_modes.hpp"
#include "kvx/relation/proj_dip.hpp"
#include "kvx/reading/read_state.hpp"
#include "kvx/output/report_coupling.hpp"
#include "kvx/output/report_geometry.hpp"
#include "kvx/output/report_point_group.hpp"
#include "kvx/output/result_choice.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/relation/straight_bends.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "kvx/relation/weak_pairs.hpp"
#include "kvx/output/write_file_coord.hpp"
#include "kvx/output/write_kvx.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// Length of the main program's working file-name stem.
constexpr std::size_t fname_len = 100;

std::string trimmed(std::string_view s) { return std::string(rt::trim(s)); }

// The result files that every run with these keys writes: the family of
// each coordinate treatment it writes (".dat" and ".abs", ".bin" and the
// side files where asked for) and the coordinate and mode files.
std::vector<std::string> certain_result_names(const input_data::InputData& keys) {
  const std::string stem = trimmed(keys.prefix);
  std::vector<std::string> kinds = {".cart"};
  if (!keys.set_cart) kinds.push_back(".dint");
  if (!keys.set_cart && keys.dushin_int) kinds.insert(kinds.end(), {".diso", ".disc"});
  std::vector<std::string> members = {".dat", ".abs"};
  if (keys.if_rrs) members.insert(members.end(), {".rrs1", ".rrs2"});
  std::vector<std::string> names;
  for (const std::string& kind : kinds)
    for (const std::string& member : members) names.push_back(stem + kind + member);
  if (keys.if_output_bin)
    for (const std::string& kind : kinds) names.push_back(stem + kind + ".bin");
  for (const char* ext : {".dx.x.com", ".dx.x.xyz", ".dx.v.xyz", ".vib1.xyz", ".vib2.xyz"}) names.push_back(stem + ext);
  return names;
}

}  // namespace

void kvx_main(const std::vector<std::string>& args) { kvx_main_with_phases(args, {}); }

void kvx_main_with_phases(const std::vector<std::string>& args, const PhaseMark& mark) {
  kvx_main_with_phases(args, mark, rt::Workspace());
}

void kvx_main_with_phases(const std::vector<std::string>& args, const PhaseMark& mark, rt::Workspace work) {
  const auto phase = [&mark](std::string_view name) {
    if (mark) mark(name);
  };
  input_data::InputData keys;
  parameters::Run run;
  run.work = std::move(work);

  // Start-up: keys, input, report, run flags and the states' settings.
  input_data::init(keys);
  keys.finp = rt::fit(args.empty() ? std::string() : args[0], input_data::file_name_len);
  input_data::read_input(keys);
  require_frequency_files(keys);
  keys.prefix = rt::fit("kvx", input_data::file_name_len);
  require_inputs_apart_from_outputs(keys);
  require_openable_inputs(keys);
  open_report(keys);
  set_run_flags(keys);
  copy_settings_to_states(keys, run);

  // Sizes and Hessian files of the states; the four-point energies.
  phase("reading");
  for (int i = 1; i <= 2; ++i) file_class::imaginary_freq_check(run.state(i));
  for (int i = 1; i <= 2; ++i) file_class::get_na(run.state(i));
  require_vibrations(run);
  check_atom_counts(run);
  if (!rt::is_blank(rt::adjustl(keys.finit_final))) {
    keys.if_cal_reorg = true;
    cal_reorg(keys, run);
  }

  // Reading the states.
  run.natom = run.state(1).natom;
  run.n3 = run.state(1).n3;
  for (int i = 1; i <= 2; ++i) file_class::kvx_allocate(run.state(i));
  for (int i = 1; i <= 2; ++i) get_oniom_index(run.state(i));
  for (int i = 1; i <= 2; ++i) file_class::get_hess(run.state(i), run.work);
  check_atom_kinds(run);

  // The coupling and dipole data, and the state whose geometry each was
  // computed at.
  if (keys.do_nacme) read_coupling_data(keys, run);
  if (keys.do_tdipd) read_dipole_data(keys, run);
  copy_selected_force_constants(run, keys.select_state);
  // The texts of the files read are kept while they are read again
  // (detection, atoms, Hessian); the steps below need their memory.
  rt::release_read_files();

  // Input check and frame.
  phase("frame and projection");
  check(keys, run.natom);
  print_coord_origin(run, parameters::fout, 1, "Original Coordinate (Angstrom) for state 1");
  print_coord_origin(run, parameters::fout, 2, "Original Coordinate (Angstrom) for state 2");
  file_class::report_isotope_masses(run.state(1), keys.if_isotope, input_data::max_isotope_atoms, keys.mass_atom,
                                    keys.mass_type);
  if (keys.if_isotope)
    for (int i = 1; i <= 2; ++i)
      file_class::get_isotope(run.state(i), input_data::max_isotope_atoms, keys.mass_atom, keys.mass_type);
  for (int i = 1; i <= 2; ++i) file_class::get_inertial(run.state(i));
  // The symmetry basis and the projected frequencies serve the
  // symmetry-blocked modes alone.
  for (int i = 1; i <= 2; ++i)
    file_class::get_enforce_symm(run.state(i), keys.enforce_symm, keys.point_group, run.work);
  for (int i = 1; i <= 2; ++i)
    file_class::get_proj_hessian(run.state(i), keys.proj_hessian, run.work, keys.point_group);
  if (keys.eckart_rot == 2) eckart_alignment(keys, run);
  print_coord(run, parameters::fout, 1, "Inertial Coordinate (Angstrom) for state 1");
  print_coord(run, parameters::fout, 2, "Inertial Coordinate (Angstrom) for state 2");

  // Normal modes.
  phase("normal modes");
  for (int i = 1; i <= 2; ++i) {
    file_class::get_freq(run.state(i), run.work);
    // Once the modes stand, only the symmetry-blocked modes, the projection
    // of fc onto the internal coordinates and an Eckart step after the modes
    // read the Hessians.
    if (!keys.point_group && !keys.proj_f0 && keys.eckart_rot != 1) file_class::release_hessians(run.state(i));
  }
  // The Hessian steps' work arrays are done with.
  run.work.trim();
  print_freq0(run, parameters::fout, 1);
  print_freq(run, parameters::fout, 1);
  print_freq0(run, parameters::fout, 2);
  print_freq(run, parameters::fout, 2);

  // Symmetry-blocked modes replace the plain ones; the report compares them.
  phase("point groups");
  if (keys.point_group) {
    // A straight state's species are laid along the plane its bent partner
    // bends in, or along its own split bends.
    for (int i = 1; i <= 2; ++i)
      file_class::get_point_group(run.state(i), file_class::blocking_direction(run.state, i, keys.eckart_rot == 2),
                                  &run.state(3 - i));
    print_point_group(run.state(1), 1, keys.enforce_symm, parameters::fout);
    print_point_group(run.state(2), 2, keys.enforce_symm, parameters::fout);
  }
  // The modes are final here: a state that is no minimum is named.
  for (int i = 1; i <= 2; ++i) report_imaginary_modes(run.state(i), i, parameters::fout);

  // Bonds and internal coordinates.
  phase("internal coordinates");
  for (int i = 1; i <= 2; ++i) file_class::get_bond_info(run.state(i), keys);
  if (!keys.set_cart) set_up_int_coords(keys, run);
  // So are the G matrix step's.
  run.work.trim();
  if (keys.eckart_rot == 1) {
    eckart_alignment(keys, run);
    if (!keys.point_group && !keys.proj_f0)
      for (int i = 1; i <= 2; ++i) file_class::release_hessians(run.state(i));
  }

  // Two-state results in Cartesian normal coordinates.
  phase("Duschinsky");
  file_class::use_same_hessian(run.state, keys.same_hessian);
  file_class::orient_straight_bends(run.state);
  file_class::orient_degenerate_sets(run.state);
  file_class::get_kvx(run.state);
  file_class::set_positive_diag(run.state, keys.positive_diag);
  file_class::set_proper_rotation(run.state, keys.proper_rotation);

  // The couplings and dipole derivatives along the modes of the state they
  // belong to, with the coupling and dipole files.
  const std::string cart_stem = trimmed(rt::fit(trimmed(rt::adjustl(keys.prefix)) + ".cart", fname_len));
  if (keys.do_nacme) {
    file_class::states& p = run.state(keys.proj_nacme);
    file_class::proj_nacm(p, p);
    print_nacm(p, keys.proj_nacme, parameters::fout, run.natom);
  }

  if (keys.do_tdipd) write_dipole_file(keys, run, cart_stem);
  get_nacme_n3(run.state, cart_stem, keys.proj_nacme);

  // The result files follow here, in run order.
  phase("writing");
  warn_on_weak_pairs(run.state, keys.sort_mode, parameters::fout);
  write_kvx(run.state, cart_stem, "cart", keys, run.work);
  // Its work matrices are not needed while the coordinate files are written.
  run.work.trim();
  write_file_coord(run, keys);
  if (!keys.set_cart) {
    phase("internal-coordinate Duschinsky");
    int_coord_analysis(keys, run);
    phase("writing");
    int_coord_files(keys, run);
  }
  // The closing lines: the result file for corvane, where the two differ.
  say_which_result_file(run.state, keys);

  // End.
  file_class::dush_deallocate(run.state(1));
  file_class::dush_deallocate(run.state(2));
}

void eckart_alignment(const input_data::InputData& keys, parameters::Run& run) {
  do_eckart(run, keys, parameters::fout);
  print_coord(run, parameters::fout, 1, "Eckart   Coordinate (Angstrom) for state 1");
  print_coord(run, parameters::fout, 2, "Eckart   Coordinate (Angstrom) for state 2");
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

void require_openable_inputs(const input_data::InputData& keys) {
  rt::require_openable_inputs({
      {"ffreq(1), the frequency file of state 1,", trimmed(keys.ffreq(1))},
      {"ffreq(2), the frequency file of state 2,", trimmed(keys.ffreq(2))},
      {"fnacme, the file of the non-adiabatic couplings,", trimmed(rt::adjustl(keys.fnacme))},
      {"ftdipd, the file of the transition-dipole derivatives,", trimmed(rt::adjustl(keys.ftdipd))},
  });
}

void require_inputs_apart_from_outputs(const input_data::InputData& keys) {
  std::vector<rt::NamedFile> inputs = {
      {"The input file", trimmed(keys.finp)},      {"ffreq(1)", trimmed(keys.ffreq(1))},
      {"ffreq(2)", trimmed(keys.ffreq(2))},        {"fnacme", trimmed(rt::adjustl(keys.fnacme))},
      {"ftdipd", trimmed(rt::adjustl(keys.ftdipd))}, {"finit_final", trimmed(rt::adjustl(keys.finit_final))},
  };
  // A Gaussian log's Hessian comes from its checkpoint file.
  for (int i = 1; i <= 2; ++i)
    if (!is_unset_or_blank(keys.ffreq(i)))
      inputs.push_back({"The checkpoint file of ffreq(" + std::to_string(i) + ")",
                        file_class::checkpoint_file(keys.ffreq(i))});
  // Only the files that every run with these keys writes are results
  // whose places are looked at now; the report is checked as it is opened.
  const std::vector<std::string> certain = certain_result_names(keys);
  std::vector<rt::NamedFile> outputs;
  for (std::string& name : output_file_names(keys.prefix)) {
    const bool result = std::find(certain.begin(), certain.end(), name) != certain.end();
    outputs.push_back({"", std::move(name), result});
  }
  for (rt::NamedFile& in : inputs)
    if (is_unset_or_blank(in.path)) in.path.clear();
  rt::require_inputs_apart_from_outputs(inputs, outputs);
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
    st.pairing = {keys.sort_mode, keys.if_symm, keys.n3all};
    st.symm_tol = keys.symm_tol;
    // The same coupling and dipole files serve both states; which state they
    // belong to is found when they are read.
    if (keys.do_nacme) st.fnacm = keys.fnacme;
    if (keys.do_tdipd) st.ftdipd = keys.ftdipd;
  }
}

void require_vibrations(const parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) {
    const file_class::states& st = run.state(i);
    if (st.natom != 1) continue;
    rt::write_line(rt::stdout_unit, "Error! State " + std::to_string(i) + ", read from " + trimmed(st.ffreq) +
                                        ", is a single atom, and one atom has no vibration: its three coordinates "
                                        "move it whole, so there is no normal mode to analyse.");
    rt::write_line(rt::stdout_unit, "Give the frequency files of a molecule of two or more atoms. Stop!");
    rt::error_exit(rt::exit_data_error);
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

void check_atom_kinds(const parameters::Run& run) {
  const file_class::states& s1 = run.state(1);
  const file_class::states& s2 = run.state(2);
  for (int a = 1; a <= run.natom; ++a) {
    if (s1.nat(a) == s2.nat(a)) continue;
    const auto element = [a](const file_class::states& s) {
      return trimmed(s.symbol(a)) + " (Z = " + std::to_string(s.nat(a)) + ")";
    };
    rt::write_line(rt::stdout_unit, "Error! Atom " + std::to_string(a) + " is " + element(s1) + " in state 1 (" +
                                        trimmed(s1.ffreq) + ") but " + element(s2) + " in state 2 (" +
                                        trimmed(s2.ffreq) + ").");
    rt::write_line(rt::stdout_unit, "Both frequency files must list the same atoms in the same order. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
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
  if (proj == 1 || proj == 2) {
    rt::write_line(rt::stdout_unit, std::string(key_name) + " = " + std::to_string(proj) + ": the file is used with state " +
                                        std::to_string(proj) + ", its geometry and data turned into that state's frame.");
    return;
  }
  rt::write_line(rt::stdout_unit, std::string(key_name) + " = " + std::to_string(proj) +
                                      " names no state; set it to 1 or 2 to use the file with that state. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void copy_selected_force_constants(parameters::Run& run, int select_state) {
  if (select_state != 1 && select_state != 2) return;
  const file_class::states& from = run.state(select_state);
  file_class::states& to = run.state(3 - select_state);
  to.fc = from.fc;
  // The mass-weighted Hessian is the master copy that the frame step rebuilds
  // fc from: it must follow, with the receiving state's own masses.
  int info = 0;
  lib::fc_to_fcm(to.n3, to.sqtmass, to.fc, to.fcm, 1, info);
}

}  // namespace kvx
