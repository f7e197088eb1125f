// Crystallographic information files: the type and the atom count only.
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/text.hpp"

namespace lib::qm::cif {

namespace {

constexpr std::string_view cell = "_cell_length_a";
constexpr std::string_view last_site_column = "_atom_site_occupancy";

// One line per atom after the last column name of the atom-site loop, up to
// the next "loop_" (written from column 1) or the end of the file.
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(last_site_column)) return;
  int count = 0;
  while (file.read_line() && rt::trim(file.line()) != "loop_") ++count;
  natom = count;
  info = 0;
}

}  // namespace

bool detect(OutputFile& file, const Detection& result) {
  return file.find(cell) && result.settle("CIF", "0", 0);
}

const FormatReaders readers{.type = "CIF", .natom = natom};

}  // namespace lib::qm::cif
