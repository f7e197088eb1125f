// NWChem output.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/line_search.hpp"
#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/labelled_table.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm::nwchem {

namespace {

constexpr std::string_view banner = "NWChem";
constexpr std::string_view geometry = "Geometry";
constexpr std::string_view table_heading = "No.";
constexpr std::string_view coordinates = "Output coordinates in";
constexpr std::string_view projected_hessian = "MASS-WEIGHTED PROJECTED HESSIAN";
// The driver's line on an optimisation that ran out of steps, and the line
// of every error exit.
constexpr std::string_view not_converged = "Failed to converge in maximum number of steps or available time";
constexpr std::string_view error_exit = "current input line :";
constexpr std::string_view first_root = "Root   1";
constexpr std::string_view atom_table = "Atom information";
constexpr std::string_view field_table = "Electrostatic Properties (Atomic Units)";

// Each run begins with the program's banner and ends with its total times;
// runs appended one after another are jobs apart. The tasks of a run share
// its geometries, which are printed (under their heading 'Geometry
// "<name>"') when the input defines them and at each step of an
// optimisation, not by the frequency task: the part of a run read is the
// frequency task whose Hessian is the last, from the heading of its geometry
// (step_begins) to the line on which the task ends. A frequency task begins
// with its module's heading.
constexpr std::string_view run_begins = "Northwest Computational Chemistry Package";
constexpr std::string_view job_starts[] = {run_begins};
constexpr std::string_view hessians[] = {projected_hessian};
constexpr std::string_view run_ends[] = {"Total times  cpu:"};
constexpr std::string_view frequency_task[] = {"NWChem Nuclear Hessian and Frequency Analysis"};
constexpr std::string_view geometry_heading = "Geometry \"";
constexpr std::string_view task_ends = "Task  times";
// Each task a run goes on to after its frequency task begins with the
// heading of its module, once the input module has read the task's
// directives (as it does once more before the run ends): an energy or a
// property task with its SCF, DFT, TDDFT or property module, a gradient with
// its gradient module; an optimisation or another frequency task with its
// own heading first. A module not named here is a task whose kind the
// reader does not know, as is any other heading of the program's (a line
// that begins with "NWChem" over its rule): one cut inside its line,
// misspelt or in lower case.
constexpr StepHeading later_tasks[] = {
    {"NWChem Input Module", StepKind::not_a_step},
    {"NWChem Geometry Optimization", StepKind::may_give_a_state},
    {"NWChem Nuclear Hessian and Frequency Analysis", StepKind::may_give_a_state},
    {"NWChem Finite-difference Hessian", StepKind::may_give_a_state},
    {"NWChem SCF Module", StepKind::no_frequencies},
    {"NWChem DFT Module", StepKind::no_frequencies},
    {"NWChem TDDFT Module", StepKind::no_frequencies},
    {"NWChem Property Module", StepKind::no_frequencies},
    {"NWChem Gradients Module", StepKind::no_frequencies},
    {"NWChem DFT Gradient Module", StepKind::no_frequencies},
    {" Module", StepKind::may_give_a_state},
};

// A run whose input says "echo" echoes it (comments and all) above its
// banner, between a heading and a rule of "=".
std::vector<TextRange> input_deck(std::string_view text) {
  return blocks_between(text, "echo of input deck", "====================");
}

// The Hessian is printed as a lower triangle, ten columns to a block under
// two blank lines, the column numbers and a rule; each row begins with its
// number.
constexpr int columns_per_block = 10;
constexpr int lines_before_column_numbers = 2;
constexpr int lines_after_column_numbers = 1;
// NWChem weights its Hessian with masses in units of 1000 amu (kamu).
constexpr double amu_per_kamu = 1000.0;

// The frequency task's atom table ("Atom information") lists the atoms it
// computed the Hessian of: each one's tag, number, x, y, z (bohr) and mass,
// eight significant digits with D exponents, between a column heading and
// a rule above the rows and a rule below them. It is the geometry of the
// step, however many other geometries the run printed before or after.
constexpr std::string_view atom_table_rule = "---";
const AtomRows atom_table_rows{.table = "the table under \"Atom information\"",
                               .words = 6,
                               .described = "tag, number, x, y, z, mass",
                               .number = 2};

// A geometry's table is printed in the units of its input block: "Output
// coordinates in angstroms (scale by 1.889725989 to convert to a.u.)", or
// "in a.u." (units au or bohr), "in picometer", "in nanometer".
struct CoordinateUnit {
  std::string_view printed;
  double angstrom;  // angstrom per unit; 0 for bohr, read as printed
};
constexpr CoordinateUnit coordinate_units[] = {
    {"angstroms", 1.0}, {"a.u.", 0.0}, {"picometer", 0.01}, {"nanometer", 10.0}};

// The unit of the table a heading "Output coordinates in ..." begins; null
// for one the reader does not know.
const CoordinateUnit* unit_of_heading(std::string_view heading) {
  const std::size_t at = heading.find(coordinates);
  if (at == std::string_view::npos) return nullptr;
  std::vector<std::string_view> words;
  rt::split_words(heading.substr(at + coordinates.size()), words);
  for (const CoordinateUnit& unit : coordinate_units)
    if (!words.empty() && words.front() == unit.printed) return &unit;
  return nullptr;
}

double in_bohr(double value, const CoordinateUnit& unit) {
  return unit.angstrom == 0.0 ? value : value * unit.angstrom / constants::bohr_to_angstrom;
}

// Which geometry of the run is the frequency step's (step_begins): the
// positions of a table, in bohr, as the text holds them.
using Positions = std::vector<double>;

// The line that begins at offset at, as the readers read it: without the
// CRs of a CRLF line end (rt::line_in_text), so that a file written with
// them reads as its copy with LF line ends.
std::string_view line_at(std::string_view text, std::size_t at) {
  return at < text.size() ? rt::line_in_text(text, at).chars : std::string_view();
}
std::size_t line_after(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// A row of a geometry's table holds the atom's number, its tag, its charge
// and x, y, z. NWChem prints the tag "H_b" of a zmatrix geometry as "H b":
// the words between the number and the last four are the tag's, when none of
// them is a number (a number split by a blank is no tag). The count of the
// tag's words; 0 for a row of another layout.
constexpr int geometry_row_words = 6;
// word(k) is the row's k'th word, from 1.
template <class Word>
int words_of_tag(int count, Word word) {
  if (count < geometry_row_words) return 0;
  const int tag_words = count - geometry_row_words + 1;
  double v = 0.0;
  for (int k = 3; k <= tag_words + 1; ++k)
    if (rt::word_to_real(word(k), v)) return 0;
  return tag_words;
}
int words_of_tag(const std::vector<std::string_view>& words) {
  return words_of_tag(static_cast<int>(words.size()),
                      [&](int k) { return words[static_cast<std::size_t>(k - 1)]; });
}

// Words first_word..first_word + 2 of a row as x, y, z in bohr.
bool take_position(const std::vector<std::string_view>& word, std::size_t words, std::size_t first_word,
                   const CoordinateUnit& unit, Positions& xyz) {
  if (word.size() != words) return false;
  for (std::size_t k = first_word; k < first_word + 3; ++k) {
    double v = 0.0;
    if (!rt::word_to_real(word[k], v)) return false;
    xyz.push_back(in_bohr(v, unit));
  }
  return true;
}

std::optional<Positions> atom_table_positions(std::string_view text, std::size_t heading) {
  constexpr CoordinateUnit bohr = {"a.u.", 0.0};
  std::size_t at = line_after(text, line_after(text, line_after(text, heading)));
  Positions xyz;
  std::vector<std::string_view> words;
  for (; at < text.size(); at = line_after(text, at)) {
    const std::string_view row = line_at(text, at);
    if (rt::adjustl(row).starts_with(atom_table_rule)) return xyz;
    rt::split_words(row, words);
    if (!take_position(words, 6, 2, bohr, xyz)) return std::nullopt;
  }
  return std::nullopt;
}

// Under the heading of a geometry: "Output coordinates in <unit>", a few
// lines further the column heading "No. Tag Charge X Y Z" and a rule, then a
// row per atom up to a blank line.
std::optional<Positions> geometry_positions(std::string_view text, std::size_t heading) {
  constexpr int lines_to_table = 8;
  std::size_t at = heading;
  const CoordinateUnit* unit = nullptr;
  for (int k = 0; k < lines_to_table && at < text.size() && unit == nullptr; ++k) {
    at = line_after(text, at);
    unit = unit_of_heading(line_at(text, at));
  }
  if (unit == nullptr) return std::nullopt;
  for (int k = 0; k < lines_to_table && at < text.size(); ++k) {
    at = line_after(text, at);
    if (line_at(text, at).find(table_heading) != std::string_view::npos) break;
  }
  Positions xyz;
  std::vector<std::string_view> words;
  for (at = line_after(text, line_after(text, at)); at < text.size(); at = line_after(text, at)) {
    const std::string_view row = line_at(text, at);
    if (rt::trim(row).empty()) return xyz;
    rt::split_words(row, words);
    const int tag_words = words_of_tag(words);
    if (tag_words < 1 || !take_position(words, words.size(), 3 + static_cast<std::size_t>(tag_words - 1), *unit, xyz))
      return std::nullopt;
  }
  return std::nullopt;
}

// The same positions as the atom table prints them: to its eight
// significant digits (5e-8 of the leading digit) and the geometry table's
// eight decimals of an angstrom, well inside 1e-6 bohr; the geometries of
// two steps of a run (an optimisation's last two, say) lie farther apart.
bool same_positions(const Positions& table, const Positions& atoms) {
  if (table.size() != atoms.size()) return false;
  for (std::size_t k = 0; k < atoms.size(); ++k)
    if (!(std::fabs(table[k] - atoms[k]) <= 1.0e-6 + 1.0e-7 * std::fabs(atoms[k]))) return false;
  return true;
}

// The geometry a heading prints: 'Geometry "g1" -> ""' is the input's
// geometry g1; 'Geometry "geometry" -> "g2"' is g2 under the name a task
// takes ("set geometry g2").
std::string_view geometry_name(std::string_view heading) {
  std::vector<std::string_view> quoted;
  for (std::size_t open = heading.find('"'); open != std::string_view::npos && quoted.size() < 2;) {
    const std::size_t close = heading.find('"', open + 1);
    if (close == std::string_view::npos) break;
    quoted.push_back(heading.substr(open + 1, close - open - 1));
    open = heading.find('"', close + 1);
  }
  if (quoted.size() == 2 && !rt::trim(quoted[1]).empty()) return rt::trim(quoted[1]);
  return quoted.empty() ? std::string_view() : rt::trim(quoted[0]);
}

// The part of a run read begins at the heading of the frequency step's
// geometry: of the geometries printed before its atom table, the last one
// of the name of the last one whose positions the atom table prints (the
// input's block, or an optimisation's last step; not a block the input
// defines for a later task, nor another named geometry). A run that printed
// no geometry (a restart whose input has no geometry block) is read from
// the atom table. Where no geometry the run printed is the atom table's, or
// the run has no atom table, the last geometry printed before the Hessian.
std::size_t step_begins(std::string_view text, std::size_t job_begin, std::size_t hessian) {
  const std::vector<std::size_t> headings = lines_holding(text, geometry_heading, job_begin, hessian);
  const std::size_t last_printed = headings.empty() ? job_begin : headings.back();
  const std::vector<std::size_t> atom_tables = lines_holding(text, atom_table, job_begin, hessian);
  if (atom_tables.empty()) return last_printed;
  const std::optional<Positions> atoms = atom_table_positions(text, atom_tables.back());
  if (!atoms) return last_printed;
  std::vector<std::size_t> before;
  for (const std::size_t h : headings)
    if (h < atom_tables.back()) before.push_back(h);
  if (before.empty()) return atom_tables.back();
  for (auto h = before.rbegin(); h != before.rend(); ++h) {
    const std::optional<Positions> printed = geometry_positions(text, *h);
    if (!printed || !same_positions(*printed, *atoms)) continue;
    const std::string_view name = geometry_name(line_at(text, *h));
    for (auto g = before.rbegin(); g != before.rend(); ++g)
      if (geometry_name(line_at(text, *g)) == name) return *g;
  }
  return last_printed;
}

// Where the part read begins (step_begins): at the heading of the
// frequency step's geometry, the first table of the part, or at its atom
// table. A file read whole (without a Hessian) has its first table for the
// atoms and its last for the geometry, an optimisation's last step.
enum class Source { first_table, last_table, atom_table };

Source geometry_source(OutputFile& file) {
  Source source = Source::last_table;
  if (file.read_line()) {
    if (rt::contains(file.line(), atom_table)) source = Source::atom_table;
    if (rt::contains(file.line(), geometry_heading)) source = Source::first_table;
  }
  file.rewind();
  return source;
}

// The rows of the atom table the part begins with.
void find_atom_table_rows(OutputFile& file) {
  file.require(file.find(atom_table), atom_table);
  file.skip_lines(2);
}

// Under the "No." heading of a geometry table: a rule, then one row per atom
// (number, tag, charge, x, y, z) up to a blank line; in the atom table, the
// rows up to its rule.
void natom(OutputFile& file, int& natom, int& info) {
  const bool atom_rows = geometry_source(file) == Source::atom_table;
  if (atom_rows) {
    find_atom_table_rows(file);
  } else {
    if (!file.find(geometry) || !file.find(table_heading)) return;
    file.skip_lines(1);
  }
  int count = 0;
  for (;;) {
    file.next_line();
    if (atom_rows ? rt::adjustl(file.line()).starts_with(atom_table_rule) : rt::is_blank(file.line())) break;
    ++count;
  }
  natom = count;
  info = 0;
}

// A coordinate table: its rows (the atom's number, its tag, its charge and
// x, y, z, up to a blank line), named in messages by its heading, and the
// unit of its positions (null for one the reader does not know).
struct CoordinateTable {
  AtomRows rows;
  const CoordinateUnit* unit;
  int heading_line;
  std::string heading;
};

// The words of a geometry's row that its tag takes (words_of_tag); a row of
// more words that are not a tag's is refused as a row of the wrong count.
int tag_words_of_row(rt::LabelledTable& row, const AtomRows& rows) {
  const int tag_words = words_of_tag(row.words(), [&](int k) { return row.word(k); });
  if (tag_words < 1) row.require_words(rows.words, rows.described);
  return tag_words;
}

// The first (last == false) or last coordinate table; the file stands
// before its rows.
CoordinateTable find_coordinate_rows(OutputFile& file, bool last) {
  if (!(last ? file.find_last(coordinates) : file.find(coordinates)))
    file.fail("no line with \"Output coordinates in angstroms\" (nor in a.u., picometer or nanometer)");
  std::string_view heading = rt::trim(file.line());
  heading = rt::trim(heading.substr(0, heading.find(" (scale")));
  CoordinateTable table{.rows = {.table = "the table under \"" + std::string(heading) + "\"",
                                 .words = geometry_row_words,
                                 .described = "number, tag, charge, x, y, z",
                                 .number = 1,
                                 .at_least = true},
                        .unit = unit_of_heading(file.line()),
                        .heading_line = file.line_number(),
                        .heading = std::string(heading)};
  file.require(file.find(table_heading), table_heading);
  file.skip_lines(1);
  return table;
}

// NWChem takes an atom's element from the tag the input gives it: an
// element's symbol or name ("O", "carbon"), or a label that begins with a
// symbol ("O1", "H_a", "Hx"; two letters before one: "Ho1" is holmium),
// and prints the element's nuclear charge beside the tag (or the charge
// the input sets). A tag that begins with "Bq" (a ghost atom) or "X" (a
// dummy centre) names no element: its charge is 0 and it has no mass.
//
// So an atom's element is its tag's where the tag is a symbol (as every
// other layout reads symbols); else the element of the charge printed
// beside it, where the tag begins with that element's symbol. Any other
// atom (a ghost, a dummy centre, a charge set by hand beside a label, a name
// such as "iron" that does not begin with its symbol) would silently lose
// its mass rules and bonds: the run stops there.
struct TagRow {
  std::string tag, charge;
  std::size_t line = 0;
};

bool begins_with_any_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && rt::same_text(rt::to_lower(text.substr(0, start.size())), rt::to_lower(start));
}

bool ghost_or_dummy(std::string_view tag) { return begins_with_any_case(tag, "bq") || begins_with_any_case(tag, "x"); }

// The element of a tag that is no element's symbol; 0 for none.
int element_of_label(const TagRow& row) {
  // "Bq5" with a charge of 5 set by hand is a ghost atom, not boron.
  if (begins_with_any_case(row.tag, "bq")) return 0;
  double charge = 0.0;
  if (!rt::word_to_real(row.charge, charge) || !(charge >= 1.0 && charge <= max_atomic_number) ||
      charge != std::floor(charge))
    return 0;
  const int z = static_cast<int>(charge);
  return begins_with_any_case(row.tag, element_symbols[static_cast<std::size_t>(z)]) ? z : 0;
}

[[noreturn]] void stop_on_tag(const OutputFile& file, const TagRow& row, int atom) {
  const std::string why = ghost_or_dummy(row.tag)
                              ? "is a ghost atom (Bq) or a dummy centre (X), no element."
                              : "is no element: a tag names its element when it begins with the element's symbol "
                                "and stands beside that element's nuclear charge.";
  rt::write_list(rt::stdout_unit, "Error! Atom " + std::to_string(atom) + " of " + file.name() + " (line " +
                                      std::to_string(row.line) + "), tagged " + rt::excerpt(row.tag, 20) +
                                      " with nuclear charge " + rt::excerpt(row.charge, 20) + ", " + why);
  rt::write_list(rt::stdout_unit, "Its masses, isotopes and bonds cannot be known. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A symbol stands beside its element's nuclear charge, or a smaller one
// where an effective core potential takes the charge of the core's
// electrons. A charge above the element's (tag N, charge 20) is another
// element's: the row is damaged, and which of the two is right cannot be
// told.
bool above_the_element(const TagRow& row, int z) {
  double charge = 0.0;
  return rt::word_to_real(row.charge, charge) && charge > z;
}

[[noreturn]] void stop_on_foreign_charge(const OutputFile& file, const TagRow& row, int atom, int z) {
  double charge = 0.0;
  rt::word_to_real(row.charge, charge);
  const int held = static_cast<int>(charge);
  const bool element = charge == std::floor(charge) && held >= 1 && held <= max_atomic_number;
  rt::write_list(rt::stdout_unit,
                 "Error! Atom " + std::to_string(atom) + " of " + file.name() + " (line " + std::to_string(row.line) +
                     "), tagged " + rt::excerpt(row.tag, 20) + " (nuclear charge " + std::to_string(z) +
                     "), stands beside nuclear charge " + rt::excerpt(row.charge, 20) +
                     (element ? " (that of " + std::string(rt::trim(element_symbols[static_cast<std::size_t>(held)])) + ")" : "") +
                     ": the row is damaged, and which element the atom is cannot be told.");
  rt::write_list(rt::stdout_unit, "Mend the tag or the charge, or run the task again. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A nuclear charge is a number above 0: only a ghost atom or a dummy centre
// stands beside 0. NaN, Infinity, 0 beside an element's tag or a charge
// below 0 is no charge a run computed with: the row is refused as
// unreadable (status 2), naming its line.
void require_nuclear_charge(const rt::LabelledTable& row, const TagRow& tag, int word) {
  const double charge = row.finite(word, "the nuclear charge");
  if (charge > 0.0 || (charge == 0.0 && ghost_or_dummy(tag.tag))) return;
  row.refuse("the nuclear charge " + std::string(rt::excerpt(tag.charge, 20)) + " beside the tag " +
             std::string(rt::excerpt(tag.tag, 20)) + " is not above 0: no nucleus has it");
}

// The atomic numbers of the natom rows of a coordinate table (the file
// stands before them).
void read_tagged_elements(OutputFile& file, int natom, const AtomRows& rows, rt::View<int, 1> nat) {
  rt::Array<std::string, 1> symbol("symbol", natom);
  std::vector<TagRow> tags(static_cast<std::size_t>(natom));
  read_atom_rows(file, natom, rows, [&](rt::LabelledTable& row, int a) {
    const int tag_words = tag_words_of_row(row, rows);
    TagRow& tag = tags[static_cast<std::size_t>(a - 1)];
    for (int k = 2; k <= 1 + tag_words; ++k) tag.tag += std::string(k == 2 ? "" : "_") + std::string(row.word(k));
    symbol(a) = rt::fit(tag.tag, symbol_length);
    tag.charge = row.word(2 + tag_words);
    tag.line = row.line_number();
    require_nuclear_charge(row, tag, 2 + tag_words);
  });
  // 0 is no element: the tags that are no symbol keep it.
  rt::Array<int, 1> of_symbol("nat", natom);
  symbol_to_nat(natom, symbol, of_symbol);
  for (int a = 1; a <= natom; ++a) {
    const TagRow& tag = tags[static_cast<std::size_t>(a - 1)];
    const int z = of_symbol(a) > 0 ? of_symbol(a) : element_of_label(tag);
    if (z == 0) stop_on_tag(file, tag, a);
    if (of_symbol(a) > 0 && above_the_element(tag, z)) stop_on_foreign_charge(file, tag, a, z);
    nat(a) = z;
  }
}

// The atomic numbers of the atoms: of the atom table the part read begins
// with (which prints the elements' symbols; a ghost atom's "bq" names none
// and keeps its entry), else of the tags of the first coordinate table.
void read_elements(OutputFile& file, int natom, rt::View<int, 1> nat) {
  if (geometry_source(file) == Source::atom_table) {
    find_atom_table_rows(file);
    read_nat_from_symbol_rows(file, natom, atom_table_rows, 1, nat);
    return;
  }
  const CoordinateTable table = find_coordinate_rows(file, false);
  read_tagged_elements(file, natom, table.rows, nat);
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  read_elements(file, natom, nat);
  info = 0;
}

constexpr std::string_view axis_names[] = {"x", "y", "z"};

std::string three_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 1000.0 ? "%.0f" : "%.3g", v);
  return text;
}

// The size of a set of positions: the root of the sum of their squared
// distances from their centre.
double spread(const Positions& xyz) {
  const std::size_t n = xyz.size() / 3;
  double centre[3] = {0.0, 0.0, 0.0};
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t k = 0; k < 3; ++k) centre[k] += xyz[3 * a + k] / static_cast<double>(n);
  double sum = 0.0;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t k = 0; k < 3; ++k) sum += (xyz[3 * a + k] - centre[k]) * (xyz[3 * a + k] - centre[k]);
  return std::sqrt(sum);
}

// A geometry's table must be in the unit its heading names. The frequency
// task's atom table prints the same atoms in bohr: where the part read holds
// one, the table's size in bohr must be the atom table's, not that of
// another unit's numbers. Their sizes differ by a few percent at most where
// the table is another step's geometry (an optimisation's); the nearest
// other unit (a.u. against angstroms) is a factor 1.89 away, so a table
// whose size lies nearer another unit's factor than 1 was printed in that
// unit, and the heading is damaged: the run stops (status 1), naming the
// heading, its line and the unit the numbers fit.
void require_unit_of_table(OutputFile& file, int natom, const CoordinateTable& table, const rt::View<double, 2>& x) {
  file.rewind();
  const std::string_view text = rt::text_ahead(file.unit());
  // The task prints its atom table before its Hessian: the search stops
  // there, not passing over the Hessian's megabytes.
  const std::size_t found = find_marker(text, 0, atom_table);
  if (found == std::string_view::npos) return;
  const std::size_t before = text.rfind('\n', found);
  const std::optional<Positions> atoms =
      atom_table_positions(text, before == std::string_view::npos ? 0 : before + 1);
  if (!atoms || atoms->size() != 3 * static_cast<std::size_t>(natom)) return;
  Positions printed;
  for (int a = 1; a <= natom; ++a)
    for (int k = 1; k <= 3; ++k) printed.push_back(x(k, a));
  const double size = spread(*atoms);
  if (!(size > 0.0)) return;
  const double ratio = spread(printed) / size;
  const CoordinateUnit* fits = table.unit;
  double nearest = std::fabs(std::log(ratio));
  for (const CoordinateUnit& unit : coordinate_units) {
    // A table in unit, read in the heading's unit, is this many times too
    // large.
    const double factor = in_bohr(1.0, *table.unit) / in_bohr(1.0, unit);
    if (std::fabs(std::log(ratio / factor)) < nearest) {
      nearest = std::fabs(std::log(ratio / factor));
      fits = &unit;
    }
  }
  if (fits == table.unit) return;
  rt::write_line(rt::stdout_unit,
                 "Error! " + file.name() + ", line " + std::to_string(table.heading_line) + ": the heading \"" +
                     rt::excerpt(table.heading, 72) + "\" stands over a table whose numbers are in " +
                     std::string(fits->printed) + ": read in " + std::string(table.unit->printed) +
                     ", its atoms lie " + three_digits(ratio) +
                     " times as far apart as in the frequency task's atom table (\"" + std::string(atom_table) +
                     "\", in bohr).");
  rt::write_line(rt::stdout_unit, "The heading is damaged: mend its unit word, or run the task again. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  const Source source = geometry_source(file);
  if (source == Source::atom_table) {
    find_atom_table_rows(file);
    read_xyz_rows(file, natom, atom_table_rows, 3, x);
  } else {
    const CoordinateTable table = find_coordinate_rows(file, source == Source::last_table);
    if (table.unit == nullptr)
      file.fail("line " + std::to_string(table.heading_line) + " prints the coordinates in a unit the reader does "
                "not know (angstroms, a.u., picometer, nanometer): \"" + rt::excerpt(table.heading, 72) + "\"");
    read_atom_rows(file, natom, table.rows, [&](rt::LabelledTable& row, int a) {
      const int tag_words = tag_words_of_row(row, table.rows);
      for (int k = 1; k <= 3; ++k) x(k, a) = in_bohr(row.real(2 + tag_words + k, axis_names[k - 1]), *table.unit);
    });
    require_unit_of_table(file, natom, table, x);
  }
  info = 0;
}

// The masses of the elements of the atoms; a frequency task run with masses
// of its own states them in its atom table (hessian_masses), and
// qm_file_mass takes them from there.
void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  rt::Array<int, 1> z("nat", natom);
  read_elements(file, natom, z.view());
  nat_to_mass(natom, z, mass);
  info = 0;
}

// The vibrational analysis lists the atoms with the masses it weights the
// Hessian with, those of "mass" lines in the input included: under the
// heading a column header and a rule, then per atom its tag, number, x, y, z
// and mass (eight significant digits, D exponents). The last table is the
// frequency task's, as the last Hessian is.
void hessian_masses(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find_last(atom_table)) return;
  file.skip_lines(2);
  read_mass_rows(file, natom, atom_table_rows, 6, mass);
  info = 0;
}

// A run without the Hessian: one that NWChem ended on an error (an
// optimisation that did not converge, say) before its frequency task is
// named as such, with NWChem's own lines; any other as holding no frequency
// calculation. An error exit prints its message between two rules, then a
// rule and "current input line :" with the input line of the task.
[[noreturn]] void no_hessian(OutputFile& file) {
  std::string said;
  if (file.find_last(not_converged))
    said = "its optimisation did not converge (line " + std::to_string(file.line_number()) + ": \"" +
           std::string(not_converged) + "\")";
  if (file.find_last(error_exit)) {
    const int at = file.line_number();
    std::string what, task;
    for (int k = 0; k < 4; ++k) file.step_back();
    if (file.read_line() && file.line_number() == at - 3) what = std::string(rt::trim(rt::adjustl(file.line())));
    if (what.empty() || what.starts_with("---")) what.clear();
    if (file.find(error_exit) && file.read_line()) task = std::string(rt::trim(rt::adjustl(file.line())));
    said += std::string(said.empty() ? "" : ", and ") + "it ended with an error" +
            (what.empty() ? "" : ": \"" + std::string(rt::trim(what.substr(0, what.find("   ")))) + "\"") +
            " (line " + std::to_string(at - 3) + ")" + (task.empty() ? "" : " at its input line \"" + task + "\"");
  }
  if (said.empty()) file.require_hessian(false, projected_hessian);
  const bool converged = said.starts_with("it ended");
  file.refuse("no line with \"" + std::string(projected_hessian) +
              "\": the file holds no frequency calculation, since the NWChem run stopped before its Hessian: " + said +
              (converged ? ". Mend the error, then rerun"
                         : ". Rerun the optimisation to convergence (more steps: maxiter in the driver block), then "
                           "the frequency task"));
}

// The frequency task prints only the mass-weighted, projected Hessian
// (hartree/bohr^2/kamu); the last one printed is the frequency task's. It is
// turned back into Cartesian force constants with the masses of the atoms
// that weighted it (qm_file_mass); the projection stays in it.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& sqtmass, rt::View<double, 2> fc, int& info) {
  if (!file.find_last(projected_hessian)) no_hessian(file);
  file.skip_lines(1);
  read_lower_triangle_blocks(file, n3, columns_per_block, lines_before_column_numbers, lines_after_column_numbers,
                             {}, "the Hessian under \"" + std::string(projected_hessian) + "\"", fc);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      fc(i, j) = fc(i, j) * sqtmass(i) * sqtmass(j);
      if (j != i) fc(j, i) = fc(i, j);
    }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc(i, j) = fc(i, j) / amu_per_kamu;
  info = 0;
}

// The charges are the atomic numbers of the elements of the first
// coordinate table's tags.
void nacme(OutputFile& file, const Coupling& c, int& info) {
  const CoordinateTable table = find_coordinate_rows(file, false);
  read_tagged_elements(file, c.natom, table.rows, c.nat);
  for (int a = 1; a <= c.natom; ++a) c.charge(a) = c.nat(a);
  file.require(file.find(first_root), first_root);
  file.read_from_text(std::string_view(file.line()).substr(24, 31), 0, c.e_vert);
  file.require(file.find_blank_free(field_table), field_table);
  file.require(file.find_digits_line(), "first row under \"" + std::string(field_table) + "\"");
  file.step_back();
  // The field rows: the centre's number, its tag and x, y, z.
  read_xyz_rows(file, c.natom, {.table = "the table under \"" + std::string(field_table) + "\"", .words = 5,
                                .described = "centre, tag, x, y, z", .number = 1, .at_least = true},
                3, c.tranele);
  coupling_from_field(file, c);
  info = 0;
}

}  // namespace

// "Northwest Computational Chemistry Package (NWChem) 7.0.2": word 6.
bool detect(OutputFile& file, const Detection& result) {
  return file.find(banner) && result.settle("NWCHEM", file.word_of_line(6), 0);
}

const FormatReaders readers{.type = "NWCHEM",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .hessian_masses = hessian_masses,
                            .fc = fc,
                            .nacme = nacme,
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .closing = run_ends,
                                     .frequency_signs = frequency_task,
                                     .step_begins = step_begins,
                                     .part_end = task_ends,
                                     .input_echo = input_deck,
                                     .later_steps = later_tasks,
                                     .heading_word = banner}};

}  // namespace lib::qm::nwchem
