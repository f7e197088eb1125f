// Symmetrisation over symmetry images: the copies, the parity of coupling
// vectors, the line that names the elements beyond the tolerance (its
// numbers worked out by hand), the stop lines (compared with gfortran's
// output of the same formats, fortran/printed_lines.txt) and the stops.
#include "symmetry/get_array.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "rt/stop.hpp"
#include "symmetry_fixtures.hpp"

namespace {

// The lines gfortran printed for the cases below.
std::vector<std::string> fortran_lines() {
  // The path is built from the SYMMETRY_TEST_DIR macro, so the working directory does not matter.
  // Callers pick lines by position: 0 to 2 belong to the deviation stop and 3 to 5 to the stop for
  // close atoms, so the order of the lines in the file has to stay as it is.
  std::ifstream in(std::string(SYMMETRY_TEST_DIR) + "/fortran/printed_lines.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using test_support::termination_status;

// id3 for na atoms, each its own representative, with rows (atom, rep,
// signs) overriding.
struct Image {
  // Both atom numbers count from 1, as the array indices do.
  int atom;
  int representative;
  // One factor, +1 or -1, for each of x, y and z.
  std::array<int, 3> sign;
};
rt::Array<int, 3> make_id3(int na, const std::vector<Image>& images) {
  rt::Array<int, 3> id3("id3", 3, 3, na);
  for (int i = 1; i <= na; ++i)
    for (int k = 1; k <= 3; ++k) {
      // For component k of atom i the first index selects the representative atom (1), its
      // component (2) and the sign (3). The identity filled in here is what atoms without an
      // override keep.
      id3(1, k, i) = i;
      id3(2, k, i) = k;
      id3(3, k, i) = 1;
    }
  // The component entry stays k, because these images change signs and do not exchange axes. The
  // override {2, 1, {-1, -1, 1}} gives id3(:, 1, 2) = (1, 1, -1): x of atom 2 is minus x of atom
  // 1.
  for (const Image& im : images)
    for (int k = 1; k <= 3; ++k) {
      id3(1, k, im.atom) = im.representative;
      id3(3, k, im.atom) = im.sign[static_cast<std::size_t>(k - 1)];
    }
  return id3;
}

// id9 in which every pair is its own representative.
rt::Array<int, 5> identity_id9(int na) {
  rt::Array<int, 5> id9("id9", 5, 3, na, 3, na);
  for (int i = 1; i <= na; ++i)
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= na; ++j)
        for (int l = 1; l <= 3; ++l) {
          // The element couples component k of atom i with component l of atom j. Entries 1 and 2
          // name the representative's first atom and component, 3 and 4 its second, and 5 is the
          // sign.
          id9(1, l, j, k, i) = i;
          id9(2, l, j, k, i) = k;
          id9(3, l, j, k, i) = j;
          id9(4, l, j, k, i) = l;
          id9(5, l, j, k, i) = 1;
        }
  return id9;
}

// The atoms agree in x and y, so under an image with signs +1 the one deviation is |z2 - 1.0|,
// which is 0.05 for z2 = 1.05.
rt::Array<double, 2> two_atoms(double z2) {
  rt::Array<double, 2> v("v0", 3, 2);
  v(1, 1) = 0.3;
  v(2, 1) = 0.4;
  v(3, 1) = 1.0;
  v(1, 2) = 0.3;
  v(2, 2) = 0.4;
  v(3, 2) = z2;
  return v;
}

TEST(Symmetrisation, NoAtomsChangeNothing) {
  rt::Array<int, 3> id3("id3", 3, 3, 0);
  rt::Array<int, 5> id9("id9", 5, 3, 0, 3, 0);
  rt::Array<double, 2> v("v0", 3, 0), f("f0", 0, 0);
  testing::internal::CaptureStdout();
  // A value that no check here expects, so that the 0 below must come from the call.
  int info = -5;
  lib::get_array3(0, id3, v, 0.01, info);
  EXPECT_EQ(info, 0);
  lib::get_array3s(0, id3, v, 0.01, info);
  EXPECT_EQ(info, 0);
  lib::get_array9(0, id9, f, 0.01, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Symmetrisation, OwnRepresentativesLeaveVectorsAndOnlySymmetriseTheMatrix) {
  const int na = 2;
  const auto id3 = make_id3(na, {});
  // The z values differ by 0.05, far beyond the tolerance of 1e-12, but neither atom is the
  // other's image, so nothing is compared or printed.
  rt::Array<double, 2> v = two_atoms(1.05);
  const rt::Array<double, 2> before = v;
  rt::Array<double, 2> f("f0", 6, 6);
  // Deliberately unsymmetric: f(1, 2) = 12 and f(2, 1) = 21 must both become 16.5. The difference
  // between mirror elements does not count as a deviation, so the output stays empty.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) f(i, j) = 10 * i + j;
  testing::internal::CaptureStdout();
  int info = -5;
  lib::get_array3(na, id3, v, 1e-12, info);
  lib::get_array9(na, identity_id9(na), f, 1e-12, info);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int i = 1; i <= 2; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(c, i), before(c, i));
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(f(i, j), i == j ? 11.0 * i : (10 * i + j + 10 * j + i) / 2.0);
}

TEST(Symmetrisation, DeviationAboveToleranceStopsAndLeavesTheGeometry) {
  const auto id3 = make_id3(2, {{2, 1, {1, 1, 1}}});
  rt::Array<double, 2> v = two_atoms(1.05);
  testing::internal::CaptureStdout();
  int info = -5;
  const int status = termination_status([&] { lib::get_array3(2, id3, v, 0.01, info); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, rt::exit_data_error);
  const auto lines = fortran_lines();
  // When the run stops, the deviation line ends after the bracket, without the clause about taking
  // the image's value, since nothing is copied.
  EXPECT_EQ(out,
            "  Symmetrising the geometry: 1 of its 6 coordinates differs from its symmetry image by more than tol = "
            "0.0100000, the most 0.0500000 at atom 2, z (1.0500000, its image 1.0000000).\n" +
                lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
  EXPECT_EQ(v(3, 2), 1.05);
}

TEST(Symmetrisation, DeviationWithinToleranceIsNamedAndCopied) {
  const auto id3 = make_id3(2, {{2, 1, {1, 1, 1}}});
  rt::Array<double, 2> v = two_atoms(1.05);
  testing::internal::CaptureStdout();
  int info = -5;
  // The deviation of 0.05 exceeds this tolerance too, so it is reported, yet the call goes on.
  // Being named and being stopped are separate limits: the same geometry stops at tol = 0.01.
  lib::get_array3(2, id3, v, 0.03, info);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Symmetrising the geometry: 1 of its 6 coordinates differs from its symmetry image by more than tol = "
            "0.0300000, the most 0.0500000 at atom 2, z (1.0500000, its image 1.0000000); it takes its image's "
            "value.\n");
  EXPECT_EQ(info, 0);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(c, 2), v(c, 1));
}

TEST(Symmetrisation, ImagesTakeTheRepresentativesSignedValues) {
  // Atom 2 is the C2z image of atom 1, atom 3 the Sxz image of atom 1.
  const auto id3 = make_id3(3, {{2, 1, {-1, -1, 1}}, {3, 1, {1, -1, 1}}});
  // Rows of r are atoms and its columns components, the transpose of v's (component, atom) order.
  // The disturbances are at most 0.0002, and the results are compared exactly because an image is
  // a signed copy, not a mean.
  rt::Array<double, 2> v("v0", 3, 3);
  const double r[3][3] = {{0.7, 0.9, 0.3}, {-0.7001, -0.8999, 0.3}, {0.7, -0.9, 0.3002}};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) v(c + 1, i + 1) = r[i][c];
  int info = -5;
  lib::get_array3(3, id3, v, 0.01, info);
  const double expected[3][3] = {{0.7, 0.9, 0.3}, {-0.7, -0.9, 0.3}, {0.7, -0.9, 0.3}};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(v(c + 1, i + 1), expected[i][c]) << i << " " << c;
}

struct CouplingCase {
  const char* what;
  std::array<double, 3> atom2;  // atom 1 is (0.1, 0.2, 0.3)
  int info;
  std::array<double, 3> result2;
};

TEST(Symmetrisation, CouplingVectorFollowsItsImagesWithTheParityFound) {
  // Atom 2 is the C2z image of atom 1: signs (-1, -1, +1).
  const auto id3 = make_id3(2, {{2, 1, {-1, -1, 1}}});
  // The image of atom 1 is (-0.1, -0.2, 0.3). The first case is 0.0002 from it, the second 0.0001
  // from its negative (0.1, 0.2, -0.3). The third misses both, as its x of 0.5 is 0.6 from one and
  // 0.4 from the other: info becomes -1 and the vector stays as given, with no stop and no output.
  const CouplingCase cases[] = {
      {"symmetric", {-0.1, -0.2002, 0.3}, 0, {-0.1, -0.2, 0.3}},
      {"antisymmetric", {0.1, 0.2, -0.3001}, 0, {0.1, 0.2, -0.3}},
      {"neither", {0.5, 0.2, 0.3}, -1, {0.5, 0.2, 0.3}},
  };
  for (const CouplingCase& t : cases) {
    rt::Array<double, 2> v("v0", 3, 2);
    v(1, 1) = 0.1;
    v(2, 1) = 0.2;
    v(3, 1) = 0.3;
    for (int c = 1; c <= 3; ++c) v(c, 2) = t.atom2[static_cast<std::size_t>(c - 1)];
    testing::internal::CaptureStdout();
    int info = -5;
    lib::get_array3s(2, id3, v, 0.01, info);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << t.what;
    EXPECT_EQ(info, t.info) << t.what;
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(c, 2), t.result2[static_cast<std::size_t>(c - 1)]) << t.what;
    // The representative keeps its own values whatever the parity.
    EXPECT_EQ(v(1, 1), 0.1);
    EXPECT_EQ(v(3, 1), 0.3);
  }

  // A zero vector fits both parities and must count as a success. The array is not filled here, so
  // the test relies on a new one holding zeros.
  rt::Array<double, 2> zero("v0", 3, 2);
  int info = -5;
  lib::get_array3s(2, id3, zero, 0.01, info);
  EXPECT_EQ(info, 0);
  for (double x : zero) EXPECT_EQ(x, 0.0);
}

// id9 for two atoms where atom 2 is the image of atom 1 with sign +1 in
// every component: pair (2, 2) comes from (1, 1), the mixed pairs are their
// own representatives.
rt::Array<int, 5> mirrored_pair_id9() {
  rt::Array<int, 5> id9 = identity_id9(2);
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) {
      // Components and sign keep their identity values, so element (4, 4) comes from (1, 1) and
      // (5, 4) from (2, 1).
      id9(1, l, 2, k, 2) = 1;
      id9(3, l, 2, k, 2) = 1;
    }
  return id9;
}

// Two elements beyond the tolerance: the line counts both and names the
// larger, (4, 4) at 0.54 against its image 0.5; (5, 5) stands at 0.535.
TEST(Symmetrisation, HessianDeviationsAreCountedAndTheLargestNamed) {
  rt::Array<double, 2> f("f0", 6, 6);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) f(i, j) = i == j ? 0.5 : 0.0;
  f(4, 4) = 0.54;
  f(5, 5) = 0.535;
  // Block (2, 2) as block (1, 1) but for elements (4, 4) and (5, 5); one
  // mirror pair in each block differs.
  f(1, 2) = f(4, 5) = 0.1;
  // The mirror elements 0.1 and 0.3 have the mean 0.2. Both blocks hold the same pair, so it adds
  // nothing to the count of two.
  f(2, 1) = f(5, 4) = 0.3;
  testing::internal::CaptureStdout();
  int info = -5;
  lib::get_array9(2, mirrored_pair_id9(), f, 0.03, info);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Symmetrising the Hessian: 2 of its 36 elements differ from their symmetry images by more than tol = "
            "0.0300000, the most 0.0400000 at row 4, column 4 (0.5400000, its image 0.5000000); they take their "
            "images' values.\n");
  EXPECT_EQ(info, 0);
  EXPECT_EQ(f(4, 4), 0.5);
  EXPECT_EQ(f(5, 5), 0.5);
  // Mirror elements take their mean; block (2, 2) the values of block (1, 1).
  EXPECT_EQ(f(1, 2), 0.2);
  EXPECT_EQ(f(2, 1), 0.2);
  EXPECT_EQ(f(4, 5), 0.2);
  EXPECT_EQ(f(5, 4), 0.2);
}

TEST(Symmetrisation, HessianDeviationAboveToleranceStopsAndLeavesTheMatrix) {
  rt::Array<double, 2> f("f0", 6, 6);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) f(i, j) = i == j ? 0.5 : 0.0;
  // This is 0.4 from its image 0.5, forty times the tolerance, whereas the 0.04 at tol = 0.03
  // above was let through.
  f(4, 4) = 0.9;
  const rt::Array<double, 2> before = f;
  testing::internal::CaptureStdout();
  int info = -5;
  const int status = termination_status([&] { lib::get_array9(2, mirrored_pair_id9(), f, 0.01, info); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_NE(out.find("  dx > tol, fs is not the same as f0, stop!\n"), std::string::npos);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(f(i, j), before(i, j));
}

TEST(SymmetryStops, ProgramsEndWithStatusOneAndTheirLines) {
  const auto lines = fortran_lines();
  // A separate process shows the real exit status and the whole output. The expected text equals
  // that of the stop test for the geometry above, so a change of wording touches both.
  const auto deviation = test_support::run_process(SYMMETRY_PROBE, {"deviation"});
  EXPECT_EQ(deviation.status, 1);
  EXPECT_EQ(deviation.out,
            "  Symmetrising the geometry: 1 of its 6 coordinates differs from its symmetry image by more than tol = "
            "0.0100000, the most 0.0500000 at atom 2, z (1.0500000, its image 1.0000000).\n" +
                lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");

  const auto close = test_support::run_process(SYMMETRY_PROBE, {"close_atoms"});
  EXPECT_EQ(close.status, 1);
  EXPECT_EQ(close.out, lines[3] + "\n" + lines[4] + "\n" + lines[5] + "\n");

  // The counterpart without a stop: status 0 and the group's name alone show that the probe does
  // not end with 1 whatever it is given.
  const auto fine = test_support::run_process(SYMMETRY_PROBE, {"water"});
  EXPECT_EQ(fine.status, 0);
  EXPECT_EQ(fine.out, "C2V(z)\n");
}

}  // namespace
