// The first look at a state's frequency file: imaginary-frequency warnings
// of Gaussian logs, the Hessian file, the ONIOM flag and the atom count.
#include "kvx/reading/frequency_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace frequency_file_test {
namespace {

using kvx_test::InDirectory;
using kvx_test::printed_and_status;

// The lines a Gaussian log needs to be one (banner, version, atom count),
// then body, then the masses of the atoms. The banner takes 5 lines, so
// body line k is line 5 + k.
std::string gaussian_log(const std::string& body) {
  return " Entering Gaussian System, Link 0=g16\n"
         " ******************************************\n"
         " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n"
         " ******************************************\n"
         " NAtoms=      2 NQM=        2 NQMF=       0 NMMI=      0 NMMIF=      0\n" +
         body + " AtmWgt=  12.0000000  15.9949146\n";
}

// The checkpoint file of a log of natom atoms: its atom count and a Hessian
// triangle of zeros, five values to a line as Gaussian writes them.
std::string checkpoint(int natom) {
  const auto right = [](int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width - digits.size(), ' ') + digits;
  };
  const int n3 = 3 * natom;
  const int count = n3 * (n3 + 1) / 2;
  std::string text = "Number of atoms                            I" + right(natom, 16) +
                     "\nCartesian Force Constants                  R   N=" + right(count, 12) + "\n";
  for (int k = 1; k <= count; ++k) text += k % 5 == 0 || k == count ? "  0.00000000E+00\n" : "  0.00000000E+00";
  return text;
}

file_class::states with_file(const std::string& ffreq) {
  file_class::states st;
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  return st;
}

std::string warning(const std::string& file, int line_number, const std::string& line) {
  // The number as list-directed output writes an integer: a separating
  // blank, then 11 columns.
  const std::string number = std::to_string(line_number);
  return " WARNING - Imaginary Frequency Found! - WARNING\n FILE: " + file + ", AT LINE:  " +
         std::string(11 - number.size(), ' ') + number + "\n " + line + "\n";
}

struct Row {
  const char* what;
  const char* values;  // after " Frequencies --"
  bool warned;
};

// Each row's line, the only frequency line of a log (its line 7): warned
// about or not, and the run goes on.
void expect_warnings(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    const std::string line = std::string(" Frequencies --") + row.values;
    dir.write("a.log", gaussian_log(" title line\n" + line + "\n Red. masses --  1.0 1.0 1.0\n"));
    file_class::states st = with_file(dir.file("a.log"));
    const auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(st); });
    EXPECT_EQ(status, -1) << row.what << ": the run goes on";
    EXPECT_EQ(out, row.warned ? warning(dir.file("a.log"), 7, line) : "") << row.what;
    EXPECT_EQ(rt::trim(st.ffreq_type), "GAUSSIAN LOG") << row.what;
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

TEST(ImaginaryFreqCheck, AFrequencyLineWrittenWithTabsForBlanksIsWarnedAboutAsWithBlanks) {
  // The line as the readers see it, each tab a blank.
  test_support::ScratchDir dir;
  dir.write("tabs.log", gaussian_log(" title line\n\tFrequencies\t--\t-52.5000\t10.0000\t20.0000\n"));
  file_class::states st = with_file(dir.file("tabs.log"));
  const auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(st); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, warning(dir.file("tabs.log"), 7, " Frequencies -- -52.5000 10.0000 20.0000"));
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
  dir.write("nw.out", " Northwest Computational Chemistry Package (NWChem) 7.0.2\n Frequencies --  -50.0  1.0  2.0\n");
  file_class::states nw = with_file(dir.file("nw.out"));
  auto [out, status] = printed_and_status([&] { file_class::imaginary_freq_check(nw); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(rt::trim(nw.ffreq_type), "NWCHEM");
  EXPECT_EQ(rt::trim(nw.fhess), dir.file("nw.out"));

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
  const std::vector<Row> rows = {
      {"s0/a.log", "a.fchk"},
      {"a.b.log", "a.b.fchk"},
      {"noext", "noext.fchk"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir.file(row.log)).parent_path());
    dir.write(row.log, gaussian_log(""));
    dir.write(row.fchk, checkpoint(2));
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

TEST(GetNa, ACheckpointFileBesideTheLogButNotInTheWorkingDirectoryIsMissingAndTheMessageSaysWhereItWasLookedFor) {
  test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.file("s0"));
  dir.write("s0/a.log", gaussian_log(""));
  dir.write("s0/a.fchk", "");
  const InDirectory in(dir.path());
  file_class::states st = with_file("s0/a.log");
  const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, " Error! Can not find Gaussian fchk file!\n"
                 " The Hessian of s0/a.log is read from a.fchk in the working directory, which cannot be opened.\n"
                 " Stop!\n");
}

TEST(GetNa, OnlyAGaussianLogMentioningOniomInAnyCaseIsAnOniomState) {
  struct Row {
    const char* what;
    std::string text;
    bool oniom;
  };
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
    dir.write("a.fchk", checkpoint(2));
    const InDirectory in(dir.path());
    file_class::states st = with_file("a.log");
    const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
    EXPECT_EQ(status, -1) << row.what;
    EXPECT_EQ(st.ifoniom, row.oniom) << row.what;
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
  dir.write("s0.out", " ONIOM\n" + text);
  file_class::states nw = with_file(dir.file("s0.out"));
  file_class::get_na(nw);
  EXPECT_FALSE(nw.ifoniom);
  EXPECT_EQ(rt::trim(nw.fhess), dir.file("s0.out"));
  EXPECT_EQ(rt::trim(nw.ffreq_type), "NWCHEM");
  EXPECT_EQ(nw.natom, 4);
  EXPECT_EQ(nw.n3, 12);
}

// Every array of a state is sized from the atom count, so a count that the
// file cannot back stops the run with a message naming the file before
// anything is allocated: no overflow of 3 natom, no gigabytes for a padded
// table, no run on an atom count of 0.
TEST(GetNa, AnAtomCountTheFileCannotBackStopsTheRunBeforeAnyArrayExists) {
  const std::string nwchem = kvx_test::read_file(kvx_test::nwchem_file("h2co_s0.out"));
  // The geometry table of the frequency task (the last one) with 2996 more
  // copies of its last atom row: the file then counts 3000 atoms next to the
  // Hessian of 4.
  std::string padded = nwchem;
  const std::size_t row4 = padded.find("\n    4 H  ", padded.rfind("Output coordinates in angstroms")) + 1;
  const std::string last_row = padded.substr(row4, padded.find('\n', row4) + 1 - row4);
  const std::size_t at = row4;
  std::string rows;
  for (int k = 0; k < 2996; ++k) rows += last_row;
  padded.insert(at + last_row.size(), rows);

  const auto log_with_count = [](const std::string& count) {
    return " Entering Gaussian System, Link 0=g16\n Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n NAtoms= " + count +
           " NQM=        2\n";
  };
  struct Case {
    const char* what;
    std::string file;     // the frequency file, a.log or a.out
    std::string text;
    std::string fchk;     // a.fchk beside a log
    std::string message;  // part of what is printed
  };
  const std::vector<Case> cases = {
      {"a file of no known type", "a.out", "a table of numbers\n 1 2 3\n", "",
       "The type of the frequency file a.out was not recognised."},
      {"the list of programs read", "a.out", "a table of numbers\n", "",
       "Gaussian (log with its fchk file), Turbomole"},
      {"2147483647 atoms, whose 3 natom overflows", "a.log", log_with_count("2147483647"), checkpoint(2),
       "a.log (GAUSSIAN LOG) gives an atom count of 2147483647."},
      {"a negative count", "a.log", log_with_count("-4"), checkpoint(2), "gives an atom count of -4."},
      {"an ORCA Hessian file of 2147483647 atoms", "a.hess",
       "\n$orca_hessian_file\n\n$atoms\n2147483647\n O 15.999 0.0 0.0 0.0\n$end\n", "",
       "a.hess (ORCA_HESSIAN) gives an atom count of 2147483647."},
      {"a GAMESS count of 0", "a.out",
       " *         GAMESS VERSION = 30 SEP 2018 (R3)         *\n TOTAL NUMBER OF ATOMS    =    0\n", "",
       "gives an atom count of 0."},
      {"a coordinate table padded to 3000 rows", "a.out", padded, "",
       "too few for the Hessian of the 3000 atoms that a.out (NWCHEM) gives (9000 x 9000"},
      {"a checkpoint file of another system", "a.log", log_with_count("2"), checkpoint(3),
       "The checkpoint file a.fchk holds 3 atoms, its log a.log 2."},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    dir.write(c.file, c.text);
    if (!c.fchk.empty()) dir.write("a.fchk", c.fchk);
    const InDirectory in(dir.path());
    file_class::states st = with_file(c.file);
    const auto [out, status] = printed_and_status([&] { file_class::get_na(st); });
    EXPECT_EQ(status, 1) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
  }
}

TEST(GetNa, AFrequencyFileThatIsNoRegularFileIsARunTimeErrorNamingIt) {
  file_class::states st = with_file("/dev/zero");
  try {
    file_class::get_na(st);
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_NE(t.text().find("'/dev/zero'"), std::string::npos) << t.text();
  }
}

}  // namespace
}  // namespace frequency_file_test
