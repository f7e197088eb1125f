// Times the analysis program phase by phase on synthetic state pairs of any
// size and on real outputs, with its peak memory.
//
//   kvx_bench [--repeat R] [--work DIR] [--point-group] [--cartesian] [case ...]
//
// Cases: "flakeN" (a synthetic C/H flake of N atoms, N even, written by the
// generator beside this program), "h2co" (the formaldehyde example, NWChem)
// and "dvb" (divinylbenzene, Gaussian 16: the frequency log and checkpoint as
// state 1, and as state 2 the same run behind 72 copies of the TD-DFT log, a
// 4 MB excited-state log as an optimisation on the excited state writes).
// Default: h2co dvb flake50 flake100 flake200 flake400. --point-group adds
// the symmetry-blocked modes to each run; --cartesian leaves out the
// internal-coordinate treatment (set_cart), each in case folders of their own.
//
// Each run is a fresh process (this program started again with --child), so
// that its peak resident memory and CPU time are its own. The table gives
// the best of R runs (default 3) for the times, the largest peak memory, and
// for successive flakes the growth exponent of the wall time,
// ln(t2/t1) / ln(N2/N1). The case files are made once under DIR (default
// ./kvx_bench_work) and kept. A run that stops early is timed up to its stop
// and marked in the table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/kvx_main.hpp"
#include "rt/main.hpp"
#include "synthetic_pair.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> phase_names = {"reading",    "frame and projection", "normal modes", "point groups",
                                              "internal coordinates", "Duschinsky", "writing"};

// ---------------------------------------------------------------------------
// The child: one run of the analysis in the case directory, reporting each
// phase's start (seconds since the run began) on the descriptor it is given.

int run_child(const std::string& dir, int report_fd) {
  if (::chdir(dir.c_str()) != 0) return 2;
  const int out = ::open("bench.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::close(out);
  }
  const auto t0 = Clock::now();
  auto report = [&](std::string_view name) {
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::string line = std::string(name) + "\t" + std::to_string(t) + "\n";
    if (::write(report_fd, line.data(), line.size()) < 0) return;
  };
  char program[] = "kvx";
  char input[] = "kvx.inp";
  char* argv[] = {program, input, nullptr};
  const int status = rt::run_main(2, argv, [&](const std::vector<std::string>& args) { kvx::kvx_main_with_phases(args, report); });
  report("end");
  ::close(report_fd);
  return status;
}

// ---------------------------------------------------------------------------
// The parent: cases, runs and the table.

struct Run {
  int status = -1;
  double wall = 0, cpu = 0, rss_mib = 0;
  std::map<std::string, double> phase;  // seconds per phase
};

Run run_case(const std::string& self, const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  const std::string fd_text = std::to_string(fds[1]);
  std::vector<std::string> args = {self, "--child", dir, fd_text};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);

  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int wstatus = 0;
  rusage usage{};
  while (::wait4(pid, &wstatus, 0, &usage) < 0) {
  }
  Run r;
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  r.rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;

  std::istringstream in(text);
  std::string line, previous;
  double previous_t = 0;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(0, tab);
    const double t = std::atof(line.c_str() + tab + 1);
    if (!previous.empty()) r.phase[previous] += t - previous_t;
    previous = name;
    previous_t = t;
  }
  return r;
}

void copy_over(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Makes the case's directory and files unless they are there; returns the
// directory and the atom count.
std::pair<std::string, int> prepare(const std::string& name, const fs::path& work, bool point_group,
                                    bool cartesian) {
  const fs::path dir = work / (name + (point_group ? "_pg" : "") + (cartesian ? "_cart" : ""));
  const fs::path source = KVX_SOURCE_DIR;
  int natom = 0;
  const bool made = fs::exists(dir / "kvx.inp");
  fs::create_directories(dir);
  std::string input;
  if (name.rfind("flake", 0) == 0) {
    natom = std::atoi(name.c_str() + 5);
    if (!made) {
      std::fprintf(stderr, "writing the %d-atom pair ...\n", natom);
      bench::write_pair(dir.string(), natom);
    }
    input = slurp(dir / "kvx.inp");
  } else if (name == "h2co") {
    natom = 4;
    const fs::path ex = source / "examples/h2co_nwchem";
    if (!made)
      for (const char* f : {"h2co_s0.out", "h2co_cation.out"}) copy_over(ex / f, dir / f);
    input = slurp(ex / "kvx.inp");
  } else if (name == "dvb") {
    natom = 20;
    const fs::path g = source / "tests/data/real/gaussian";
    if (!made) {
      copy_over(g / "dvb_ir.out", dir / "dvb_s0.log");
      copy_over(g / "dvb_ir.fchk", dir / "dvb_s0.fchk");
      copy_over(g / "dvb_ir.fchk", dir / "dvb_s1.fchk");
      const std::string td = slurp(g / "dvb_td.out");
      std::string s1;
      for (int k = 0; k < 72; ++k) s1 += td;
      s1 += slurp(g / "dvb_ir.out");
      write_text(dir / "dvb_s1.log", s1);
    }
    input = "&kvx\n  ffreq = 'dvb_s0.log', 'dvb_s1.log'\n/\n";
  } else {
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    std::exit(2);
  }
  // A flake's input is read back from its folder: a key is added once.
  if (point_group && input.find("point_group") == std::string::npos) {
    const std::size_t slash = input.rfind('/');
    input.insert(slash, "  point_group = .true.\n");
  }
  if (cartesian && input.find("set_cart") == std::string::npos) {
    const std::size_t slash = input.rfind('/');
    input.insert(slash, "  set_cart = .true.\n");
  }
  write_text(dir / "kvx.inp", input);
  return {dir.string(), natom};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], std::atoi(argv[3]));

  int repeat = 3;
  fs::path work = "kvx_bench_work";
  bool point_group = false;
  bool cartesian = false;
  std::vector<std::string> cases;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (a == "--point-group") {
      point_group = true;
    } else if (a == "--cartesian") {
      cartesian = true;
    } else {
      cases.push_back(a);
    }
  }
  if (cases.empty()) cases = {"h2co", "dvb", "flake50", "flake100", "flake200", "flake400"};
  const std::string self = fs::canonical("/proc/self/exe").string();
  work = fs::absolute(work);

  std::printf("%-9s %5s %9s %9s %9s |", "case", "atoms", "wall/s", "cpu/s", "RSS/MiB");
  for (const auto& p : phase_names) std::printf(" %*s", std::max<int>(9, static_cast<int>(p.size())), p.c_str());
  std::printf(" | %s\n", "growth");
  std::fflush(stdout);

  int previous_atoms = 0;
  double previous_wall = 0;
  for (const std::string& name : cases) {
    const auto [dir, natom] = prepare(name, work, point_group, cartesian);
    Run best;
    best.wall = best.cpu = std::numeric_limits<double>::infinity();
    for (const auto& p : phase_names) best.phase[p] = std::numeric_limits<double>::infinity();
    int status = 0;
    for (int k = 0; k < repeat; ++k) {
      const Run r = run_case(self, dir);
      status = r.status;
      best.wall = std::min(best.wall, r.wall);
      best.cpu = std::min(best.cpu, r.cpu);
      best.rss_mib = std::max(best.rss_mib, r.rss_mib);
      for (const auto& p : phase_names) {
        const auto it = r.phase.find(p);
        best.phase[p] = std::min(best.phase[p], it == r.phase.end() ? 0.0 : it->second);
      }
    }
    std::printf("%-9s %5d %9.3f %9.3f %9.1f |", name.c_str(), natom, best.wall, best.cpu, best.rss_mib);
    for (const auto& p : phase_names)
      std::printf(" %*.3f", std::max<int>(9, static_cast<int>(p.size())), best.phase[p]);
    if (name.rfind("flake", 0) == 0 && previous_atoms > 0 && natom > previous_atoms)
      std::printf(" | %.2f", std::log(best.wall / previous_wall) / std::log(static_cast<double>(natom) / previous_atoms));
    // A run that stopped is timed up to its stop; its messages are in the
    // case directory.
    if (status != 0) std::printf("  (stopped with status %d, see %s/bench.stdout)", status, dir.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (name.rfind("flake", 0) == 0) {
      previous_atoms = natom;
      previous_wall = best.wall;
    }
  }
  return 0;
}
