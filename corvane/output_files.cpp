#include "corvane/output_files.hpp"

#include "corvane/spec_file.hpp"
#include "corvane/stick_files.hpp"
#include "rt/text.hpp"

namespace corvane {

std::vector<rt::NamedFile> output_files(const InputFile& keys, const VibData& vib) {
  // The log is checked as it is opened, the results at the start. A test
  // run writes its log alone, but it is checked against every file of the
  // run it stands for: a dry run refuses what that run would refuse.
  std::vector<rt::NamedFile> files = {{"flog", std::string(rt::trim(rt::adjustl(keys.flog))), false}};
  for (int type = 1; type <= 2; ++type) {
    StickFileNames names = stick_file_names(vib.prefix(type));
    files.push_back({"", std::move(names.stick)});
    files.push_back({"", std::move(names.product)});
  }
  files.push_back({"", spectrum_file});
  if (keys.if_cal_isc) files.push_back({"", isc_file});
  return files;
}

void require_inputs_apart_from_outputs(const std::string& input_name, const InputFile& keys, const VibData& vib) {
  rt::require_inputs_apart_from_outputs(
      {{"The input file", input_name}, {"dsfile", std::string(rt::trim(rt::adjustl(keys.dsfile)))}},
      output_files(keys, vib));
}

}  // namespace corvane
