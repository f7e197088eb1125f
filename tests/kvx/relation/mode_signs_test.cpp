// The sign of every normal mode is decided by its first element of largest
// magnitude. In a symmetric molecule two elements of a mode have the same
// magnitude by symmetry and differ only by rounding, so the choice must not
// depend on the last bits: a rigidly turned and shifted copy of a real
// divinylbenzene state (C2h, many such ties) must give the same signed modes,
// and the signs must be those of LAPACK's eigenvectors under the same rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "lapack_oracle.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "turned_copy.hpp"

namespace {

using kvx_test::turn_and_shift;
using kvx_test::turning;

// The modes of a state as the run makes them: frame, projection, modes.
void make_modes(file_class::states& st) {
  file_class::get_inertial(st);
  file_class::get_proj_hessian(st, 1);
  file_class::get_freq(st);
}

// Modes whose frequency lies within this much (relative) of a neighbour's
// are a degenerate pair, whose vectors any solver may mix.
bool separated(const rt::Array<double, 1>& freq, int i, int n3) {
  const auto apart = [&](int j) {
    return j < 1 || j > n3 || std::fabs(freq(i) - freq(j)) > 1e-6 * std::fabs(freq(i));
  };
  return apart(i - 1) && apart(i + 1);
}

TEST(ModeSigns, ATurnedCopyOfDivinylbenzeneAndLapackGiveTheSameSignedModes) {
  test_support::ScratchDir dir;
  const std::string folder = std::string(KVX_REAL_DATA) + "/gaussian/";
  kvx_test::copy_into(dir, folder + "dvb_ir.out", "dvb_ir.out");
  kvx_test::copy_into(dir, folder + "dvb_ir.fchk", "dvb_ir.fchk");
  const kvx_test::InDirectory in(dir.path());
  file_class::states plain = kvx_test::read_state("dvb_ir.out");
  file_class::states turned = kvx_test::read_state("dvb_ir.out");
  turn_and_shift(turned, turning());
  make_modes(plain);
  make_modes(turned);

  const int n3 = plain.n3;
  const auto [lapack_values, lapack_vectors] = test_support::lapack_eigen(plain.fcm);
  int compared = 0;
  for (int i = 7; i <= n3; ++i) {
    if (!separated(plain.freq, i, n3)) continue;
    ++compared;
    // LAPACK's vector under the sign rule with its tie tolerance: the first
    // element within 1e-8 of the largest magnitude decides.
    double largest = 0.0;
    for (int j = 1; j <= n3; ++j) largest = std::max(largest, std::fabs(lapack_vectors(j, i)));
    int deciding = 1;
    while (std::fabs(lapack_vectors(deciding, i)) < largest * (1.0 - 1e-8)) ++deciding;
    const double sign = lapack_vectors(deciding, i) < 0.0 ? -1.0 : 1.0;
    double from_lapack = 0.0, from_turned = 0.0;
    for (int j = 1; j <= n3; ++j) {
      from_lapack = std::max(from_lapack, std::fabs(plain.cm(j, i) - sign * lapack_vectors(j, i)));
      from_turned = std::max(from_turned, std::fabs(plain.cm(j, i) - turned.cm(j, i)));
    }
    EXPECT_LT(from_lapack, 1e-6) << "mode " << i;
    EXPECT_LT(from_turned, 1e-6) << "mode " << i;
  }
  EXPECT_GE(compared, 40);
}

}  // namespace
