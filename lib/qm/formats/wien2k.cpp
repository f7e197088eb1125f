// WIEN2k files: recognised, with no layout for any quantity.
#include "qm/format_readers.hpp"

namespace lib::qm::wien2k {

bool detect_potential(OutputFile& file, const Detection& result) {
  return file.find_in_columns(11, 30, "POTENTIAL PARAMETERS") && result.settle("WIEN2K_1", "0", 0);
}

bool detect_bands(OutputFile& file, const Detection& result) {
  return file.find_in_columns(3, 12, "bandindex:") && result.settle("WIEN2K_spe", "0", 0);
}

const FormatReaders potential_readers{.type = "WIEN2K_1"};
const FormatReaders bands_readers{.type = "WIEN2K_spe"};

}  // namespace lib::qm::wien2k
