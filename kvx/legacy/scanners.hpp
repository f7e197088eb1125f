// The legacy package's readers of text files by unit number: the marker
// scans that find every block of the files it reads, and the reader of a
// Turbomole normal-mode file and force-constant output.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;

// The buffer the scanners read into.
inline constexpr std::size_t scan_line_len = 80;

// Reads on from the current position of unit nu into line (cut or padded to
// 80 characters) until columns i..j equal str (blank-padded comparison);
// true with the unit just after that line, false at the end of the file with
// line as it was. Columns outside 1..80 are an index error (exit 2).
bool scan1(int nu, int i, int j, std::string_view str, std::string& line);

// The same for the last line of the whole file that carries the marker: the
// unit is rewound first and stands just after that line on a true return, at
// the end of the file on a false one.
bool scanlast(int nu, int i, int j, std::string_view str, std::string& line);

// The unit readfc reads its two files on.
inline constexpr int readfc_unit = 111;

// Reads the normal modes into disp (m3 x m3: entry (i, k) is component i of
// mode k, i, k = 1..n3) from the mode file fmodes, and the frequencies
// printed in the force-constant output fturbo into freq(1..n3), made
// non-negative. The names are 8 and 6 characters long (trailing blanks do
// not count). Both files must exist; a file that ends early is a run-time
// error (exit 2). A frequency line after the n3-th value is passed over.
void readfc(int m3, int n3, ArrayRef<double, 2> disp, ArrayRef<double, 1> freq, std::string_view fturbo,
            std::string_view fmodes);

}  // namespace legacy
