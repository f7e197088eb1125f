/*
 * Takes both states together through building, allocating and listing their internal coordinates.
 */
#include "kvx/int_coord_run.hpp"

#include "kvx/int_coord.hpp"
#include "kvx/print_int_coord.hpp"
#include "kvx/state_allocation.hpp"

namespace kvx {

void set_up_int_coords(const input_data::InputData& keys, parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) file_class::get_int_coord(run.state(i), keys);
  // An atom without bonds in either state has already stopped the run.
  for (int i = 1; i <= 2; ++i) file_class::int_allocate(run.state(i));
  print_int_coord(run.state(1), parameters::fout);
  print_int_coord(run.state(2), parameters::fout);
}

}  // namespace kvx
