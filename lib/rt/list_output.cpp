/*
 * Builds a record in memory, walking the items and each item's elements in order, and passes it to
 * write_line in one piece.
 */
#include "rt/list_output.hpp"

#include <charconv>
#include <cstdint>

#include "rt/units.hpp"

namespace rt {

namespace {

void append_integer(std::string& out, std::int64_t v, std::size_t width) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of room
  // and its error code needs no check.
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  const auto n = static_cast<std::size_t>(r.ptr - digits);
  // For width 11, -42 gets 8 blanks before its 3 characters; a number as wide as the field gets
  // none.
  if (n < width) out.append(width - n, ' ');
  out.append(digits, n);
}

}  // namespace

void list_items(std::string& out, std::span<const Item> items) {
  bool first = true;
  bool after_text = false;
  for (const Item& it : items) {
    const bool text = it.type() == Item::Type::text;
    for (std::size_t k = 0; k < it.size(); ++k) {
      if (first || !(text && after_text)) out.push_back(' ');
      first = false;
      switch (it.type()) {
        case Item::Type::int32:
          append_integer(out, it.integer(k), 11);
          break;
        case Item::Type::int64:
          append_integer(out, it.integer(k), 20);
          break;
        case Item::Type::logical:
          out.push_back(it.logical(k) ? 'T' : 'F');
          break;
        case Item::Type::text:
          out.append(it.text(k));
          break;
        case Item::Type::real64:
          detail::append_list_real(out, it.real(k));
          break;
        case Item::Type::real32:
          detail::append_list_real(out, it.real32(k));
          break;
      }
      // Set per element, so the elements of a text array also run together.
      after_text = text;
    }
  }
}

void write_list_items(int unit, std::span<const Item> items) {
  thread_local std::string buf;
  // list_items only appends, so the previous record must go first.
  buf.clear();
  list_items(buf, items);
  write_line(unit, buf);
}

}  // namespace rt
