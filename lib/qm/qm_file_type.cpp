#include <array>

#include "qm/format_readers.hpp"
#include "qm/qm_file.hpp"
#include "rt/text.hpp"

namespace lib {

namespace qm {

void Detection::set_type(std::string_view name) const { file_type = rt::fit(name, file_type.size()); }

void Detection::set_version(std::string_view text) const { version = rt::fit(text, version.size()); }

bool Detection::settle(std::string_view name, std::string_view text, int status) const {
  set_type(name);
  set_version(text);
  info = status;
  return true;
}

namespace {

// The order decides between files that carry more than one marker: ChemShell
// drives other programs and echoes their output, so it is tried first; the
// two Gaussian tests set their type without ending the detection when a log
// has no version banner, so that a later marker then wins.
constexpr std::array<DetectionTest, 15> detection_order = {
    chemshell::detect,
    gaussian_log::detect,
    gaussian_fchk::detect,
    molpro::detect,
    turbomole::detect,
    numforce::detect,
    pwscf::detect,
    vasp::detect,
    nwchem::detect,
    cif::detect,
    wien2k::detect_potential,
    wien2k::detect_bands,
    gamess::detect,
    qchem::detect,
    orca::detect,
};

}  // namespace

}  // namespace qm

void qm_file_type(std::string_view fname, std::string& file_type, std::string& version, int& info) {
  info = -1;
  qm::OutputFile file(fname, "qm_file_type", "file type", true);
  if (!file.opened()) return;
  const qm::Detection result{file_type, version, info};
  for (const qm::DetectionTest test : qm::detection_order) {
    file.rewind();
    if (test(file, result)) return;
  }
  info = -1;
}

}  // namespace lib
