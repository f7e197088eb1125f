// nimbrel: the vibronic coupling of each normal mode from the atomic
// charges, the normal modes and the transition electric field at the nuclei.
//
// Three console questions: the kind of frequency output (t: Turbomole, g:
// Gaussian), its name, and the name of the Gaussian output that holds the
// transition electric field at the atoms ("Electrostatic Properties"). The
// coupling of mode k is
//   vif(k) = (1 / sqrt(mu_k)) sum_i Z_i (F_i . L_ik)
// with the reduced mass mu_k (amu), the charge Z_i of atom i (Turbomole: the
// charge column of its atom table; Gaussian: the atomic number), the field
// F_i at atom i and the coefficients L_ik of atom i in mode k, as printed.
// nimbrel.log gets one record "(I5,2x,F13.8,3x,F10.4)" per mode: k, vif(k)
// and its frequency in cm-1; the console gets "norm = " and
// sqrt(sum vif(k)^2 / 1822.88853) in "f18.14". Everything is read before
// nimbrel.log is written, and the log appears whole or not at all. A
// Turbomole mode block whose frequency or reduced-mass record is not where
// the layout puts it, a reduced mass that is not positive, or a coupling,
// frequency or norm that would not read back as a number stops the program
// (exit 1) with a message naming the line or the quantity, before the log
// is opened.
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "file/line_search.hpp"
#include "geometry/usable_values.hpp"
#include "rt/array.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/main.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace nimbrel {

namespace {

// Electron masses per atomic mass unit.
constexpr double amu_to_electron_mass = 1822.88853;

// The result file, in the working directory.
constexpr const char* log_file = "nimbrel.log";

constexpr std::size_t record_length = 100;
// The file names answered, held whole however long their paths.
constexpr std::size_t name_length = rt::file_name_capacity;
// A first answer other than t or g is asked for again, this many times in all.
constexpr int kind_attempts = 3;
// Turbomole prints six modes to a block, Gaussian three.
constexpr int turbomole_block = 6;
constexpr int gaussian_block = 3;

const rt::ReadFormat charge_format("(55x,f9.3)");
const rt::ReadFormat field_format("(24x,3f14.6)");
const rt::ReadFormat tm_frequency_format("(20x,6f9.2)");
const rt::ReadFormat tm_mode_format("(20x,6f9.5)");
const rt::ReadFormat tm_reduced_mass_format("(20x,6f9.3)");
const rt::Format log_row("(I5,2x,F13.8,3x,F10.4)");
const rt::Format norm_line("('norm = ',f18.14)");
const rt::Format atom_count_line("('Number of atoms :  ',i10)");

// What the frequency output gives.
struct Modes {
  int natm = 0;
  int nmode = 0;
  rt::Array<double, 1> acha{"acha"};      // charge of each atom
  rt::Array<double, 1> freq{"freq"};      // cm-1
  rt::Array<double, 1> aredm{"aredm"};    // amu
  rt::Array<double, 2> lcarti{"lcarti"};  // 3 natm x nmode
};

void allocate(Modes& m) {
  const int ncart = 3 * m.natm;
  m.nmode = ncart - 6;
  const int n = std::max(m.nmode, 0);
  m.acha.allocate(m.natm);
  m.freq.allocate(n);
  m.aredm.allocate(n);
  m.lcarti.allocate(ncart, n);
}

std::string next_record(int unit) {
  std::string line(record_length, ' ');
  if (!rt::read_line(unit, line, record_length)) rt::runtime_error("end of file in '" + rt::unit_path(unit) + "'");
  return line;
}

void skip_records(int unit, int count) {
  for (int i = 0; i < count; ++i) next_record(unit);
}

// Reads records until columns b to e hold word; the record is returned and
// the unit stands after it. The end of the file is a run-time error.
std::string find_columns(int unit, int b, int e, std::string_view word) {
  std::string line(record_length, ' ');
  if (!lib::search_word(unit, b, e, word, line))
    rt::runtime_error("end of file in '" + rt::unit_path(unit) + "' (after its line " +
                      std::to_string(rt::line_position(unit)) + ") while searching for \"" + std::string(word) + "\"");
  return line;
}

// The next record whose first characters are keyword without its trailing
// blanks (its leading blanks count); returns it.
std::string searchkey(std::string_view keyword, int iunt) {
  const std::string_view key = rt::trim(keyword);
  return find_columns(iunt, 1, static_cast<int>(key.size()), key);
}

// The axis labels of the rows of Turbomole's mode blocks.
constexpr std::string_view mode_axes[] = {"x", "y", "z"};
// The labels of those rows stand in their first 20 columns.
constexpr std::size_t mode_label_columns = 20;

// The block's columns first..last of a vector or of the matrix rows.
rt::View<double, 1> entries(rt::Array<double, 1>& v, int first, int last) {
  return rt::View<double, 1>(&v(first), {rt::Bounds{1, last - first + 1}}, {1}, v.name());
}
rt::View<double, 1> row_entries(rt::Array<double, 2>& a, int row, int first, int last) {
  const rt::View<double, 2> whole = a.view();
  a(row, last);
  return rt::View<double, 1>(&a(row, first), {rt::Bounds{1, last - first + 1}}, {whole.stride(2)}, a.name());
}

// Coefficient r of mode k, just read from the line the unit read last.
void require_usable_coefficient(const Modes& m, int unit, int r, int k) {
  lib::require_usable_as(lib::AtomValue::mode_coefficient, m.lcarti(r, k), [&] {
    return std::pair{rt::quoted(rt::unit_path(unit)) + ", line " + std::to_string(rt::line_position(unit)),
                     "coefficient " + std::to_string(r) + " of mode " + std::to_string(k)};
  });
}

// One row per atom: x, y, z and the columns its heading names (words more
// than the heading, whose "atomic coordinates" stands over three), the
// charge in columns 56 to 64. A row that gained or lost a word, a blank
// line, or a row that repeats the one above it (a line doubled) is refused,
// since every charge after it would be read one row off.
void readacharge(Modes& m, int nfile, const std::string& heading) {
  rt::LabelledTable rows(nfile, "the atom table");
  std::vector<std::string_view> heading_words;
  rt::split_words(heading, heading_words);
  for (int i = 1; i <= m.natm; ++i) {
    rows.next("the row of atom ", i);
    rows.require_words(static_cast<int>(heading_words.size()) + 1, "x, y, z and the columns its heading names");
    rows.require_not_repeated("two atoms at one place");
    rt::FixedReader::of_last_line(nfile).read_row(charge_format, m.acha(i));
  }
  rows.require_no_row_again(0, m.natm);
}

// Reads the next record, which must hold label in columns b to e: otherwise
// a line inserted or missing in the block (or another atom count) has moved
// the records, and the program stops naming the file and the line.
void labelled_record(int unit, int b, int e, std::string_view label, int first, int last) {
  const std::string line = next_record(unit);
  if (rt::same_text(std::string_view(line).substr(static_cast<std::size_t>(b - 1), static_cast<std::size_t>(e - b + 1)),
                    label))
    return;
  rt::write_line(rt::stdout_unit, " Error! " + rt::unit_path(unit) + ", line " + std::to_string(rt::line_position(unit)) +
                                      ": the " + std::string(label) + " record of modes " + std::to_string(first) +
                                      " to " + std::to_string(last) + " should stand here, but the line reads " +
                                      rt::quoted(rt::trim(line)) +
                                      ". A line inserted or missing in the mode block? Stop!");
  rt::error_exit(rt::exit_data_error);
}

// Blocks of six modes: four records, the frequencies, ten records, one
// record per Cartesian coordinate (labelled by atom and axis in its first
// 20 columns), a blank record, the reduced masses.
void readnormmode(Modes& m, int nfile) {
  const int ncart = 3 * m.natm;
  for (int first = 1; first <= m.nmode; first += turbomole_block) {
    const int last = std::min(first + turbomole_block - 1, m.nmode);
    skip_records(nfile, 4);
    labelled_record(nfile, 6, 14, "frequency", first, last);
    rt::FixedReader::of_last_line(nfile).read_row(tm_frequency_format, entries(m.freq, first, last));
    skip_records(nfile, 10);
    rt::LabelledTable rows(nfile, "the block of modes " + std::to_string(first) + " to " + std::to_string(last));
    for (int r = 1; r <= ncart; ++r) {
      rows.next_in_columns("the row of atom " + std::to_string((r - 1) / 3 + 1) + ", " +
                               std::string(mode_axes[(r - 1) % 3]),
                           1, mode_label_columns);
      rows.require_coordinate_labels((r - 1) / 3 + 1, (r - 1) % 3, mode_axes);
      rt::FixedReader::of_last_line(nfile).read_row(tm_mode_format, row_entries(m.lcarti, r, first, last));
      for (int k = first; k <= last; ++k) require_usable_coefficient(m, nfile, r, k);
    }
    rows.require_blank("the blank line after the rows");
    labelled_record(nfile, 1, 12, "reduced mass", first, last);
    rt::FixedReader::of_last_line(nfile).read_row(tm_reduced_mass_format, entries(m.aredm, first, last));
    rt::require_uncut_last_line(nfile);
  }
}

Modes read_turbomole(const std::string& ffreq) {
  Modes m;
  const int unit = rt::get_free_fid();
  rt::open_read(unit, ffreq);
  std::string word(record_length, ' ');
  rt::ListReader(find_columns(unit, 4, 9, "total:")).read(rt::chars(word, record_length), m.natm);
  rt::rewind(unit);
  allocate(m);
  searchkey("              | Atomic coordinate, charge and isotop information |", unit);
  // The column heading stands in column 15, under the frame of the section
  // title, in every Turbomole version's atom table.
  const std::string heading = searchkey("              atomic coordinates", unit);
  readacharge(m, unit, heading);
  searchkey("          NORMAL MODES and VIBRATIONAL FREQUENCIES", unit);
  searchkey("reduced mass", unit);
  readnormmode(m, unit);
  rt::close(unit);
  return m;
}

// Whether a word is a value of a property row: a number as Gaussian's F
// fields print it (a sign, digits and a point, told by one pass over its
// characters), any other number, or the asterisks of a field the value
// overflowed.
bool property_value(std::string_view word) {
  std::size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9')
      digits = true;
    else if (c == '.' && !point)
      point = true;
    else
      break;
  }
  if (digits && i == word.size()) return true;
  if (word.find_first_not_of('*') == std::string_view::npos) return true;
  double number = 0;
  return rt::word_to_real(word, number);
}

// Whether the row just read, between a block's reduced masses and its
// atoms, is one more property of the block's modes as Gaussian prints it:
// a name that begins with a letter, closed by dashes ("Frc consts  --",
// "IR Inten    --", "Raman Activ --", "Depolar (P) --", "IRC Coupling -",
// "Dep-P Fr= 1--"), then one value per mode. The dashes that close the name
// are the first run followed by a blank, the end of the line or a value: a
// dash inside the name ("Dep-P", "E-M angle") is followed by a letter. A
// value too wide for its field is printed as asterisks, and the first field
// begins right after the dashes, so an overflowed first value ("Raman Activ
// --***********") or one that fills its field stands against them.
bool property_row(const rt::LabelledTable& rows, int values) {
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (rows.words() < 1 || !is_letter(rows.word(1)[0])) return false;
  for (int w = 1; w <= rows.words(); ++w) {
    const std::string_view word = rows.word(w);
    std::size_t c = 0;
    while (c < word.size()) {
      if (word[c] != '-') {
        ++c;
        continue;
      }
      while (c < word.size() && word[c] == '-') ++c;
      if (c < word.size() && is_letter(word[c])) continue;
      // The name ends here; what stands against the dashes is the first value.
      const std::string_view first = word.substr(c);
      if (rows.words() - w + (first.empty() ? 0 : 1) != values) return false;
      if (!first.empty() && !property_value(first)) return false;
      for (int v = w + 1; v <= rows.words(); ++v)
        if (!property_value(rows.word(v))) return false;
      return true;
    }
  }
  return false;
}

// The rows of a mode block between the reduced masses and the atoms: any
// number of property rows (force constants and IR intensities; with
// freq=raman also the Raman activities and the two depolarization ratios;
// at a point of a reaction path its coupling to the path), then the column
// heading "Atom AN X Y Z ...". The unit stands after the heading.
void skip_property_rows(rt::LabelledTable& rows) {
  for (;;) {
    rows.next("the column heading \"Atom  AN\" or a property row \"<name> --\"");
    if (rows.words() >= 2 && rows.word(1) == "Atom" && rows.word(2) == "AN") return;
    if (!property_row(rows, gaussian_block))
      rows.refuse("this row stands where a property row (its name, \"--\" or \"-\" and the block's three values) or "
                  "the column heading \"Atom  AN\" of the atoms' rows belongs");
  }
}

// Blocks of three modes, each record read as words: two records, the
// frequencies ("Frequencies --" and three values), the reduced masses ("Red.
// masses --" and three values), the property rows and the column heading,
// then per atom its centre and atomic number and the x, y, z coefficients
// of each mode. Every record read must be the one its words say, with
// exactly its values, and the atoms' rows must come in the order of their
// centres.
void readnormmode_gaussian(Modes& m, int nfile) {
  std::string word(record_length, ' ');
  const auto skip_word_record = [&] { rt::ListReader(nfile).read(rt::chars(word, record_length)); };
  for (int first = 1; first <= m.nmode; first += gaussian_block) {
    rt::LabelledTable rows(nfile, "the block of modes " + std::to_string(first) + " to " +
                                      std::to_string(first + gaussian_block - 1));
    skip_word_record();
    skip_word_record();
    rows.next("the frequency line");
    rows.require_text_label(1, "Frequencies", "line");
    rows.require_words(5, "\"Frequencies --\" and the block's three frequencies");
    for (int k = 0; k < gaussian_block; ++k) m.freq(first + k) = rows.real(3 + k, "the frequency");
    rows.next("the reduced-mass line");
    rows.require_text_label(1, "Red.", "line");
    rows.require_words(6, "\"Red. masses --\" and the block's three reduced masses");
    for (int k = 0; k < gaussian_block; ++k) m.aredm(first + k) = rows.real(4 + k, "the reduced mass");
    skip_property_rows(rows);
    for (int i = 1; i <= m.natm; ++i) {
      rows.next("the row of atom ", i);
      rows.require_label(1, i, "atom");
      rows.require_words(2 + 3 * gaussian_block, "the centre, the atomic number and x, y, z of each mode");
      for (int k = first; k < first + gaussian_block; ++k)
        for (int x = 1; x <= 3; ++x)
          m.lcarti(3 * (i - 1) + x, k) = rows.real(3 + 3 * (k - first) + x - 1, "a coefficient");
      for (int k = first; k < first + gaussian_block; ++k)
        for (int x = 1; x <= 3; ++x) require_usable_coefficient(m, nfile, 3 * (i - 1) + x, k);
    }
  }
}

// Whether the mode blocks that begin at the unit's position are those
// that freq=hpmodes prints to five figures in blocks of five ("Frequencies
// ---"), before the same modes follow in the usual blocks of three under a
// heading of their own. The unit stays where it was.
bool high_precision_blocks(int unit) {
  constexpr int lines_to_the_frequencies = 3;
  std::string line(record_length, ' ');
  std::vector<std::string_view> words;
  int read = 0;
  bool high_precision = false;
  while (read < lines_to_the_frequencies && !high_precision && rt::read_line(unit, line, record_length)) {
    ++read;
    rt::split_words(line, words);
    high_precision = words.size() >= 2 && words[0] == "Frequencies" && words[1] == "---";
  }
  for (int i = 0; i < read; ++i) rt::backspace(unit);
  return high_precision;
}

Modes read_gaussian(const std::string& ffreq) {
  Modes m;
  const int unit = rt::get_free_fid();
  rt::open_read(unit, ffreq);
  std::string word(record_length, ' ');
  rt::ListReader(find_columns(unit, 2, 8, "NAtoms=")).read(rt::chars(word, record_length), m.natm);
  rt::rewind(unit);
  allocate(m);
  std::string line = find_columns(unit, 2, 9, "Charge =");
  rt::write(rt::stdout_unit, atom_count_line, m.natm);
  rt::write_line(rt::stdout_unit, "Charge of atoms :  ");
  // The record holding "Charge =" is tested too.
  while (!lib::columns_show(line, 2, 18, "Center     Atomic")) line = next_record(unit);
  for (int i = 0; i < 2; ++i) rt::ListReader(unit).read(rt::chars(word, record_length));
  // The centre's number, the atomic number, the atomic type and x, y, z.
  rt::LabelledTable rows(unit, "the orientation table");
  for (int i = 1; i <= m.natm; ++i) {
    rows.next("the row of atom ", i);
    rows.require_label(1, i, "atom");
    rows.require_words(6, "centre, atomic number, atomic type, x, y, z");
    m.acha(i) = rows.integer(2, "the atomic number");
  }
  find_columns(unit, 2, 21, "Harmonic frequencies");
  skip_records(unit, 3);
  // The three-figure modes are read, as in the same run without hpmodes.
  if (high_precision_blocks(unit)) {
    find_columns(unit, 2, 21, "Harmonic frequencies");
    skip_records(unit, 3);
  }
  readnormmode_gaussian(m, unit);
  rt::close(unit);
  return m;
}

// The field at the nuclei: five records after the heading, then one record
// per atom with x, y, z in columns 25 to 66.
rt::Array<double, 1> read_field(const std::string& wgauss, int natm) {
  rt::Array<double, 1> wif("wif", 3 * natm);
  const int unit = rt::get_free_fid();
  rt::open_read(unit, wgauss);
  searchkey("              Electrostatic Properties", unit);
  skip_records(unit, 5);
  // Each row led by the centre's number and "Atom" in its first 24 columns.
  rt::LabelledTable rows(unit, "the table under \"Electrostatic Properties\"");
  for (int i = 1; i <= natm; ++i) {
    rows.next_in_columns("the row of atom " + std::to_string(i), 1, 24);
    rows.require_label(1, i, "atom");
    rt::FixedReader::of_last_line(unit).read_row(field_format, entries(wif, 3 * i - 2, 3 * i));
    // The field of the last atom may end the file: cut short, it is not read.
    rt::require_uncut_last_line(unit);
  }
  rt::close(unit);
  return wif;
}

// Each mode is divided by the square root of its reduced mass, a mass a file
// can mean (lib/geometry/usable_values.hpp).
void require_reduced_masses(const Modes& m, const std::string& ffreq) {
  for (int k = 1; k <= m.nmode; ++k) {
    if (!(m.aredm(k) > 0.0 && std::isfinite(m.aredm(k)))) {
      rt::write_line(rt::stdout_unit, " Error! Mode " + std::to_string(k) + " has the reduced mass " +
                                          rt::number_text(m.aredm(k)) + " amu in " + rt::quoted(ffreq) +
                                          "; its coupling is divided by the square root of a positive reduced mass. "
                                          "Stop!");
      rt::error_exit(rt::exit_data_error);
    }
    lib::require_usable(lib::AtomValue::mass, m.aredm(k), rt::quoted(ffreq),
                        "the reduced mass of mode " + std::to_string(k) + ", in amu");
  }
}

// Every number of nimbrel.log, and the norm, must read back: checked before
// the log is opened.
void check_numbers(const Modes& m, const std::vector<double>& vifs, double norm, const std::string& ffreq,
                   const std::string& wgauss) {
  static const rt::NumberField coupling_field("F13.8");
  static const rt::NumberField frequency_field("F10.4");
  static const rt::NumberField norm_field("f18.14");
  using Described = std::pair<std::string, std::string>;
  const std::string inputs = "It comes from the charges and modes of " + rt::quoted(ffreq) + " and the field of " +
                             rt::quoted(wgauss) + ".";
  for (int k = 1; k <= m.nmode; ++k) {
    rt::require_number("nimbrel.log", vifs[static_cast<std::size_t>(k - 1)], coupling_field, [&] {
      return Described{"the coupling of mode " + std::to_string(k),
                       "Its reduced mass is " + rt::number_text(m.aredm(k)) + " amu. " + inputs};
    });
    rt::require_number("nimbrel.log", m.freq(k), frequency_field, [&] {
      return Described{"the frequency of mode " + std::to_string(k) + " (cm-1)",
                       "It is read from " + rt::quoted(ffreq) + "."};
    });
  }
  rt::require_number("the console", norm, norm_field, [&] { return Described{"the norm of the couplings", inputs}; });
}

void ask(std::string_view prompt) {
  rt::write_list(rt::stdout_unit, prompt);
  rt::flush(rt::stdout_unit);
}

// An answer is read as soon as its line is typed (the runtime's standard
// input unit takes all of standard input at its first read, which suits input
// groups but not questions asked one at a time): the first free-format item
// of the next line that holds one (a name with blanks, commas or slashes is
// given in quotes), cut or padded to len characters.
std::string answer(std::size_t len) {
  std::string a(len, ' ');
  for (std::string line; std::getline(std::cin, line);) {
    // Answers kept in a file that a Windows editor saved begin with its
    // byte-order mark, which is no character of the answer.
    std::string_view text = rt::without_carriage_returns(line);
    if (text.starts_with(rt::utf8_byte_order_mark)) text.remove_prefix(rt::utf8_byte_order_mark.size());
    rt::ListReader reader(text);
    const int status = reader.read_status(rt::chars(a, len));
    if (status == rt::iostat_ok) return a;
    if (status == rt::iostat_error) rt::runtime_error(reader.message());
  }
  rt::runtime_error("end of file on standard input while waiting for an answer");
}

// The first answer: only its first character counts, t or g.
char ask_kind() {
  for (int attempt = 1; attempt <= kind_attempts; ++attempt) {
    ask("Input gaussian force file (g)  or  turbomole force file (t)");
    const char gort = answer(1)[0];
    if (gort == 't' || gort == 'g') return gort;
    if (attempt < kind_attempts) ask("Please answer g (Gaussian) or t (Turbomole).");
  }
  rt::write_line(rt::stdout_unit, " Error! The kind of the force file must be g or t. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A file the run reads, named by the answer to question (or standard input
// itself), may not be the log the run writes.
void require_apart_from_log(const std::string& what, const std::string& name) {
  rt::require_inputs_apart_from_outputs({{what, name}}, {{"", log_file}});
}

// Asks question and returns the name answered, checked against the log.
std::string ask_file(std::string_view question) {
  ask(question);
  const std::string name(rt::trim(answer(name_length)));
  require_apart_from_log("The answer to \"" + std::string(question) + "\"", name);
  return name;
}

void run(const std::vector<std::string>&) {
  require_apart_from_log("The standard input", rt::standard_input_path);
  const char gort = ask_kind();
  const std::string ffreq = ask_file("Input the guassian ground state force output file:");
  const std::string wgauss = ask_file("Input the guassian transition electric field output file:");

  const Modes m = gort == 't' ? read_turbomole(ffreq) : read_gaussian(ffreq);
  require_reduced_masses(m, ffreq);
  const rt::Array<double, 1> wif = read_field(wgauss, m.natm);

  std::vector<double> vifs;
  double norm = 0;
  for (int k = 1; k <= m.nmode; ++k) {
    double vif = 0;
    for (int i = 1; i <= m.natm; ++i) {
      double lw = 0;
      for (int x = 1; x <= 3; ++x) {
        const int r = 3 * (i - 1) + x;
        lw = lw + wif(r) * (m.lcarti(r, k) / std::sqrt(m.aredm(k)));
      }
      vif = vif + m.acha(i) * lw;
    }
    vifs.push_back(vif);
    norm = norm + vif * vif;
  }
  norm = std::sqrt(norm / amu_to_electron_mass);
  check_numbers(m, vifs, norm, ffreq, wgauss);

  const int log = rt::get_free_fid();
  rt::open_write(log, log_file, rt::WriteMode::atomic);
  for (int k = 1; k <= m.nmode; ++k) rt::write(log, log_row, k, vifs[static_cast<std::size_t>(k - 1)], m.freq(k));
  rt::write(rt::stdout_unit, norm_line, norm);
  rt::close(log);
}

}  // namespace

}  // namespace nimbrel

namespace {

constexpr rt::Usage usage{
    .program = "nimbrel",
    .text = "Usage: nimbrel   (it asks three questions)\n"
            "  The vibronic coupling of each normal mode from the atomic charges, the\n"
            "  modes and the transition electric field at the nuclei. Asks for the kind\n"
            "  of frequency output (t: Turbomole, g: Gaussian), its name, and the name\n"
            "  of the Gaussian output that holds the field. Writes nimbrel.log (mode,\n"
            "  coupling, frequency) and prints the norm.\n"
            "  README.md, section \"nimbrel: vibronic coupling per mode\".\n"};

}  // namespace

int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, nimbrel::run); }
