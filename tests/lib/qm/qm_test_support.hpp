// What the reader tests share: fixture paths, the exit status of a reader
// call that ends the program, and the probe.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "qm/qm_file.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "text_files.hpp"

namespace qm_test {

// A hand-written fixture of tests/data/qm.
inline std::string fixture(const std::string& name) { return std::string(QM_DATA_DIR) + "/" + name; }

// The NWChem logs of formaldehyde (tests/data/qc/h2co_nwchem).
inline std::string nwchem_log(const std::string& name) {
  return std::string(QC_DATA_DIR) + "/h2co_nwchem/" + name;
}

using test_support::read_file;

// How a call ended: the exit status the program would have, -1 when it
// returned, and the termination's message.
struct Ending {
  int status = -1;
  std::string message;
};

template <class Call>
Ending ending_of(Call call) {
  try {
    call();
  } catch (const rt::Termination& t) {
    return {t.status(), t.message()};
  }
  return {};
}

// What qm_file_type names a file, trimmed, when the caller's type and
// version texts (100 characters, as a state record holds them) held "as
// before": a type without a version rule leaves its version so.
struct Detected {
  std::string type;
  std::string version;
  int info = 99;
};

inline Detected detected_type(const std::string& file) {
  std::string file_type = rt::fit("as before", 100);
  std::string version = rt::fit("as before", 100);
  Detected d;
  lib::qm_file_type(file, file_type, version, d.info);
  d.type = rt::trim(file_type);
  d.version = rt::trim(version);
  return d;
}

inline test_support::ProcessResult probe(const std::vector<std::string>& args) {
  return test_support::run_process(QM_PROBE, args);
}

}  // namespace qm_test
