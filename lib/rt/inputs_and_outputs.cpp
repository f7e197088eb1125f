#include "rt/inputs_and_outputs.hpp"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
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
  struct timespec changed {};  // the file's last change of its inode
  fs::path place;
  bool named = false;
  struct stat under {};
};

Identity identity_of(const std::string& name) {
  Identity id;
  id.named = ::lstat(name.c_str(), &id.under) == 0;
  // A file of no link, caught in the instant another process renamed or
  // removed it, is looked at again: what the name holds then counts.
  for (int attempt = 0; attempt < 100 && id.named && S_ISREG(id.under.st_mode) && id.under.st_nlink == 0; ++attempt) {
    ::sched_yield();
    id.named = ::lstat(name.c_str(), &id.under) == 0;
  }
  // A name that is no symbolic link is its own file.
  struct stat st = id.under;
  const bool link = id.named && S_ISLNK(id.under.st_mode);
  id.exists = (id.named && !link) || (link && ::stat(name.c_str(), &st) == 0);
  if (id.exists) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.changed = st.st_ctim;
  }
  id.place = place_of(name);
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.place == b.place;
}

// Whether two names whose files were found to be one by device and inode,
// each looked at in its turn, are one file at one moment: the first looked
// at again holds the same file as before (of the same time of change), and
// the second holds that file. Another process that keeps replacing files
// under such names (ext4 hands a freed inode number out again at once)
// makes two files one by number at two moments; while the first name keeps
// changing, the two are not shown to be one.
bool one_file_now(const std::string& a, const std::string& b) {
  const auto same_moment = [](const Identity& x, const Identity& y) {
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode &&
           x.changed.tv_sec == y.changed.tv_sec && x.changed.tv_nsec == y.changed.tv_nsec;
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    const Identity first = identity_of(a), other = identity_of(b), again = identity_of(a);
    if (same_moment(first, again)) return same_moment(first, other);
    ::sched_yield();
  }
  return false;
}

// Two outputs that are one file, as same() finds them: the pair whose later
// member stands first in the list, with its earliest partner. Each named
// output has two keys, the hash of where its name leads and, when it
// exists, its device and inode; sorted, equal keys lie side by side, so
// that thousands of names cost a sort of numbers and no allocation per
// name.
std::optional<std::pair<std::size_t, std::size_t>> outputs_together(const std::vector<NamedFile>& outputs,
                                                                      const std::vector<Identity>& written) {
  struct Key {
    std::uint64_t first, second;
    std::size_t index;
    auto operator<=>(const Key&) const = default;
  };
  std::vector<Key> places, inodes;
  places.reserve(outputs.size());
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (is_blank(outputs[k].path)) continue;
    const Identity& id = written[k];
    places.push_back({std::hash<std::string>{}(id.place.native()), 0, k});
    if (id.exists) inodes.push_back({static_cast<std::uint64_t>(id.device), static_cast<std::uint64_t>(id.inode), k});
  }
  std::optional<std::pair<std::size_t, std::size_t>> found;
  const auto take = [&](std::size_t earlier, std::size_t later) {
    if (!found || later < found->second || (later == found->second && earlier < found->first)) found = {earlier, later};
  };
  // Within a run of equal keys (in the order of the list) each name is
  // paired with the first before it that is the same file.
  const auto pair_up = [&](std::vector<Key>& keys, bool compare_places) {
    std::sort(keys.begin(), keys.end());
    for (std::size_t b = 0, e; b < keys.size(); b = e) {
      for (e = b + 1; e < keys.size() && keys[e].first == keys[b].first && keys[e].second == keys[b].second; ++e) {
      }
      for (std::size_t j = b + 1; j < e; ++j)
        for (std::size_t i = b; i < j; ++i)
          if (!compare_places || written[keys[i].index].place == written[keys[j].index].place) {
            take(keys[i].index, keys[j].index);
            break;
          }
    }
  };
  pair_up(places, true);
  pair_up(inodes, false);
  return found;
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
      if (is_blank(out.path) || !same(read, written[k]) ||
          (read.place != written[k].place && !one_file_now(in.path, out.path)))
        continue;
      write_line(stdout_unit, "Error! " + in.what + " '" + in.path + "' is the file " + out.path + named_by(out) +
                                  " that this run writes, so it would be lost before it is read.");
      write_line(stdout_unit, "Rename or move it, and name it so in the input. Stop!");
      error_exit(exit_data_error);
    }
  }
  // A pair found by device and inode alone is looked at again: where it is
  // not one file at one moment, its two names are looked at anew and the
  // search is made again.
  std::optional<std::pair<std::size_t, std::size_t>> pair;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto found = outputs_together(outputs, written);
    if (!found) break;
    const auto [i, j] = *found;
    if (written[i].place == written[j].place || one_file_now(outputs[i].path, outputs[j].path)) {
      pair = found;
      break;
    }
    written[i] = identity_of(outputs[i].path);
    written[j] = identity_of(outputs[j].path);
  }
  if (pair) {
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
