#include "rt/inputs_and_outputs.hpp"

#include <filesystem>
#include <system_error>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace {

namespace fs = std::filesystem;

// Links are followed this far; a longer chain (or a loop) ends where it is.
constexpr int link_depth = 40;

// Where a name leads: its symbolic links followed (a dangling one to the
// name it points at), then its directories made canonical as far as they
// exist.
fs::path place_of(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  if (ec) return fs::path(name).lexically_normal();
  for (int depth = 0; depth < link_depth && fs::is_symlink(fs::symlink_status(p, ec)); ++depth) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::path canonical = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  if (fs::exists(a, ea) && fs::exists(b, eb)) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
  }
  return place_of(a) == place_of(b);
}

void require_inputs_apart_from_outputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  for (const NamedFile& in : inputs) {
    if (is_blank(in.path)) continue;
    for (const NamedFile& out : outputs) {
      if (is_blank(out.path) || !same_file(in.path, out.path)) continue;
      const std::string named_by = out.what.empty() ? std::string() : " (" + out.what + ")";
      write_line(stdout_unit, "Error! " + in.what + " '" + in.path + "' is the file " + out.path + named_by +
                                  " that this run writes, so it would be lost before it is read.");
      write_line(stdout_unit, "Rename or move it, and name it so in the input. Stop!");
      error_exit(exit_data_error);
    }
  }
}

}  // namespace rt
