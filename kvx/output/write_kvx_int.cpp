/*
 * Chooses which fields of the state pair go into the older layout, as pointers to members, and
 * leaves the checking and writing of the files to write_states_family.
 */
#include "kvx/output/write_kvx_int.hpp"

#include <string>

#include "kvx/output/result_family.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace kvx {

void write_kvx_int(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view /*wtype*/,
                   const input_data::InputData& keys) {
  using namespace result_family;
  // One pointer to member serves both states, so their matrices are always of the same kind.
  // dint_type is looked at only with dushin_int set; without it an odd value does no harm.
  Matrix states::*s = &states::s;
  if (keys.dushin_int) {
    if (keys.dint_type == 1) {
      s = &states::s_o;
    } else if (keys.dint_type == 2) {
      s = &states::s_c;
    } else {
      // Neither pair of the internal-coordinate analysis: there is no matrix
      // to write.
      rt::write_line(rt::stdout_unit, "Error! dint_type = " + std::to_string(keys.dint_type) +
                                          ": with dushin_int the older result file takes s_o (1) or s_c (2).");
      rt::write_line(rt::stdout_unit, "No file of the family is written. Stop!");
      rt::error_exit(rt::exit_data_error);
    }
  }
  const Selection sel{&states::d_c, &states::d0_c, &states::hr_c, &states::lam_c, &states::lamt_c,
                      s,            &states::d0_c, true};
  rt::Workspace work;
  write_states_family(this_, fname, keys, sel, Layout::older, work);
}

}  // namespace kvx
