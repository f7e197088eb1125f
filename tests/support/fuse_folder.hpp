// A folder seen through a FUSE file system: bindfs shows a backing folder at
// a mount point, as a user meets it on a FUSE-mounted share. What is done in
// the backing folder (a file replaced, a link planted) is what another user
// of the share does behind the mount's back. Where bindfs or FUSE is not
// available (no package, no /dev/fuse, no right to mount) there is no
// mount, and the tests that need one skip.
#pragma once

#include <sys/vfs.h>

#include <filesystem>
#include <string>

#include "process.hpp"
#include "scratch_dir.hpp"

namespace test_support {

class FuseFolder {
public:
  FuseFolder() {
    std::filesystem::create_directory(backing());
    std::filesystem::create_directory(path());
    if (!std::filesystem::exists(bindfs) || !std::filesystem::exists("/dev/fuse")) return;
    const ProcessResult r = run_process(bindfs, {backing(), path()});
    struct statfs fs {};
    mounted_ = r.status == 0 && ::statfs(path().c_str(), &fs) == 0 && fs.f_type == fuse_magic;
  }
  ~FuseFolder() {
    if (!mounted_) return;
    for (const char* unmount : {"/usr/bin/fusermount", "/usr/bin/fusermount3"})
      if (std::filesystem::exists(unmount) && run_process(unmount, {"-u", path()}).status == 0) return;
    run_process("/usr/bin/umount", {"-l", path()});
  }
  FuseFolder(const FuseFolder&) = delete;
  FuseFolder& operator=(const FuseFolder&) = delete;

  bool mounted() const { return mounted_; }
  // The folder as the programs see it, and the folder behind it.
  std::string path() const { return scratch_.file("mounted"); }
  std::string backing() const { return scratch_.file("backing"); }

  static constexpr long fuse_magic = 0x65735546;

private:
  static constexpr const char* bindfs = "/usr/bin/bindfs";
  ScratchDir scratch_;
  bool mounted_ = false;
};

}  // namespace test_support
