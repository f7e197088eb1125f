// The names of the displaced geometries of a scan and the list that holds
// them. tessim builds the names and writes the list; ruvolt reads the list
// and decodes each name back into atom, axis and signed step. Both go
// through this one codec, so the two programs cannot drift apart.
//
// A displaced name is coord-AAA-cSMMM.MMM (19 characters): the atom number in
// three digits (001 to 999; from 1000 on in as many digits as it needs,
// coord-1000-x-000.020), the axis letter x, y or z, the direction "-" or
// "+", and the step's magnitude in bohr, seven characters with three
// decimals and leading zeros (coord-001-x-000.020). The undisplaced
// geometry is "coord-0".
//
// files.out, count + 1 lines:
//   number of files : <count>
//   coord-0
//   <one displaced name per line, in the order of the scan>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace numfreq {

inline constexpr std::string_view name_prefix = "coord";
inline constexpr std::string_view reference_name = "coord-0";
inline constexpr std::string_view file_list_name = "files.out";
// The step field of the names: width and decimals.
inline constexpr int step_width = 7;
inline constexpr int step_decimals = 3;
// The largest atom number the three-digit atom field holds; larger ones
// are written with as many digits as they need.
inline constexpr int largest_named_atom = 999;

// fname (its length kept: the name is cut or padded with blanks) receives
// pre without leading and trailing blanks, "-", iat right-aligned in three
// characters (from 1000 on in as many as it needs), "-", the axis letter of ix (1, 2, 3: x, y, z), "-" for a <= 0
// or "+" for a > 0, then |a| right-aligned in n characters with m decimals;
// every blank up to the last non-blank character becomes "0". A step too
// wide for its field comes out as asterisks. An axis
// other than 1 to 3 is a run-time error (exit 2): no scan produces one.
void number_filename_x(std::string& fname, std::string_view pre, int iat, int ix, double a, int n, int m);

// True when a step of magnitude |dx| gives names that decode back to a
// nonzero step of the same size: 0.0005 <= |dx| < 999.9995 (the field
// rounds smaller steps to 000.000 and larger ones need an eighth character).
bool step_fits_name(double dx);

// What a displaced name stands for.
struct Displacement {
  int atom = 0;        // from 1
  int axis = 0;        // 1, 2, 3 for x, y, z
  double step = 0.0;   // signed, bohr; the sign is the name's direction
  bool plus = false;   // the direction character: "+" true, "-" false
};

// Decodes a displaced name (trailing blanks ignored). Anything that is not
// exactly of the form coord-DDD-[xyz][+-]DDD.DDD (the atom in three digits,
// or in four to nine without a leading zero for atoms from 1000 on) gives
// no value: a list
// entry that passes can only name a file in the working directory.
std::optional<Displacement> decode_displaced_name(std::string_view name);

// Writes the list (names[0] is the reference name) with its count line. The
// file is written whole or not at all.
void write_file_list(const std::string& path, const std::vector<std::string>& names);

// Reads the count from line 1 (four words, then the count) and the count
// names that follow, each the first word of its line, without trailing
// blanks. A missing file, an unreadable count or fewer names than the count
// is a run-time error (exit 2).
std::vector<std::string> read_file_list(const std::string& path);

}  // namespace numfreq
