// The collector's stop for a file that lacks what it needs.
#pragma once

#include <string_view>

namespace numfreq {

// ntype 1: " Can not find '<word>' in the file '<fname>'." ; ntype 2:
// " Can not open '<fname>'" (trailing blanks of both texts dropped, leading
// ones kept); then " Stop" on the next line, and the program ends with exit
// status 1: a run that stops here has produced nothing. Any other ntype
// returns at once and prints nothing.
void error(int ntype, std::string_view fname, std::string_view word);

}  // namespace numfreq
