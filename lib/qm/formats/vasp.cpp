// VASP output (OUTCAR): the type, the atom count and the geometry.
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"

namespace lib::qm::vasp {

namespace {

constexpr std::string_view banner = "vasp";
constexpr std::string_view ion_count = "number of ions";
constexpr std::string_view positions = "POSITION";

// The line carries two counts ("number of dos ... NEDOS = ... number of ions
// NIONS = n"); the ion count is the first word from column 67.
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(ion_count)) return;
  file.read_from_text(std::string_view(file.line()).substr(66), 0, natom);
  info = 0;
}

// The last "POSITION" table is the final geometry of a relaxation.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find_last(positions)) return;
  file.skip_lines(1);
  // x, y, z and the three components of the force on the atom.
  read_xyz_rows(file, natom,
                {.table = "the table under \"POSITION\"", .words = 6, .described = "x, y, z and the force's x, y, z",
                 .positions = true},
                1, x);
  angstrom_to_bohr(x);
  info = 0;
}

}  // namespace

// " vasp.5.4.4.18Apr17 ...": the version is word 1 without "vasp.". Only the
// lower-case program name marks the file.
bool detect(OutputFile& file, const Detection& result) {
  return file.find(banner) && result.settle("VASP", file.word_of_line(1).substr(5), 3);
}

const FormatReaders readers{.type = "VASP",
                            .natom = natom,
                            .coord = coord,
                            .geometry_from = "the last table under \"POSITION\""};

}  // namespace lib::qm::vasp
