// commit_bench [folder [gigabytes [files [rounds [where]]]]]: the commit of
// a family of result files of the given size in all (default 2 GB in 5
// files, as a large corvane run writes) in the folder (default: the
// working directory), over an earlier family of the same size and names
// (where "over", the default) or where no file stands (where "new": the
// family is removed before each round). Each round syncs the file systems
// (the earlier family is then on the disk) and writes the new family
// through the runtime's units, each file closed into a group that collects
// them as a run's group does, then times FileGroup::commit, and then the
// time until the earlier family's blocks are freed (the end of the commit's
// scope). Many small files stand for falmont's scan: 9614 files of 324
// bytes are "0.003114936 9614". On a file system without unnamed files (or
// with the tests' stand-in for one preloaded: LD_PRELOAD=<build>/tests/
// support/libkvx_no_unnamed_files.so KVX_TEST_NO_UNNAMED_FILES=1, and
// KVX_TEST_NO_RENAME_FLAGS=1 for one that cannot exchange names either) it
// times the named temporaries. The files are removed at the end.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One family: files of bytes each, filled with rows of text, each closed
// into the group as soon as it is written.
void write_family(const std::vector<std::string>& names, std::int64_t bytes, rt::FileGroup& group) {
  std::string chunk;
  for (int i = 0; i < 1 << 14; ++i) chunk += "   1.234567890E-01   2.345678901E+02   3.456789012E+03 row\n";
  chunk.resize(std::size_t{1} << 20, '\n');
  group.collect_run_results();
  for (const std::string& name : names) {
    const int unit = rt::get_free_fid();
    rt::open_write(unit, name);
    for (std::int64_t left = bytes; left > 0; left -= static_cast<std::int64_t>(chunk.size())) {
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
      rt::write_text(unit, std::string_view(chunk).substr(0, piece));
    }
    rt::close(unit);
  }
}

// Whether the folder's file system makes unnamed files, as the runtime's
// result files are made.
bool makes_unnamed_files(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void bench(const std::vector<std::string>& args) {
  const std::string folder = args.size() > 0 ? args[0] : ".";
  const double gigabytes = args.size() > 1 ? std::stod(args[1]) : 2.0;
  const int files = args.size() > 2 ? std::stoi(args[2]) : 5;
  const int rounds = args.size() > 3 ? std::stoi(args[3]) : 3;
  const bool over_earlier = args.size() <= 4 || args[4] != "new";
  const auto bytes = static_cast<std::int64_t>(gigabytes * 1e9 / files);
  std::vector<std::string> names;
  for (int f = 1; f <= files; ++f) names.push_back(folder + "/commit_bench." + std::to_string(f) + ".dat");

  std::printf("family: %d files of %lld bytes in %s (%s temporaries), %s\n", files, static_cast<long long>(bytes),
              folder.c_str(), makes_unnamed_files(folder) ? "unnamed" : "named",
              over_earlier ? "over an earlier family" : "where no file stands");
  {
    rt::FileGroup earlier;
    write_family(names, bytes, earlier);
    earlier.commit();
  }
  for (int round = 1; round <= rounds; ++round) {
    if (!over_earlier)
      for (const std::string& name : names) std::filesystem::remove(name);
    // The earlier family on the disk, as one written long before.
    ::sync();
    const Clock::time_point written = Clock::now();
    Clock::time_point committed;
    double commit_ms = 0.0;
    {
      rt::FileGroup family;
      write_family(names, bytes, family);
      const double write_ms = ms_since(written);
      const Clock::time_point commit = Clock::now();
      family.commit();
      commit_ms = ms_since(commit);
      committed = Clock::now();
      std::printf("round %d: written in %.0f ms (%.0f MB/s), commit %.2f ms", round, write_ms,
                  gigabytes * 1e6 / write_ms, commit_ms);
    }
    std::printf(", earlier family freed %.0f ms after the commit\n", ms_since(committed));
  }
  for (const std::string& name : names) std::filesystem::remove(name);
}

}  // namespace

// Without rt::run_main, whose group would collect the families until the
// end of the program.
int main(int argc, char** argv) {
  try {
    bench(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const rt::Termination& t) {
    std::fprintf(stderr, "%s\n", t.message().c_str());
    return t.status();
  }
  return 0;
}
