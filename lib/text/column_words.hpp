// Fixed-column records that another program splits on blanks: each field
// must hold one word, with at least one blank before it, or the reader takes
// two fields for one (a value that fills its field runs into its neighbour,
// one too wide for it is all asterisks).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace lib {

// The index (0-based) of the first field of record, cut into fields of the
// given widths from column 1, that does not read back as one word on its
// own: the first field must hold one word without asterisks, every later one
// one word after at least one blank. -1 when every field reads back.
int first_unreadable_field(std::string_view record, std::span<const std::size_t> widths);

}  // namespace lib
