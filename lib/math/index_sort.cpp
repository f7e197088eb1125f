#include <string>

#include "math/index_sort.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib {

void index_sort_overflow(std::string_view text) {
  std::string line(" ");
  line.append(text);
  rt::write_line(rt::stdout_unit, line);
  rt::write_line(rt::stdout_unit, " Stop");
  // A sort that could not finish is a failed run, not a stop by design.
  rt::error_exit(rt::exit_data_error);
}

}  // namespace lib
