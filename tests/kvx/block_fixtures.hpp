// What the tests of the mode-block reduction and of its result writer share:
// the arguments a caller hands to the full-size pair data, built by hand or
// from a state pair, and the NWChem formaldehyde pair with its Cartesian
// Duschinsky results.
#pragma once

#include <string>

#include "duschinsky_fixtures.hpp"
#include "kvx/relation/block_reduction.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/relation/newdushin.hpp"
#include "kvx/state/normal_modes.hpp"
#include "rt/array.hpp"
#include "state_fixtures.hpp"

namespace kvx_test {

// The arguments of get_new_dush_n3 for n3 rows: identity modes, mode i of
// state 1 with mode i of state 2, labels "A1" / "B2", frequencies and
// displacements that name their mode.
struct PairInput {
  explicit PairInput(int n3)
      : n3(n3), cg("cg", n3, n3), ce("ce", n3, n3), order("order", n3, 2, 2), symm1("symm1", n3),
        symm2("symm2", n3), freq("freq", n3, 2), out_d("out_d", n3, 2) {
    for (int i = 1; i <= n3; ++i) {
      cg(i, i) = 1.0f;
      ce(i, i) = 1.0f;
      order(i, 1, 1) = i;
      order(i, 2, 1) = i;
      order(i, 1, 2) = -7;  // never read
      order(i, 2, 2) = -7;
      symm1(i) = "A1 ";
      symm2(i) = "B2 ";
      freq(i, 1) = 100.0f * static_cast<float>(i);
      freq(i, 2) = 100.0f * static_cast<float>(i) + 50.0f;
      out_d(i, 1) = 0.25f * static_cast<float>(i);
      out_d(i, 2) = -0.5f * static_cast<float>(i);
    }
  }

  // What a caller holding a state pair hands over: the mass-weighted modes,
  // frequencies in cm-1 and displacements in single precision, blank labels,
  // mode i of state 1 with mode i of state 2.
  static PairInput of(const Pair& pair) {
    PairInput in(pair(1).n3);
    for (int i = 1; i <= in.n3; ++i) {
      for (int k = 1; k <= in.n3; ++k) {
        in.cg(k, i) = static_cast<float>(pair(1).cm(k, i));
        in.ce(k, i) = static_cast<float>(pair(2).cm(k, i));
      }
      for (int p = 1; p <= 2; ++p) {
        in.freq(i, p) = static_cast<float>(pair(p).freq(i) * 219474.6307);
        in.out_d(i, p) = static_cast<float>(pair(p).d(i));
      }
      in.symm1(i) = "   ";
      in.symm2(i) = "   ";
    }
    return in;
  }

  // Modes a and b of a frame turned by cos = c, sin = s in their plane.
  static void turn(rt::Array<float, 2>& modes, int a, int b, float c, float s) {
    modes(a, a) = c;
    modes(b, a) = s;
    modes(a, b) = -s;
    modes(b, b) = c;
  }

  void run(newdushin::Data& nd, const input_data::InputData& keys) const {
    kvx::get_new_dush_n3(nd, keys, n3, n3, cg, ce, order, symm1, symm2, freq, out_d);
  }

  int n3;
  rt::Array<float, 2> cg, ce;
  rt::Array<int, 3> order;
  rt::Array<std::string, 1> symm1, symm2;
  rt::Array<float, 2> freq, out_d;
};

// The NWChem formaldehyde pair (S0 and the cation), each state read, framed
// and diagonalised by the run's own steps, with its Duschinsky results.
inline Pair formaldehyde_results() {
  Pair pair("state", 2);
  const char* files[2] = {"h2co_s0.out", "h2co_cation.out"};
  for (int p = 1; p <= 2; ++p) {
    file_class::states& st = pair(p);
    st = read_state(nwchem_file(files[p - 1]));
    file_class::get_inertial(st);
    file_class::get_proj_hessian(st, 1);
    file_class::get_freq(st);
  }
  file_class::get_kvx(pair);
  return pair;
}

}  // namespace kvx_test
