// The frequency recalculation on generated finite-difference jobs: the
// Hessian it rebuilds against the one the job was made from, the bad-force
// retry, the improved reference geometry, and one small job per stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvx/legacy/races2.hpp"
#include "kvx/legacy/records.hpp"
#include "legacy_fixtures.hpp"
#include "races2_job.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace races2_test {
namespace {

using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::Printed;
using legacy_test::Races2Job;

// A four-atom molecule (bohr), far from planar so that no reversed axis
// passes for the right one, with two totally symmetric coordinates.
Races2Job four_atoms(unsigned seed = 7u) {
  // Four atoms give 12 coordinates, 6 of them external, so nvib() is 6 and ncalc() is 8:
  // calculations 1 to 4 displace coordinates 1 and 2 both ways, 5 to 8 displace coordinates 3 to 6
  // once.
  return Races2Job({6, 8, 1, 1}, {{{0.1, -0.2, 0.05}, {2.35, 0.15, -1.1}, {-1.1, 1.85, 1.3}, {-0.95, -1.9, -1.25}}}, 2,
                   seed);
}

// One run of the recalculation on a job written into a scratch directory.
struct JobRun {
  test_support::ScratchDir dir;
  // 420 is three times the 140 atoms that x0 and nat0 have room for, and it is also the mm that
  // go() passes unless told otherwise.
  Matrix x0{"x0"}, fc{"fc", 420, 420};
  rt::Array<int, 1> nat0{"nat0", 140};
  std::string fname;
  bool result = false;
  Printed p;

  JobRun(const Races2Job& job, const std::string& name = "job.out", const std::string* main_text = nullptr,
      bool write_fix = true) {
    // A main_text replaces the generated output, while the reference geometry and elements below
    // still come from the job; that is how a damaged or mismatched file is set against a good
    // reference.
    fname = dir.write(name, main_text != nullptr ? *main_text : job.main_output());
    if (write_fix && !job.flagged.empty()) dir.write(legacy::fix_file_name(name), job.fix_output());
    x0 = job.reference_angstrom();
    for (int i = 1; i <= job.n; ++i) nat0(i) = job.nat[static_cast<std::size_t>(i - 1)];
  }
  void go(const Races2Job& job, int mm = 420) {
    // races2 changes x0 and fname as well as fc, so a test that needs the starting values must
    // copy them before this call.
    p = printed([&] { result = legacy::races2(x0, fc, nat0, mm, job.n, fname); });
    // A test may run several jobs on the same unit numbers, so both units are closed here whatever
    // way the run ended.
    rt::close(legacy::job_unit);
    rt::close(legacy::fix_unit);
  }
  double largest_error(const Races2Job& job) const {
    double e = 0;
    // Only the leading 3n by 3n block is compared; the rest of the 420 by 420 array is outside the
    // molecule.
    for (int i = 1; i <= 3 * job.n; ++i)
      for (int j = 1; j <= 3 * job.n; ++j) e = std::max(e, std::abs(fc(i, j) - job.h(i, j)));
    return e;
  }
};

int count_lines(const std::string& out, const std::string& prefix) {
  int count = 0;
  std::size_t at = 0;
  // The newline in front ties the prefix to the start of a line, so a match on the very first line
  // of the output is not counted. Stepping on by one character keeps the newline that ends one
  // match available as the start of the next.
  while ((at = out.find("\n" + prefix, at)) != std::string::npos) {
    ++count;
    ++at;
  }
  return count;
}

TEST_F(LegacyTest, Races2RebuildsTheHessianTheJobWasMadeFrom) {
  for (bool renumber : {false, true}) {
    SCOPED_TRACE(renumber ? "atoms renumbered and axes exchanged in the job" : "the reference order");
    Races2Job job = four_atoms();
    job.renumber = renumber;
    JobRun run(job);
    run.go(job);
    ASSERT_TRUE(run.result) << run.p.text;
    // Ten decimals round a gradient by up to 5e-11; divided by displacements of about 0.02 /
    // sqrt(mass), that leaves errors of the order of 1e-8 in the Hessian.
    EXPECT_LT(run.largest_error(job), 1e-7);
    // The improved reference: the centres of the displacement pairs.
    for (int i = 1; i <= job.n; ++i)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(run.x0(k, i), job.x0(k, i) * static_cast<double>(0.529177249f), 1e-9);
    EXPECT_EQ(count_lines(run.p.out, " non-linear molecule"), 4);
    EXPECT_EQ(run.p.out.find("fc asym"), std::string::npos);
    // Without flagged calculations no fix file is called for, and the name comes back as it was
    // given.
    EXPECT_EQ(run.fname, run.dir.file("job.out"));
  }
}

TEST_F(LegacyTest, Races2CancelsTheOffsetOfABadForceWithTheFixFile) {
  Races2Job job = four_atoms(11u);
  job.flagged = {5, 7};  // one-sided coordinates 3 and 5
  // The offset is the same at both step lengths, which is what lets it be separated. With H d =
  // 0.05 the main file holds 0.0875 and the fix file 0.05 / 50 + 0.0375 = 0.0385; then (50 *
  // 0.0385 - 0.0875) / 49 = 0.0375.
  job.offset = 0.0375;
  JobRun run(job, "run.1.log");
  run.go(job);
  ASSERT_TRUE(run.result) << run.p.text;
  EXPECT_LT(run.largest_error(job), 1e-7);
  // The caller's name now stands for the fix file, not the main output.
  EXPECT_EQ(run.fname, run.dir.file("run.1.badfix.out"));
  EXPECT_EQ(count_lines(run.p.out, " opening BADFORCE fix file: "), 1);
  EXPECT_EQ(count_lines(run.p.out, " BADFORCE fix, searching for results with disp=1"), 2);
  // The offset printed for each flagged coordinate is the one added.
  EXPECT_NE(run.p.out.find(" bad force no mass wt offset=\n  0.0375000  0.0375000"), std::string::npos);
}

TEST(LegacyFixFile, NameTakesTheSuffixAtTheLastDotOfTheFileName) {
  const struct {
    const char* name;
    const char* fix;
  } rows[] = {
      {"run.1.log", "run.1.badfix.out"},
      {"job.out", "job.badfix.out"},
      {"job", "job.badfix.out"},
      {"dir.d/job", "dir.d/job.badfix.out"},
      {"a.verylongextension", "a.badfix.outtension"},
      {"job.out   ", "job.badfix.out"},
  };
  // The suffix overwrites characters from the dot on instead of replacing the extension: its 11
  // characters cover ".verylongex" and leave "tension". A dot in a directory name does not count,
  // and trailing blanks are ignored.
  for (const auto& row : rows) EXPECT_EQ(legacy::fix_file_name(row.name), row.fix) << row.name;
}

TEST_F(LegacyTest, Races2OnALinearMoleculeUsesFiveExternalVectors) {
  Races2Job job({1, 6, 7}, {{{0, 0, -2.0}, {0, 0, 0.05}, {0, 0, 2.2}}}, 1, 3u, true);
  // On the z axis the rotation about z has no components, so 9 coordinates less 5 external ones
  // leave 4.
  ASSERT_EQ(job.nvib(), 4);
  JobRun run(job);
  run.go(job);
  ASSERT_TRUE(run.result) << run.p.text;
  EXPECT_LT(run.largest_error(job), 1e-7);
  EXPECT_EQ(count_lines(run.p.out, " non-linear molecule"), 0);
  EXPECT_NE(run.p.out.find("  5 zerof cm**-1="), std::string::npos);
  EXPECT_EQ(run.p.out.find("  6 zerof cm**-1="), std::string::npos);
}

TEST_F(LegacyTest, Races2WithoutTotallySymmetricVibrationsKeepsTheReference) {
  Races2Job job = four_atoms();
  // Set after construction, this leaves the six modes alone and only changes how they are written:
  // six one-sided calculations and no pair, hence no centre from which to improve the reference.
  job.nsym1 = 0;
  JobRun run(job);
  const Matrix given = run.x0;
  run.go(job);
  ASSERT_TRUE(run.result) << run.p.text;
  EXPECT_LT(run.largest_error(job), 1e-7);
  for (int i = 1; i <= job.n; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(run.x0(k, i), given(k, i), 1e-15);
}

TEST_F(LegacyTest, Races2ReturnsFalseWhenAFileCannotBeOpened) {
  Races2Job job = four_atoms();
  {
    JobRun run(job);
    run.fname = run.dir.file("missing.out");
    const Matrix given = run.x0;
    run.go(job);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.x0(2, 3), given(2, 3));
  }
  {
    // Calculation 4 is the backward half of the pair for coordinate 2.
    job.flagged = {4};
    JobRun run(job, "run.1.log", nullptr, false);
    const Matrix given = run.x0;
    // races2 is called directly because go() would close the job unit itself and hide whether
    // races2 had done so.
    run.p = printed([&] { run.result = legacy::races2(run.x0, run.fc, run.nat0, 420, job.n, run.fname); });
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.fname, run.dir.file("run.1.badfix.out"));
    EXPECT_FALSE(rt::is_open(legacy::job_unit));
    for (int i = 1; i <= job.n; ++i)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(run.x0(k, i), given(k, i), 1e-15);
  }
}

// The job text with one piece replaced.
std::string edited(const Races2Job& job, const std::string& from, const std::string& to, bool last = false) {
  std::string text = job.main_output();
  // A piece that is not in the text gives npos, and replace then throws, so a row cannot pass on
  // an unedited job. With last set, the edit lands in the final calculation, after the earlier
  // ones have been read intact.
  const std::size_t at = last ? text.rfind(from) : text.find(from);
  return text.replace(at, from.size(), to);
}

TEST_F(LegacyTest, Races2StopsOnJobsItCannotUse) {
  const Races2Job job = four_atoms();
  const std::string calculations = Races2Job::line("  calculations", 49) + Races2Job::number(job.ncalc(), 4);
  const std::string energy_only = Races2Job::line("  energy only", 49) + Races2Job::number(0, 4);
  const std::string gradients = Races2Job::line("  with gradients", 49) + Races2Job::number(job.ncalc(), 4);
  // The job cut after its second calculation.
  std::string two_blocks = job.main_output();
  std::size_t third = two_blocks.find("  Cartesian C");
  for (int k = 0; k < 2; ++k) third = two_blocks.find("  Cartesian C", third + 1);
  // The header still announces eight calculations.
  two_blocks.resize(third);
  // Species counts with a negative vibration count: fewer coordinates than
  // the calculations fill.
  Races2Job short_job = four_atoms();
  std::string negative = short_job.main_output();
  const std::string species2 = Races2Job::line("", 20) + Races2Job::number(3 * 4 - 2, 3) + Races2Job::line("", 8) +
                               Races2Job::number(job.nvib() - 2, 3);
  // The header is kept consistent: 2 and -1 vibrations make one coordinate, and with the two
  // symmetric ones counted twice that is 3 calculations. Those three, however, fill coordinates 1
  // and 2.
  negative.replace(negative.find(species2), species2.size(),
                   Races2Job::line("", 20) + Races2Job::number(10, 3) + Races2Job::line("", 8) + Races2Job::number(-1, 3));
  negative.replace(negative.find(calculations), calculations.size(),
                   Races2Job::line("  calculations", 49) + Races2Job::number(3, 4));
  negative.replace(negative.find(gradients), gradients.size(),
                   Races2Job::line("  with gradients", 49) + Races2Job::number(3, 4));
  // One atom ten bohr away from where the reference has it.
  Races2Job far = four_atoms();
  // Only the written text comes from this job; the run below takes its reference from the unmoved
  // one.
  far.x0(1, 2) += 10.0;
  std::string moved = far.main_output();

  const struct {
    const char* text;
    std::string job;
  } rows[] = {
      {"no char table", edited(job, "@CHRTABLE-I", "@CHARTABLE ")},
      {"too many reps", edited(job, "@CHRTABLE-I" + std::string(11, ' ') + "   2", "@CHRTABLE-I" + std::string(11, ' ') + "  15")},
      {"ncalc wrong", edited(job, calculations, Races2Job::line("  calculations", 49) + Races2Job::number(job.ncalc() + 1, 4))},
      {"energy only calcs", edited(job, energy_only, Races2Job::line("  energy only", 49) + Races2Job::number(1, 4))},
      {"tot calc ne grad calc", edited(job, gradients, Races2Job::line("  with gradients", 49) + Races2Job::number(job.ncalc() - 1, 4))},
      {"missing displaced coords", two_blocks},
      {"atomic symbol in disp coords", edited(job, "       O ", "       o ", true)},
      {"missing forces", edited(job, "Translational i", "Translational-i", true)},
      {"nvib or iq not correct", negative},
      {"Unmapped atom", moved},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    JobRun run(job, "job.out", &row.job);
    run.go(job);
    EXPECT_EQ(run.p.status, rt::exit_data_error);
    EXPECT_EQ(run.p.text, row.text);
  }
  JobRun run(job);
  // One less than the 420 rows of fc is already refused.
  run.go(job, 419);
  EXPECT_EQ(run.p.status, rt::exit_data_error);
  EXPECT_EQ(run.p.text, "dim m is align changed");
}

TEST_F(LegacyTest, Races2ChecksTheReferenceAgainstTheDisplacementCentres) {
  const struct {
    double shift;  // bohr, added to one reference coordinate
    bool stops;
  } rows[] = {{2e-6, true}, {5e-7, false}};
  // The two rows bracket the limit. In the accepted one the reference starts about 2.6e-7 angstrom
  // off and must end within 1e-9, so it has to be replaced by the displacement centres, not merely
  // tolerated.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shift);
    Races2Job job = four_atoms();
    JobRun run(job);
    run.x0(2, 3) = (job.x0(2, 3) + row.shift) * static_cast<double>(0.529177249f);
    run.go(job);
    if (row.stops) {
      EXPECT_EQ(run.p.status, rt::exit_data_error);
      EXPECT_EQ(run.p.text, "displ coords?");
    } else {
      EXPECT_TRUE(run.result) << run.p.text;
      EXPECT_NEAR(run.x0(2, 3), job.x0(2, 3) * static_cast<double>(0.529177249f), 1e-9);
    }
  }
}

TEST_F(LegacyTest, Races2RefusesAnElementWithoutMassAndASingularBasis) {
  {
    Races2Job job = four_atoms();
    JobRun run(job);
    // Only the caller's element list changes; the job text still shows hydrogen there.
    run.nat0(3) = 2;  // helium: not in the mass table
    run.go(job);
    EXPECT_EQ(run.p.status, rt::exit_data_error);
    EXPECT_EQ(run.p.text, "races2: element 2 of atom 3 has no mass in the table");
  }
  {
    // Two coordinates displaced along the same vector.
    Races2Job job = four_atoms();
    // Both are one-sided coordinates, so the file stays well formed with calculations 5 and 6
    // identical, and the fault shows only in the determinant. The change must come before JobRun,
    // whose constructor writes the text.
    for (int r = 1; r <= 12; ++r) job.modes(r, 4) = job.modes(r, 3);
    JobRun run(job);
    run.go(job);
    EXPECT_EQ(run.p.status, rt::exit_data_error);
    EXPECT_EQ(run.p.text, "races2: the displacement basis is singular (Det Binv= 0): no Hessian");
  }
}

TEST(LegacyHessianSymmetry, PairsFurtherApartThanTheToleranceAreReported) {
  Matrix fc("fc", 3, 3);
  fc(1, 2) = 1.0;
  fc(2, 1) = 1.0002;  // 2e-4 apart
  fc(1, 3) = 0.5;
  fc(3, 1) = 0.50005;  // 5e-5 apart
  const auto p = printed([&] { legacy::average_asymmetric_pairs(3, fc); });
  EXPECT_EQ(p.out,
            " fc asym           2           1   1.0002000000000000        1.0000000000000000     \n"
            " fc symmetry tested\n");
  EXPECT_EQ(fc(1, 2), 1.0001);
  EXPECT_EQ(fc(2, 1), 1.0001);
  // A pair within the tolerance is not printed but is averaged all the same, with one value stored
  // in both places.
  EXPECT_EQ(fc(3, 1), fc(1, 3));
  EXPECT_NEAR(fc(1, 3), 0.500025, 1e-15);
}

}  // namespace
}  // namespace races2_test
