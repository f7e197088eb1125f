/*
 * Maps lists of atomic numbers to fixed-width labels or to other atomic numbers, and capitalises
 * text in place. The functions share no state and do not call one another. Each array is addressed
 * from its own lower bound, so input and output may be based differently.
 */
#include "kvx/output/element_labels.hpp"

#include "geometry/elements.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

// Labels hold two characters.
constexpr std::size_t label_len = 2;
// The lower-case table of get_symbols ends with lawrencium.
constexpr int max_lower_case_atomic_number = 103;

}  // namespace

void get_element_name(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<std::string, 1> symbol) {
  for (int i = 1; i <= n; ++i) {
    const int z = nat(nat.lbound(1) + i - 1);
    // Checked before the lookup, since a number outside the range would index past the table;
    // entry 0 stands in for it.
    const bool known = z >= 0 && z <= max_label_atomic_number;
    symbol(symbol.lbound(1) + i - 1) = rt::fit(lib::element_symbols[known ? z : 0], label_len);
  }
}

void change_nat(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<int, 1> nat1) {
  for (int i = 1; i <= n; ++i) {
    const int v = nat(nat.lbound(1) + i - 1);
    // Numbers in no range below keep this value. Examples: 6 gives 14, 17 gives 9, 26 gives 44.
    int mapped = v;
    if (v == 1)
      mapped = 3;
    else if (v >= 2 && v <= 12)
      mapped = v + 8;
    else if (v >= 13 && v <= 20)
      mapped = v - 8;
    else if (v >= 21 && v <= 30)
      mapped = v + 18;
    else if (v >= 31 && v <= 56)
      mapped = v - 18;
    else if (v >= 72 && v <= 88)
      mapped = v - 32;
    nat1(nat1.lbound(1) + i - 1) = mapped;
  }
}

void uppercase(std::string& string) {
  const std::size_t last = rt::len_trim(string);
  // Stops at the last non-blank, so the padding and the length stay as they were.
  for (std::size_t k = 0; k < last; ++k)
    if (string[k] >= 'a' && string[k] <= 'z') string[k] = static_cast<char>(string[k] - 'a' + 'A');
}

void get_symbols(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<std::string, 1> symbol) {
  for (int i = 1; i <= n; ++i) {
    const int z = nat(nat.lbound(1) + i - 1);
    const bool known = z >= 1 && z <= max_lower_case_atomic_number;
    symbol(symbol.lbound(1) + i - 1) = rt::fit(known ? rt::to_lower(lib::element_symbols[z]) : "x", label_len);
  }
}

}  // namespace kvx
