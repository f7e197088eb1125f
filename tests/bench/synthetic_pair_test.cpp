// The benchmark's synthetic state pairs, checked on the smallest size against
// a frequency calculation of their own: the test reads the checkpoint's
// Hessian and the log's masses with its own few lines, mass-weights them and
// diagonalises with LAPACK. The analysis program run on the pair must print
// those frequencies, and the pair must be what the benchmark says it is: a
// planar C/H flake of the asked size at a minimum, state 2 expanded by 0.2 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math/lapack.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "synthetic_pair.hpp"

namespace {

constexpr int natom = 50;
constexpr double amu_to_electron_mass = 1822.88853;
constexpr double hartree_to_wavenumber = 219474.6307;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> numbers_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The values under the checkpoint heading that starts with name.
std::vector<double> checkpoint_array(const std::string& path, const std::string& name) {
  const std::vector<std::string> lines = lines_of(path);
  std::vector<double> values;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(name, 0) != 0) continue;
    const std::size_t count = static_cast<std::size_t>(numbers_of(lines[i].substr(lines[i].find("N=") + 2))[0]);
    for (std::size_t k = i + 1; values.size() < count; ++k) {
      const std::vector<double> row = numbers_of(lines[k]);
      values.insert(values.end(), row.begin(), row.end());
    }
    break;
  }
  return values;
}

// The log's "AtmWgt=" values, ten atoms to a line.
std::vector<double> log_masses(const std::string& path) {
  std::vector<double> masses;
  for (const std::string& line : lines_of(path))
    if (line.rfind(" AtmWgt=", 0) == 0) {
      const std::vector<double> row = numbers_of(line.substr(8));
      masses.insert(masses.end(), row.begin(), row.end());
    }
  return masses;
}

// Frequencies (cm-1, ascending, imaginary ones negative) of the Hessian in
// the checkpoint with the log's masses.
std::vector<double> independent_frequencies(const std::string& log, const std::string& fchk) {
  const std::vector<double> triangle = checkpoint_array(fchk, "Cartesian Force Constants");
  const std::vector<double> masses = log_masses(log);
  const int n3 = 3 * static_cast<int>(masses.size());
  EXPECT_EQ(triangle.size(), static_cast<std::size_t>(n3 * (n3 + 1) / 2));
  std::vector<double> h(static_cast<std::size_t>(n3) * n3), w(static_cast<std::size_t>(n3));
  std::size_t next = 0;
  for (int i = 0; i < n3; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = triangle[next++] / std::sqrt(masses[i / 3] * amu_to_electron_mass) /
                       std::sqrt(masses[j / 3] * amu_to_electron_mass);
      h[i + static_cast<std::size_t>(j) * n3] = h[j + static_cast<std::size_t>(i) * n3] = v;
    }
  int info = 0;
  std::vector<double> work(static_cast<std::size_t>(64 * n3));
  lapack::dsyev('N', 'L', n3, h.data(), n3, w.data(), work.data(), static_cast<int>(work.size()), info);
  EXPECT_EQ(info, 0);
  for (double& x : w) x = std::copysign(std::sqrt(std::fabs(x)), x) * hartree_to_wavenumber;
  return w;
}

// The report's "Original freq" block of state mol, as printed.
std::vector<double> original_frequencies(const std::string& report, int mol) {
  const std::string head = "  Original freq\n  Mol  " + std::to_string(mol) + "    Frequency (cm^-1)\n";
  const std::size_t at = report.find(head);
  std::vector<double> values;
  if (at == std::string::npos) return values;
  std::istringstream in(report.substr(at + head.size()));
  for (std::string line; std::getline(in, line) && line.find('_') == std::string::npos;) {
    const std::vector<double> row = numbers_of(line);
    values.insert(values.end(), row.begin(), row.end());
  }
  return values;
}

class SyntheticPair : public testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::ScratchDir;
    stem_ = bench::write_pair(dir_->path(), natom);
    result_ = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string file(const std::string& suffix) { return dir_->file(stem_ + suffix); }

  static test_support::ScratchDir* dir_;
  static std::string stem_;
  static test_support::ProcessResult result_;
};

test_support::ScratchDir* SyntheticPair::dir_ = nullptr;
std::string SyntheticPair::stem_;
test_support::ProcessResult SyntheticPair::result_;

TEST_F(SyntheticPair, TheProgramPrintsTheFrequenciesOfAnIndependentCalculation) {
  ASSERT_EQ(result_.status, 0) << result_.out << result_.err;
  const std::string report = dir_->read("kvx.out");
  for (int mol = 1; mol <= 2; ++mol) {
    const std::string s = mol == 1 ? "_s0" : "_s1";
    const std::vector<double> expected = independent_frequencies(file(s + ".log"), file(s + ".fchk"));
    const std::vector<double> printed = original_frequencies(report, mol);
    ASSERT_EQ(printed.size(), expected.size()) << "state " << mol;
    // The six rigid motions are rounding noise on both sides; the vibrations
    // agree to the report's two decimals.
    for (std::size_t m = 0; m < 6; ++m) EXPECT_LT(std::fabs(printed[m]), 0.1) << "state " << mol;
    for (std::size_t m = 6; m < printed.size(); ++m)
      EXPECT_NEAR(printed[m], expected[m], 0.0051) << "state " << mol << ", mode " << m + 1;
  }
}

TEST_F(SyntheticPair, EachStateIsAMinimumWithSixRigidMotionsAndTheLogListsItsVibrations) {
  for (const char* s : {"_s0", "_s1"}) {
    const std::vector<double> f = independent_frequencies(file(std::string(s) + ".log"), file(std::string(s) + ".fchk"));
    ASSERT_EQ(f.size(), static_cast<std::size_t>(3 * natom));
    for (int m = 0; m < 6; ++m) EXPECT_LT(std::fabs(f[m]), 0.1) << s << ", mode " << m + 1;
    EXPECT_GT(f[6], 50.0) << s;
    // The log's " Frequencies --" lines: the vibrations to their four decimals.
    std::vector<double> listed;
    for (const std::string& line : lines_of(file(std::string(s) + ".log")))
      if (line.rfind(" Frequencies --", 0) == 0) {
        const std::vector<double> row = numbers_of(line.substr(15));
        listed.insert(listed.end(), row.begin(), row.end());
      }
    ASSERT_EQ(listed.size(), f.size() - 6) << s;
    for (std::size_t m = 0; m < listed.size(); ++m) EXPECT_NEAR(listed[m], f[m + 6], 1e-4) << s;
  }
}

TEST_F(SyntheticPair, TheFlakeIsPlanarCarbonAndHydrogenAndState2IsExpanded) {
  const bench::StatePair pair = bench::synthetic_pair(natom);
  ASSERT_EQ(pair.state1.natom(), natom);
  ASSERT_EQ(pair.state2.natom(), natom);
  int carbons = 0;
  for (int a = 0; a < natom; ++a) {
    EXPECT_TRUE(pair.state1.nat[a] == 6 || pair.state1.nat[a] == 1);
    carbons += pair.state1.nat[a] == 6;
    EXPECT_EQ(pair.state1.x[3 * a + 2], 0.0);
  }
  EXPECT_GT(carbons, natom / 3);
  // Every distance grows by the same 0.2 % (to the six printed decimals).
  for (int a = 1; a < natom; ++a) {
    auto distance = [&](const bench::Molecule& m) {
      return std::hypot(m.x[3 * a] - m.x[0], m.x[3 * a + 1] - m.x[1]);
    };
    EXPECT_NEAR(distance(pair.state2), 1.002 * distance(pair.state1), 2e-6) << "atom " << a + 1;
  }
}

TEST(SyntheticPairSizes, ReachesEveryEvenAtomCountAndRefusesOthers) {
  for (const int n : {4, 12, 26, 100})
    EXPECT_EQ(bench::synthetic_pair(n).state1.natom(), n) << n;
  EXPECT_THROW(bench::synthetic_pair(51), std::invalid_argument);
  EXPECT_THROW(bench::synthetic_pair(2), std::invalid_argument);
}

}  // namespace
