// The coupling step of a whole kvx run on the NWChem formaldehyde pair: the
// state whose geometry the coupling file belongs to, and its report section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formaldehyde_run.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"
#include "state_fixtures.hpp"

namespace coupling_program_test {
namespace {

using kvx_test::copy_into;

// The macro is wrapped in a std::string first, because two character pointers cannot be joined
// with +.
std::string coupling_file(const std::string& name) { return std::string(KVX_COUPLING_DATA) + "/" + name; }

// The section's lines from "Information of NACME" to the excitation energy.
std::string section_head(const std::string& report) {
  // The end is searched from start on, so a cm-1 line printed earlier in the report cannot cut the
  // section short. The 6 is the length of " cm-1\n", which keeps the closing newline in the
  // result. Without an end mark the rest of the report is returned, so a failed comparison shows
  // what was printed; without the heading the result is empty.
  const std::size_t start = report.find("  Information of NACME\n");
  if (start == std::string::npos) return "";
  const std::size_t end = report.find(" cm-1\n", start);
  return report.substr(start, end == std::string::npos ? std::string::npos : end + 6 - start);
}

// The coupling file is stored under the name that fnacme gives, and that name comes back in the
// report. The digit in "NACME file 1" is the state the program matched by geometry, since no
// proj_nacme is set here.
TEST(KvxCouplingRun, AFileAtTheNeutralGeometryIsReportedForState1) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n");
  copy_into(dir, coupling_file("h2co_s0_nacme.out"), "nacme.out");
  const auto result = kvx_test::run_kvx(dir);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  // Exit status 0 alone does not prove a match: with proj_nacme set, a file that fits neither
  // state also ends with 0, and its message goes to standard output.
  EXPECT_EQ(result.out.find("Error!"), std::string::npos) << result.out;
  const std::string report = dir.read("kvx.out");
  // 0.125 hartree is 3.401425 eV and 27434.33 cm-1.
  EXPECT_EQ(section_head(report),
            "  Information of NACME\n"
            "________________________________________________________________________________\n"
            "\n"
            "  NACME file 1       :  nacme.out\n"
            "  NACME file type    :              NWCHEM\n"
            "  NACME file version :               7.0.2\n"
            "  Excited energy =    0.125000 au =    3.401425 eV =   27434.33 cm-1\n");
  // The field as the file prints it, carbon first.
  EXPECT_NE(report.find("    1  C        0.010000      -0.020000       0.005000    "), std::string::npos);
  // The mode table runs over the vibrations, 7 to 12.
  EXPECT_NE(report.find("\n   12    6      2967.6"), std::string::npos);
  // Vibrations are numbered from mode 7 on, so mode 12 is vibration 6, and a row for mode 6 would
  // carry the number 0. Its absence shows that the table leaves out the rigid motions.
  EXPECT_EQ(report.find("\n    6    0 "), std::string::npos);
}

TEST(KvxCouplingRun, AFileAtTheCationGeometryIsReportedForState2) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n");
  copy_into(dir, coupling_file("h2co_cation_nacme.out"), "nacme.out");
  const auto result = kvx_test::run_kvx(dir);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  // The four lines are searched as one block, so the state number, the program version and the
  // energy must stand together in the same section. The energy is half that of the neutral file,
  // 0.0625 against 0.125 hartree, so the two files cannot be mistaken for each other.
  EXPECT_NE(dir.read("kvx.out").find("  NACME file 2       :  nacme.out\n"
                                     "  NACME file type    :              NWCHEM\n"
                                     "  NACME file version :               7.0.2\n"
                                     "  Excited energy =    0.062500 au =    1.700712 eV =   13717.16 cm-1\n"),
            std::string::npos);
}

TEST(KvxCouplingRun, AFileMatchingNeitherStateUsesProjNacmeOrStops) {
  // The neutral file with its carbon moved by 0.01 angstrom.
  std::string moved = kvx_test::read_file(coupling_file("h2co_s0_nacme.out"));
  // Both numbers are 11 characters long, so the replacement keeps the columns of the file in
  // place. It changes the first occurrence alone.
  const std::size_t at = moved.find("-0.52803860");
  // Without this stop, a number that is not found would make replace throw std::out_of_range.
  ASSERT_NE(at, std::string::npos);
  moved.replace(at, 11, "-0.53803860");
  // Compared character by character with the start of standard output in both blocks below, so it
  // has to be spelled exactly as the program prints it.
  const std::string message = "Error! The coordiantes from nacme.out are different from two states!\n";

  {
    SCOPED_TRACE("proj_nacme left at 0 names no state: exit 1");
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n");
    dir.write("nacme.out", moved);
    const auto result = kvx_test::run_kvx(dir);
    EXPECT_EQ(result.status, 1);
    // Taking the prefix requires the message to come first, while further output may follow it.
    EXPECT_EQ(result.out.substr(0, message.size()), message) << result.out;
    EXPECT_EQ(dir.read("kvx.out"), "");
  }
  {
    SCOPED_TRACE("proj_nacme = 2: the message, then state 2's section and its coupling file");
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n  proj_nacme = 2\n");
    dir.write("nacme.out", moved);
    const auto result = kvx_test::run_kvx(dir);
    // The same mismatch that ended the run above is only a warning once the input names a state.
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The file is taken as state 2's and turned into its frame, with the
    // warning that its geometry is not the state's.
    EXPECT_EQ(result.out.substr(0, message.size()), message);
    EXPECT_NE(result.out.find("proj_nacme = 2: the file is used with state 2, its geometry and data turned into "
                              "that state's frame.\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  The coordinate of atom in file h2co_cation.out is not equal to that in the file "
                              "nacme.out\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(dir.read("kvx.out").find("  NACME file 2       :  nacme.out\n"), std::string::npos);
    // The count is exact, 43 lines, so a line added to or dropped from the output fails here,
    // though the contents of the lines are not compared.
    EXPECT_EQ(test_support::lines_of(dir.read("kvx.cart.nac")).size(), 30u + 12u + 1u);
  }
}

// The coupling file is the one that passes for state 1, which leaves start_mode as the reason for
// the stop.
TEST(KvxCouplingRun, RejectsAStartModeBelowOneBeforeTheReport) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n  start_mode = 0\n");
  copy_into(dir, coupling_file("h2co_s0_nacme.out"), "nacme.out");
  const auto result = kvx_test::run_kvx(dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "STOP Error, start_mode = 0 is none of the values it takes: 1 or 7 (1: kvx.cart.nac lists all 3N "
            "modes; 7: the vibrations). Stop!\n");
  // Existence is tested instead of contents, so that even an empty report, opened before the
  // check, would fail.
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.out")));
}

}  // namespace
}  // namespace coupling_program_test
