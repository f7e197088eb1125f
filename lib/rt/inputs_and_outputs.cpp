#include "rt/inputs_and_outputs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "rt/family_commit.hpp"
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

// What one name leads to, found once for the comparisons of many pairs:
// the file's device and inode when it exists (what
// std::filesystem::equivalent compares), and where the name leads; and
// what stands under the name itself (a symbolic link as itself), which the
// commit's rule looks at.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path place;
  bool named = false;
  struct stat under {};
};

Identity identity_of(const std::string& name) {
  Identity id;
  id.named = ::lstat(name.c_str(), &id.under) == 0;
  // A name that is no symbolic link is its own file.
  struct stat st = id.under;
  const bool link = id.named && S_ISLNK(id.under.st_mode);
  id.exists = (id.named && !link) || (link && ::stat(name.c_str(), &st) == 0);
  if (id.exists) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
  }
  id.place = place_of(name);
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.place == b.place;
}

// Two outputs that are one file, as same() finds them, the earlier of the
// pair first: the outputs are taken in their order, each looked up among
// those before it by where its name leads and, when it exists, by its
// device and inode (thousands of names cost no more than their lookups).
std::optional<std::pair<std::size_t, std::size_t>> outputs_together(const std::vector<NamedFile>& outputs,
                                                                      const std::vector<Identity>& written) {
  std::unordered_map<std::string, std::size_t> by_place;
  std::map<std::pair<dev_t, ino_t>, std::size_t> by_inode;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (is_blank(outputs[k].path)) continue;
    const Identity& id = written[k];
    const auto [place, new_place] = by_place.try_emplace(id.place.string(), k);
    if (!new_place) return std::pair{place->second, k};
    if (!id.exists) continue;
    const auto [inode, new_inode] = by_inode.try_emplace({id.device, id.inode}, k);
    if (!new_inode) return std::pair{inode->second, k};
  }
  return std::nullopt;
}

std::string named_by(const NamedFile& file) { return file.what.empty() ? std::string() : " (" + file.what + ")"; }

}  // namespace

bool same_file(const std::string& a, const std::string& b) { return same(identity_of(a), identity_of(b)); }

void require_inputs_apart_from_outputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  // Each name is looked at once: a run may write thousands of files.
  std::vector<Identity> written(outputs.size());
  for (std::size_t k = 0; k < outputs.size(); ++k)
    if (!is_blank(outputs[k].path)) written[k] = identity_of(outputs[k].path);
  for (const NamedFile& in : inputs) {
    if (is_blank(in.path)) continue;
    const Identity read = identity_of(in.path);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      const NamedFile& out = outputs[k];
      if (is_blank(out.path) || !same(read, written[k])) continue;
      write_line(stdout_unit, "Error! " + in.what + " '" + in.path + "' is the file " + out.path + named_by(out) +
                                  " that this run writes, so it would be lost before it is read.");
      write_line(stdout_unit, "Rename or move it, and name it so in the input. Stop!");
      error_exit(exit_data_error);
    }
  }
  if (const auto pair = outputs_together(outputs, written)) {
    const NamedFile& first = outputs[pair->first];
    const NamedFile& second = outputs[pair->second];
    write_line(stdout_unit, "Error! This run writes " + first.path + named_by(first) + " and " + second.path +
                                named_by(second) + ", which are one file, so one of the two would be lost.");
    write_line(stdout_unit, "Give them names of their own in the input. Stop!");
    error_exit(exit_data_error);
  }
  // What stands under each result's name was looked at above; each
  // folder's access is looked at once.
  std::vector<std::pair<std::string, detail::FolderAccess>> folders;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const NamedFile& out = outputs[k];
    if (!out.result || is_blank(out.path) || !written[k].named) continue;
    const struct stat& found = written[k].under;
    const std::string folder = detail::folder_of(out.path);
    auto at = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
    if (at == folders.end()) at = folders.insert(folders.end(), {folder, detail::access_of(folder)});
    const std::string why = detail::refusal_of(found.st_mode, found.st_uid, found.st_nlink, at->second);
    if (!why.empty())
      runtime_error("cannot write file '" + out.path + "': " + why +
                    "; this run stops here, before its work (remove or rename it, or run in a folder of your own)");
  }
}

void require_openable_inputs(const std::vector<NamedFile>& inputs, MissingInputs missing) {
  for (const NamedFile& in : inputs) {
    if (is_blank(in.path)) continue;
    std::string why;
    if (can_open_read(in.path, why)) continue;
    std::error_code ec;
    if (missing == MissingInputs::left_to_reader && fs::status(in.path, ec).type() == fs::file_type::not_found)
      continue;
    runtime_error(in.what + " names " + rt::quoted(in.path) + ", which cannot be opened for reading: " + why);
  }
}

}  // namespace rt
