/*
 * Prints one of two messages and a Stop line to standard output, then ends the program through
 * rt::error_exit, so control returns to the caller only for an ntype other than 1 or 2.
 */
#include "tools/numfreq/error.hpp"

#include <string>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace numfreq {

void error(int ntype, std::string_view fname, std::string_view word) {
  if (ntype == 1) {
    rt::write_line(rt::stdout_unit, " Can not find '" + std::string(rt::trim(word)) + "' in the file '" +
                                        std::string(rt::trim(fname)) + "'.");
  } else if (ntype == 2) {
    rt::write_line(rt::stdout_unit, " Can not open '" + std::string(rt::trim(fname)) + "'");
  } else {
    return;
  }
  rt::write_line(rt::stdout_unit, " Stop");
  rt::error_exit(rt::exit_data_error);
}

}  // namespace numfreq
