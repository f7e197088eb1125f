// Text fields of the analysis program's records. A field has the length its
// record declares; before anything is stored in it, it holds zero bytes, not
// blanks, so that a name that was never given can be told from a blank one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rt/array.hpp"

namespace kvx {

// A text of len zero bytes: the content of a field nothing was stored in.
inline std::string zero_text(std::size_t len) { return std::string(len, '\0'); }

// True when the field holds nothing but blanks and zero bytes.
inline bool is_unset_or_blank(std::string_view s) {
  return s.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// A text array that is always present, every element len zero bytes.
template <int R, class... E>
rt::Array<std::string, R> fixed_text_array(std::string name, std::size_t len, E... extents) {
  rt::Array<std::string, R> a(std::move(name), extents...);
  a.fill(zero_text(len));
  return a;
}

// Creates a text array (an error when it exists already) with every element
// len zero bytes.
template <int R, class... E>
void allocate_text(rt::Array<std::string, R>& a, std::size_t len, E... extents) {
  a.allocate(extents...);
  a.fill(zero_text(len));
}

}  // namespace kvx
