/*
 * Labels each atom with its symbol and 1-based position, as in "C(3)", inside strings whose
 * lengths the caller has already set.
 */
#include <string>

#include "geometry/bonds.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"

namespace lib {

void get_sym_num(int n, ConstArrayRef<std::string, 1> symbol, ArrayRef<std::string, 1> sym_num) {
  for (int i = 1; i <= n; ++i) {
    const std::string label =
        rt::adjustr(symbol(symbol.lbound(1) + i - 1)) + "(" + std::to_string(i) + ")";
    std::string& target = sym_num(sym_num.lbound(1) + i - 1);
    // The target's current length is the field width, so an empty target cannot hold even "(1)".
    if (label.size() > target.size())
      rt::runtime_error("get_sym_num: the label \"" + label + "\" of atom " + std::to_string(i) +
                        " does not fit into " + std::to_string(target.size()) + " characters");
    target = rt::fit(label, target.size());
  }
}

}  // namespace lib
