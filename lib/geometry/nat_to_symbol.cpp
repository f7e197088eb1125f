/*
 * Turns atomic numbers into element symbols, fitted to the length each target string already has;
 * a number outside the table ends the program.
 */
#include <string>

#include "geometry/elements.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib {

void nat_to_symbol(int n, ConstArrayRef<int, 1> nat, ArrayRef<std::string, 1> symbol) {
  for (int i = 1; i <= n; ++i) {
    const int z = nat(nat.lbound(1) + i - 1);
    if (z < 0 || z > max_atomic_number) {
      rt::write_line(rt::stdout_unit, " Error!");
      rt::write_line(rt::stdout_unit, " nat(" + std::to_string(i) + ") = " + std::to_string(z) +
                                          " is out of [1,118]");
      rt::error_exit(rt::exit_data_error);
    }
    std::string& s = symbol(symbol.lbound(1) + i - 1);
    // The index is z itself, not z - 1 as for masses, because entry 0 serves z = 0.
    s = rt::fit(element_symbols[static_cast<std::size_t>(z)], s.size());
  }
}

}  // namespace lib
