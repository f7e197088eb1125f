// Fixtures of the sum-over-states program's tests: result files in the
// analysis program's layout built from a few mode rows, running the program
// (alone or under the MPI launcher, each job with a time limit), and small
// file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mpi_start.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace corvane_test {

// One vibration of a result file: frequencies in cm-1 (signed as the file
// holds them) and displacements in atomic units of both states.
struct ModeRow {
  double freq1 = 1000.0;
  double d1 = 0.0;
  double freq2 = 1000.0;
  double d2 = 0.0;
  std::string label1 = "A";
  std::string label2 = "A";
};

// The row layout the analysis program writes.
inline const rt::Format result_row_format("(2i4,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)");

// A result file with the atom count natom and the given vibrations (there
// must be 3 natom - 6 of them for the file to be complete), six translation
// and rotation rows in front. The dimensionless displacement, Huang-Rhys
// factor and reorganization energy columns hold values the reader must not
// use (it forms them again), so they are filled with 9s.
inline std::string result_file(int natom, const std::vector<ModeRow>& modes, bool table_first = false) {
  std::string basic = "BEGIN_BASIC_INFO\n" + rt::format_to_string(rt::Format("(i4,'  # num of atoms ')"), natom) +
                      "\n" + rt::format_to_string(rt::Format("(i4,'  # num of modes ')"), 3 * natom) +
                      "\nEND_BASIC_INFO\n\n";
  std::string table = "BEGIN_DATA_1\n  BEGIN_OUTPUT_1\n" + std::string(136, '=') + "\n";
  table += "   n   m sym1   freq1         D1     delta1        HR1    lam1 sym2   freq2         D2     delta2        HR2    lam2    g    e   S(g,e)\n";
  table += std::string(136, '-') + "\n";
  for (int i = 1; i <= 6; ++i)
    table += rt::format_to_string(result_row_format, i, 0, "A", 0.0, 0.0, 0.0, 0.0, 0.0, "A", 0.0, 0.0, 0.0, 0.0, 0.0,
                                  i, i, 1.0) + "\n";
  int i = 6;
  for (const ModeRow& m : modes) {
    ++i;
    table += rt::format_to_string(result_row_format, i, i - 6, m.label1, m.freq1, m.d1, 9.99999, 9.99999, 9.99,
                                  m.label2, m.freq2, m.d2, 9.99999, 9.99999, 9.99, i, i, 0.9999) + "\n";
  }
  table += std::string(136, '-') + "\n  END_OUTPUT_1\nEND_DATA_1\n";
  return table_first ? table + "\n" + basic : basic + table;
}

using test_support::read_file;

using test_support::lines_of;

inline bool exists(const test_support::ScratchDir& dir, const std::string& name) {
  return std::filesystem::exists(dir.file(name));
}

// The environment of a run of the program, alone or under the launcher.
using test_support::set_mpi_environment;

// Runs corvane in dir with the input file input: directly when ranks is 0,
// else under the MPI launcher with that many ranks. Every launch is bounded
// in time, so a job that hangs fails the test instead of stopping the suite.
inline test_support::ProcessResult run_corvane(const test_support::ScratchDir& dir, const std::string& input,
                                               int ranks = 0, int seconds = 300) {
  set_mpi_environment();
  if (ranks == 0)
    return test_support::run_process("/usr/bin/timeout", {"-k", "10", std::to_string(seconds), CORVANE_PROGRAM, input},
                                     dir.path());
  return test_support::run_process("/usr/bin/timeout",
                                   {"-k", "10", std::to_string(seconds), MPIEXEC, "--oversubscribe", "-n",
                                    std::to_string(ranks), CORVANE_PROGRAM, input},
                                   dir.path());
}

// The result-file mode numbers of the selected modes, as the writers take
// them.
inline rt::Array<int, 1> order(const std::vector<int>& v) {
  rt::Array<int, 1> a("ord", static_cast<std::int64_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<std::int64_t>(i) + 1) = v[i];
  return a;
}

// Runs f in dir, where the writers write their files.
template <class F>
void in_directory(const test_support::ScratchDir& dir, F f) {
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  f();
  std::filesystem::current_path(here);
}

// An input file of the block lines given, between the marks.
inline std::string input_block(const std::vector<std::string>& lines) {
  std::string text = "&spec_sums\n";
  for (const std::string& l : lines) text += l + "\n";
  return text + "/\n";
}

}  // namespace corvane_test
