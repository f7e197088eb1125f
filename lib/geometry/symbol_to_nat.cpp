#include <string>

#include "geometry/elements.hpp"
#include "rt/text.hpp"
#include "text/text_utilities.hpp"

namespace lib {

namespace {

// The three characters that decide a match: after the leading blanks, cut or
// padded to 3, in small letters.
std::string match_key(std::string_view text) {
  std::string key = rt::fit(rt::trim(rt::adjustl(text)), 3);
  lowercase(key);
  return key;
}

}  // namespace

void symbol_to_nat(int n, ConstArrayRef<std::string, 1> symbol, ArrayRef<int, 1> nat) {
  if (n < 1) return;
  std::array<std::string, max_atomic_number + 1> table_keys;
  for (int z = 1; z <= max_atomic_number; ++z)
    table_keys[static_cast<std::size_t>(z)] = match_key(element_symbols[static_cast<std::size_t>(z)]);
  for (int i = 1; i <= n; ++i) {
    const std::string key = match_key(symbol(symbol.lbound(1) + i - 1));
    for (int z = 1; z <= max_atomic_number; ++z) {
      if (rt::same_text(key, table_keys[static_cast<std::size_t>(z)])) {
        nat(nat.lbound(1) + i - 1) = z;
        break;
      }
    }
  }
}

}  // namespace lib
