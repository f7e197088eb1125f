// PWscf (Quantum ESPRESSO) output: the type and the atom count only.
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"

namespace lib::qm::pwscf {

namespace {

constexpr std::string_view banner = "PWSCF";
constexpr std::string_view atom_count = "number of atoms";

// "number of atoms/cell      =  n": the count is the first word from column
// 34, past the "=".
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(atom_count)) return;
  const std::string_view count_field = std::string_view(file.line()).substr(33);
  file.read_from_text(count_field, 0, natom);
  info = 0;
}

}  // namespace

// "Program PWSCF v.6.1 starts ...": the version is word 3 without its "v.".
bool detect(OutputFile& file, const Detection& result) {
  return file.find(banner) && result.settle("PWOUT", file.word_of_line(3).substr(2), 3);
}

const FormatReaders readers{.type = "PWOUT", .natom = natom};

}  // namespace lib::qm::pwscf
