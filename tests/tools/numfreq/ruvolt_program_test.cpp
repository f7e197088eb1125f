// ruvolt run as a user runs it, in PES-0 of a copy of a synthetic scan
// (data/, written by make_scans.py): the results against C^T M^-1/2 J M^-1/2 C
// computed here from the scan's known Hessian, masses and coupling Jacobian,
// with LAPACK's eigenvectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lapack_oracle.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"
#include "damaged_rows.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::ScratchDir;

constexpr double amu_to_electron_mass = 1822.88853;
constexpr double hartree_to_wavenumber = 219474.6307;
constexpr const char* result_names[] = {"dRkl_abs.dat", "dRkl_abs_diag.dat", "dRkl.dat", "dRkl_diag.dat",
                                        "nacme.dat"};

using test_support::read_file;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

using test_support::lines_of;

// What make_scans.py put into the scan (truth.txt).
struct Truth {
  int natom = 0;
  std::vector<double> mass;
  rt::Array<double, 2> hessian{"hessian"};
  rt::Array<double, 2> jacobian{"jacobian"};
  std::vector<double> nac0;
};

Truth read_truth(const std::string& path) {
  std::istringstream in(read_file(path));
  Truth t;
  std::string word;
  in >> word >> t.natom >> word;
  const int n3 = 3 * t.natom;
  t.mass.resize(static_cast<std::size_t>(t.natom));
  for (double& m : t.mass) in >> m;
  t.hessian.allocate(n3, n3);
  t.jacobian.allocate(n3, n3);
  in >> word;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) in >> t.hessian(i, j);
  in >> word;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) in >> t.jacobian(i, j);
  in >> word;
  t.nac0.resize(static_cast<std::size_t>(n3));
  for (double& v : t.nac0) in >> v;
  EXPECT_TRUE(static_cast<bool>(in)) << path;
  return t;
}

struct Expected {
  std::vector<double> frequency;  // cm-1
  rt::Array<double, 2> drkl{"drkl"};
  std::vector<double> nacme_q;
};

Expected expected_results(const Truth& t) {
  const int n3 = 3 * t.natom;
  std::vector<double> root_mass(static_cast<std::size_t>(n3));
  for (int i = 0; i < n3; ++i) root_mass[static_cast<std::size_t>(i)] = std::sqrt(amu_to_electron_mass * t.mass[static_cast<std::size_t>(i / 3)]);
  const auto rm = [&](int i) { return root_mass[static_cast<std::size_t>(i - 1)]; };

  rt::Array<double, 2> weighted("weighted hessian", n3, n3);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) weighted(i, j) = t.hessian(i, j) / rm(i) / rm(j);
  auto [eval, c] = test_support::lapack_eigen(weighted);
  // The modes' sign: each column's element of largest magnitude positive.
  for (int m = 1; m <= n3; ++m) {
    int largest = 1;
    for (int i = 2; i <= n3; ++i)
      if (std::abs(c(i, m)) > std::abs(c(largest, m))) largest = i;
    if (c(largest, m) < 0)
      for (int i = 1; i <= n3; ++i) c(i, m) = -c(i, m);
  }
  // Distinct eigenvalues, or the modes (and so the expectation) would not be
  // defined.
  for (int m = 1; m < n3; ++m)
    EXPECT_GT(eval[static_cast<std::size_t>(m)] - eval[static_cast<std::size_t>(m - 1)], 1e-3 * std::abs(eval.back()));

  Expected e;
  for (const double w : eval) e.frequency.push_back(std::copysign(std::sqrt(std::abs(w)), w) * hartree_to_wavenumber);
  rt::Array<double, 2> jc("J C", n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int l = 1; l <= n3; ++l)
      for (int i = 1; i <= n3; ++i) jc(j, l) += t.jacobian(j, i) / rm(j) / rm(i) * c(i, l);
  e.drkl.allocate(n3, n3);
  for (int m = 1; m <= n3; ++m)
    for (int l = 1; l <= n3; ++l)
      for (int j = 1; j <= n3; ++j) e.drkl(m, l) += c(j, m) * jc(j, l);
  for (int m = 1; m <= n3; ++m) {
    double sum = 0.0;
    for (int i = 1; i <= n3; ++i) sum += t.nac0[static_cast<std::size_t>(i - 1)] / rm(i) * c(i, m);
    e.nacme_q.push_back(sum);
  }
  return e;
}

double field(const std::string& line, std::size_t first, std::size_t width) {
  return std::strtod(line.substr(first, width).c_str(), nullptr);
}

// A value printed in es15.6 (seven significant digits) against the
// expectation; with the threshold, one of magnitude at most 1e-8 is 0.
void expect_scientific(double printed, double expected, bool threshold, const std::string& where) {
  if (threshold && printed == 0.0) {
    EXPECT_LE(std::abs(expected), 1e-8 * (1 + 1e-9)) << where;
    return;
  }
  EXPECT_NEAR(printed, expected, 5.0001e-7 * std::abs(printed) + 1e-20) << where;
}

// Copies a scan of data/ into a scratch directory and runs ruvolt in its
// PES-0, after change() has had its way with the copy.
struct RuvoltRun {
  ScratchDir dir;
  ProcessResult result;
  std::string scan() const { return dir.file("PES-0"); }
};

void run_ruvolt(RuvoltRun& run, const std::string& scan, const std::function<void(const std::string&)>& change = {}) {
  fs::copy(std::string(NUMFREQ_SCAN_DATA) + "/" + scan, run.dir.path(), fs::copy_options::recursive);
  if (change) change(run.dir.path());
  run.result = test_support::run_process(RUVOLT_PROGRAM, {}, run.scan());
}

void expect_results(const std::string& scan) {
  SCOPED_TRACE(scan);
  RuvoltRun run;
  run_ruvolt(run, scan);
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(run.result.err, "");

  const Truth truth = read_truth(std::string(NUMFREQ_SCAN_DATA) + "/" + scan + "/truth.txt");
  const Expected e = expected_results(truth);
  const int n3 = 3 * truth.natom;

  for (const bool magnitude : {false, true}) {
    const std::string name = magnitude ? "dRkl_abs.dat" : "dRkl.dat";
    const std::vector<std::string> lines = lines_of(read_file(run.scan() + "/" + name));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n3)) << name;
    for (int m = 1; m <= n3; ++m) {
      const std::string& line = lines[static_cast<std::size_t>(m - 1)];
      ASSERT_EQ(line.size(), static_cast<std::size_t>(15 * n3)) << name << " row " << m;
      for (int l = 1; l <= n3; ++l) {
        const double want = magnitude ? std::abs(e.drkl(m, l)) : e.drkl(m, l);
        expect_scientific(field(line, static_cast<std::size_t>(15 * (l - 1)), 15), want, true,
                          name + " (" + std::to_string(m) + ", " + std::to_string(l) + ")");
      }
    }
  }

  for (const bool magnitude : {false, true}) {
    const std::string name = magnitude ? "dRkl_abs_diag.dat" : "dRkl_diag.dat";
    const std::vector<std::string> lines = lines_of(read_file(run.scan() + "/" + name));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n3)) << name;
    for (int m = 1; m <= n3; ++m) {
      const std::string& line = lines[static_cast<std::size_t>(m - 1)];
      ASSERT_EQ(line.size(), 36u) << name;
      EXPECT_EQ(field(line, 0, 8), m);
      EXPECT_NEAR(field(line, 8, 11), e.frequency[static_cast<std::size_t>(m - 1)], 0.005 + 1e-9) << name << " " << m;
      const double want = magnitude ? std::abs(e.drkl(m, m)) : e.drkl(m, m);
      expect_scientific(field(line, 21, 15), want, false, name + " " + std::to_string(m));
    }
  }

  const std::vector<std::string> lines = lines_of(read_file(run.scan() + "/nacme.dat"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(n3));
  for (int m = 1; m <= n3; ++m) {
    const std::string& line = lines[static_cast<std::size_t>(m - 1)];
    ASSERT_EQ(line.size(), 51u);
    EXPECT_NEAR(field(line, 8, 11), e.frequency[static_cast<std::size_t>(m - 1)], 0.005 + 1e-9) << m;
    EXPECT_NEAR(field(line, 21, 15), e.nacme_q[static_cast<std::size_t>(m - 1)], 5.0001e-8) << "nacme.dat " << m;
    EXPECT_NEAR(field(line, 36, 15), e.drkl(m, m), 5.0001e-8) << "nacme.dat " << m;
  }
}

TEST(Ruvolt, SixAtomsReadTwoCouplingBlocksAndANewerReferenceFile) { expect_results("six_atoms"); }

TEST(Ruvolt, OneAtomReadsABlockOfOneAndAnOlderReferenceFile) { expect_results("one_atom"); }

TEST(Ruvolt, AGroundStateOutputWithTabsForBlanksGivesTheResultsOfTheOutputWithBlanks) {
  // The readers of words take a tab for a blank: the banner (its marker
  // "TURBOMOLE V" included) and every table of gs-for.out read as words,
  // written with tabs between the words. The rows of the force-constant
  // matrix are read by their columns, where a tab stands at the columns it
  // shows: a tab there for the blanks of a row moves its numbers, and the
  // row is refused, naming the file and the line.
  RuvoltRun plain;
  run_ruvolt(plain, "one_atom");
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  const auto tabs_for_blanks = [](std::string text, bool in_matrix_rows) {
    const std::size_t rows = text.find("   1 n     dx");
    const std::size_t rows_end = text.find("\n\n", rows);
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
      if (in_matrix_rows || at < rows || at > rows_end) text[at] = '\t';
    return text;
  };
  RuvoltRun tabbed;
  run_ruvolt(tabbed, "one_atom", [&](const std::string& dir) {
    const std::string text = read_file(dir + "/gs-for.out");
    ASSERT_NE(text.find(" force (node01) : TURBOMOLE V7.2"), std::string::npos);
    write_text(dir + "/gs-for.out", tabs_for_blanks(text, false));
  });
  ASSERT_EQ(tabbed.result.status, 0) << tabbed.result.out << tabbed.result.err;
  EXPECT_EQ(tabbed.result.out, "");
  for (const char* name : result_names)
    EXPECT_EQ(read_file(tabbed.scan() + "/" + name), read_file(plain.scan() + "/" + name)) << name;

  RuvoltRun rows_tabbed;
  run_ruvolt(rows_tabbed, "one_atom", [&](const std::string& dir) {
    write_text(dir + "/gs-for.out", tabs_for_blanks(read_file(dir + "/gs-for.out"), true));
  });
  EXPECT_EQ(rows_tabbed.result.status, 2);
  EXPECT_NE(rows_tabbed.result.err.find("'../gs-for.out', line 19"), std::string::npos) << rows_tabbed.result.err;
  for (const char* name : result_names) EXPECT_FALSE(std::filesystem::exists(rows_tabbed.scan() + "/" + name));
}

TEST(Ruvolt, EachCoordinateTakesItsOwnTwoStepsWhateverTheirSizesSidesAndOrder) {
  // Steps of 0.01 to 0.05 bohr, some uneven, listed plus or minus first,
  // the last entry on the minus side: the Jacobian is the same J.
  expect_results("mixed_steps");
}

// ruvolt reads its ground-state output as kvx reads a frequency file: the
// output without its closing line (" force : all done", trimmed or killed
// after its Hessian) gives the results of the whole output, with the one
// warning kvx prints, naming the line it ends with; kvx reads the real
// Turbomole aoforce output without its closing line the same way. With a
// later aoforce begun after either and cut before its Hessian, both refuse
// it (status 1): that later run was to give the state. An output cut inside
// the Hessian's last row is refused by the reader (status 2).
TEST(Ruvolt, AGroundStateOutputIsToldAsKvxTellsAFrequencyFileWhenItLacksItsClosingLine) {
  const std::string later_aoforce = " aoforce (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:05:00\n\n"
                                    "                         a o f o r c e - program\n";
  const std::string told = ": the state is read from its frequency step, whose geometry, masses and Hessian the "
                           "file holds whole.";
  RuvoltRun plain;
  run_ruvolt(plain, "six_atoms");
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  const std::string whole = read_file(std::string(NUMFREQ_SCAN_DATA) + "/six_atoms/gs-for.out");
  const std::string closing = " force : all done\n";
  ASSERT_TRUE(whole.ends_with(closing));
  const std::string trimmed = whole.substr(0, whole.size() - closing.size());

  RuvoltRun cut;
  run_ruvolt(cut, "six_atoms", [&](const std::string& dir) { write_text(dir + "/gs-for.out", trimmed); });
  ASSERT_EQ(cut.result.status, 0) << cut.result.out << cut.result.err;
  // Line 70, the last row of the Hessian, quoted to 60 characters.
  EXPECT_EQ(cut.result.out, "Warning! The frequency file ../gs-for.out ends without its program's closing line, at "
                            "line 70 (\"dz -0.1718750-0.0781250 0.0156250 0.1093750 0.2031250 2.2968 ...\")" +
                                told + "\n");
  for (const char* name : result_names)
    EXPECT_EQ(read_file(cut.scan() + "/" + name), read_file(plain.scan() + "/" + name)) << name;

  RuvoltRun begun;
  run_ruvolt(begun, "six_atoms",
             [&](const std::string& dir) { write_text(dir + "/gs-for.out", trimmed + later_aoforce); });
  EXPECT_EQ(begun.result.status, 1) << begun.result.out << begun.result.err;
  EXPECT_NE(begun.result.out.find("begins a frequency calculation (\"a o f o r c e\")"), std::string::npos)
      << begun.result.out;
  for (const char* name : result_names) EXPECT_FALSE(std::filesystem::exists(begun.scan() + "/" + name));

  // Cut inside the Hessian's last row, after a blank and without a line
  // end: the reader refuses the row (status 2) before the file's end is
  // looked at, and nothing is read with the warning.
  RuvoltRun inside;
  const std::string row_cut = trimmed.substr(0, trimmed.find(" 0.2031250 2.2968750") + 1);
  run_ruvolt(inside, "six_atoms", [&](const std::string& dir) { write_text(dir + "/gs-for.out", row_cut); });
  EXPECT_EQ(inside.result.status, 2) << inside.result.out << inside.result.err;
  EXPECT_NE(inside.result.err.find("'../gs-for.out', line 70: the file ends inside this line"), std::string::npos)
      << inside.result.err;
  EXPECT_EQ(inside.result.out.find("Warning!"), std::string::npos) << inside.result.out;
  for (const char* name : result_names) EXPECT_FALSE(std::filesystem::exists(inside.scan() + "/" + name));

  const std::string aoforce = read_file(std::string(REAL_OUTPUTS) + "/turbomole/aoforce.out");
  const std::string aoforce_trimmed = aoforce.substr(0, aoforce.rfind('\n', aoforce.find("force : all done")) + 1);
  const int last_line = static_cast<int>(std::count(aoforce_trimmed.begin(), aoforce_trimmed.end(), '\n'));
  for (const bool later : {false, true}) {
    ScratchDir dir;
    dir.write("gs.out", aoforce_trimmed + (later ? later_aoforce : ""));
    dir.write("kvx.inp", "&kvx\n  ffreq = 'gs.out', 'gs.out'\n/\n");
    const ProcessResult kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    if (later) {
      EXPECT_EQ(kvx.status, 1) << kvx.out;
      EXPECT_NE(kvx.out.find("begins a frequency calculation (\"a o f o r c e\")"), std::string::npos) << kvx.out;
      continue;
    }
    EXPECT_EQ(kvx.status, 0) << kvx.out << kvx.err;
    const std::string warning =
        "Warning! The frequency file gs.out (TURBOMOLE) ends without its program's closing line, at line ";
    const std::size_t at = kvx.out.find(warning);
    ASSERT_NE(at, std::string::npos) << kvx.out;
    EXPECT_NE(kvx.out.find(told, at), std::string::npos) << kvx.out;
    EXPECT_LE(std::stoi(kvx.out.substr(at + warning.size())), last_line);
  }
}

void replace_in(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = read_file(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  text.replace(at, from.size(), to);
  write_text(path, text);
}

// The file as its first count bytes: a copy or a run cut there.
void cut_at(const std::string& path, std::size_t count) { write_text(path, read_file(path).substr(0, count)); }

struct Failure {
  const char* says;
  const char* scan;
  std::function<void(const std::string&)> change;
  int status;
  const char* message_part;  // in standard output for status 1, standard error for 2
};

class RuvoltFails : public testing::TestWithParam<Failure> {};

TEST_P(RuvoltFails, WritesNoResultAndKeepsAnEarlierOne) {
  const Failure& c = GetParam();
  RuvoltRun run;
  run_ruvolt(run, c.scan, [&](const std::string& dir) {
    write_text(dir + "/PES-0/dRkl.dat", "an earlier result\n");
    c.change(dir);
  });
  EXPECT_EQ(run.result.status, c.status) << c.says << "\n" << run.result.out << run.result.err;
  const std::string& said = c.status == 1 ? run.result.out : run.result.err;
  EXPECT_NE(said.find(c.message_part), std::string::npos) << c.says << "\n" << said;
  EXPECT_EQ(read_file(run.scan() + "/dRkl.dat"), "an earlier result\n") << c.says;
  for (const char* name : result_names) {
    if (std::string(name) != "dRkl.dat") {
      EXPECT_FALSE(fs::exists(run.scan() + "/" + name)) << c.says << " " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ruvolt, RuvoltFails,
    testing::Values(
        Failure{"an output without the coupling block", "one_atom",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-001-x-000.020.log", "cartesian nonadiabatic coupling",
                             "cartesian gradient of the energy");
                },
                1,
                " Can not find 'cartesian nonadiabatic coupling matrix elements' in the file "
                "'coord-001-x-000.020'.\n Stop\n"},
        Failure{"an output whose second block of atoms is missing", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-003-y+000.020.log", "  ATOM         6 h", "");
                },
                1, " Can not find 'ATOM' in the file 'coord-003-y+000.020'.\n Stop\n"},
        Failure{"a list entry whose side has no partner", "one_atom",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/files.out", "number of files : 7", "number of files : 6");
                },
                1, "has no partner with the positive step of atom 1 along z"},
        Failure{"a list entry outside the working directory", "one_atom",
                [](const std::string& dir) { replace_in(dir + "/PES-0/files.out", "coord-001-y-000.020", "'../egrad'"); },
                1, "entry 4 of files.out, '../egrad', is not a displaced-geometry name"},
        Failure{"a missing displaced output", "one_atom",
                [](const std::string& dir) { fs::remove(dir + "/PES-0/coord-001-z+000.020.log"); }, 2,
                "coord-001-z+000.020.log"},
        Failure{"a coupling row with too few numbers", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-002-x+000.020.log", "  dz   0.1230000D-01", "  dz");
                },
                2, "coord-002-x+000.020.log"},
        Failure{"no ground-state output", "one_atom",
                [](const std::string& dir) { fs::remove(dir + "/gs-for.out"); }, 2, "gs-for.out"},
        Failure{"no list", "one_atom", [](const std::string& dir) { fs::remove(dir + "/PES-0/files.out"); }, 2,
                "files.out"},
        Failure{"a ground-state output without its banner line", "one_atom",
                [](const std::string& dir) {
                  replace_in(dir + "/gs-for.out", " force (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:00:00\n", "");
                },
                1,
                " Error! No force constants can be read from '../gs-for.out' (file type: not recognised). It must be "
                "a Turbomole output that begins with its program banner. Stop!\n"},
        Failure{"a reference output without its banner line", "one_atom",
                [](const std::string& dir) {
                  replace_in(dir + "/egrad.out", " egrad (node01) : TURBOMOLE V6.4 21 Jan 2017 at 10:00:00\n", "");
                },
                1, " Error! No geometry can be read from '../egrad.out' (file type: not recognised)."},
        Failure{"a displaced output cut inside its last coupling number", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-001-x+000.020.log", "  dz   0.1100000D-01\n\n egrad : all done\n",
                             "  dz   0.11000");
                },
                2, "'coord-001-x+000.020.log', line 31: the file ends inside this line"},
        Failure{"a displaced output cut right after a blank of its last coupling row", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-001-x+000.020.log", "  dz   0.1100000D-01\n\n egrad : all done\n",
                             "  dz   ");
                },
                2,
                "'coord-001-x+000.020.log', line 31: the file ends inside this line, without a line end, after 7 "
                "characters, and the read needs more than it holds"},
        Failure{"a displaced output without egrad's closing line", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-002-y-000.020.log", " egrad : all done\n", "");
                },
                2, "'coord-002-y-000.020.log': the file is incomplete: no line with \": all done\" after the coupling rows"},
        Failure{"a reference output without egrad's closing line", "one_atom",
                [](const std::string& dir) { replace_in(dir + "/egrad.out", " egrad : all done\n", ""); }, 2,
                "'../egrad.out': the file is incomplete"},
        // The review's cases: a coupling row of egrad.out begun with a tab
        // for its two blanks, which moves its numbers; gs-for.out cut right
        // after a blank, or after the label, of its last Hessian row.
        Failure{"a coupling row of the reference output begun with a tab for its two blanks", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/egrad.out", "\n  dx  -0.1000000D-01", "\n\tdx  -0.1000000D-01");
                },
                2, "'../egrad.out', line 24, columns 7 to 20"},
        Failure{"the ground-state output cut right after a blank of its last Hessian row", "six_atoms",
                [](const std::string& dir) { cut_at(dir + "/gs-for.out", 3851); }, 2,
                "'../gs-for.out', line 70: the file ends inside this line, without a line end, after 55 characters, "
                "and the fields read from it reach column 74"},
        Failure{"the ground-state output cut after the label of its last Hessian row", "six_atoms",
                [](const std::string& dir) { cut_at(dir + "/gs-for.out", 3810); }, 2,
                "'../gs-for.out', line 70: the file ends inside this line"},
        Failure{"the ground-state output cut after its last row's first number", "six_atoms",
                [](const std::string& dir) { cut_at(dir + "/gs-for.out", 3831); }, 2,
                "'../gs-for.out', line 70: the file ends inside this line"},
        Failure{"a Hessian row inside the matrix that lost its last number", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/gs-for.out", " 0.1093750 0.2031250 2.2968750\n", " 0.1093750 0.2031250\n");
                },
                2, "'../gs-for.out', line 70: the row ends after 64 characters, but the fields read from it reach "
                   "column 74"},
        Failure{"an atomic mass of Infinity in the ground-state output", "six_atoms",
                [](const std::string& dir) { replace_in(dir + "/gs-for.out", "12.00000", "Infinity"); }, 1,
                " Error! '../gs-for.out': the mass of atom 1, in amu reads Infinity; an atomic mass is a number above "
                "0 and at most 1e+10 amu. Stop!\n"},
        Failure{"an atomic mass of 1e308 in the ground-state output", "six_atoms",
                [](const std::string& dir) { replace_in(dir + "/gs-for.out", "14.00307", "1.0e308"); }, 1,
                " Error! '../gs-for.out': the mass of atom 5, in amu reads 1.00000000E+308;"},
        Failure{"a coordinate of 1e308 in the reference output", "six_atoms",
                [](const std::string& dir) { replace_in(dir + "/egrad.out", "    2.28000000 ", "   1.0e308 "); }, 1,
                " Error! '../egrad.out': the z coordinate of atom 2, in bohr reads 1.00000000E+308;"},
        Failure{"a coupling that is NaN in a displaced output", "six_atoms",
                [](const std::string& dir) {
                  replace_in(dir + "/PES-0/coord-002-x+000.020.log", "  dz   0.1230000D-01", "  dz   NaN");
                },
                1,
                "Error! dRkl.dat: the derivative in row 1, column 1 is NaN, which cannot be written as a number in "
                "its es15.6 field.\nThe largest coupling read is NaN (atom 6, z, in 'coord-002-x+000.020.log') among "
                "the displaced outputs and 1.40000000E-02 (atom 3, z) in '../egrad.out'.\nStop!\n"}),
    [](const testing::TestParamInfo<Failure>& info) { return "case" + std::to_string(info.index); });

// Inputs written with other line ends or with tabs where a reader takes
// words give the results of the inputs as they are: every file of the scan
// with CRLF (or CR CR LF) line ends; a displaced output's coupling row, read
// as words, begun with a tab for its two blanks.
TEST(Ruvolt, InputsWithCrlfLineEndsOrTabsBetweenWordsGiveTheResultsOfTheInputsAsTheyAre) {
  RuvoltRun plain;
  run_ruvolt(plain, "six_atoms");
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  const auto every_line_end = [](const std::string& end) {
    return [end](const std::string& dir) {
      for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
          write_text(e.path().string(), test_support::joined(test_support::split_lines(read_file(e.path())), end));
    };
  };
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
      {"CRLF", every_line_end("\r\n")},
      {"CR CR LF", every_line_end("\r\r\n")},
      {"a tab for the blanks before a displaced output's row",
       [](const std::string& dir) {
         replace_in(dir + "/PES-0/coord-001-x+000.020.log", "\n  dx  -0.1010000D-01", "\n\tdx  -0.1010000D-01");
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    RuvoltRun changed;
    run_ruvolt(changed, "six_atoms", change);
    ASSERT_EQ(changed.result.status, 0) << changed.result.out << changed.result.err;
    for (const char* name : result_names)
      EXPECT_EQ(read_file(changed.scan() + "/" + name), read_file(plain.scan() + "/" + name)) << name;
  }
}

// No file the run reads (the list, the two outputs above PES-0 and the
// displaced outputs) may be one of its results: the run stops with status 1
// before it writes anything, every file as it was.
TEST(Ruvolt, AnInputThatIsAlsoAResultStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* input;   // below the scan's directory
    const char* result;  // the input is moved here (in PES-0) and left as a link to it
    const char* message;
  };
  const std::vector<Row> rows = {
      {"a displaced output a link to dRkl.dat", "PES-0/coord-001-x-000.020.log", "dRkl.dat",
       "The output of entry 2 of files.out 'coord-001-x-000.020.log' is the file dRkl.dat that"},
      {"the ground-state output a link to nacme.dat", "gs-for.out", "nacme.dat",
       "The ground-state output '../gs-for.out' is the file nacme.dat that"},
      {"the reference coupling output a link to dRkl_diag.dat", "egrad.out", "dRkl_diag.dat",
       "The reference coupling output '../egrad.out' is the file dRkl_diag.dat that"},
  };
  for (const Row& row : rows) {
    RuvoltRun run;
    std::map<std::string, std::string> before;
    run_ruvolt(run, "one_atom", [&](const std::string& dir) {
      const fs::path input = fs::path(dir) / row.input;
      fs::rename(input, fs::path(dir) / "PES-0" / row.result);
      fs::create_symlink(fs::relative(fs::path(dir) / "PES-0" / row.result, input.parent_path()), input);
      before = test_support::directory_snapshot(dir);
    });
    EXPECT_EQ(run.result.status, 1) << row.sentence << "\n" << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << run.result.out;
    EXPECT_EQ(test_support::directory_snapshot(run.dir.path()), before) << row.sentence;
  }
}

}  // namespace
