/*
 * Reads a printed analysis in one forward pass: getreduce goes from marker to marker, then takes
 * frequencies, labels and reduced masses block by block. One 80-character buffer carries the
 * current record through the searches, the list reads and the block callback, so the steps must
 * keep the order of the file. A failed step ends the run from inside its helper, which is why
 * getreduce returns no status. The element lookup is separate and serves the coordinate reader.
 */
#include "kvx/kvx_cart/vibrational_analysis.hpp"

#include "geometry/elements.hpp"
#include "geometry/usable_values.hpp"
#include "rt/fixed_input.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"

namespace kvx_cart {

namespace {

// The reader keeps the first 80 characters of each record.
constexpr std::size_t record_length = 80;
constexpr int last_element = 103;

const rt::ReadFormat frequency_format("(20x,6f9.2)");

void next_record(int unit, std::string& line) {
  if (!rt::read_line(unit, line, record_length))
    rt::runtime_error("end of file in '" + rt::unit_path(unit) + "'");
}

// Entries first..last of v as a view of their own.
template <class T>
rt::View<T, 1> entries(const rt::View<T, 1>& v, int first, int last) {
  // An empty range, such as labels 1 to 0 when nr is 0, returns before v(first) is touched, as
  // that element need not exist.
  if (last < first) return rt::View<T, 1>(v.data(), {rt::Bounds{1, 0}}, {v.stride(1)}, v.name());
  // The value is dropped; the access only gives v's own indexing the chance to reject last,
  // because the new view is numbered from 1 and no longer carries v's extent.
  v(last);
  return rt::View<T, 1>(&v(first), {rt::Bounds{1, last - first + 1}}, {v.stride(1)}, v.name());
}

// The search of one marker of the scan; not finding it ends the run.
void find_marker(int unit, std::string_view name, int i, int j, std::string_view marker, std::string& line) {
  if (searchword(unit, i, j, marker, line)) return;
  rt::write_line(rt::stdout_unit, "   Can not find '" + std::string(marker) + "' in file " + std::string(name));
  rt::write_line(rt::stdout_unit, "   STOP !");
  rt::error_exit(rt::exit_data_error);
}

}  // namespace

void open_existing(int unit, std::string_view name) {
  const std::string path(rt::trim(name));
  if (rt::try_open_read(unit, path)) return;
  rt::write_line(rt::stdout_unit, " Sorry, there is no file '" + path + "'! Stop!");
  rt::error_exit(rt::exit_data_error);
}

// The same search as the tools' searchline, with the unit's file named in
// the end-of-file error.
bool searchword(int fid, int i, int j, std::string_view word, std::string& line) {
  return turbomole::searchline(fid, rt::unit_path(fid), i, j, word, line);
}

int getsymbol(std::string_view string) {
  // Only the table side is lowercased: "h" is padded to "h " and gives 1, while "He" matches
  // nothing and reaches the stop.
  const std::string two = rt::fit(string, 2);
  for (int z = 1; z <= last_element; ++z)
    if (two == rt::to_lower(rt::fit(lib::element_symbols[static_cast<std::size_t>(z)], 2))) return z;
  rt::write_line(rt::stdout_unit, " atomic number assignment from element symbol failed");
  rt::stop("turbomole symb lookup", rt::exit_data_error);
}

int getsymbol_exact(std::string& symbol) { return getsymbol(symbol); }

void getreduce(int iforce, std::string_view fforce, int natom, int n3, lib::ArrayRef<double, 1> mass,
               lib::ArrayRef<double, 1> redmas, lib::ArrayRef<double, 1> freq,
               lib::ArrayRef<std::string, 1> symm, int& nr, lib::ArrayRef<std::string, 1> nmrep) {
  const std::string name(rt::trim(fforce));
  open_existing(iforce, name);
  std::string line(record_length, ' ');

  find_marker(iforce, name, 7, 31, "symmetry operations found", line);
  rt::read_list(line, nr);
  find_marker(iforce, name, 19, 33, "representations", line);
  // Offset 36 is column 37. nr, read just before, sets how many labels are taken, so it has to fit
  // the caller's nmrep.
  rt::read_list(line.substr(36), rt::chars(entries<std::string>(nmrep, 1, nr), 3));
  find_marker(iforce, name, 13, 26, "ATOMIC WEIGHTS", line);

  next_record(iforce, line);
  next_record(iforce, line);
  turbomole::read_weight_rows(iforce, natom, mass);
  std::string word(record_length, ' ');

  // Labels the scan never reaches must be blank, since read_state replaces blank ones with "A  ".
  for (int i = 1; i <= n3; ++i) symm(i) = "   ";
  bool first = true;
  // From each "frequency" record: the frequencies, the labels two records
  // below (not for the first block), and the reduced masses n3 + 12 records
  // below.
  turbomole::for_each_mode_block(iforce, n3, line, [&](int ib, int ie) {
    rt::FixedReader::of_last_line(iforce).read_row(frequency_format, entries<double>(freq, ib, ie));
    // Kept before reading on, as both the label message and the reduced-mass check refer back to
    // this line.
    const std::size_t frequency_line = rt::line_position(iforce);
    next_record(iforce, line);
    next_record(iforce, line);
    if (!first) {
      if (!rt::same_text(std::string_view(line).substr(5, 8), "symmetry"))
        turbomole::stop_with_message("Error! " + name + ", line " + std::to_string(rt::line_position(iforce)) +
                                     ": the symmetry labels of modes " + std::to_string(ib) + " to " +
                                     std::to_string(ie) + " should stand here, two lines below their frequencies "
                                     "(line " + std::to_string(frequency_line) + "), but the line reads " +
                                     rt::quoted(rt::trim(line)) + ". Stop!");
      // The leading word goes into a scratch string; otherwise it would be stored as the first
      // mode's label.
      rt::read_list(line, rt::chars(word, record_length), rt::chars(entries<std::string>(symm, ib, ie), 3));
    }
    first = false;
    // Two records are already consumed, in the first block too, so n3 + 10 more make n3 + 12: with
    // three atoms, 2 + 19 = 21 = 9 + 12.
    for (int k = 0; k < n3 + 10; ++k) next_record(iforce, line);
    turbomole::read_reduced_mass_record(iforce, line, ib, ie, natom, frequency_line, entries<double>(redmas, ib, ie));
  });
  // Frees the unit, which read_state uses again for the second state's file.
  rt::close(iforce);
}

}  // namespace kvx_cart
