// tessim <program type> <input file>: the displaced geometries of a
// central-difference scan. From a Turbomole coordinate file it writes the
// geometry itself as coord-0.com into the working directory and, for every
// atom and axis, the geometries moved by minus and plus one step into the
// existing directory PES-0, with their list PES-0/files.out. The input file
// holds the group &control (fcoord, dx, caltype, ffreq).
#pragma once

#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/namelist.hpp"
#include "rt/text.hpp"

namespace numfreq {

// Where the displaced geometries go; tessim never creates it.
inline constexpr const char* scan_directory = "PES-0";

struct Control {
  // the Turbomole coordinate file, its whole name however long its path;
  // must be given
  std::string fcoord = std::string(rt::file_name_capacity, ' ');
  // 0.02 bohr as a single-precision constant.
  double dx = static_cast<double>(0.02f);
  std::string caltype = std::string(200, ' ');  // read and not used
  std::string ffreq = std::string(200, ' ');    // read and not used
};

// The group &control of the input file. A missing file or an unreadable
// group is a run-time error (exit 2).
Control read_control(const std::string& path);

// The group &control: every key of control by its name, type and length.
rt::Namelist control_group(Control& control);

// A geometry as a Turbomole coordinate file gives it: bohr, and the first two
// characters of each element symbol.
struct Geometry {
  std::string file;  // where it was read
  int natom = 0;
  rt::Array<double, 2> x{"x"};
  std::vector<std::string> symbol;
};

// The atoms of a coordinate file: after its first line ("$coord"), every
// line up to the next that begins with "$" (or the end of the file), each
// x, y, z and the symbol, further words ignored. A missing or empty file, or
// an atom line without three numbers and a symbol, is a run-time error
// (exit 2); a symbol that does not begin with a letter (a decimal comma
// splits a coordinate in two) stops the program with a message naming the
// line (exit 1).
Geometry read_coord(const std::string& fcoord);

// "$coord", then one line per atom in the layout (3(f20.14,2x),a5). Written
// whole or not at all.
void write_coord(const std::string& path, const rt::Array<double, 2>& x, const std::vector<std::string>& symbol);

void tessim_main(const std::vector<std::string>& args);

}  // namespace numfreq
