// Benchmark of the sum-over-states program on synthetic result files (or
// any directory with a result file and its corvane.inp): how many product
// states per second each rank evaluates, how many it turns into the rows of
// the stick files, how many the whole run turns into files, and how much
// time and memory each rank needs.
//
//   corvane_bench make DIR DISPLACED [MODES]
//       writes DIR/kvx.synth.dat, a result file of MODES vibrations (default
//       30) of which DISPLACED keep ten levels each (maxvib 9) and the others
//       one, so that each transition type has 10^DISPLACED product states,
//       and DIR/corvane.inp, an input block that reads it.
//   mpiexec -n P corvane_bench eval DIR [BLOCKSIZE]
//       every rank builds the tables of DIR/corvane.inp and evaluates its
//       contiguous share of both types, block by block (default 10000
//       states), into its slice buffers; no message, no file.
//   mpiexec -n P corvane_bench rows DIR [BLOCKSIZE]
//       as eval, and every rank also formats its share into the finished
//       text of both files' rows, in memory; prints the text's MB per second
//       per rank as well.
//   mpiexec -n P corvane_bench run DIR
//       the program's own run in DIR (corvane DIR/corvane.inp), files and
//       all; prints the CPU time of every rank, the bytes of the files the
//       run wrote (spec.sums.*) and their MB per second.
// Each mode prints, from rank 0, the states, the wall time, the states per
// second per rank and each rank's peak resident memory.
// bench/corvane_scaling.sh runs the whole program on 1, 2, 4 and 8 ranks
// beside cp of its files.
#include <mpi.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "corvane/corvane_main.hpp"
#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/modes.hpp"
#include "corvane/mpi_job.hpp"
#include "corvane/stick_files.hpp"
#include "corvane/transitions.hpp"
#include "math/getmpinodepoints.hpp"
#include "rt/format.hpp"
#include "rt/main.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The peak resident set of this process, in MiB.
double peak_mib() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      in >> kib;
      return kib / 1024.0;
    }
    std::string rest;
    std::getline(in, rest);
  }
  return 0.0;
}

int make(const std::string& dir, int displaced, int modes) {
  const int natom = (modes + 6) / 3;
  if (3 * natom - 6 != modes || displaced > modes) {
    std::fprintf(stderr, "MODES must be a multiple of 3 and at least DISPLACED\n");
    return 2;
  }
  const rt::Format row("(2i4,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)");
  std::string text = "BEGIN_BASIC_INFO\n" + rt::format_to_string(rt::Format("(i4,'  # num of atoms ')"), natom) +
                     "\n" + rt::format_to_string(rt::Format("(i4,'  # num of modes ')"), 3 * natom) +
                     "\nEND_BASIC_INFO\n\n  BEGIN_OUTPUT_1\n" + std::string(136, '=') + "\n header\n" +
                     std::string(136, '-') + "\n";
  for (int i = 1; i <= 6; ++i)
    text += rt::format_to_string(row, i, 0, "A", 0.0, 0.0, 0.0, 0.0, 0.0, "A", 0.0, 0.0, 0.0, 0.0, 0.0, i, i, 1.0) + "\n";
  for (int m = 1; m <= modes; ++m) {
    // Displaced modes between 500 and 1400 cm-1 that soften a little in the
    // excited state; the others undisplaced and unchanged, so that only their
    // level 0 has a factor.
    const bool moved = m <= displaced;
    const double f1 = moved ? 500.0 + 100.0 * (m % 10) : 1500.0 + 20.0 * m;
    const double f2 = moved ? 0.95 * f1 : f1;
    const double d = moved ? 2.0 + 0.5 * (m % 4) : 0.0;
    text += rt::format_to_string(row, m + 6, m, "A", f1, d, 0.0, 0.0, 0.0, "A", f2, -d, 0.0, 0.0, 0.0, m + 6, m + 6,
                                 1.0) + "\n";
  }
  text += std::string(136, '-') + "\n  END_OUTPUT_1\n";
  std::ofstream(dir + "/kvx.synth.dat") << text;
  std::ofstream(dir + "/corvane.inp") << "&spec_sums\n  dsfile = kvx.synth.dat\n  maxvib = 9\n  ead = 3.0 eV\n"
                                         "  blocksize = 10000\n/\n";
  std::printf("%s: %d modes, %d displaced: 10^%d product states per type\n", dir.c_str(), modes, displaced, displaced);
  return 0;
}

// The tables of the run in dir, built on this rank as rank 0 builds them.
corvane::Run tables(const std::string& dir) {
  corvane::Run run;
  int iunit = 0;
  corvane::init(run.keys, run.vib, run.fc, iunit);
  corvane::readinput(dir + "/corvane.inp", run.keys);
  run.keys.dsfile = rt::fit(dir + "/" + std::string(rt::trim(run.keys.dsfile)), corvane::file_name_len);
  run.keys.coeff_emi = 5.181245921993817e-07 * run.keys.dipole_emi * run.keys.dipole_emi;
  run.keys.coeff_abs = 0.09602927244329258 * run.keys.dipole_abs * run.keys.dipole_abs;
  corvane::read_atom(iunit, run.keys.dsfile, run.vib.natom);
  run.vib.nmode = 3 * run.vib.natom - 6;
  corvane::allocate_before_dush(run);
  rt::open_write(run.keys.ilog, "/dev/null", rt::WriteMode::append);
  corvane::read_dush(iunit, run.keys, run.vib, run.cal);
  rt::close(run.keys.ilog);
  corvane::allocate_before_cal_dush(run);
  corvane::get_cal_dush(run.keys, run.vib, run.cal);
  corvane::get_factorial(run.keys.maxvib, run.factorial);
  corvane::get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc);
  return run;
}

// User and system CPU seconds of this process so far.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void report(const char* what, std::int64_t states, double seconds, int ranks) {
  const double mine = peak_mib();
  std::vector<double> peaks(static_cast<std::size_t>(ranks));
  MPI_Gather(&mine, 1, MPI_DOUBLE, peaks.data(), 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank != 0) return;
  std::printf("%-4s ranks %d  states %lld  wall %.3f s  %.3e states/s per rank  peak MiB per rank:", what, ranks,
              static_cast<long long>(states), seconds, static_cast<double>(states) / seconds / ranks);
  for (double p : peaks) std::printf(" %.1f", p);
  std::printf("\n");
}

int eval(const std::string& dir, std::int64_t blocksize) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  corvane::Run run = tables(dir);
  const int n = run.cal.cal_nmode;
  std::vector<int> vj(static_cast<std::size_t>(blocksize * n));
  std::vector<double> ene(static_cast<std::size_t>(blocksize)), fc2(ene.size()), spec(ene.size());
  rt::Array<std::int64_t, 1> sn("sn", rt::Bounds{0, ranks - 1}), en("en", rt::Bounds{0, ranks - 1}),
      cn("cn", rt::Bounds{0, ranks - 1});
  std::int64_t states = 0;
  double checksum = 0.0;
  MPI_Barrier(MPI_COMM_WORLD);
  const auto t0 = Clock::now();
  for (int type = 1; type <= 2; ++type) {
    corvane::TransitionEvaluator evaluator(run.keys, run.vib, n, run.fc, type);
    states += evaluator.npoints();
    lib::getmpinodepoints<std::int64_t>(ranks, sn, en, cn, 1, evaluator.npoints());
    for (std::int64_t first = sn(rank); first <= en(rank); first += blocksize) {
      const std::int64_t count = std::min(blocksize, en(rank) - first + 1);
      checksum += evaluator.evaluate(first, count, vj.data(), ene.data(), fc2.data(), spec.data());
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  double slowest = 0.0;
  MPI_Reduce(&seconds, &slowest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
  if (checksum < 0) std::printf("?");
  report("eval", states, slowest, ranks);
  return 0;
}

int rows(const std::string& dir, std::int64_t blocksize) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  corvane::Run run = tables(dir);
  const int n = run.cal.cal_nmode;
  std::vector<int> vj(static_cast<std::size_t>(blocksize * n));
  std::vector<double> ene(static_cast<std::size_t>(blocksize)), fc2(ene.size()), spec(ene.size());
  std::vector<char> text;
  rt::Array<std::int64_t, 1> sn("sn", rt::Bounds{0, ranks - 1}), en("en", rt::Bounds{0, ranks - 1}),
      cn("cn", rt::Bounds{0, ranks - 1});
  std::int64_t states = 0;
  double bytes = 0.0;
  std::size_t check = 0;
  MPI_Barrier(MPI_COMM_WORLD);
  const auto t0 = Clock::now();
  for (int type = 1; type <= 2; ++type) {
    corvane::TransitionEvaluator evaluator(run.keys, run.vib, n, run.fc, type);
    const corvane::StickRows rows(n, evaluator.npoints(), evaluator.largest_excited(),
                                  std::span<const int>(run.cal.sorder.data(), static_cast<std::size_t>(n)),
                                  evaluator.largest_quantum());
    const std::size_t ls = rows.stick_length(), lp = rows.product_length();
    text.resize(static_cast<std::size_t>(blocksize) * (ls + lp));
    states += evaluator.npoints();
    lib::getmpinodepoints<std::int64_t>(ranks, sn, en, cn, 1, evaluator.npoints());
    for (std::int64_t first = sn(rank); first <= en(rank); first += blocksize) {
      const std::int64_t count = std::min(blocksize, en(rank) - first + 1);
      evaluator.evaluate(first, count, vj.data(), ene.data(), fc2.data(), spec.data());
      rows.format(first, count, vj.data(), ene.data(), fc2.data(), spec.data(), text.data(),
                  text.data() + count * static_cast<std::int64_t>(ls));
      bytes += static_cast<double>(count) * static_cast<double>(ls + lp);
      check += static_cast<std::size_t>(text[0]);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  double slowest = 0.0, all_bytes = 0.0;
  MPI_Reduce(&seconds, &slowest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
  MPI_Reduce(&bytes, &all_bytes, 1, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
  if (check == 1) std::printf("?");
  report("rows", states, slowest, ranks);
  if (rank == 0)
    std::printf("rows text %.1f MB  %.1f MB/s per rank\n", all_bytes / 1e6, all_bytes / 1e6 / slowest / ranks);
  return 0;
}

int run(const std::string& dir, corvane::MpiJob& job) {
  if (chdir(dir.c_str()) != 0) return 2;
  corvane::RunEnding ending;
  MPI_Barrier(MPI_COMM_WORLD);
  const double cpu0 = cpu_seconds();
  const auto t0 = Clock::now();
  const int status = rt::run_main(0, nullptr, [&](const std::vector<std::string>&) {
    corvane::corvane_main({"corvane.inp"}, job, ending);
  });
  MPI_Barrier(MPI_COMM_WORLD);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (status != 0) return status;
  // The product states of both types, from the run's own input.
  corvane::Run counted = job.rank() == 0 ? tables(".") : corvane::Run{};
  std::int64_t states = job.rank() == 0 ? counted.fc.npoints(1) + counted.fc.npoints(2) : 0;
  report("run", states, seconds, job.size());
  // CPU seconds of each rank, and the files' bytes.
  const double cpu = cpu_seconds() - cpu0;
  std::vector<double> cpus(static_cast<std::size_t>(job.size()));
  MPI_Gather(&cpu, 1, MPI_DOUBLE, cpus.data(), 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
  if (job.rank() != 0) return 0;
  double total = 0.0;
  std::printf("run  CPU s per rank:");
  for (double c : cpus) {
    std::printf(" %.2f", c);
    total += c;
  }
  double bytes = 0.0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind("spec.sums.", 0) == 0) bytes += static_cast<double>(entry.file_size());
  std::printf("  total %.2f\nrun  written %.1f MB  %.1f MB/s  %.3e states/s\n", total, bytes / 1e6,
              bytes / 1e6 / seconds, static_cast<double>(states) / seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc >= 4) return make(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 30);
  if ((mode != "eval" && mode != "rows" && mode != "run") || argc < 3) {
    std::fprintf(stderr,
                 "usage: corvane_bench make DIR DISPLACED [MODES] | eval DIR [BLOCKSIZE] | rows DIR [BLOCKSIZE] | "
                 "run DIR\n");
    return 2;
  }
  corvane::MpiJob job(argc, argv);
  const std::int64_t blocksize = argc > 3 ? std::atoll(argv[3]) : 10000;
  const int status = mode == "eval" ? eval(argv[2], blocksize) : mode == "rows" ? rows(argv[2], blocksize) : run(argv[2], job);
  return job.finish(status, true);
}
