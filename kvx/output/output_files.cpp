/*
 * Builds the list of output names from the extension tables of the header, so a new extension
 * there is picked up without a change here.
 */
#include "kvx/output/output_files.hpp"

#include "rt/text.hpp"

namespace kvx {

std::vector<std::string> output_file_names(std::string_view prefix) {
  const std::string stem(rt::trim(prefix));
  // The list holds 1 + 4 x 5 + 7 + 1 = 29 names.
  std::vector<std::string> names{stem + std::string(report_extension)};
  for (std::string_view kind : result_kinds)
    for (std::string_view member : result_family_extensions)
      names.push_back(stem + std::string(kind) + std::string(member));
  for (std::string_view ext : single_file_extensions) names.push_back(stem + std::string(ext));
  names.emplace_back(proj_reorg_file);
  return names;
}

}  // namespace kvx
