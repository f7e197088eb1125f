// The Hessian in internal coordinates (a diagnostic without a caller): the
// eigenvalues of G Hs are those of the mass-weighted Cartesian Hessian, the
// count line counts them, and the message of a wrong count comes only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "int_coord_fixtures.hpp"
#include "kvx/internal/get_dush_int.hpp"
#include "lapack_oracle.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using kvx_test::Molecule;

// What get_dush_int needs of a state whose force field is the valence one
// on its own coordinates: B per bohr (n x n3), G = B M^-1 B^T with the
// masses in electron masses, and fc. With keep_bends false the angular
// coordinates carry no force constant.
struct Input {
  int n3 = 0, n = 0;
  rt::Array<double, 2> b{"b"}, g{"g"}, hx{"hx"};
  std::vector<double> mass_weighted_eigenvalues;
};

Input input_for(const Molecule& m, bool keep_bends = true) {
  const file_class::states st = kvx_test::int_coord_state(m);
  Input in;
  in.n3 = st.n3;
  in.n = st.nr;
  in.b.allocate(in.n, in.n3);
  for (int i = 1; i <= in.n; ++i)
    for (int k = 1; k <= in.n3; ++k) in.b(i, k) = st.br(k, i) * constants::bohr_to_angstrom;
  in.g.allocate(in.n, in.n);
  for (int i = 1; i <= in.n; ++i)
    for (int j = 1; j <= in.n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= in.n3; ++k) s += in.b(i, k) * in.b(j, k) / st.massau((k - 1) / 3 + 1);
      in.g(i, j) = s;
    }
  // The valence force field, with the bends' constants dropped on request.
  in.hx.allocate(in.n3, in.n3);
  for (int i = 1; i <= in.n3; ++i)
    for (int j = 1; j <= in.n3; ++j) {
      double s = 0.0;
      for (int r = 1; r <= in.n; ++r) {
        const double k = st.iztype(r) == 1 ? 0.5 : (keep_bends ? 0.1 : 0.0);
        s += k * in.b(r, i) * in.b(r, j);
      }
      in.hx(i, j) = s;
    }
  rt::Array<double, 2> fcm("fcm", in.n3, in.n3);
  for (int i = 1; i <= in.n3; ++i)
    for (int j = 1; j <= in.n3; ++j) fcm(i, j) = in.hx(i, j) / st.sqtmass(i) / st.sqtmass(j);
  in.mass_weighted_eigenvalues = test_support::lapack_eigen(fcm, false).first;
  return in;
}

std::string report_of(const Input& in, double gcut = 1e-8) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("report"), rt::WriteMode::replace);
  kvx::get_dush_int(in.n3, in.n, in.b, in.g, in.hx, gcut, unit);
  rt::close(unit);
  return dir.read("report");
}

// The eigenvalues printed under "G eigenvalues:".
std::vector<double> printed_eigenvalues(const std::string& report) {
  std::istringstream in(report.substr(report.find("  G eigenvalues:\n\n") + 18));
  std::vector<double> values;
  for (std::string line; std::getline(in, line) && !line.empty();) {
    std::istringstream numbers(line);
    for (double v; numbers >> v;) values.push_back(v);
  }
  return values;
}

// The values of magnitude above cut, ascending.
std::vector<double> above(std::vector<double> values, double cut) {
  values.erase(std::remove_if(values.begin(), values.end(), [cut](double v) { return std::fabs(v) <= cut; }),
               values.end());
  std::sort(values.begin(), values.end());
  return values;
}

TEST(GetDushInt, TheEigenvaluesOfGTimesTheInternalHessianAreThoseOfTheMassWeightedHessian) {
  for (const Molecule& m : {kvx_test::water, kvx_test::ammonia, kvx_test::methane, kvx_test::ethane()}) {
    const Input in = input_for(m);
    SCOPED_TRACE(std::to_string(in.n3 / 3) + " atoms");
    const std::string report = report_of(in);
    EXPECT_EQ(report.rfind("Debug: internal coordinates\n  G cut                              =    1.00E-08\n", 0), 0u);
    char count[80];
    std::snprintf(count, sizeof count, "  nber non-redundant internal coords = %10d\n", in.n3 - 6);
    EXPECT_NE(report.find(count), std::string::npos) << report;
    EXPECT_EQ(report.find("Error!"), std::string::npos);
    const std::vector<double> printed = printed_eigenvalues(report);
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(in.n));
    const std::vector<double> gf = above(printed, 1e-8);
    const std::vector<double> lapack = above(in.mass_weighted_eigenvalues, 1e-8);
    ASSERT_EQ(gf.size(), lapack.size());
    for (std::size_t i = 0; i < gf.size(); ++i) EXPECT_NEAR(gf[i], lapack[i], 1e-6 * lapack[i]) << i;
  }
}

TEST(GetDushInt, ChangesNoArgumentAndWarnsOnlyWhenTheCountIsWrong) {
  // Water without bending force constant: G has three non-zero eigenvalues,
  // G Hs two, and the count line shows two, with the message.
  const Input in = input_for(kvx_test::water, false);
  const Input copy = in;
  const std::string report = report_of(in);
  EXPECT_NE(report.find("  nber non-redundant internal coords =          2\n"), std::string::npos);
  const std::string message = "\n  Error! nv is incorrect\n  Try to set set_cart = t\nStop!\n";
  EXPECT_TRUE(report.ends_with(message)) << report;
  for (const auto& [a, b] : {std::pair{&in.b, &copy.b}, std::pair{&in.g, &copy.g}, std::pair{&in.hx, &copy.hx}})
    EXPECT_TRUE(std::equal(a->begin(), a->end(), b->begin()));
}

}  // namespace
