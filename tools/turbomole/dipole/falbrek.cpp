// falbrek <Duschinsky output> <dipole-derivative file>: transition-dipole
// derivatives carried through the Duschinsky matrix and weighted by the
// displacements along the modes.
//
// The Duschinsky output (an outside program's text output) gives the atom
// count on record 3, from record 14 on one line per vibration with its
// frequency (cm-1, columns 28 to 34, "f7.1") and displacement (columns 50 to
// 66, "f17.6"), and after the heading "Dushin Matrix S" the 3N x 3N matrix
// (the first six rows and columns belong to translations and rotations and
// are passed over). The dipole-derivative file is falquin's falquinr.dat:
// the reference transition dipole, then one derivative per vibration in the
// mode order of the Duschinsky output.
//
// Written into the working directory, each whole or not at all:
//   mu.out     "(i6,3f15.6)": 0 and the reference dipole corrected by the
//              displacements; one header record; then per mode i
//              "(i6,12f15.6)": i, mug, mue = mug S^T, mug*dg, mue*de;
//   muabs.out  "(a6,4a15)" header, then per mode i "(i6,4f15.6)": i and the
//              lengths of mug, mue, mug*dg, mue*de.
// with de = D / sqrt(w) (w the angular frequency in atomic units) and
// dg = S^T de.
//
// A number of either input that reads as NaN or Infinity stops the run
// (exit 1) naming the file, the line and the quantity; a row that the end
// of its file cuts (no line end after it) is a run-time error (exit 2).
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "rt/array.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"
#include "rt/main.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/turbomole/dipole/constants.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace falbrek {

namespace {

// The line buffer of the marker search.
constexpr std::size_t marker_line_length = 80;
// The printed matrix covers all 3N coordinates; its first six rows and
// columns are the translations and rotations.
constexpr int external_modes = 6;
// Records 5 to 13 of the Duschinsky output, and the lines between the matrix
// heading and the first vibrational row (one, then six pairs of a passed
// line and a non-vibrational row).
constexpr int records_before_modes = 9;
constexpr int lines_after_heading = 13;

// The result files, in the working directory.
constexpr const char* mu_file = "mu.out";
constexpr const char* muabs_file = "muabs.out";

const rt::ReadFormat mode_line("(27x,f7.1,15x,f17.6)");
const rt::Format frequency_text("(f12.1)");
const rt::Format reference_row("(i6,3f15.6)");
// One header record, each label right-aligned over its group of three
// 15-column values.
const rt::Format mu_header("(a6,4a45)");
const rt::Format mu_row("(i6,12f15.6)");
const rt::Format abs_header("(a6,4a15)");
const rt::Format abs_row("(i6,4f15.6)");

void open_or_stop(int unit, const std::string& name) {
  if (!rt::try_open_read(unit, name)) turbomole::stop_with_message("Can not open file " + name + "! Stop!");
}

// The displacement of a mode is divided by the square root of its
// frequency, which must therefore be positive.
[[noreturn]] void reject_frequency(int mode, double w, const std::string& fdush, int unit) {
  turbomole::stop_with_message("Error! Mode " + std::to_string(mode) + " in " + fdush + " (line " +
                               std::to_string(rt::line_position(unit)) + ") has the frequency " +
                               std::string(rt::trim(rt::adjustl(rt::format_to_string(frequency_text, w)))) +
                               " cm-1; only positive frequencies can scale its displacement. Stop!");
}

double length(double x, double y, double z) { return std::sqrt((x * x + y * y) + z * z); }

// The readers take "NaN" and "Infinity" as the numbers they spell; such a
// value would pass into every mode's rows (an infinite frequency scales its
// displacement to 0), so the line just read from file on unit must hold
// numbers only: else a message naming the file, the line and the quantity,
// exit 1.
void require_finite(double v, int unit, const std::string& file, const std::string& what) {
  if (std::isfinite(v)) return;
  turbomole::stop_with_message("Error! " + file + ", line " + std::to_string(rt::line_position(unit)) + ": " + what +
                               " reads " + rt::number_text(v) + ", not a number. Stop!");
}

// Text that holds no row: blanks, tabs and line ends alone.
bool holds_no_row(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The non-blank lines of text, and the number (from 1) of the first.
struct Rows {
  int count = 0;
  int first = 0;
};
Rows rows_in(std::string_view text) {
  Rows rows;
  int line = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    if (!holds_no_row(text.substr(begin, end - begin)) && rows.count++ == 0) rows.first = line;
    begin = end + 1;
  }
  return rows;
}

// The derivatives must be those of the Duschinsky output's modes, one row
// each: a file of another molecule, or of part of the modes, would be read
// row by row against the wrong modes. Refused at the line where the row of
// a missing mode belongs, or where the first row beyond the modes stands.
[[noreturn]] void refuse_mode_count(const std::string& fdpl, const std::string& fdush, int nmode, int rows,
                                    int line) {
  turbomole::stop_with_message("Error! " + rt::quoted(fdpl) + ", line " + std::to_string(line) + ": the file holds " +
                               std::to_string(rows) + " mode row" + (rows == 1 ? "" : "s") +
                               " after its reference row, but the Duschinsky output " + rt::quoted(fdush) + " has " +
                               std::to_string(nmode) +
                               " vibrations (3 x its atom count - 6): the derivatives must be those of its modes, one "
                               "row each, as falquin writes them for all the molecule's modes. Stop!");
}

struct Duschinsky {
  int nmode = 0;
  rt::Array<double, 1> w{"w"};   // angular frequencies, atomic units
  rt::Array<double, 1> de{"de"};  // displacements divided by sqrt(w)
  rt::Array<double, 2> s{"s"};    // the vibrational block of the matrix
  // Each mode's line as read: frequency (cm-1) and displacement.
  std::vector<std::pair<double, double>> read;
};

Duschinsky read_duschinsky(const std::string& fdush) {
  Duschinsky d;
  const int unit = rt::get_free_fid();
  open_or_stop(unit, fdush);
  turbomole::skip_records(unit, 2);
  int natom = 0, ignored = 0;
  rt::ListReader(unit).read(natom);
  rt::ListReader(unit).read(ignored);
  turbomole::skip_records(unit, records_before_modes);
  d.nmode = 3 * natom - external_modes;
  const int n = std::max(d.nmode, 0);
  d.w.allocate(n);
  d.de.allocate(n);
  d.s.allocate(n, n);
  // The mode lines carry no number falbrek reads; no line may repeat the
  // one above it (a line doubled would move every mode after it).
  rt::LabelledTable modes(unit, "the mode lines");
  for (int i = 1; i <= d.nmode; ++i) {
    modes.next("the line of mode ", i);
    modes.require_not_repeated("a line doubled");
    rt::FixedReader::of_last_line(unit).read_row(mode_line, d.w(i), d.de(i));
    require_finite(d.w(i), unit, fdush, "the frequency of mode " + std::to_string(i));
    require_finite(d.de(i), unit, fdush, "the displacement of mode " + std::to_string(i));
    if (!(d.w(i) > 0)) reject_frequency(i, d.w(i), fdush, unit);
    d.read.emplace_back(d.w(i), d.de(i));
    d.w(i) = ((d.w(i) * dipole_constants::speed_of_light_cm) * dipole_constants::au_time_to_second) *
             dipole_constants::two_pi;
    d.de(i) = d.de(i) / std::sqrt(d.w(i));
  }
  std::string line(marker_line_length, ' ');
  if (!turbomole::searchline(unit, fdush, 1, 15, "Dushin Matrix S", line))
    rt::runtime_error("end of file in '" + fdush + "': no \"Dushin Matrix S\" after the mode lines");
  turbomole::skip_records(unit, lines_after_heading);
  if (d.nmode > 0) {
    const int width = d.nmode + external_modes;
    std::string row_text = "(";
    row_text += std::to_string(width);
    row_text += "(F8.4,2X))";
    const rt::ReadFormat row_format(row_text);
    rt::Array<double, 1> row("row", width);
    rt::LabelledTable rows(unit, "the matrix under \"Dushin Matrix S\"");
    for (int i = 1; i <= d.nmode; ++i) {
      // The line over each row is its label, never a row of numbers: a row
      // doubled or dropped would move every row after it.
      rows.next("the line over row ", external_modes + i);
      double number = 0;
      if (rt::word_to_real(rows.word(1), number))
        rows.refuse("a row of numbers stands where " + rows.row_name() + " of " + rows.table() +
                    " belongs (a row doubled or dropped?)");
      rows.next("row ", external_modes + i);
      rt::FixedReader::of_last_line(unit).read_row(row_format, row);
      // The file may end with the last row: one cut short has lost digits.
      rt::require_uncut_last_line(unit);
      for (int j = 1; j <= d.nmode; ++j) {
        d.s(i, j) = row(external_modes + j);
        require_finite(d.s(i, j), unit, fdush,
                       "the Duschinsky matrix element S(" + std::to_string(i) + "," + std::to_string(j) + ")");
      }
    }
  }
  rt::close(unit);
  return d;
}

const rt::NumberField value_field("f15.6");

// Every number of mu.out and muabs.out must read back, checked before either
// is opened: the message names the mode and the column, and the mode's line
// of the Duschinsky output and row of the dipole-derivative file.
void check_numbers(const std::string& fdush, const std::string& fdpl, const Duschinsky& d,
                   const std::array<double, 3>& mug0, const std::array<double, 3>& mue0,
                   const rt::Array<double, 2>& mug, const rt::Array<double, 2>& mue, const rt::Array<double, 2>& mudg,
                   const rt::Array<double, 2>& mude) {
  using Described = std::pair<std::string, std::string>;
  static const char* const axis[] = {"x", "y", "z"};
  const std::string all_modes = "It is the reference dipole of " + rt::quoted(fdpl) + " (" +
                                rt::number_text(mug0[0]) + ", " + rt::number_text(mug0[1]) + ", " +
                                rt::number_text(mug0[2]) + ") corrected by every mode's derivative times dg.";
  const auto mode_cause = [&](int i) {
    const auto& [freq, displacement] = d.read[static_cast<std::size_t>(i - 1)];
    return "Mode " + std::to_string(i) + " has the frequency " + rt::number_text(freq) + " cm-1 and the displacement " +
           rt::number_text(displacement) + " in " + rt::quoted(fdush) + ", and the derivative (" +
           rt::number_text(mug(1, i)) + ", " + rt::number_text(mug(2, i)) + ", " + rt::number_text(mug(3, i)) +
           ") in " + rt::quoted(fdpl) + ".";
  };
  static const char* const columns[] = {"mug", "mue", "mug*dg", "mue*de"};
  const rt::Array<double, 2>* const sets[] = {&mug, &mue, &mudg, &mude};
  const auto check_columns = [&](int first, int last) {
    for (int i = 1; i <= d.nmode; ++i)
      for (int q = first; q <= last; ++q) {
        const rt::Array<double, 2>& v = *sets[q];
        for (int c = 1; c <= 3; ++c)
          rt::require_number("mu.out", v(c, i), value_field, [&] {
            return Described{std::string("the ") + axis[c - 1] + " component of " + columns[q] + " of mode " +
                                 std::to_string(i),
                             mode_cause(i)};
          });
        rt::require_number("muabs.out", length(v(1, i), v(2, i), v(3, i)), value_field, [&] {
          return Described{std::string("the length of ") + columns[q] + " of mode " + std::to_string(i),
                           mode_cause(i)};
        });
      }
  };
  // The derivatives as read first, since mue mixes those of every mode.
  check_columns(0, 0);
  check_columns(1, 3);
  // The reference row last: a mode's own row names what went wrong better.
  for (std::size_t c = 0; c < 3; ++c)
    rt::require_number("mu.out", mue0[c], value_field, [&] {
      return Described{std::string("the ") + axis[c] + " component of the corrected reference dipole", all_modes};
    });
}

void run(const std::vector<std::string>& args) {
  if (args.size() < 2) turbomole::stop_with_message("Usage: falbrek <Duschinsky output> <dipole-derivative file>");
  // The names are taken whole: a path of a project folder is longer than
  // any fixed buffer would be.
  const std::string fdush(rt::trim(args[0]));
  const std::string fdpl(rt::trim(args[1]));
  const std::vector<rt::NamedFile> inputs = {{"The Duschinsky output (first argument)", fdush},
                                             {"The dipole-derivative file (second argument)", fdpl}};
  rt::require_inputs_apart_from_outputs(inputs, {{"", mu_file}, {"", muabs_file}});
  // A directory or an unreadable file is refused as what it is; a missing
  // one by the reader's own stop.
  rt::require_openable_inputs(inputs, rt::MissingInputs::left_to_reader);
  const Duschinsky d = read_duschinsky(fdush);
  const int nmode = d.nmode, n = std::max(nmode, 0);

  // dg = S^T de, each sum in ascending order.
  rt::Array<double, 1> dg("dg", n);
  for (int i = 1; i <= nmode; ++i) {
    double sum = 0;
    for (int j = 1; j <= nmode; ++j) sum += d.s(j, i) * d.de(j);
    dg(i) = sum;
  }

  std::array<double, 3> mug0{};
  rt::Array<double, 2> mug("mug", 3, n);
  {
    const int unit = rt::get_free_fid();
    open_or_stop(unit, fdpl);
    static const char* const axis[] = {"x", "y", "z"};
    // Each row: its index (0 for the reference, then the modes' numbers,
    // one after another) and x, y, z.
    rt::LabelledTable rows(unit, "the dipole rows");
    rows.next("the reference row");
    rows.require_label(1, 0, "row");
    rows.require_words(4, "the index and x, y, z");
    for (std::size_t c = 0; c < 3; ++c) mug0[c] = rows.real(static_cast<int>(c) + 2, axis[c]);
    for (std::size_t c = 0; c < 3; ++c)
      require_finite(mug0[c], unit, fdpl, std::string("the ") + axis[c] + " component of the reference dipole");
    int first_index = 0;
    for (int i = 1; i <= nmode; ++i) {
      if (holds_no_row(rt::text_ahead(unit)))
        refuse_mode_count(fdpl, fdush, nmode, i - 1, rt::line_position(unit) + 1);
      rows.next("the row of mode ", i);
      if (i == 1) {
        first_index = rows.integer(1, "the index");
        if (first_index < 1)
          rows.refuse("the row labelled " + std::string(rows.word(1)) + " stands where " + rows.row_name() + " of " +
                      rows.table() + " belongs, whose index is the mode's number (a row doubled?)");
      } else
        rows.require_label(1, first_index + i - 1, "mode");
      rows.require_words(4, "the mode's number and x, y, z");
      for (int c = 1; c <= 3; ++c) mug(c, i) = rows.real(c + 1, axis[c - 1]);
      for (int c = 1; c <= 3; ++c)
        require_finite(mug(c, i), unit, fdpl,
                       std::string("the ") + axis[c - 1] + " component of the derivative of mode " + std::to_string(i));
    }
    const Rows beyond = rows_in(rt::text_ahead(unit));
    if (beyond.count > 0)
      refuse_mode_count(fdpl, fdush, nmode, nmode + beyond.count, rt::line_position(unit) + beyond.first);
    rt::close(unit);
  }

  rt::Array<double, 2> mue("mue", 3, n), mudg("mudg", 3, n), mude("mude", 3, n);
  for (int c = 1; c <= 3; ++c)
    for (int j = 1; j <= nmode; ++j) {
      double sum = 0;
      for (int k = 1; k <= nmode; ++k) sum += mug(c, k) * d.s(j, k);
      mue(c, j) = sum;
    }
  for (int i = 1; i <= nmode; ++i)
    for (int c = 1; c <= 3; ++c) {
      mudg(c, i) = mug(c, i) * dg(i);
      mude(c, i) = mue(c, i) * d.de(i);
    }
  std::array<double, 3> mue0{};
  for (int c = 1; c <= 3; ++c) {
    double sum = 0;
    for (int j = 1; j <= nmode; ++j) sum += mug(c, j) * dg(j);
    mue0[static_cast<std::size_t>(c - 1)] = mug0[static_cast<std::size_t>(c - 1)] - sum;
  }

  check_numbers(fdush, fdpl, d, mug0, mue0, mug, mue, mudg, mude);

  const int umu = rt::get_free_fid();
  rt::open_write(umu, mu_file, rt::WriteMode::atomic);
  rt::write(umu, reference_row, 0, mue0);
  rt::write(umu, mu_header, "#n", "mug", "mue", "mug*dg", "mue*de");
  for (int i = 1; i <= nmode; ++i) {
    std::array<double, 12> values{};
    for (int c = 1; c <= 3; ++c) {
      const auto k = static_cast<std::size_t>(c - 1);
      values[k] = mug(c, i);
      values[3 + k] = mue(c, i);
      values[6 + k] = mudg(c, i);
      values[9 + k] = mude(c, i);
    }
    rt::write(umu, mu_row, i, values);
  }
  rt::close(umu);

  const int uabs = rt::get_free_fid();
  rt::open_write(uabs, muabs_file, rt::WriteMode::atomic);
  rt::write(uabs, abs_header, "#n", "ABS(mug)", "ABS(mue)", "ABS(mudg)", "ABS(mude)");
  for (int i = 1; i <= nmode; ++i)
    rt::write(uabs, abs_row, i, length(mug(1, i), mug(2, i), mug(3, i)), length(mue(1, i), mue(2, i), mue(3, i)),
              length(mudg(1, i), mudg(2, i), mudg(3, i)), length(mude(1, i), mude(2, i), mude(3, i)));
  rt::close(uabs);
}

}  // namespace

}  // namespace falbrek

namespace {

constexpr rt::Usage usage{
    .program = "falbrek",
    .text = "Usage: falbrek <Duschinsky output> <dipole-derivative file>\n"
            "  Transition-dipole derivatives carried through the Duschinsky matrix and\n"
            "  weighted by the displacements. Reads the frequencies, displacements and\n"
            "  Duschinsky matrix of an outside Duschinsky program's output and falquin's\n"
            "  falquinr.dat. Writes mu.out and muabs.out into the working directory.\n"
            "  README.md, section \"falmont, falquin, falbrek: transition-dipole\n"
            "  derivatives\".\n"};

}  // namespace

int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, falbrek::run); }
