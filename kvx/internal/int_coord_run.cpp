/*
 * Runs the internal-coordinate part of a job in stages that share the run's pair of states. Set-up
 * builds the coordinates and everything derived from them, the analysis compares the states, and
 * the last stage writes the result files. The order matters because the later stages release
 * arrays that the earlier ones filled. A state turned after set-up has the same products rebuilt
 * without any report output.
 */
#include "kvx/internal/int_coord_run.hpp"

#include <string>

#include "kvx/internal/check_int_coord.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "kvx/internal/print_int_coord.hpp"
#include "kvx/internal/user_int_coord.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/output/write_kvx.hpp"
#include "rt/text.hpp"

namespace kvx {

void set_up_int_coords(const input_data::InputData& keys, parameters::Run& run) {
  // One set for both states: each state's rows are chosen from both
  // geometries.
  for (int i = 1; i <= 2; ++i) file_class::get_int_coord(run.state(i), run.state(3 - i), keys);
  report_unapplied_user_int_coords(keys, run.state(1), parameters::fout);
  for (int i = 1; i <= 2; ++i) file_class::int_allocate(run.state(i));
  print_int_coord(run.state(1), parameters::fout);
  print_int_coord(run.state(2), parameters::fout);
  for (int i = 1; i <= 2; ++i) get_int_gmatrix(run.state(i), keys, parameters::fout, run.work);
  // Has to follow the G-matrix step, because the projector is made from the bm which that step
  // fills.
  for (int i = 1; i <= 2; ++i) file_class::get_proj_f0(run.state(i), keys.proj_f0);
}

void reform_int_coords(file_class::states& st, const input_data::InputData& keys,
                       const file_class::states* partner) {
  if (keys.set_cart || st.nr == 0 || !st.bm.allocated()) return;
  if (partner != nullptr)
    file_class::get_int_coord(st, *partner, keys);
  else
    file_class::get_int_coord(st, keys);
  // Renews bm, ga_factor and nv from the rows just formed; the projection after it reads the new
  // bm.
  form_non_redundant_coordinates(st, keys.gcut);
  file_class::get_proj_f0(st, keys.proj_f0);
}

void int_coord_analysis(const input_data::InputData& keys, parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) file_class::release_cartesian_work(run.state(i));
  check_int_coord(run.state, keys, parameters::fout, run.work);
  // The result files read what the analysis made of the modes in internal
  // coordinates, not the transforms nor the modes in them.
  for (int i = 1; i <= 2; ++i) {
    run.state(i).ga_factor.release();
    run.state(i).cmr2.release();
  }
  run.work.trim();
}

void int_coord_files(const input_data::InputData& keys, parameters::Run& run) {
  // adjustl moves leading blanks to the end, where trim cuts them, so "  run1 " gives run1.dint.
  const std::string prefix(rt::trim(rt::adjustl(keys.prefix)));
  write_kvx(run.state, prefix + ".dint", "dint", keys, run.work);
  if (keys.dushin_int) {
    write_kvx(run.state, prefix + ".diso", "diso", keys, run.work);
    write_kvx(run.state, prefix + ".disc", "disc", keys, run.work);
  }
  for (int i = 1; i <= 2; ++i) file_class::int_deallocate(run.state(i));
}

}  // namespace kvx
