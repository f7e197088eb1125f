#include <array>
#include <optional>
#include <string>
#include <vector>

#include "qm/format_readers.hpp"
#include "qm/qm_file.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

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

// Detections made in this run. A run asks for the type of each of its files
// again and again (every reader first detects), and the answer depends only
// on the file's content and on what the caller's texts held before, so an
// unchanged file is detected once.
struct KnownDetection {
  rt::FileStamp stamp;
  std::string type_before, version_before;  // the caller's texts as given
  std::string type, version;                // as the detection left them
  int info = -1;
};

std::vector<KnownDetection>& known_detections() {
  static std::vector<KnownDetection> known;
  return known;
}

const KnownDetection* known_detection(const rt::FileStamp& stamp, const std::string& type,
                                      const std::string& version) {
  for (const KnownDetection& k : known_detections())
    if (k.stamp == stamp && k.type_before == type && k.version_before == version) return &k;
  return nullptr;
}

void remember_detection(KnownDetection k) {
  constexpr std::size_t kept = 32;
  std::vector<KnownDetection>& known = known_detections();
  if (known.size() == kept) known.erase(known.begin());
  known.push_back(std::move(k));
}

}  // namespace

}  // namespace qm

void qm_file_type(std::string_view fname, std::string& file_type, std::string& version, int& info) {
  const std::optional<rt::FileStamp> stamp = rt::settled_file_stamp(std::string(rt::trim(fname)));
  if (stamp) {
    if (const qm::KnownDetection* k = qm::known_detection(*stamp, file_type, version)) {
      file_type = k->type;
      version = k->version;
      info = k->info;
      return;
    }
  }
  qm::KnownDetection before{stamp.value_or(rt::FileStamp{}), file_type, version, {}, {}, -1};
  info = -1;
  qm::OutputFile file(fname, "file type", true);
  if (!file.opened()) return;
  const qm::Detection result{file_type, version, info};
  bool detected = false;
  for (const qm::DetectionTest test : qm::detection_order) {
    file.rewind();
    if (test(file, result)) {
      detected = true;
      break;
    }
  }
  if (!detected) info = -1;
  if (!stamp) return;
  before.type = file_type;
  before.version = version;
  before.info = info;
  qm::remember_detection(std::move(before));
}

}  // namespace lib
