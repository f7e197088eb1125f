// How fast the readers take a frequency file: each file is read as the
// analysis program reads a state (type, atom count, atomic numbers, masses,
// geometry and the Hessian, from the checkpoint file for a Gaussian log),
// in a process of its own, and the CPU time (user + system) and the
// megabytes of file per CPU second are printed.
//
//   read_bench [--repeat R] file ...
//   read_bench --dump file ...      prints every value read, in hexadecimal
//                                   floating point, for comparing two builds
//   read_bench --jobs file ...      prints the jobs the readers find in each
//                                   file, the one a state is read from and
//                                   why a state cannot be told, if it cannot
//                                   (a cut job read: once it has been read),
//                                   and the warning of a file read that
//                                   lacks its program's closing line
//   read_bench --fit file ...       prints how far each file's Hessian is
//                                   from fitting its geometry
//                                   (lib::hessian_fit), or the exit status
//                                   of a file a reader refuses
//   read_bench --make DIR natom     writes one frequency file per format
//                                   (Gaussian log and checkpoint, NWChem,
//                                   Turbomole, ORCA, GAMESS, Q-Chem) of a
//                                   synthetic flake of natom atoms into DIR
//
// The best of R runs (default 3) is printed per file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/hessian_fit.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/text.hpp"
#include "synthetic_formats.hpp"

namespace {

namespace fs = std::filesystem;

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The checkpoint file of a Gaussian log: beside it, with ".fchk".
std::string hessian_file(const std::string& file, std::string_view type) {
  if (rt::trim(type) != lib::qm_type_gaussian_log) return file;
  return (fs::path(file).parent_path() / fs::path(file).stem()).string() + ".fchk";
}

// Runs body in a child process of its own, as a program's main runs
// (rt::run_main: a stop ends the child with its status), and returns the
// child's exit status, or -1 when it did not exit.
int status_in_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    char program[] = "read_bench";
    char* argv[] = {program, nullptr};
    const int status = rt::run_main(1, argv, [&](const std::vector<std::string>&) { body(); });
    std::fflush(stdout);
    std::_Exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fflush(stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One state's reading, as kvx does it.
void read_state(const std::string& file) {
  std::string type(100, ' '), version(100, ' ');
  int info = 0;
  lib::qm_file_type(file, type, version, info);
  const std::string fhess = hessian_file(file, type);
  int natom = 0;
  lib::qm_file_natom(file, natom, info);
  if (natom < 1) {
    std::fprintf(stderr, "%s: no atom count\n", file.c_str());
    std::exit(1);
  }
  rt::Array<int, 1> nat("nat", natom);
  rt::Array<double, 1> mass("mass", natom);
  rt::Array<double, 2> x("x", 3, natom);
  rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
  lib::qm_file_nat(file, natom, nat, info);
  lib::qm_file_mass(file, natom, mass, info);
  lib::qm_file_coord(file, natom, x, info);
  if (fhess != file) {
    rt::Array<int, 1> nat2("nat", natom);
    rt::Array<double, 2> x2("x", 3, natom);
    lib::qm_file_checkpoint_geometry(fhess, natom, nat2, x2, info);
  }
  lib::qm_file_fc(fhess, natom, fc, info);
  lib::require_hessian_of_geometry(file, natom, x, fc);
}

// Every value read_state takes, exactly; a file a reader refuses prints
// the exit status instead.
void dump_state(const std::string& file) {
  std::string type(100, ' '), version(100, ' ');
  int info = 0;
  lib::qm_file_type(file, type, version, info);
  std::printf("%s: %s\n", file.c_str(), std::string(rt::trim(type)).c_str());
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    char program[] = "read_bench";
    char* argv[] = {program, nullptr};
    const int status = rt::run_main(1, argv, [&](const std::vector<std::string>&) {
      const std::string fhess = hessian_file(file, type);
      int natom = 0;
      lib::qm_file_natom(file, natom, info);
      std::printf("natom %d info %d\n", natom, info);
      if (natom < 1) return;
      rt::Array<int, 1> nat("nat", natom);
      rt::Array<double, 1> mass("mass", natom);
      rt::Array<double, 2> x("x", 3, natom);
      rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
      const auto values = [](const char* what, const auto& a, int status) {
        std::printf("%s info %d:", what, status);
        for (const auto v : a) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
            std::printf(" %d", v);
          else
            std::printf(" %a", v);
        }
        std::printf("\n");
        std::fflush(stdout);
      };
      lib::qm_file_nat(file, natom, nat, info);
      values("nat", nat, info);
      lib::qm_file_mass(file, natom, mass, info);
      values("mass", mass, info);
      lib::qm_file_coord(file, natom, x, info);
      values("coord", x, info);
      lib::qm_file_fc(fhess, natom, fc, info);
      values("fc", fc, info);
    });
    std::fflush(stdout);
    std::_Exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::fflush(stdout);
}

// The misfit of a file's Hessian to its geometry, read as read_state reads
// them, without the refusal: "file: misfit M atom A".
void print_fit(const std::string& file) {
  const int status = status_in_child([&] {
    std::string type(100, ' '), version(100, ' ');
    int info = 0;
    lib::qm_file_type(file, type, version, info);
    int natom = 0;
    lib::qm_file_natom(file, natom, info);
    if (natom < 1) return;
    rt::Array<double, 2> x("x", 3, natom);
    rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
    lib::qm_file_coord(file, natom, x, info);
    lib::qm_file_fc(hessian_file(file, type), natom, fc, info);
    const lib::HessianFit fit = lib::hessian_fit(natom, x, fc);
    std::printf("%s: %s natom %d misfit %.3e atom %d\n", file.c_str(), std::string(rt::trim(type)).c_str(), natom,
                fit.misfit, fit.worst_atom);
  });
  if (status != 0) std::printf("%s: status %d\n", file.c_str(), status);
  std::fflush(stdout);
}

// The jobs of a file (lib::qm_file_jobs): one line per file, "jobs N read
// K", then each job's lines and whether it computed a Hessian.
void print_jobs(const std::string& file) {
  status_in_child([&] {
    const lib::qm::FileJobs found = lib::qm_file_jobs(file);
    std::printf("%s: jobs %zu read %d", file.c_str(), found.jobs.size(), found.read);
    for (const lib::qm::Job& job : found.jobs)
      std::printf(" [%d-%d%s]", job.first_line, job.last_line, job.frequency ? " Hessian" : "");
    // The part read, as byte offsets, where it is not the whole file.
    if (found.begin != 0 || found.end != fs::file_size(file)) std::printf(" part %zu-%zu", found.begin, found.end);
    // Why the state cannot be told, where it cannot.
    if (!found.refusal.empty()) std::printf(" refused: %s", found.refusal.c_str());
    if (!found.cut.empty()) std::printf(" cut (refused once read): %s", found.cut.c_str());
    // Read with a warning: the file lacks its program's closing line.
    if (found.unclosed) std::printf(" unclosed: %s", lib::qm::unclosed_warning(found, file).c_str());
    std::printf("\n");
  });
}

// The CPU time of one reading in a child process; negative when it failed.
double timed_child(const std::string& file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    char program[] = "read_bench";
    char* argv[] = {program, nullptr};
    const int status = rt::run_main(1, argv, [&](const std::vector<std::string>&) { read_state(file); });
    std::_Exit(status);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return cpu_seconds(usage);
}

std::uintmax_t bytes_read(const std::string& file) {
  std::string type(100, ' '), version(100, ' ');
  int info = 0;
  lib::qm_file_type(file, type, version, info);
  const std::string fhess = hessian_file(file, type);
  return fs::file_size(file) + (fhess != file ? fs::file_size(fhess) : 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--make") {
    fs::create_directories(args[1]);
    for (const std::string& f : bench::write_every_format(args[1], std::atoi(args[2].c_str())))
      std::printf("%s\n", f.c_str());
    return 0;
  }
  if (!args.empty() && args[0] == "--fit") {
    for (std::size_t k = 1; k < args.size(); ++k) print_fit(args[k]);
    return 0;
  }
  if (!args.empty() && args[0] == "--jobs") {
    for (std::size_t k = 1; k < args.size(); ++k) print_jobs(args[k]);
    return 0;
  }
  if (!args.empty() && args[0] == "--dump") {
    for (std::size_t k = 1; k < args.size(); ++k) dump_state(args[k]);
    return 0;
  }
  int repeat = 3;
  if (args.size() >= 2 && args[0] == "--repeat") {
    repeat = std::max(1, std::atoi(args[1].c_str()));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: read_bench [--repeat R] file ... | read_bench --make DIR natom\n");
    return 1;
  }
  std::printf("%-40s %12s %10s %10s\n", "file", "MB", "CPU s", "MB/s");
  std::fflush(stdout);
  for (const std::string& file : args) {
    double best = -1.0;
    for (int r = 0; r < repeat; ++r) {
      const double t = timed_child(file);
      if (t < 0) {
        best = -1.0;
        break;
      }
      if (best < 0 || t < best) best = t;
    }
    const double mb = static_cast<double>(bytes_read(file)) / 1e6;
    if (best < 0)
      std::printf("%-40s %12.1f %10s %10s\n", fs::path(file).filename().c_str(), mb, "failed", "");
    else
      std::printf("%-40s %12.1f %10.2f %10.1f\n", fs::path(file).filename().c_str(), mb, best,
                  best > 0 ? mb / best : 0.0);
    std::fflush(stdout);
  }
  return 0;
}
