// Harmonic frequencies of formaldehyde and its cation against what NWChem
// 7.0.2 printed. The Cartesian Hessian is rebuilt from the log's
// mass-weighted projected Hessian; the library then does what the analysis
// program does: principal-axis frame, mass weighting with 1822.88853,
// projection (each of the three methods), the suite's eigensolver and the
// conversion with 219474.6307.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry_fixtures.hpp"

namespace {

using namespace geometry_test;

struct StateCase {
  const char* log;
  std::vector<double> printed;  // "P.Frequency", modes 7 to 12, cm-1
};

const StateCase states[] = {
    {"qc/h2co_nwchem/h2co_s0.out", {1198.45, 1279.59, 1563.10, 1849.95, 2916.63, 2967.66}},
    {"qc/h2co_nwchem/h2co_cation.out", {869.47, 1070.62, 1273.76, 1703.99, 2834.98, 2927.48}},
};

TEST(NwchemFrequencies, EveryProjectionGivesThePrintedFrequencies) {
  for (const StateCase& s : states) {
    const NwchemState state = read_nwchem_state(data_path(s.log));
    ASSERT_EQ(state.molecule.n(), 4);
    for (int method = 1; method <= 3; ++method) {
      const std::vector<double> freq =
          projected_frequencies(state.molecule, state.hessian_cartesian, method);
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(freq[static_cast<std::size_t>(k)], 0.0, 0.01)
            << s.log << " method " << method << " mode " << k + 1;
        EXPECT_NEAR(freq[static_cast<std::size_t>(6 + k)], s.printed[static_cast<std::size_t>(k)], 0.05)
            << s.log << " method " << method << " mode " << k + 7;
      }
    }
  }
}

// Turning and shifting the input molecule, with its Hessian turned alike,
// must not change a frequency: the frame step undoes the motion.
TEST(NwchemFrequencies, RigidMotionOfTheInputLeavesFrequenciesUnchanged) {
  const NwchemState state = read_nwchem_state(data_path(states[0].log));
  for (unsigned seed : {1u, 2u, 3u}) {
    Molecule moved = state.molecule;
    const math::Mat3 q = random_rotation(seed);
    move_rigidly(moved.x, q, {1.5 * seed, -2.0, 0.75});
    const Matrix fc = turn_hessian(state.hessian_cartesian, q);
    for (int method = 1; method <= 3; ++method) {
      const std::vector<double> ref =
          projected_frequencies(state.molecule, state.hessian_cartesian, method);
      const std::vector<double> got = projected_frequencies(moved, fc, method);
      for (std::size_t k = 6; k < 12; ++k)
        EXPECT_NEAR(got[k], ref[k], 1e-8 * ref[k]) << "seed " << seed << " method " << method;
    }
  }
}

}  // namespace
