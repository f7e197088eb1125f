// The first look at a state's frequency file: imaginary-frequency warnings
// of Gaussian logs, the Hessian file, the ONIOM flag and the atom count.
#include "kvx/frequency_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::InDirectory;
using kvx_test::printed_and_status;

// The lines a Gaussian log needs to be one (banner, version, atom count),
// then body. The banner takes 5 lines, so body line k is line 5 + k.
std::string gaussian_log(const std::string& body) {
  // The two atoms of the NAtoms field are what the GetNa tests expect back: natom 2 and n3 = 3 * 2
  // = 6. A line added to or removed from this header shifts every line number the warning tests
  // expect.
  return " Entering Gaussian System, Link 0=g16\n"
         " ******************************************\n"
         " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n"
         " ******************************************\n"
         " NAtoms=      2 NQM=        2 NQMF=       0 NMMI=      0 NMMIF=      0\n" +
         body;
}

// A state that knows nothing but its frequency file. The name is fitted to the record's fixed
// length, which is why the tests trim a name before comparing it. No arrays are allocated here.
file_class::states with_file(const std::string& ffreq) {
  file_class::states st;
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  return st;
}

// The exact text expected for one warning, three lines with the offending log line echoed after an
// extra blank. Expected output for several warnings is these texts joined in file order.
std::string warning(const std::string& file, int line_number, const std::string& line) {
  // The number as list-directed output writes an integer: a separating
  // blank, then 11 columns.
  const std::string number = std::to_string(line_number);
  return " WARNING - Imaginary Frequency Found! - WARNING\n FILE: " + file + ", AT LINE:  " +
         std::string(11 - number.size(), ' ') + number + "\n " + line + "\n";
}

// One case of a log with a single frequency line; what labels the case in a failure message.
struct Row {
  const char* what;
  const char* values;  // after " Frequencies --"
  bool warned;
};

// Each row's line, the only frequency line of a log (its line 7): warned
// about or not, and the run goes on.
void expect_warnings(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // A new directory for each row, so no log of an earlier row is there to be read.
    test_support::ScratchDir dir;
    const std::string line = std::string(" Frequencies --") + row.values;
    dir.write("a.log", gaussian_log(" title line\n" + line + "\n Red. masses --  1.0 1.0 1.0\n"));
    file_class::states st = with_file(dir.file("a.log"));
    // Captures what the check prints together with its status; -1 stands for a call that returned
    // without ending the run.
    const auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(st); });
    EXPECT_EQ(status, -1) << row.what << ": the run goes on";
    EXPECT_EQ(out, row.warned ? warning(dir.file("a.log"), 7, line) : "") << row.what;
    EXPECT_EQ(rt::trim(st.ffreq_type), "GAUSSIAN LOG") << row.what;
    // The check itself points fhess at the log. For a Gaussian log, get_na ends with the
    // checkpoint file there instead, as the GetNa tests show.
    EXPECT_EQ(rt::trim(st.fhess), dir.file("a.log")) << row.what << ": set to the frequency file";
  }
}

TEST(ImaginaryFreqCheck, WarnsOncePerFrequencyLineWithANegativeValue) {
  const std::vector<Row> rows = {
      {"the first of three negative", "   -52.5000    10.0000    20.0000", true},
      {"the third negative", "    52.5000    10.0000   -20.0000", true},
      {"two negative: still one warning", "   -52.5000   -10.0000    20.0000", true},
      {"zero is not negative", "     0.0000     5.0000     7.0000", false},
  };
  expect_warnings(rows);
}

TEST(ImaginaryFreqCheck, ALastLineOfFewerThanThreeValuesIsCheckedForTheValuesItCarries) {
  // The list of a linear molecule, or of any molecule whose mode count is
  // no multiple of three, ends in such a line; the run goes on.
  const std::vector<Row> rows = {
      {"one negative value", "   -31.2000", true},
      {"two values, the second negative", "   431.2000   -12.0000", true},
      {"two positive values", "   431.2000   512.0000", false},
      {"one positive value", "  2349.1000", false},
  };
  expect_warnings(rows);
}

TEST(ImaginaryFreqCheck, EveryOffendingLineOfEveryBlockIsWarnedAboutWithItsLineNumber) {
  test_support::ScratchDir dir;
  const std::string first = " Frequencies --   -12.0000    10.0000    20.0000";
  const std::string clean = " Frequencies --    30.0000    40.0000    50.0000";
  const std::string last = " Frequencies --  -112.0000";
  dir.write("opt.log", gaussian_log(first + "\n" + clean + "\n second block\n" + clean + "\n" + last + "\n"));
  file_class::states st = with_file(dir.file("opt.log"));
  const auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(st); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, warning(dir.file("opt.log"), 6, first) + warning(dir.file("opt.log"), 10, last));
}

TEST(ImaginaryFreqCheck, OtherFileTypesAreNotScannedAndAValueThatIsNoNumberIsARunTimeError) {
  // An NWChem output with a negative "Frequencies --" line is not a Gaussian
  // log: no scan, no warning.
  test_support::ScratchDir dir;
  // The -50.0 would draw a warning in a Gaussian log, so empty output shows that the file type
  // decides whether lines are scanned.
  dir.write("nw.out", " Northwest Computational Chemistry Package (NWChem) 7.0.2\n Frequencies --  -50.0  1.0  2.0\n");
  file_class::states nw = with_file(dir.file("nw.out"));
  auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(nw); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(rt::trim(nw.ffreq_type), "NWCHEM");
  EXPECT_EQ(rt::trim(nw.fhess), dir.file("nw.out"));

  // Asterisks are what Fortran prints for a number too wide for its field. The negative value
  // before them is valid, but the line still ends the run, with status 2 rather than the 1 of a
  // missing checkpoint file.
  dir.write("bad.log", gaussian_log(" Frequencies --   -12.0000   ******    20.0000\n"));
  file_class::states bad = with_file(dir.file("bad.log"));
  std::tie(out, status) = printed_and_status([&] { file_class::imaginary_freq_check(bad); });
  EXPECT_EQ(status, 2);
}

TEST(GetNa, AGaussianLogTakesItsHessianFromTheCheckpointFileOfItsBaseNameInTheWorkingDirectory) {
  struct Row {
    const char* log;
    const char* fchk;
  };
  // The directory part is dropped, and of the name just the last extension: a.b.log keeps its
  // inner dot, and a name without a dot simply gains .fchk.
  const std::vector<Row> rows = {
      {"s0/a.log", "a.fchk"},
      {"a.b.log", "a.b.fchk"},
      {"noext", "noext.fchk"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    // Makes s0 for the first row; for the others the parent is the scratch directory itself, and
    // nothing is created.
    std::filesystem::create_directories(std::filesystem::path(dir.file(row.log)).parent_path());
    dir.write(row.log, gaussian_log(""));
    // An empty file is enough, because get_na needs the checkpoint file to exist but takes the
    // atom count from the log.
    dir.write(row.fchk, "");
    // Declared after dir and so destroyed before it. The state below gets a relative name, which
    // makes the working directory matter.
    const InDirectory in(dir.path());
    file_class::states st = with_file(row.log);
    const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
    EXPECT_EQ(status, -1) << row.log;
    EXPECT_EQ(rt::trim(st.fhess), row.fchk) << row.log;
    EXPECT_EQ(st.natom, 2) << row.log;
    EXPECT_EQ(st.n3, 6) << row.log;
    EXPECT_FALSE(st.ifoniom) << row.log;
  }
}

TEST(GetNa, ACheckpointFileBesideTheLogButNotInTheWorkingDirectoryIsMissing) {
  test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.file("s0"));
  dir.write("s0/a.log", gaussian_log(""));
  // The same log name as the first row of the test above, with the checkpoint file now in s0
  // instead of the working directory, so the location alone causes the stop.
  dir.write("s0/a.fchk", "");
  const InDirectory in(dir.path());
  file_class::states st = with_file("s0/a.log");
  const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, " Error! Can not find Gaussian fchk file!\n Stop!\n");
}

TEST(GetNa, OnlyAGaussianLogMentioningOniomInAnyCaseIsAnOniomState) {
  struct Row {
    const char* what;
    std::string text;
    bool oniom;
  };
  // Two atom lines, one ending in H for the high layer and one in L for the low. That gives natom
  // 1, n3 = 3 * 1 = 3 and nqmmm 2, whereas the NAtoms field alone would give natom 2.
  const std::string layers =
      " Charge =  0 Multiplicity = 1 for low   level calculation on real  system.\n"
      " Charge =  0 Multiplicity = 1 for high  level calculation on model system.\n"
      " C-CA--0.1             0   -0.695000    1.203000    0.000000 H\n"
      " O-OH--0.4             0    2.760000    0.000000    0.000000 L\n";
  const std::vector<Row> rows = {
      {"ONIOM in capitals", gaussian_log(" #p ONIOM(b3lyp/6-31g(d):uff) freq\n" + layers), true},
      {"a mixed-case mention in a title", gaussian_log(" test of OnIoM layers\n" + layers), true},
      {"a plain log", gaussian_log(" #p b3lyp/6-31g(d) freq\n"), false},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("a.log", row.text);
    dir.write("a.fchk", "");
    const InDirectory in(dir.path());
    file_class::states st = with_file("a.log");
    const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
    EXPECT_EQ(status, -1) << row.what;
    EXPECT_EQ(st.ifoniom, row.oniom) << row.what;
    // The plain log has no layers, so its counts are not compared here.
    if (row.oniom) {
      EXPECT_EQ(st.natom, 1) << row.what << ": the high layer";
      EXPECT_EQ(st.nqmmm, 2) << row.what << ": all atoms";
      EXPECT_EQ(st.n3, 3) << row.what;
    }
  }

  // Any other type stays a plain state, whatever it mentions.
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "s0.out");
  const std::string text = dir.read("s0.out");
  // The mention goes in front of a real output, which keeps the rest readable: the four atoms of
  // formaldehyde still give n3 = 3 * 4 = 12.
  dir.write("s0.out", " ONIOM\n" + text);
  file_class::states nw = with_file(dir.file("s0.out"));
  file_class::get_na(nw);
  EXPECT_FALSE(nw.ifoniom);
  // No checkpoint file is looked for with this type; the output itself serves as the Hessian file.
  EXPECT_EQ(rt::trim(nw.fhess), dir.file("s0.out"));
  EXPECT_EQ(rt::trim(nw.ffreq_type), "NWCHEM");
  EXPECT_EQ(nw.natom, 4);
  EXPECT_EQ(nw.n3, 12);
}

}  // namespace
