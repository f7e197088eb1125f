// The row reads and conversions that several layouts share. A row is one
// list-directed read of the next line: the words before the wanted one are
// passed over, and a short row runs on into the next line.
#pragma once

#include <string>
#include <string_view>

#include "qm/output_file.hpp"
#include "rt/array.hpp"

namespace lib::qm {

// Element symbols are kept in this many characters; a longer word is cut.
inline constexpr std::size_t symbol_length = 3;

// natom rows; from each, word skipped + 1.
void read_integer_rows(OutputFile& file, int natom, int skipped, rt::View<int, 1> values);
void read_real_rows(OutputFile& file, int natom, int skipped, rt::View<double, 1> values);
// natom rows; from each, words skipped + 1 to skipped + 3 into column i of x.
void read_xyz_rows(OutputFile& file, int natom, int skipped, rt::View<double, 2> x);

// The text after the first "=" of a line; the whole line when it has none.
std::string_view after_equals(const std::string& line);

// Entries first..last of v as a vector indexed from 1.
rt::View<double, 1> segment(const rt::View<double, 1>& v, int first, int last);

// Angstrom to bohr, in place.
void angstrom_to_bohr(rt::View<double, 2> x);

// The range check of nat_to_symbol: a number outside 0..118 stops the program
// with its message (exit 1).
void check_atomic_numbers(int natom, rt::View<int, 1> nat);

// natom rows of element symbols (word skipped + 1), turned into atomic
// numbers or into the standard masses (most abundant isotope) of the
// elements. A symbol that names no element leaves its entry as it was.
void read_nat_from_symbol_rows(OutputFile& file, int natom, int skipped, rt::View<int, 1> nat);
void read_masses_from_symbol_rows(OutputFile& file, int natom, int skipped, rt::View<double, 1> mass);

// The end of a reader whose layout has no coordinate table in the file:
// "Error!" and "Can not find coordinate in <program> output file, stop!" on
// standard output, then a line naming the file and the heading it lacks
// (where, if not empty, says where the heading must stand), then exit
// status 1.
[[noreturn]] void stop_without_coordinates(std::string_view program, std::string_view fname,
                                           std::string_view heading, std::string_view where = "");

}  // namespace lib::qm
