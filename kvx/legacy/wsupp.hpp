// The summary writer of the legacy package and its substring test.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The column at which s (without its trailing blanks) first occurs in line,
// letters compared without regard to case, plus one (a match at column 1
// gives 2); 0 when it occurs nowhere. An s without any non-blank character
// occurs nowhere.
int in_line(std::string_view line, std::string_view s);

// Writes the results of one molecule's frequency calculation at once on the
// five summary units (catalogue line on 2, result block on 1, heading on 16,
// internal coordinates on 7, labels of the imaginary modes on 8), which must
// be connected. Modes with |eval| > f0 are selected into iwk(1..); with
// coord set only the coordinates are summarised. mname is printed as passed;
// ptgrp gives its first three characters (a shorter text is refused). x is
// 3 x n, c m3 x m3 (one mode per column), intdef 4 x nz; 3n <= m3. Every
// call counts one summary in the record read1.
void wsupp(std::string_view mname, int n, int m3, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
           ConstArrayRef<std::string, 1> symm, ConstArrayRef<double, 1> eval, bool isir,
           ConstArrayRef<double, 1> fir, ConstArrayRef<double, 1> zptlen, ConstArrayRef<double, 2> c,
           double ener, std::string_view ptgrp, ArrayRef<int, 1> iwk, double f0, bool coord, int nz,
           ConstArrayRef<double, 1> z, ConstArrayRef<int, 2> intdef, ConstArrayRef<int, 1> iztype,
           ConstArrayRef<double, 1> scale);

}  // namespace legacy
