// The atom tables that several layouts share: one row per atom, read as
// words and checked against the table's layout (rt::LabelledTable) before
// a value of it is used. A row holds exactly the words its table promises;
// a table whose rows carry the atom's number is read by that number, so
// that a row doubled, dropped or swapped is refused where it stands; a
// table of positions without numbers refuses a row that repeats the one
// above it (two atoms at one place) and, where it has a visible end, a row
// beyond the atoms the file counts.
#pragma once

#include <string>
#include <string_view>

#include "qm/output_file.hpp"
#include "rt/array.hpp"
#include "rt/labelled_table.hpp"

namespace lib::qm {

// Element symbols are kept in this many characters; a longer word is cut.
inline constexpr std::size_t symbol_length = 3;

// How the rows of an atom table look.
struct AtomRows {
  std::string table;            // the table in messages: "the table under \"...\""
  int words = 0;                // the words of every row
  std::string_view described;   // what they are: "number, symbol, x, y, z"
  int number = 0;               // the word that holds the atom's number (from 1); 0: none
  // Rows without a number that hold the atom's position: no two follow
  // each other alike (a line doubled, or two atoms at one place).
  bool positions = false;
  bool at_least = false;        // rows may hold more words than these
  bool blank_lines_pass = false;  // blank lines between the rows are passed over
};

// Reads the natom rows of the table whose first row the file stands
// before, each checked against the layout; take(row, i) then takes what it
// needs of atom i's row.
template <class Take>
void read_atom_rows(OutputFile& file, int natom, const AtomRows& layout, Take take) {
  rt::LabelledTable rows = file.table(layout.table);
  if (layout.blank_lines_pass) rows.pass_blank_lines();
  for (int i = 1; i <= natom; ++i) {
    rows.next("the row of atom ", i);
    if (layout.number > 0) rows.require_label(layout.number, i, "atom");
    if (layout.at_least)
      rows.require_at_least(layout.words, layout.described);
    else
      rows.require_words(layout.words, layout.described);
    if (layout.positions) rows.require_not_repeated("two atoms at one place");
    take(rows, i);
  }
  if (layout.number > 0 || layout.positions) rows.require_no_row_again(layout.number, natom);
}

// natom rows; from each, word k (from 1) or words k to k + 2 (x, y, z
// into column i of x).
void read_atomic_number_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<int, 1> values);
void read_mass_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<double, 1> values);
void read_xyz_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<double, 2> x);

// natom rows of element symbols (word k), turned into atomic numbers or
// into the standard masses (most abundant isotope) of the elements. A
// symbol that names no element leaves its entry as it was.
void read_nat_from_symbol_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<int, 1> nat);
void read_masses_from_symbol_rows(OutputFile& file, int natom, const AtomRows& layout, int k,
                                  rt::View<double, 1> mass);

// The text after the first "=" of a line; the whole line when it has none.
std::string_view after_equals(const std::string& line);

// Entries first..last of v as a vector indexed from 1.
rt::View<double, 1> segment(const rt::View<double, 1>& v, int first, int last);

// Angstrom to bohr, in place.
void angstrom_to_bohr(rt::View<double, 2> x);

// The range check of nat_to_symbol: a number outside 0..118 stops the program
// with its message (exit 1).
void check_atomic_numbers(int natom, rt::View<int, 1> nat);

// The end of a reader whose layout has no coordinate table in the file:
// "Error!" and "Can not find coordinate in <program> output file, stop!" on
// standard output, then a line naming the file and the heading it lacks
// (where, if not empty, says where the heading must stand), then exit
// status 1.
[[noreturn]] void stop_without_coordinates(std::string_view program, std::string_view fname,
                                           std::string_view heading, std::string_view where = "");

}  // namespace lib::qm
