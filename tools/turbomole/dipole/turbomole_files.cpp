#include "tools/turbomole/dipole/turbomole_files.hpp"

#include <cctype>
#include <string>
#include <utility>

#include "file/line_search.hpp"
#include "geometry/elements.hpp"
#include "geometry/usable_values.hpp"
#include "qm/formats/turbomole_sections.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/string.hpp"
#include "text/text_utilities.hpp"

namespace turbomole {

namespace {

// The labels of record `record` of row r of the mode file: the row's
// number in columns 1 to 3 and the record's in columns 4 and 5, each cut to
// its columns as the writer's (i3,i2) cuts it.
void require_record_labels(const rt::LabelledTable& records, int r, int record) {
  const std::string_view line = records.line();
  const auto number_in = [&](std::size_t from, std::size_t width, int& value) {
    if (line.size() < from + width) return false;
    const std::string field = rt::adjustl(line.substr(from, width));
    return rt::word_to_integer(rt::trim(field), value);
  };
  int row = 0, rec = 0;
  if (number_in(0, 3, row) && number_in(3, 2, rec) && row == r % 1000 && rec == record % 100) return;
  records.refuse("the record labelled \"" + rt::excerpt(line.substr(0, std::min<std::size_t>(5, line.size())), 8) +
                 "\" stands where " + records.row_name() + " of " + records.table() +
                 " belongs (row and record numbers in columns 1 to 5)");
}

// getcoordnatom and getreduce look at the first 80 characters of a record.
constexpr std::size_t record_length = 80;
// The element table ends with lawrencium.
constexpr int last_element = 103;
// The vibrational analysis prints six modes to a block; the reduced masses
// stand 3N + 12 records below the block's frequencies.
constexpr int modes_per_block = 6;
constexpr int records_to_reduced_masses = 12;

const rt::ReadFormat mode_row_format("(5x,5f15.10)");
constexpr int modes_per_row = 5;
const rt::ReadFormat frequency_format("(20x,6f9.2)");
const rt::ReadFormat reduced_mass_format("(20x,6f9.3)");
const rt::Format coordinate_row("(3(f20.14,2x),a6)");
const rt::Format step_format("(f20.10)");
// The displacement list: nine header records of a 16-column label and a
// value in columns 17 to 26.
constexpr int list_header_records = 9;
constexpr std::size_t header_columns = 26;
const rt::ReadFormat header_integer("(16x,i10)");
const rt::ReadFormat header_step("(16x,f10.5)");
// Names in the list, and the records of an excited-state output.
constexpr std::size_t name_length = 100;

// Reads the next record into buf (cut or padded to its length); the end of
// the file is a run-time error.
void next_record(int unit, std::string& buf) {
  if (!rt::read_line(unit, buf, buf.size()))
    rt::runtime_error("end of file in '" + rt::unit_path(unit) + "'");
}

// Entries first to last of a vector, as a view of their own (bounds 1..n).
rt::View<double, 1> entries(const rt::View<double, 1>& v, int first, int last) {
  if (last < first) return rt::View<double, 1>(v.data(), {rt::Bounds{1, 0}}, {v.stride(1)}, v.name());
  v(last);
  return rt::View<double, 1>(&v(first), {rt::Bounds{1, last - first + 1}}, {v.stride(1)}, v.name());
}

// Entry z of the element table: the symbol in small letters, padded to two.
std::string syml(int z) { return rt::to_lower(rt::fit(lib::element_symbols[static_cast<std::size_t>(z)], 2)); }

}  // namespace

std::string where_read(int unit, std::size_t line) {
  return rt::quoted(rt::unit_path(unit)) + ", line " + std::to_string(line > 0 ? line : rt::line_position(unit));
}

void skip_records(int unit, int count) {
  std::string discarded(record_length, ' ');
  for (int i = 0; i < count; ++i) next_record(unit, discarded);
}

void stop_with_message(const std::string& message) {
  rt::write_line(rt::stdout_unit, " " + message);
  rt::error_exit(rt::exit_data_error);
}

void open_existing(int unit, std::string_view name) {
  const std::string path(rt::trim(name));
  if (rt::try_open_read(unit, path)) return;
  rt::write_line(rt::stdout_unit, "");
  rt::write_line(rt::stdout_unit, " Sorry, there is no file '" + path + "'! Stop!");
  rt::write_line(rt::stdout_unit, "");
  rt::error_exit(rt::exit_data_error);
}

bool searchline(int ifn, std::string_view fn, int b, int e, std::string_view word, std::string& line) {
  // The first record must exist; from the second on the end of the file only
  // ends the search.
  if (!rt::read_line(ifn, line, line.size()))
    rt::runtime_error("end of file in '" + std::string(rt::trim(rt::adjustl(fn))) + "' while searching for \"" +
                      std::string(word) + "\"");
  rt::backspace(ifn);
  return lib::search_word(ifn, b, e, word, line);
}

// The rows under "ATOMIC WEIGHTS" from the current position: per atom its
// number, its symbol and its mass (and "*" after the mass of a special
// isotope), checked row by row.
void read_weight_rows(int iforce, int natom, lib::ArrayRef<double, 1> mass) {
  rt::LabelledTable rows(iforce, "the table under \"ATOMIC WEIGHTS\"");
  for (int a = 1; a <= natom; ++a) {
    rows.next("the row of atom ", a);
    rows.require_label(1, a, "atom");
    rows.require_at_least(3, "the atom's number, its symbol and its mass");
    lib::qm::turbomole::require_isotope_mark_alone(rows);
    mass(a) = rows.real(3, "the mass");
    lib::require_usable(lib::AtomValue::mass, mass(a), where_read(iforce, 0),
                        "the mass of atom " + std::to_string(a) + ", in amu");
  }
}

int getsymbol(std::string& string) {
  lib::lowercase(string);
  const std::string two = rt::fit(string, 2);
  for (int z = 1; z <= last_element; ++z)
    if (two == syml(z)) return z;
  rt::write_line(rt::stdout_unit, " atomic number assignment from element symbol failed");
  rt::stop("turbomole symb lookup", rt::exit_data_error);
}

void getcoordnatom(int icoord, std::string_view fcoord, int& natom) {
  open_existing(icoord, fcoord);
  std::string line(record_length, ' ');
  next_record(icoord, line);
  next_record(icoord, line);
  natom = 0;
  while (line[0] != '$') {
    next_record(icoord, line);
    ++natom;
  }
  rt::close(icoord);
}

void getcoord(int icoord, std::string_view fcoord, int natom, lib::ArrayRef<double, 2> x,
              lib::ArrayRef<std::string, 1> symbol, lib::ArrayRef<int, 1> nat, SymbolLookup lookup) {
  open_existing(icoord, fcoord);
  skip_records(icoord, 1);
  // Each atom's row: x, y, z, the element symbol and what may follow it (a
  // flag); no row may repeat the one above it (a line doubled, or two atoms
  // at one place).
  rt::LabelledTable rows(icoord, "the \"$coord\" group");
  for (int a = 1; a <= natom; ++a) {
    rows.next("the row of atom ", a);
    rows.require_at_least(4, "x, y, z and the element symbol");
    rows.require_not_repeated("two atoms at one place");
    for (int k = 1; k <= 3; ++k) x(k, a) = rows.real(k, std::string(1, "xyz"[k - 1]));
    symbol(a) = rt::fit(rows.word(4), 2);
    for (int k = 1; k <= 3; ++k)
      lib::require_usable_as(lib::AtomValue::coordinate, x(k, a), [&] {
        return std::pair{where_read(icoord, 0),
                         std::string("the ") + "xyz"[k - 1] + " coordinate of atom " + std::to_string(a) + ", in bohr"};
      });
    // A decimal comma ("7,8") reads as two numbers and puts the third
    // coordinate where the symbol belongs.
    if (!std::isalpha(static_cast<unsigned char>(symbol(a)[0])))
      stop_with_message("Error! " + rt::unit_path(icoord) + ", line " + std::to_string(rt::line_position(icoord)) +
                        ": atom " + std::to_string(a) +
                        " should be x, y, z (bohr, with decimal points) and an element symbol, but its symbol reads " +
                        rt::quoted(symbol(a)) + ". Stop!");
    nat(a) = lookup(symbol(a));
  }
  rt::close(icoord);
}

void getmodes(int imodes, std::string_view fmodes, int natom, int n3, lib::ArrayRef<double, 3> disp) {
  open_existing(imodes, fmodes);
  skip_records(imodes, 1);
  // Every record of a row begins with the row's number (columns 1 to 3)
  // and the record's within the row (columns 4 and 5), each as far as its
  // columns hold it: a record doubled, dropped or swapped is refused where
  // it stands.
  rt::LabelledTable records(imodes, "the mode rows");
  for (int a = 1; a <= natom; ++a)
    for (int c = 1; c <= 3; ++c) {
      if (n3 > 0) disp(n3, c, a);
      const rt::View<double, 1> row(n3 > 0 ? &disp(1, c, a) : disp.data(), {rt::Bounds{1, n3}}, {disp.stride(1)},
                                    disp.name());
      const std::size_t before = rt::line_position(imodes);
      const int r = 3 * (a - 1) + c;
      for (int first = 1, record = 1; first <= n3; first += modes_per_row, ++record) {
        records.next("record " + std::to_string(record) + " of row " + std::to_string(r));
        require_record_labels(records, r, record);
        const int last = std::min(first + modes_per_row - 1, n3);
        rt::FixedReader::of_last_line(imodes).read_row(
            mode_row_format, rt::View<double, 1>(&row(first), {rt::Bounds{1, last - first + 1}}, {row.stride(1)},
                                                 disp.name()));
      }
      for (int j = 1; j <= n3; ++j)
        lib::require_usable_as(lib::AtomValue::mode_coefficient, row(j), [&] {
          return std::pair{where_read(imodes, before + 1 + static_cast<std::size_t>((j - 1) / modes_per_row)),
                           "the coefficient of mode " + std::to_string(j) + " on atom " + std::to_string(a) + ", " +
                               "xyz"[c - 1]};
        });
    }
  rt::close(imodes);
}

void getreduce(int iforce, std::string_view fforce, int natom, int n3, lib::ArrayRef<double, 1> mass,
               lib::ArrayRef<double, 1> redmas, lib::ArrayRef<double, 1> freq) {
  open_existing(iforce, fforce);
  std::string line(record_length, ' ');
  if (!lib::search_word(iforce, 13, 26, "ATOMIC WEIGHTS", line))
    rt::runtime_error("end of file in '" + rt::unit_path(iforce) + "': no \"ATOMIC WEIGHTS\"");
  skip_records(iforce, 2);
  read_weight_rows(iforce, natom, mass);

  // The current record holds the block's frequencies; the reduced masses
  // stand n3 + 12 records below it.
  for_each_mode_block(iforce, n3, line, [&](int ib, int ie) {
    rt::FixedReader::of_last_line(iforce).read_row(frequency_format, entries(freq, ib, ie));
    const std::size_t frequency_line = rt::line_position(iforce);
    for (int i = 0; i < n3 + records_to_reduced_masses; ++i) next_record(iforce, line);
    read_reduced_mass_record(iforce, line, ib, ie, natom, frequency_line, entries(redmas, ib, ie));
  });
  rt::close(iforce);
}

void read_reduced_mass_record(int iforce, const std::string& line, int ib, int ie, int natom,
                              std::size_t frequency_line, const rt::View<double, 1>& redmas) {
  if (lib::columns_show(line, 1, 12, "reduced mass")) {
    // The record may end a cut output: its last reduced mass cut short, or
    // the masses after a blank lost.
    rt::FixedReader::of_last_line(iforce).read_row(reduced_mass_format, redmas);
    rt::require_uncut_last_line(iforce);
    return;
  }
  stop_with_message("Error! " + rt::unit_path(iforce) + ", line " + std::to_string(rt::line_position(iforce)) +
                    ": the reduced masses of modes " + std::to_string(ib) + " to " + std::to_string(ie) +
                    " should stand here, 3N + 12 lines below their frequencies (line " +
                    std::to_string(frequency_line) + ") for N = " + std::to_string(natom) +
                    " atoms, but the line reads " + rt::quoted(rt::trim(line)) +
                    ". A line inserted or missing in the block, or an output of another molecule? Stop!");
}

int getmodesnatom(int imodes, std::string_view fmodes, int& records) {
  open_existing(imodes, fmodes);
  skip_records(imodes, 1);
  records = 0;
  std::string line(record_length, ' ');
  // Blank lines after the last row (before "$end" or the end of the file,
  // as an editor or a copy leaves them) are no records; one among the rows
  // is, and the count then fits no molecule.
  int blanks_after_rows = 0;
  while (rt::read_line(imodes, line, record_length) && line[0] != '$') {
    if (rt::LabelledTable::blank(line)) {
      ++blanks_after_rows;
    } else {
      records += blanks_after_rows + 1;
      blanks_after_rows = 0;
    }
  }
  rt::close(imodes);
  // n3 * ceil(n3 / 5) grows with n3, so at most one count fits.
  for (int n3 = 3;; n3 += 3) {
    const long long need = static_cast<long long>(n3) * ((n3 + 4) / 5);
    if (need == records) return n3 / 3;
    if (need > records) return -1;
  }
}

void require_same_atom_count(int unit, std::string_view fcoord, int natom, std::string_view fmodes,
                             std::string_view fforce) {
  int records = 0;
  const int modes_natom = getmodesnatom(unit, fmodes, records);
  const int force_natom = getforcenatom(unit, fforce);
  if (modes_natom == natom && force_natom == natom) return;
  const std::string modes_count =
      modes_natom >= 0 ? std::to_string(modes_natom) + " (" + std::to_string(records) + " lines of mode rows)"
                       : std::to_string(records) + " lines of mode rows, which fit no atom count";
  stop_with_message("Error! The files do not describe the same molecule: " + rt::quoted(rt::trim(fcoord)) +
                    " holds " + std::to_string(natom) + " atoms, the normal-mode file " + rt::quoted(rt::trim(fmodes)) +
                    " " + modes_count + ", the vibrational analysis " + rt::quoted(rt::trim(fforce)) + " " +
                    std::to_string(force_natom) + " (under ATOMIC WEIGHTS). Stop!");
}

int getforcenatom(int iforce, std::string_view fforce) {
  open_existing(iforce, fforce);
  std::string line(record_length, ' ');
  if (!lib::search_word(iforce, 13, 26, "ATOMIC WEIGHTS", line))
    rt::runtime_error("end of file in '" + rt::unit_path(iforce) + "': no \"ATOMIC WEIGHTS\"");
  skip_records(iforce, 2);
  int natom = 0;
  while (rt::read_line(iforce, line, record_length)) {
    int number = 0;
    rt::ListReader reader{std::string_view(line)};
    if (reader.read_status(number) != rt::iostat_ok || number != natom + 1) break;
    ++natom;
  }
  rt::close(iforce);
  return natom;
}

void for_each_mode_block(int iforce, int n3, std::string& line, const std::function<void(int ib, int ie)>& read_block) {
  const auto starts_block = [&] { return lib::columns_show(line, 6, 14, "frequency"); };
  const auto all_done = [&] { return lib::columns_show(line, 10, 25, "force : all done"); };
  const int nline = n3 / modes_per_block;
  int iline = 0;
  const int blocks = nline + (n3 % modes_per_block == 0 ? 0 : 1);
  const auto require_every_block = [&] {
    if (iline >= blocks) return;
    stop_with_message("Error! " + where_read(iforce, 0) + ": the mode blocks end (\"force : all done\") before the "
                      "block of modes " + std::to_string(modes_per_block * iline + 1) + " to " +
                      std::to_string(std::min(modes_per_block * (iline + 1), n3)) + ", whose \"frequency\" record "
                      "(columns 6 to 14) was not found: a record missing, or moved off its columns? Stop!");
  };
  next_record(iforce, line);
  if (n3 % modes_per_block == 0) {
    // The scan ends with the last block, without waiting for the end marker.
    while (!all_done() && iline != nline) {
      if (starts_block()) {
        ++iline;
        read_block(modes_per_block * iline - 5, modes_per_block * iline);
        if (iline == nline) break;
      }
      next_record(iforce, line);
    }
    require_every_block();
  } else {
    // The last block holds the three modes n3 - 2 to n3.
    while (!all_done()) {
      if (starts_block()) {
        ++iline;
        if (iline > nline) {
          read_block(modes_per_block * iline - 5, modes_per_block * iline - 3);
          break;
        }
        read_block(modes_per_block * iline - 5, modes_per_block * iline);
      }
      next_record(iforce, line);
    }
    require_every_block();
  }
}

void getredmas(int iredmas, std::string_view fredmas, int n3, lib::ArrayRef<double, 1> redmas) {
  open_existing(iredmas, fredmas);
  skip_records(iredmas, 1);
  // The n3 values and nothing after them but blank lines or a data group:
  // a line doubled or a value split in two would move every reduced mass
  // after it.
  rt::LabelledTable lines(iredmas, "the reduced masses");
  const rt::View<double, 1> values(redmas);
  for (int k = 1; k <= n3;) {
    lines.next("the line of reduced mass ", k);
    if (k + lines.words() - 1 > n3)
      lines.refuse("the file holds more than the " + std::to_string(n3) + " reduced masses of " + std::to_string(n3 / 3) +
                   " atoms (a line doubled, or a value split by a blank or a decimal comma?)");
    for (int w = 1; w <= lines.words(); ++w, ++k) values(values.lbound(1) + k - 1) = lines.real(w, "the reduced mass");
  }
  for (std::string_view rest; rt::read_view(iredmas, rest);) {
    const std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string_view::npos || rest[first] == '$') continue;
    lines.take_last_line("the line after the last reduced mass");
    lines.refuse("the file holds more than the " + std::to_string(n3) + " reduced masses of " + std::to_string(n3 / 3) +
                 " atoms (a line doubled, or a value split by a blank or a decimal comma?)");
  }
  rt::close(iredmas);
}

std::string getfile(std::string_view pre, std::string_view pos, int m, int n, double delta) {
  const std::string cdelta = rt::adjustl(real2chr(delta));
  const int w = string::len_number(n);
  const std::string digits =
      rt::format_to_string(rt::Format("(i" + std::to_string(w) + "." + std::to_string(w) + ")"), m);
  const std::string mid = rt::fit(std::string(pre) + digits + "_", record_length);
  std::string fp(rt::trim(rt::adjustl(mid)));
  fp += rt::trim(cdelta);
  fp += rt::trim(rt::adjustl(pos));
  return fp;
}

void writecoord(int icoord, std::string_view fcoord, int natom, lib::ConstArrayRef<double, 2> x,
                lib::ConstArrayRef<std::string, 1> symbol) {
  rt::open_write(icoord, std::string(rt::trim(fcoord)), rt::WriteMode::atomic);
  rt::write_line(icoord, "$coord");
  for (int a = 1; a <= natom; ++a)
    rt::write(icoord, coordinate_row, x(1, a), x(2, a), x(3, a), rt::fit(symbol(a), 2));
  rt::write_line(icoord, "$user-defined bonds");
  rt::write_line(icoord, "$end");
  rt::close(icoord);
}

int strpos(std::string_view string, std::string_view find) {
  const std::string_view s = rt::trim(string);
  const std::string_view f = rt::trim(find);
  if (s.size() < f.size()) {
    rt::write_line(rt::stdout_unit, " The length of string " + std::string(rt::trim(rt::adjustl(string))) +
                                        " is short than " + std::string(rt::trim(rt::adjustl(find))) + " . Error!");
    rt::write_line(rt::stdout_unit, " STOP!");
    rt::error_exit(rt::exit_data_error);
  }
  for (std::size_t i = 0; i < s.size() && i + f.size() <= s.size(); ++i)
    if (s.substr(i, f.size()) == f) return static_cast<int>(i) + 1;
  return -1;
}

std::string real2chr(double a) {
  const std::string tmp = rt::adjustl(rt::format_to_string(step_format, a));
  std::size_t i = rt::len_trim(tmp);
  const int start = strpos(tmp, ".");
  if (start > 0)
    while (i > static_cast<std::size_t>(start) && (tmp[i - 1] == '0' || tmp[i - 1] == ' ')) --i;
  return tmp.substr(0, i);
}


ListHeader readlisthead(int ifn, std::string_view fn) {
  const std::string path(rt::trim(fn));
  rt::open_read(ifn, path);
  ListHeader h;
  for (int* value : {&h.bmode, &h.emode, &h.bdelta, &h.edelta}) rt::FixedReader(ifn).read_row(header_integer, *value);
  std::string step_record;
  if (!rt::read_record(ifn, step_record)) rt::runtime_error("end of file in '" + path + "' before the step record");
  rt::FixedReader::of_last_line(ifn).read_row(header_step, h.delta);
  if (step_record.size() > header_columns && !rt::is_blank(std::string_view(step_record).substr(header_columns)))
    rt::ListReader(std::string_view(step_record).substr(header_columns)).read(h.delta);
  for (int* value : {&h.natom, &h.nmode, &h.nfiles, &h.ndipl}) rt::FixedReader(ifn).read_row(header_integer, *value);
  rt::close(ifn);
  return h;
}

void readdplfile(int ifn, std::string_view fn, const ListHeader& h, std::string& f0, lib::ArrayRef<std::string, 2> fp,
                 lib::ArrayRef<std::string, 2> fm) {
  const std::string path(rt::trim(fn));
  rt::open_read(ifn, path);
  skip_records(ifn, list_header_records);
  const auto read_name = [&](std::string& name) {
    name.assign(name_length, ' ');
    rt::ListReader(ifn).read(rt::chars(name, name_length));
  };
  read_name(f0);
  for (int i = h.bdelta; i <= h.edelta; ++i)
    for (int j = h.bmode; j <= h.emode; ++j) {
      read_name(fp(i, j));
      read_name(fm(i, j));
    }
  rt::close(ifn);
}

namespace {

constexpr std::string_view velocity_marker = "Electric transition dipole moment (velocity rep.)";
constexpr std::string_view length_marker = "Electric transition dipole moment (length rep.)";

// Below a marker: one record passed over, then x, y and z, each record its
// axis and the value. marker names the dipole in messages.
void read_components(int ifn, std::string_view marker, math::Vec3& v) {
  skip_records(ifn, 1);
  static const char* const axes[] = {"x", "y", "z"};
  rt::LabelledTable rows(ifn, "the table under \"" + std::string(marker) + "\"");
  for (std::size_t c = 0; c < 3; ++c) {
    rows.next(std::string("the ") + axes[c] + " row");
    rows.require_row_label(1, axes[c], true);
    rows.require_words(2, "the axis and the value");
    v[c] = rows.real(2, axes[c]);
  }
}

void find_marker(int ifn, const std::string& path, std::string_view marker, int count) {
  std::string line(name_length, ' ');
  for (int n = 1; n <= count; ++n)
    if (!searchline(ifn, path, 2, 1 + static_cast<int>(marker.size()), marker, line))
      rt::runtime_error("end of file in '" + path + "': no \"" + std::string(marker) + "\" number " +
                        std::to_string(n));
}

}  // namespace

std::string output_name(std::string_view fn, std::string_view pos) {
  return std::string(rt::trim(
      rt::fit(std::string(rt::trim(rt::adjustl(fn))) + std::string(rt::trim(rt::adjustl(pos))), name_length)));
}

void getdipole(int ifn, std::string& fn, std::string_view pos, math::Vec3& dplr, math::Vec3& dplv, int ndipl) {
  const std::string path = output_name(fn, pos);
  fn = rt::fit(path, name_length);
  // Tabs read as blanks, as in every reader of Turbomole outputs: a closing
  // line "escf\t:\tall done" is the program's closing line.
  rt::open_read(ifn, path, rt::Tabs::as_blanks);
  find_marker(ifn, path, velocity_marker, ndipl);
  read_components(ifn, velocity_marker, dplv);
  find_marker(ifn, path, length_marker, 1);
  read_components(ifn, length_marker, dplr);
  // The excited-state program ends its output with its closing line; an
  // output without it after the dipoles is cut, and its numbers may be too.
  if (rt::text_ahead(ifn).find(lib::qm::turbomole::all_done) == std::string_view::npos)
    rt::runtime_error("'" + path + "' is incomplete: no line with \"" + std::string(lib::qm::turbomole::all_done) +
                      "\" after the transition dipoles, which the excited-state program writes when it has "
                      "finished (is the file cut?)");
  rt::close(ifn);
}

}  // namespace turbomole
