// List-directed output: what gfortran writes for write(*,*) items.
//
// A record starts with one blank and the items follow, each after a blank
// separator, except that a text item right after a text item is written
// without one. Integers are right-aligned in 11 columns (64-bit: 20), logicals
// are T or F, text is written as it is (no quotes), and reals as
// gfortran's 1PG25.17E3 (double) or 1PG16.9E2 (float): 17 or 9 significant
// digits, F form from 0.1 up to 10**17 (10**9), E form outside. A write with
// no items is an empty record. gfortran never splits a long record, and
// neither does this.
//
//   rt::write_list(rt::stdout_unit, "n =", n, ", energy =", e);
#pragma once

#include <array>
#include <span>
#include <string>

#include "rt/format.hpp"

namespace rt {

// Appends the record to out, without a line end.
void list_items(std::string& out, std::span<const Item> items);

// Writes the record on a unit and ends the line.
void write_list_items(int unit, std::span<const Item> items);

template <class... Args>
std::string list_to_string(const Args&... args) {
  const std::array<Item, sizeof...(Args)> items{detail::to_item(args)...};
  std::string out;
  list_items(out, items);
  return out;
}

template <class... Args>
void write_list(int unit, const Args&... args) {
  const std::array<Item, sizeof...(Args)> items{detail::to_item(args)...};
  write_list_items(unit, items);
}

}  // namespace rt
