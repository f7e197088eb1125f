/*
 * Turns the atom tables of program outputs into numbers in the caller's views. Each reader passes
 * read_atom_rows a small lambda that picks its words from a row whose layout is already checked.
 * The symbol readers collect all symbols in local storage first and convert them afterwards,
 * masses by way of atomic numbers. The remaining helpers cut text, view part of a vector, convert
 * units or end the program.
 */
#include "qm/rows.hpp"

#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm {

namespace {

const char* const axis_names[] = {"x", "y", "z"};

// The strings start empty, so each is filled with blanks to the fixed symbol width.
rt::Array<std::string, 1> symbol_storage(int natom) {
  rt::Array<std::string, 1> symbol("symbol", natom);
  for (std::string& s : symbol) s.assign(symbol_length, ' ');
  return symbol;
}

void read_symbol_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<std::string, 1> symbol) {
  read_atom_rows(file, natom, layout, [&](const rt::LabelledTable& row, int i) {
    symbol(i) = rt::fit(row.word(k), symbol_length);
  });
}

void masses_from_symbols(int natom, const rt::Array<std::string, 1>& symbol, rt::View<double, 1> mass) {
  // 0 is no element, so nat_to_mass leaves the mass of an unknown symbol alone.
  rt::Array<int, 1> nat("nat", natom);
  // nat starts zeroed, and an unknown symbol leaves its zero in place for the next step.
  symbol_to_nat(natom, symbol, nat);
  nat_to_mass(natom, nat, mass);
}

}  // namespace

void read_atomic_number_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<int, 1> values) {
  read_atom_rows(file, natom, layout, [&](const rt::LabelledTable& row, int i) {
    values(i) = row.integer(k, "the atomic number");
  });
}

void read_mass_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<double, 1> values) {
  read_atom_rows(file, natom, layout, [&](const rt::LabelledTable& row, int i) {
    values(i) = row.real(k, "the mass");
  });
}

void read_xyz_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<double, 2> x) {
  read_atom_rows(file, natom, layout, [&](const rt::LabelledTable& row, int i) {
    // With k = 3, words 3, 4 and 5 go to x(1, i), x(2, i) and x(3, i).
    for (int c = 1; c <= 3; ++c) x(c, i) = row.real(k + c - 1, axis_names[c - 1]);
  });
}

// The result points into line, so line must outlive it; "a = 5" gives " 5" with the blank kept.
std::string_view after_equals(const std::string& line) {
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1);
}

// Both ends are checked once, then the address is taken unchecked. For first = 4 and last = 6 the
// result has bounds 1:3 and its element 1 is v(4), sharing v's storage and stride. first must be a
// valid index even when last < first makes the segment empty.
rt::View<double, 1> segment(const rt::View<double, 1>& v, int first, int last) {
  v(first);
  if (last >= first) v(last);
  return rt::View<double, 1>(&v.unchecked(first), {rt::Bounds{1, last - first + 1}}, {v.stride(1)}, v.name());
}

// The loops count from 1, so both dimensions of x need lower bound 1.
void angstrom_to_bohr(rt::View<double, 2> x) {
  for (rt::index_t i = 1; i <= x.extent(2); ++i)
    for (rt::index_t k = 1; k <= x.extent(1); ++k) x(k, i) = x(k, i) / constants::bohr_to_angstrom;
}

void check_atomic_numbers(int natom, rt::View<int, 1> nat) {
  rt::Array<std::string, 1> unused = symbol_storage(natom);
  nat_to_symbol(natom, nat, unused);
}

void read_nat_from_symbol_rows(OutputFile& file, int natom, const AtomRows& layout, int k, rt::View<int, 1> nat) {
  rt::Array<std::string, 1> symbol = symbol_storage(natom);
  read_symbol_rows(file, natom, layout, k, symbol.view());
  symbol_to_nat(natom, symbol, nat);
}

void read_masses_from_symbol_rows(OutputFile& file, int natom, const AtomRows& layout, int k,
                                  rt::View<double, 1> mass) {
  rt::Array<std::string, 1> symbol = symbol_storage(natom);
  read_symbol_rows(file, natom, layout, k, symbol.view());
  masses_from_symbols(natom, symbol, mass);
}

void stop_without_coordinates(std::string_view program, std::string_view fname, std::string_view heading,
                              std::string_view where) {
  rt::write_list(rt::stdout_unit, "Error!");
  rt::write_list(rt::stdout_unit, "Can not find coordinate in " + std::string(program) + " output file, stop!");
  // The two lines above name neither the file nor what it lacks.
  std::string lacks = "The file " + std::string(fname) + " has no line \"" + std::string(heading) + "\"";
  // The separating blank is added here, so where is passed without one.
  if (!where.empty()) lacks += " " + std::string(where);
  rt::write_list(rt::stdout_unit, lacks + "; the geometry is read below that line.");
  rt::error_exit(rt::exit_data_error);
}

}  // namespace lib::qm
