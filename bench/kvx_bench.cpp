// Times the analysis program phase by phase on synthetic state pairs of any
// size and on real outputs, with its peak memory, beside the floor of the
// work: the two diagonalisations of the mass-weighted Hessians, which no run
// can do without.
//
//   kvx_bench [--repeat R] [--work DIR] [--point-group] [--cartesian | --both]
//             [--floor] [--no-numpy] [--tidy] [case ...]
//
// Cases: "flakeN" (a synthetic C/H flake of N atoms, N even, written by the
// generator beside this program), "h2co" (the formaldehyde example, NWChem)
// and "dvb" (divinylbenzene, Gaussian 16: the frequency log and checkpoint as
// state 1, and as state 2 the same run behind 72 copies of the TD-DFT log, a
// 4 MB excited-state log as an optimisation on the excited state writes).
// Default: h2co dvb flake50 flake100 flake200 flake400. --point-group adds
// the symmetry-blocked modes to each run; --cartesian leaves out the
// internal-coordinate treatment (set_cart), --both runs each case both ways,
// each in case folders of their own.
//
// Each run is a fresh process (this program started again with --child), so
// that its peak resident memory and CPU time are its own. A row gives the
// best of R runs (default 3) of the CPU time (user + system, every thread of
// the run) of the whole run and of each phase, the reading and writing
// speed (the bytes of the files read, and of the result files written,
// over the CPU time of the phase; the writing phase of a run with internal
// coordinates also writes kvx.dint), and the largest peak resident memory,
// in MiB and in matrices of (3N)^2 doubles. For successive flakes of one kind
// it gives the growth exponent of the CPU time, ln(t2/t1) / ln(N2/N1).
//
// --floor measures, for each flake, the floor of the work in a fresh
// process of its own: the suite's eigensolver (diag_symm, eigenvalues and
// eigenvectors) on the two mass-weighted Hessians of the pair, and, unless
// --no-numpy, numpy's eigh on the same two matrices (/usr/bin/python3, with
// one BLAS thread), and prints each run's CPU time as a multiple of the
// eigensolver's and of numpy's. Set OPENBLAS_NUM_THREADS=1 to time the runs
// with one BLAS thread as well; without it they run with the BLAS as linked.
//
// The case files are made once under DIR (default ./kvx_bench_work) and
// kept; --tidy removes each case's result files once they are counted (a
// pair of 1,500 atoms writes 2.4 GB). A run that stops early is timed up to
// its stop and marked.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/kvx_main.hpp"
#include "math/diag_symm.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "synthetic_pair.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> phase_names = {"reading",      "frame and projection", "normal modes",
                                              "point groups", "internal coordinates", "Duschinsky",
                                              "internal-coordinate Duschinsky", "writing"};
// Short column titles, in the order of phase_names.
const std::vector<std::string> phase_titles = {"read", "frame", "modes", "pgroup", "intco", "dusch", "int-dus", "write"};

// User and system time of this process, every thread.
double process_cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The peak resident memory of this process alone, in KiB. The parent's
// account of a child (wait4) starts from the memory the parent had when it
// spawned it, which after writing a large pair is far more than the run's
// own.
long peak_kib() {
  std::ifstream status_file("/proc/self/status");
  for (std::string line; std::getline(status_file, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Starts the peak resident memory afresh from the present one.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void report_line(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) < 0) return;
}

// ---------------------------------------------------------------------------
// The children. A run of the analysis in the case directory reports each
// phase's start (wall seconds since the run began, and the CPU seconds of
// the process) on the descriptor it is given; the floor reports the CPU
// seconds of its diagonalisations.

int run_child(const std::string& dir, int report_fd) {
  if (::chdir(dir.c_str()) != 0) return 2;
  const int out = ::open("bench.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::close(out);
  }
  const auto t0 = Clock::now();
  // Each mark ends the phase before it: its peak memory is read and the
  // peak is reset for the next one (so each phase has its own), and the
  // clocks are read for the one that begins.
  auto report = [&](std::string_view name) {
    const long peak = peak_kib();
    reset_peak();
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    report_line(report_fd, "peak_kib\t" + std::to_string(peak) + "\n");
    report_line(report_fd, std::string(name) + "\t" + std::to_string(t) + "\t" + std::to_string(process_cpu()) + "\n");
  };
  char program[] = "kvx";
  char input[] = "kvx.inp";
  char* argv[] = {program, input, nullptr};
  const int status = rt::run_main(2, argv, [&](const std::vector<std::string>& args) { kvx::kvx_main_with_phases(args, report); });
  report("end");
  ::close(report_fd);
  return status;
}

// The mass-weighted Hessian of one state of the synthetic pair, as the
// analysis forms it from the printed Hessian and masses.
rt::Array<double, 2> mass_weighted(const bench::Molecule& m) {
  const int n3 = 3 * m.natom();
  constexpr double amu_to_electron_mass = 1822.88853;
  std::vector<double> root(static_cast<std::size_t>(n3));
  for (int k = 0; k < n3; ++k)
    root[static_cast<std::size_t>(k)] = std::sqrt(bench::isotope_mass(m.nat[static_cast<std::size_t>(k / 3)]) * amu_to_electron_mass);
  rt::Array<double, 2> h("fcm", n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i)
      h(i, j) = m.fc[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n3)] /
                root[static_cast<std::size_t>(j - 1)] / root[static_cast<std::size_t>(i - 1)];
  return h;
}

// The floor of a flake of natom atoms: diag_symm on both mass-weighted
// Hessians, timed on this thread; the matrices are left in dir for numpy.
int floor_child(int natom, const std::string& dir, int report_fd) {
  const bench::StatePair pair = bench::synthetic_pair(natom);
  double seconds = 0;
  int p = 0;
  for (const bench::Molecule* m : {&pair.state1, &pair.state2}) {
    const rt::Array<double, 2> h = mass_weighted(*m);
    const int n3 = static_cast<int>(h.extent(1));
    {
      std::ofstream out(dir + "/floor_hessian" + std::to_string(++p) + ".bin", std::ios::binary);
      out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size() * sizeof(double)));
    }
    rt::Array<double, 1> eval("eval", n3);
    rt::Array<double, 2> vec("vec", n3, n3);
    int info = 0;
    const double t0 = thread_cpu();
    lib::diag_symm(n3, h, eval, vec, info);
    seconds += thread_cpu() - t0;
  }
  report_line(report_fd, "own\t" + std::to_string(seconds) + "\n");
  ::close(report_fd);
  return 0;
}

// ---------------------------------------------------------------------------
// The parent: cases, runs and the table.

struct Run {
  int status = -1;
  double wall = 0, cpu = 0, rss_mib = 0;
  std::map<std::string, double> phase;      // CPU seconds per phase
  std::map<std::string, double> phase_mib;  // peak resident memory per phase
};

// Starts this program again with args and collects what it reports.
std::pair<int, std::string> spawn_self(const std::string& self, std::vector<std::string> args, double* cpu = nullptr,
                                       double* rss_mib = nullptr) {
  int fds[2];
  if (::pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  args.insert(args.begin(), self);
  args.push_back(std::to_string(fds[1]));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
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
  if (cpu != nullptr)
    *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  if (rss_mib != nullptr) *rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, text};
}

Run run_case(const std::string& self, const std::string& dir) {
  const auto t0 = Clock::now();
  Run r;
  const auto [status, text] = spawn_self(self, {"--child", dir}, &r.cpu, &r.rss_mib);
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  r.status = status;
  std::istringstream in(text);
  std::string line, previous;
  double previous_cpu = 0;
  bool first_peak = true;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(0, tab);
    if (name == "peak_kib") {
      // The peak of the phase that has just ended (of the start-up before
      // the first).
      const double mib = std::atof(line.c_str() + tab + 1) / 1024.0;
      r.rss_mib = std::max(first_peak ? 0.0 : r.rss_mib, mib);
      first_peak = false;
      const std::string ended = previous.empty() ? "start" : previous;
      r.phase_mib[ended] = std::max(r.phase_mib[ended], mib);
      continue;
    }
    const std::size_t tab2 = line.find('\t', tab + 1);
    const double cpu = tab2 == std::string::npos ? 0.0 : std::atof(line.c_str() + tab2 + 1);
    if (!previous.empty()) r.phase[previous] += cpu - previous_cpu;
    previous = name;
    previous_cpu = cpu;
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

bool is_output(const std::string& name) {
  return name.rfind("kvx.", 0) == 0 || name == "proj_reorg.dat" || name == "bench.stdout" ||
         name.rfind("floor_hessian", 0) == 0;
}

// The bytes of the case's input files (those a run reads), and of the
// result files a run wrote (every kvx.* file but the input and the report).
std::pair<double, double> file_bytes(const std::string& dir) {
  double in = 0, out = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const double size = static_cast<double>(entry.file_size());
    if (!is_output(name))
      in += size;
    else if (name.rfind("kvx.", 0) == 0 && name != "kvx.inp" && name != "kvx.out")
      out += size;
    else if (name == "proj_reorg.dat")
      out += size;
  }
  return {in, out};
}

void remove_results(const std::string& dir) {
  std::vector<fs::path> results;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (is_output(name) && name != "kvx.inp" && name != "bench.stdout") results.push_back(entry.path());
  }
  for (const fs::path& p : results) fs::remove(p);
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

// numpy's eigh on the two matrices the floor child left in dir, one BLAS
// thread; the CPU seconds of the two calls, or nothing when Python or numpy
// cannot be run.
std::optional<double> numpy_floor(const std::string& dir, int n3) {
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) return std::nullopt;
  const std::string script =
      "import sys, time, numpy as np\n"
      "n = int(sys.argv[1]); total = 0.0\n"
      "for k in (1, 2):\n"
      "    h = np.fromfile(sys.argv[2] + '/floor_hessian%d.bin' % k).reshape(n, n)\n"
      "    t = time.process_time(); w, v = np.linalg.eigh(h); total += time.process_time() - t\n"
      "print(total)\n";
  std::vector<std::string> args = {python, "-c", script, std::to_string(n3), dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("OPENBLAS_NUM_THREADS=", 0) == 0 || v.rfind("OMP_NUM_THREADS=", 0) == 0 ||
        v.rfind("MKL_NUM_THREADS=", 0) == 0)
      continue;
    env_text.push_back(v);
  }
  for (const char* v : {"OPENBLAS_NUM_THREADS=1", "OMP_NUM_THREADS=1", "MKL_NUM_THREADS=1"}) env_text.emplace_back(v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, python, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
  }
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 || text.empty()) return std::nullopt;
  return std::atof(text.c_str());
}

struct Floor {
  double own = 0;
  std::optional<double> numpy;
};

Floor measure_floor(const std::string& self, const fs::path& work, int natom, bool with_numpy) {
  const fs::path dir = work / ("floor" + std::to_string(natom));
  fs::create_directories(dir);
  Floor f;
  const auto [status, text] = spawn_self(self, {"--floor-child", std::to_string(natom), dir.string()});
  if (status == 0 && text.rfind("own\t", 0) == 0) f.own = std::atof(text.c_str() + 4);
  if (with_numpy) f.numpy = numpy_floor(dir.string(), 3 * natom);
  for (int k = 1; k <= 2; ++k) fs::remove(dir / ("floor_hessian" + std::to_string(k) + ".bin"));
  return f;
}

void print_header() {
  std::printf("%-10s %5s %-7s %8s %8s %7s |", "case", "atoms", "kind", "cpu/s", "RSS/MiB", "peak/M");
  for (const auto& t : phase_titles) std::printf(" %7s", t.c_str());
  std::printf(" | %7s %7s | %6s\n", "rMB/s", "wMB/s", "growth");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], std::atoi(argv[3]));
  if (argc == 5 && std::strcmp(argv[1], "--floor-child") == 0)
    return floor_child(std::atoi(argv[2]), argv[3], std::atoi(argv[4]));

  int repeat = 3;
  fs::path work = "kvx_bench_work";
  bool point_group = false;
  bool floor = false;
  bool with_numpy = true;
  bool tidy = false;
  std::vector<bool> kinds = {false};  // set_cart of each run of a case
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
      kinds = {true};
    } else if (a == "--both") {
      kinds = {true, false};
    } else if (a == "--floor") {
      floor = true;
    } else if (a == "--no-numpy") {
      with_numpy = false;
    } else if (a == "--tidy") {
      tidy = true;
    } else {
      cases.push_back(a);
    }
  }
  if (cases.empty()) cases = {"h2co", "dvb", "flake50", "flake100", "flake200", "flake400"};
  const std::string self = fs::canonical("/proc/self/exe").string();
  work = fs::absolute(work);
  const char* blas_threads = std::getenv("OPENBLAS_NUM_THREADS");
  std::printf("BLAS threads of the runs: %s\n", blas_threads != nullptr ? blas_threads : "as linked");
  print_header();

  std::map<bool, std::pair<int, double>> previous;  // per kind: atoms and CPU of the last flake
  for (const std::string& name : cases) {
    std::map<bool, double> cpu_of_kind;
    int atoms = 0;
    for (const bool cartesian : kinds) {
      const auto [dir, natom] = prepare(name, work, point_group, cartesian);
      atoms = natom;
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
        for (const auto& [p, mib] : r.phase_mib) best.phase_mib[p] = std::max(best.phase_mib[p], mib);
        for (const auto& p : phase_names) {
          const auto it = r.phase.find(p);
          best.phase[p] = std::min(best.phase[p], it == r.phase.end() ? 0.0 : it->second);
        }
      }
      const double n3 = 3.0 * natom;
      const double matrix_mib = 8.0 * n3 * n3 / (1024.0 * 1024.0);
      const auto [in_bytes, out_bytes] = file_bytes(dir);
      if (tidy) remove_results(dir);
      const auto rate = [](double bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : 0.0; };
      std::printf("%-10s %5d %-7s %8.2f %8.1f %7.2f |", name.c_str(), natom, cartesian ? "cart" : "default", best.cpu,
                  best.rss_mib, best.rss_mib / matrix_mib);
      for (const auto& p : phase_names) std::printf(" %7.2f", best.phase[p]);
      std::printf(" | %7.1f %7.1f |", rate(in_bytes, best.phase["reading"]), rate(out_bytes, best.phase["writing"]));
      if (name.rfind("flake", 0) == 0 && previous[cartesian].first > 0 && natom > previous[cartesian].first)
        std::printf(" %6.2f", std::log(best.cpu / previous[cartesian].second) /
                                  std::log(static_cast<double>(natom) / previous[cartesian].first));
      // A run that stopped is timed up to its stop; its messages are in the
      // case directory.
      if (status != 0) std::printf("  (stopped with status %d, see %s/bench.stdout)", status, dir.c_str());
      std::printf("\n");
      // The peak of each phase, in matrices, below its CPU time.
      std::printf("%-10s %5s %-7s %8s %8s %7s |", "", "", "", "", "", "peak/M");
      for (const auto& p : phase_names) {
        const auto it = best.phase_mib.find(p);
        if (it == best.phase_mib.end())
          std::printf(" %7s", "");
        else
          std::printf(" %7.2f", it->second / matrix_mib);
      }
      std::printf("\n");
      std::fflush(stdout);
      if (name.rfind("flake", 0) == 0) previous[cartesian] = {natom, best.cpu};
      cpu_of_kind[cartesian] = best.cpu;
    }
    if (cpu_of_kind.size() == 2)
      std::printf("%-10s %5d default/cart %.2f\n", name.c_str(), atoms, cpu_of_kind[false] / cpu_of_kind[true]);
    if (floor && name.rfind("flake", 0) == 0) {
      const Floor f = measure_floor(self, work, atoms, with_numpy);
      std::printf("%-10s %5d floor: diag_symm x2 %.2f s", name.c_str(), atoms, f.own);
      if (f.numpy) std::printf(", numpy eigh x2 %.2f s", *f.numpy);
      for (const auto& [cartesian, cpu] : cpu_of_kind) {
        std::printf("; %s = %.2f x diag_symm", cartesian ? "cart" : "default", cpu / f.own);
        if (f.numpy) std::printf(", %.2f x numpy", cpu / *f.numpy);
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
