#include "corvane/modes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "corvane/constants.hpp"
#include "corvane/run_checks.hpp"
#include "rt/format.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The result file is searched in lines of this length.
constexpr std::size_t search_line_len = 80;
// Lines between "BEGIN_OUTPUT_1" and the first row of the mode table: the
// "=" rule, the column header and the "-" rule.
constexpr int lines_before_table = 3;
// The rows of the translations and rotations, numbered m = 0: only their
// numbers are read. A molecule that is linear in both states has one
// rotation fewer, and its row 6 is already a vibration (m = 1).
constexpr int external_rows = 6;
constexpr int linear_external_rows = 5;
// The values of a vibration's row: three words, five numbers of state 1, a
// word, five numbers of state 2 and the two mode numbers. What follows them
// on the line (the S(g,e) column) is not read.
constexpr int row_values = 16;
constexpr const char* field_name[row_values] = {"n",    "m",  "sym1",   "freq1", "D1",   "delta1", "HR1", "lam1",
                                                "sym2", "freq2", "D2", "delta2", "HR2", "lam2",   "g",   "e"};
// The longest part of a refused line shown in its message.
constexpr std::size_t shown_line_len = 136;

const rt::Format zero_frequency_line("(2X,'ERROR : The frequency of mode ',I6,1X,'is',F9.2,1X,'cm-1')",
                                     rt::Format::WideValues::readable);

// The result file is read from its head as the reads go on: its mode table
// stands before the Duschinsky matrices, which make the bulk of a large
// molecule's file (568 MB at 1,500 atoms) and are never read, so a run
// holds the head alone.
void open_result_file(int unit, const std::string& name) { rt::open_read(unit, name, rt::Loading::as_read); }

// Moves the unit past the first line from where it stands whose columns
// first to last (of its first 80) read word, that line left in line; false
// at the end of the file. Line by line, so that no more of the file is read
// than the lines up to the one found.
bool search_columns(int unit, int first, int last, std::string_view word, std::string& line) {
  while (rt::read_line(unit, line, search_line_len))
    if (line.compare(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1), word) == 0)
      return true;
  return false;
}

[[noreturn]] void missing_line(int unit, std::string_view what) {
  rt::runtime_error("end of file on unit " + std::to_string(unit) + " (file '" + rt::unit_path(unit) +
                    "'): no line " + std::string(what));
}

// The words of a line as the free-form reader separates them: at blanks,
// tabs and commas.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t,", at);
    if (at == std::string_view::npos) return words;
    const std::size_t end = std::min(line.find_first_of(" \t,", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

bool read_integer(std::string_view word, int& value) {
  return rt::ListReader(word).read_status(value) == rt::iostat_ok;
}

// A number of the table, as the free-form reader reads it, that is finite.
bool read_finite(std::string_view word, double& value) {
  return rt::ListReader(word).read_status(value) == rt::iostat_ok && std::isfinite(value);
}

// A line of the result file that is not what must stand there: the message
// names the file and the line and shows it, then the run ends (exit 1).
[[noreturn]] void damaged_line(int unit, std::size_t line_number, const std::string& what, std::string_view line) {
  std::string shown(rt::trim(line.substr(0, std::min(line.size(), shown_line_len))));
  if (line.size() > shown_line_len) shown += " ...";
  stop_on_data({"  ERROR : line " + std::to_string(line_number) + " of " + rt::unit_path(unit) + ": " + what,
                shown.empty() ? std::string("  The line is blank.") : "  The line reads: \"" + shown + "\"",
                "  The result file is damaged: write it again with kvx or kvx_cart."});
}

// The next line of the unit whole, with its number; a missing line is an
// early end of the file (exit 2).
std::string next_line(int unit, std::size_t& line_number, std::string_view what) {
  std::string line;
  if (!rt::read_record(unit, line))
    rt::runtime_error("end of file on unit " + std::to_string(unit) + " (file '" + rt::unit_path(unit) + "') " +
                      std::string(what));
  line_number = rt::line_position(unit);
  return line;
}

// A count that stands first on its line in the basic information, with the
// line.
struct CountLine {
  int count = 0;
  std::size_t number = 0;
  std::string text;
};

CountLine count_on_next_line(int unit, std::string_view what) {
  CountLine c;
  c.text = next_line(unit, c.number, "before its " + std::string(what));
  const std::vector<std::string_view> words = words_of(c.text);
  if (words.empty() || !read_integer(words[0], c.count))
    damaged_line(unit, c.number, "the " + std::string(what) + " of the basic information should stand here", c.text);
  return c;
}

// The number of field f (3..7 state 1, 9..13 state 2) of vibration k's row.
double& state_value(VibData& vib, int k, int f) {
  const int s = f < 8 ? 1 : 2;
  switch ((f - 3) % 6) {
    case 0: return vib.freq(k, s);
    case 1: return vib.d(k, s);
    case 2: return vib.g(k, s);
    case 3: return vib.s(k, s);
    default: return vib.lam(k, s);
  }
}

// The numbers n and m that row i of a table with rigid external rows must
// carry, or the end of the run naming the line.
void require_row_numbers(int unit, int i, int n3, int rigid, std::size_t number, const std::string& line,
                         const std::vector<std::string_view>& w) {
  const int m_expected = i <= rigid ? 0 : i - rigid;
  int n = 0, m = 0;
  if (w.size() < 2 || !read_integer(w[0], n) || !read_integer(w[1], m) || n != i || m != m_expected)
    damaged_line(unit, number,
                 "row " + std::to_string(i) + " of the mode table of " + std::to_string(n3) + " rows (n = " +
                     std::to_string(i) + ", m = " + std::to_string(m_expected) + ") should stand here",
                 line);
}

// Half a unit of the last digit that a number written in a fixed or
// exponent form shows ("624.77": 0.005; "11183.1": 0.05; "1.0E+06": 5e4):
// the most by which the value it was written from can differ from it.
double half_unit_of_last_digit(std::string_view word) {
  const std::size_t e = word.find_first_of("EeDd");
  const std::string_view mantissa = word.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (e != std::string_view::npos) {
    double x = 0.0;
    if (read_finite(word.substr(e + 1), x)) exponent = static_cast<int>(x);
  }
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The frequencies (cm-1) of both states on a row of the rigid motions, with
// half a unit of their last printed digits.
struct RigidRow {
  std::array<double, 2> freq = {0.0, 0.0};
  std::array<double, 2> rounding = {0.0, 0.0};
};
using RigidFrequencies = std::vector<RigidRow>;

// A vibration has a frequency above zero in both states: an imaginary one
// (written negative) or a zero one has no vibrational levels, and a mode
// dropped for it would leave the spectrum and the rate without it. w are the
// words of the row, freq1 and freq2 its fields 3 and 9.
void require_real_frequencies(int unit, std::size_t number, int i, int k, const VibData& vib,
                              const std::vector<std::string_view>& w) {
  for (int s = 1; s <= 2; ++s) {
    const double f = vib.freq(k, s);
    if (f > 0.0) continue;
    stop_on_data({"  ERROR : vibration " + std::to_string(k) + " (row " + std::to_string(i) + ") of state " +
                      std::to_string(s) + " has the frequency " + std::string(w[s == 1 ? 3 : 9]) +
                      " cm-1, line " + std::to_string(number) + " of " + rt::unit_path(unit) + ".",
                  std::string("  ") + (f < 0.0 ? "An imaginary" : "A zero") +
                      " frequency has no vibrational levels: the state is no minimum there. The spectrum needs "
                      "the frequencies of both states at their minima."});
  }
}

// A row of the rigid motions (m = 0) is left out of the spectrum, so it must
// carry no displacement: a displaced vibration standing on it (a straight
// state's bend that a result put there) would be dropped without a word.
// The displacement counted is the one the row's vibration would bring to
// the spectrum, its Huang-Rhys factor delta^2 / 2 with delta = D sqrt(freq)
// (freq in hartree) of each state, at the least that the row's printed D
// and freq allow (each less half a unit of its last digit); it must not
// exceed half a unit of the fifth decimal, the print of the Huang-Rhys
// factor. What rounding and the rigid motions leave on such a row (D of
// 1e-5 on a straight state's rigid bend, a rotation with a frequency
// printed as 0.00, a fraction of a wavenumber of an unprojected Hessian)
// stays far below. w are the words of row i.
void require_no_displacement(int unit, std::size_t number, int i, const std::vector<std::string_view>& w) {
  constexpr double printed_huang_rhys = 0.5e-5;
  for (int s = 1; s <= 2; ++s) {
    const std::string_view freq_word = w[s == 1 ? 3 : 9], d_word = w[s == 1 ? 4 : 10];
    double freq = 0.0, d = 0.0;
    if (!read_finite(freq_word, freq) || !read_finite(d_word, d)) continue;
    const double least_freq = std::fmax(0.0, std::fabs(freq) - half_unit_of_last_digit(freq_word));
    const double least_d = std::fmax(0.0, std::fabs(d) - half_unit_of_last_digit(d_word));
    const double delta = least_d * std::sqrt(least_freq / hartree_to_wavenumber);
    const double huang_rhys = 0.5 * delta * delta;
    if (!(huang_rhys > printed_huang_rhys)) continue;
    stop_on_data({"  ERROR : row " + std::to_string(i) + " of the mode table of " + rt::unit_path(unit) + " (line " +
                      std::to_string(number) + ") is a row of the rigid motions (m = 0), yet state " +
                      std::to_string(s) + " has a displacement on it: freq" + std::to_string(s) + " = " +
                      std::string(freq_word) + " cm-1, D" + std::to_string(s) + " = " + std::string(d_word) +
                      " (delta " + number_text(delta) + ", Huang-Rhys factor " + number_text(huang_rhys) + ").",
                  "  A rigid motion has no displacement; the spectrum, which leaves that row out, would lose it.",
                  "  The result file is inconsistent: write it again with kvx or kvx_cart."});
  }
}

// Reads row i of the mode table (n3 rows, the first rigid of them the
// external modes), checking that it is that row: its numbers n = i and m (0
// for an external mode, else i - rigid), sixteen values, every number finite
// and both mode numbers integers, on a row of the rigid motions as on a
// vibration's. Fills mode i - rigid of vib for a vibration, and for an
// external row its two frequencies in rigid_freq; adds to rounding, per
// state, the rounding of the vibration's frequency as the row prints it.
void read_row(int unit, int i, int n3, int rigid, VibData& vib, RigidFrequencies& rigid_freq,
              std::array<double, 2>& rounding) {
  std::size_t number = 0;
  const std::string line = next_line(unit, number, "in the mode table");
  const std::vector<std::string_view> w = words_of(line);
  require_row_numbers(unit, i, n3, rigid, number, line, w);
  if (w.size() < static_cast<std::size_t>(row_values))
    damaged_line(unit, number,
                 "row " + std::to_string(i) + " holds " + std::to_string(w.size()) + " values, not the " +
                     std::to_string(row_values) + " of a row (n, m, sym1, freq1, D1, delta1, HR1, lam1, sym2, freq2, "
                     "D2, delta2, HR2, lam2, g, e)",
                 line);
  std::array<double, row_values> value{};
  std::array<int, 2> mode{};
  for (int f = 3; f < row_values; ++f) {
    if (f == 8) continue;  // sym2, an irreducible representation: any word
    const std::string_view word = w[static_cast<std::size_t>(f)];
    const bool integer = f >= 14;
    const bool ok = integer ? read_integer(word, mode[static_cast<std::size_t>(f - 14)])
                            : read_finite(word, value[static_cast<std::size_t>(f)]);
    if (!ok)
      damaged_line(unit, number,
                   std::string(field_name[f]) + " of row " + std::to_string(i) + " is \"" + std::string(word) +
                       "\", not " + (integer ? "an integer" : "a finite number"),
                   line);
  }
  if (i <= rigid) {
    RigidRow f;
    for (std::size_t s = 0; s < 2; ++s) {
      const std::size_t field = s == 0 ? 3 : 9;
      f.freq[s] = value[field];
      f.rounding[s] = half_unit_of_last_digit(w[field]);
    }
    require_no_displacement(unit, number, i, w);
    rigid_freq.push_back(f);
    return;
  }
  const int k = i - rigid;
  for (int f = 3; f < 14; ++f)
    if (f != 8) state_value(vib, k, f) = value[static_cast<std::size_t>(f)];
  vib.idx_g(k) = mode[0];
  vib.idx_e(k) = mode[1];
  rounding[0] += half_unit_of_last_digit(w[3]);
  rounding[1] += half_unit_of_last_digit(w[9]);
  require_real_frequencies(unit, number, i, k, vib, w);
}

// Moves the unit to the first row of the mode table: past the first line
// whose columns 3-16 read "BEGIN_OUTPUT_1", searched on from where the unit
// stands and then from the start of the file, and past the three lines
// after it (the rules and the column header).
void find_mode_table(int iunit) {
  std::string line(search_line_len, ' ');
  if (!search_columns(iunit, 3, 16, "BEGIN_OUTPUT_1", line)) {
    rt::rewind(iunit);
    if (!search_columns(iunit, 3, 16, "BEGIN_OUTPUT_1", line)) missing_line(iunit, "BEGIN_OUTPUT_1");
  }
  for (int i = 0; i < lines_before_table; ++i)
    if (!rt::read_line(iunit, line, search_line_len))
      rt::runtime_error("end of file on unit " + std::to_string(iunit) + " (file '" + rt::unit_path(iunit) +
                        "') in the lines before the mode table");
}

// The external rows at the head of the mode table (n3 rows), the unit
// standing at its first row: five when row 6 is a vibration (m = 1), six
// otherwise. Rows 1 to 5 must be external rows (m = 0).
int count_external_rows(int iunit, int n3) {
  for (int i = 1; i <= std::min(external_rows, n3); ++i) {
    std::size_t number = 0;
    const std::string line = next_line(iunit, number, "in the mode table");
    const std::vector<std::string_view> w = words_of(line);
    int m = 0;
    if (i == external_rows && w.size() >= 2 && read_integer(w[1], m) && m == 1) {
      require_row_numbers(iunit, i, n3, linear_external_rows, number, line, w);
      return linear_external_rows;
    }
    require_row_numbers(iunit, i, n3, external_rows, number, line, w);
  }
  return external_rows;
}

// A zero-point energy (cm-1) that the description of the result file states,
// with half a unit of its last printed digit; NaN where it states none.
struct StatedEnergy {
  double value = std::nan("");
  double rounding = 0.0;
};

// The zero-point energies that the description states ("    ZPE1 (Ground )
// : " and "    ZPE2 (Excited) : ", before "BEGIN_OUTPUT_1"), read from the
// start of the file; the unit is left on the line "BEGIN_OUTPUT_1" (or
// rewound where there is none), where the search for the mode table starts.
std::array<StatedEnergy, 2> stated_zero_point_energies(int iunit) {
  static constexpr std::array<std::string_view, 2> labels = {"    ZPE1 (Ground ) :", "    ZPE2 (Excited) :"};
  std::array<StatedEnergy, 2> zpe;
  rt::rewind(iunit);
  std::string line;
  while (rt::read_record(iunit, line)) {
    if (line.size() >= 16 && line.compare(2, 14, "BEGIN_OUTPUT_1") == 0) {
      rt::backspace(iunit);
      return zpe;
    }
    for (std::size_t k = 0; k < labels.size(); ++k)
      if (line.starts_with(labels[k])) {
        const std::vector<std::string_view> w = words_of(std::string_view(line).substr(labels[k].size()));
        if (w.empty() || !read_finite(w[0], zpe[k].value)) zpe[k] = StatedEnergy{};
        else zpe[k].rounding = half_unit_of_last_digit(w[0]);
      }
  }
  rt::rewind(iunit);
  return zpe;
}

// A molecule straight in one state and bent in the other has one vibration
// of its straight state on a row of the rigid motions (row 6, or with
// sort_mode another of rows 1 to 6): the bend component that the bent state
// turns into its rotation about the axis. The result file's description
// states each state's zero-point energy from all its vibrations, that row's
// too. For state k the rigid row with the largest positive frequency is
// counted as a vibration when the sum over the vibration rows misses the
// stated energy by more than the rows' print precision (half the rounding of
// each printed frequency, and that of the stated value) and meets it within
// that precision with the row's half frequency: the rows of rigid motions,
// written as 0.00 or as small noise when the Hessian was not projected (or
// the low modes of an ONIOM part, which the stated energy leaves out), add
// nothing. Returns the frequency (cm-1) to count, 0 for none.
double straight_state_row(const RigidFrequencies& rigid_freq, const VibData& vib, int k, double stated,
                          double rounding, double stated_rounding) {
  double largest = 0.0, largest_rounding = 0.0;
  for (const RigidRow& f : rigid_freq)
    if (f.freq[static_cast<std::size_t>(k - 1)] > largest) {
      largest = f.freq[static_cast<std::size_t>(k - 1)];
      largest_rounding = f.rounding[static_cast<std::size_t>(k - 1)];
    }
  if (!(largest > 0.0) || !std::isfinite(stated)) return 0.0;
  double sum = 0.0;
  for (int i = 1; i <= vib.nmode; ++i) sum += std::fabs(vib.freq(i, k)) / 2.0;
  const double precision = rounding / 2.0 + stated_rounding;
  const bool missed = std::fabs(stated - sum) > precision;
  const bool met = std::fabs(stated - (sum + largest / 2.0)) <= precision + largest_rounding / 2.0;
  return missed && met ? largest : 0.0;
}

}  // namespace

void read_atom(int iunit, const std::string& dsfile, int& natom) {
  int nmode = 0;
  read_atom(iunit, dsfile, natom, nmode);
}

void read_atom(int iunit, const std::string& dsfile, int& natom, int& nmode) {
  const std::string name(rt::trim(dsfile));
  if (name.empty()) rt::runtime_error("no result file is named: give dsfile = <file> in the &spec_sums block");
  open_result_file(iunit, name);
  std::string line(search_line_len, ' ');
  // Every result file begins its data with this line; a file without it is
  // another file (kvx's report kvx.out, an input), named as such: unusable
  // data (exit 1), as a damaged result file is.
  if (!search_columns(iunit, 1, 16, "BEGIN_BASIC_INFO", line))
    rt::data_error("dsfile names '" + rt::unit_path(iunit) +
                      "', which is no result file of kvx or kvx_cart: it holds no line BEGIN_BASIC_INFO, which begins "
                      "the data of each. corvane reads kvx.cart.dat or kvx.dint.dat of kvx (kvx.diso.dat and "
                      "kvx.disc.dat too, with dushin_int), or kvx.dus of kvx_cart");
  // The atom count, and the count of the 3 natom rows of the mode table.
  const CountLine atoms = count_on_next_line(iunit, "atom count");
  const auto no_vibration = [&] {
    damaged_line(iunit, atoms.number,
                 "the atom count " + std::to_string(atoms.count) + " leaves no vibration (3 natom - 6 = " +
                     std::to_string(3 * atoms.count - 6) + ")",
                 atoms.text);
  };
  if (atoms.count < 2) no_vibration();
  const CountLine modes = count_on_next_line(iunit, "mode count");
  if (static_cast<std::int64_t>(modes.count) != 3 * static_cast<std::int64_t>(atoms.count))
    damaged_line(iunit, modes.number,
                 "the mode count " + std::to_string(modes.count) + " is not 3 times the atom count " +
                     std::to_string(atoms.count) + " of line " + std::to_string(atoms.number),
                 modes.text);
  // The vibrations are the rows after the external ones: a diatomic, or any
  // molecule linear in both states, has five external rows.
  find_mode_table(iunit);
  const int rigid = count_external_rows(iunit, modes.count);
  if (modes.count - rigid < 1) no_vibration();
  natom = atoms.count;
  nmode = modes.count - rigid;
  rt::close(iunit);
}

void allocate_before_dush(Run& run) {
  const int nmode = run.vib.nmode;
  VibData& v = run.vib;
  run.factorial.allocate(rt::Bounds{0, run.keys.maxvib});
  v.freq.allocate(nmode, 2);
  v.g.allocate(nmode, 2);
  v.d.allocate(nmode, 2);
  v.s.allocate(nmode, 2);
  v.lam.allocate(nmode, 2);
  v.avd.allocate(nmode);
  v.frho.allocate(nmode);
  v.feps.allocate(nmode);
  v.iscal.allocate(nmode);
  v.idx_g.allocate(nmode);
  v.idx_e.allocate(nmode);
}

double same_displacement(double d1, double d2) {
  // The overlaps depend on a displacement's size alone; its sign is the
  // convention of the file (kvx.cart.dat gives state 2 the opposite one) or
  // an eigensolver's phase, and a signed mean would cancel the two.
  if (d1 == 0.0 || d2 == 0.0 || std::signbit(d1) == std::signbit(d2)) return (d1 + d2) / 2.0;
  return std::copysign((std::fabs(d1) + std::fabs(d2)) / 2.0, d1);
}

void read_dush(int iunit, InputFile& keys, VibData& vib, CalVibData& cal) {
  const int nmode = vib.nmode;
  // The external rows stand before the nmode vibrations: six, or five for a
  // molecule linear in both states (3 natom - 5 vibrations).
  const int n3 = 3 * vib.natom;
  const int rigid = n3 - nmode;
  if (rigid != external_rows && rigid != linear_external_rows)
    rt::runtime_error("read_dush: " + std::to_string(nmode) + " vibrations for " + std::to_string(vib.natom) +
                      " atoms (3 natom - 6 or 3 natom - 5)");
  open_result_file(iunit, std::string(rt::trim(keys.dsfile)));
  const std::array<StatedEnergy, 2> stated_zpe = stated_zero_point_energies(iunit);
  find_mode_table(iunit);

  // Row by row, each the row it must be; after the last one the table ends.
  RigidFrequencies rigid_freq;
  std::array<double, 2> rounding = {0.0, 0.0};
  for (int i = 1; i <= n3; ++i) read_row(iunit, i, n3, rigid, vib, rigid_freq, rounding);
  std::string after;
  if (rt::read_record(iunit, after)) {
    const std::vector<std::string_view> w = words_of(after);
    int n = 0;
    if (!w.empty() && read_integer(w[0], n))
      damaged_line(iunit, rt::line_position(iunit),
                   "the mode table goes on after its " + std::to_string(n3) + " rows (3 times the atom count " +
                       std::to_string(vib.natom) + " of the basic information)",
                   after);
  }
  rt::close(iunit);
  const std::array<double, 2> extra = {
      straight_state_row(rigid_freq, vib, 1, stated_zpe[0].value, rounding[0], stated_zpe[0].rounding),
      straight_state_row(rigid_freq, vib, 2, stated_zpe[1].value, rounding[1], stated_zpe[1].rounding)};

  // Only the frequencies and displacements of the file are used; the rest is
  // formed again from them.
  for (int i = 1; i <= nmode; ++i)
    for (int k = 1; k <= 2; ++k) vib.freq(i, k) = std::fabs(vib.freq(i, k)) / hartree_to_wavenumber * keys.freqscale;
  for (int i = 1; i <= nmode; ++i) {
    if (keys.freqsame) {
      const double mean = (vib.freq(i, 1) + vib.freq(i, 2)) / 2.0;
      vib.freq(i, 1) = mean;
      vib.freq(i, 2) = mean;
    }
    if (keys.dsame) {
      const double same = same_displacement(vib.d(i, 1), vib.d(i, 2));
      vib.d(i, 1) = same;
      vib.d(i, 2) = same;
    }
    for (int k = 1; k <= 2; ++k) {
      vib.g(i, k) = vib.d(i, k) * std::sqrt(vib.freq(i, k));
      vib.s(i, k) = vib.g(i, k) * vib.g(i, k) / 2.0;
      vib.lam(i, k) = vib.freq(i, k) * vib.s(i, k);
    }
  }

  for (int k = 1; k <= 2; ++k) {
    vib.st(k) = 0.0;
    vib.lamt(k) = 0.0;
    vib.zeroe(k) = 0.0;
  }
  for (int i = 1; i <= nmode; ++i) {
    vib.frho(i) = vib.freq(i, 2) >= vib.freq(i, 1) ? vib.freq(i, 1) / vib.freq(i, 2) : vib.freq(i, 2) / vib.freq(i, 1);
    vib.feps(i) = (1.0 - vib.frho(i)) / (1.0 + vib.frho(i));
    vib.avd(i) = (vib.d(i, 1) + vib.d(i, 2)) / 2.0;
    for (int k = 1; k <= 2; ++k) {
      vib.st(k) += vib.s(i, k);
      vib.lamt(k) += vib.lam(i, k);
      vib.zeroe(k) += vib.freq(i, k) / 2.0;
    }
  }
  // Each state's zero-point energy from all its vibrations, a straight
  // state's row among the rigid ones too.
  for (int k = 1; k <= 2; ++k)
    if (extra[static_cast<std::size_t>(k - 1)] > 0.0)
      vib.zeroe(k) += extra[static_cast<std::size_t>(k - 1)] / hartree_to_wavenumber * keys.freqscale / 2.0;
  vib.zeroeg = vib.zeroe(2) - vib.zeroe(1);
  vib.e00 = vib.zeroeg + keys.ead;

  // The selection.
  cal.cal_nmode = 0;
  for (int i = 1; i <= nmode; ++i) vib.iscal(i) = false;
  for (int i = 1; i <= nmode; ++i) {
    if (i == keys.promode) {
      cal.freqp = vib.freq(i, 2);
      if (keys.if_cal_ic) continue;
    }
    const bool candidate = vib.s(i, 1) >= keys.seps || vib.s(i, 2) >= keys.seps || vib.feps(i) >= keys.freqeps;
    if (!candidate) continue;
    if (!(vib.freq(i, 1) > 0.0)) {
      ++keys.nerr;
      rt::write(keys.ilog, zero_frequency_line, i, vib.freq(i, 1) * hartree_to_wavenumber);
    } else if (!(vib.freq(i, 2) > 0.0)) {
      ++keys.nerr;
      rt::write(keys.ilog, zero_frequency_line, i, vib.freq(i, 2) * hartree_to_wavenumber);
    } else {
      ++cal.cal_nmode;
      vib.iscal(i) = true;
    }
  }
}

void allocate_before_cal_dush(Run& run) {
  const int n = run.cal.cal_nmode;
  const rt::Bounds levels{0, run.keys.maxvib};
  CalVibData& c = run.cal;
  FcData& f = run.fc;
  c.sorder.allocate(n);
  c.cal_freq.allocate(n, 2);
  c.cal_g.allocate(n, 2);
  c.cal_d.allocate(n, 2);
  c.cal_s.allocate(n, 2);
  c.cal_lam.allocate(n, 2);
  c.cal_avd.allocate(n);
  c.cal_frho.allocate(n);
  c.cal_feps.allocate(n);
  c.cal_idx_g.allocate(n);
  c.cal_idx_e.allocate(n);
  f.nj.allocate(n, 3);
  f.uj.allocate(n, 3);
  f.vj.allocate(levels, n, 3);
  f.fc.allocate(levels, n, 3);
  f.fc2.allocate(levels, n, 3);
  f.fc2r.allocate(levels, n, 3);
  f.fc2m.allocate(n, 3);
  f.cal_fc2.allocate(levels, n, 3);
  f.cal_fc2r.allocate(levels, n, 3);
  f.cal_ene.allocate(levels, n, 3);
  f.jpoints.allocate(rt::Bounds{0, n}, 3);
}

void get_cal_dush(const InputFile& keys, const VibData& vib, CalVibData& cal) {
  for (int s = 1; s <= 2; ++s) {
    cal.cal_st(s) = 0.0;
    cal.cal_lamt(s) = 0.0;
    cal.cal_zeroe(s) = 0.0;
  }
  int k = 0;
  for (int i = 1; i <= vib.nmode; ++i) {
    if (!vib.iscal(i)) continue;
    ++k;
    cal.sorder(k) = i;
    for (int s = 1; s <= 2; ++s) {
      cal.cal_freq(k, s) = vib.freq(i, s);
      cal.cal_d(k, s) = vib.d(i, s);
      cal.cal_g(k, s) = vib.g(i, s);
      cal.cal_s(k, s) = vib.s(i, s);
      cal.cal_lam(k, s) = vib.lam(i, s);
    }
    cal.cal_idx_g(k) = vib.idx_g(i);
    cal.cal_idx_e(k) = vib.idx_e(i);
    cal.cal_frho(k) = vib.frho(i);
    cal.cal_feps(k) = vib.feps(i);
    for (int s = 1; s <= 2; ++s) {
      cal.cal_st(s) += cal.cal_s(k, s);
      cal.cal_lamt(s) += cal.cal_lam(k, s);
    }
    cal.cal_avd(k) = vib.avd(i);
    for (int s = 1; s <= 2; ++s) cal.cal_zeroe(s) += cal.cal_freq(k, s) / 2.0;
  }
  cal.cal_zeroeg = cal.cal_zeroe(2) - cal.cal_zeroe(1);
  cal.cal_e00 = (cal.cal_zeroe(2) - cal.cal_zeroe(1)) + keys.ead;
}

}  // namespace corvane
