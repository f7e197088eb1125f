// Single fields of fixed-width records, written straight into a buffer
// without a format text: the same bytes as rt::format writes for the same
// descriptor (with Format::TinyValues::zero), at a fraction of the cost. For
// writers of millions of rows of one layout.
#pragma once

#include <cstdint>

namespace rt {

// ESw.d (no exponent width, no scale factor) of x into out[0..w), w >= 1,
// 0 <= d <= 30: d+1 significant digits rounded to nearest with ties to even,
// the exponent as E+dd or, from 100 on, as +ddd without the letter; a value
// whose exponent would be below -99 written as zero of its sign; Infinity,
// -Infinity and NaN as rt::format spells them; asterisks when the field is
// too narrow.
void put_es(char* out, double x, int w, int d);

// Iw of v into out[0..w), w >= 1: right-justified, asterisks when the
// digits and the sign do not fit.
void put_int(char* out, std::int64_t v, int w);

// n blanks.
void put_blanks(char* out, int n);

}  // namespace rt
