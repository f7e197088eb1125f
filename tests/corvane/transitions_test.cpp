// Product states and their transitions: the decoding of a state number, the
// split of a block over the ranks, the excited-mode lists, the evaluation of
// ranges of states against a plain transcription of the per-state rule, the
// rate against closed forms, and the buffers of the block loop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "corvane/exchange.hpp"
#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/modes.hpp"
#include "corvane/transitions.hpp"

namespace transitions_test {
namespace {

constexpr double cm = 219474.6307;
constexpr double ev = 27.21139617;

// Tables of cal_nmode modes with random kept levels for all three types,
// filled the way the Franck-Condon step leaves them.
struct Tables {
  corvane::Run run;
  Tables(const std::vector<int>& nj, int maxvib, unsigned seed) {
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
    run.keys.maxvib = maxvib;
    run.cal.cal_nmode = static_cast<int>(nj.size());
    corvane::allocate_before_cal_dush(run);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 1; k <= 3; ++k) {
      run.fc.jpoints(0, k) = 1;
      for (int i = 1; i <= run.cal.cal_nmode; ++i) {
        const int n = nj[static_cast<std::size_t>(i - 1)];
        run.fc.nj(i, k) = n;
        run.fc.jpoints(i, k) = run.fc.jpoints(i - 1, k) * n;
        const double w = (300 + 3000 * u(gen)) / cm;
        int v = 0;
        for (int j = 0; j < n; ++j) {
          v += j == 0 ? static_cast<int>(2 * u(gen)) : 1 + static_cast<int>(1.5 * u(gen));
          run.fc.vj(j, i, k) = v;
          run.fc.cal_ene(j, i, k) = v * w;
          run.fc.cal_fc2(j, i, k) = u(gen);
        }
      }
      run.fc.npoints(k) = run.fc.jpoints(run.cal.cal_nmode, k);
    }
    run.vib.e00 = 2.1 / ev;
    run.vib.e00_ic = 1.9 / ev;
    run.vib.zeroeg = -0.03;
    run.keys.coeff_emi = 5.181245921993817e-07 * 0.4;
    run.keys.coeff_abs = 0.09602927244329258 * 0.3;
  }
};

// The per-state rule as written: decode, sum the energies from 0 and
// multiply the factors from 1 in mode order, then the type's energy and
// intensity.
struct Plain {
  std::vector<int> vj;
  double ene, fc2, spec;
};
Plain plain_state(const corvane::Run& run, int k, std::int64_t a) {
  const int n = run.cal.cal_nmode;
  std::vector<int> uj(static_cast<std::size_t>(n));
  std::int64_t r = a - 1;
  for (int i = n; i >= 1; --i) {
    uj[i - 1] = static_cast<int>(r / run.fc.jpoints(i - 1, k));
    r -= uj[i - 1] * run.fc.jpoints(i - 1, k);
  }
  Plain p{{}, 0.0, 1.0, 0.0};
  for (int j = 1; j <= n; ++j) {
    p.vj.push_back(run.fc.vj(uj[j - 1], j, k));
    p.ene += run.fc.cal_ene(uj[j - 1], j, k);
    p.fc2 *= run.fc.cal_fc2(uj[j - 1], j, k);
  }
  const double E = p.ene, F = p.fc2, e00 = run.vib.e00;
  const double edisp = run.keys.spectra0 ? run.vib.zeroeg : e00;
  if (k == 1 && !run.keys.if_cal_isc) {
    p.ene = e00 - E;
    const double x = std::fabs(e00 - E);
    p.spec = F * (x * x * x * run.keys.coeff_emi);
  } else if (k == 1) {
    p.ene = edisp - E;
    p.spec = F;
  } else if (k == 2 && !run.keys.if_cal_isc) {
    p.ene = e00 + E;
    p.spec = F * (std::fabs(e00 + E) * run.keys.coeff_abs);
  } else if (k == 2) {
    p.ene = E + edisp;
    p.spec = F;
  } else {
    p.ene = E;
    const double gamma = run.keys.fwhm / 2;
    const double dx = run.vib.e00_ic - E;
    p.spec = F * (std::fabs(dx) > 100 * gamma ? 0.0 : gamma / (gamma * gamma + dx * dx) / 3.141592653589793);
  }
  return p;
}

TEST(CorvaneTransitions, DecodingAStateNumberStepsModeOneFirst) {
  Tables t({2, 3}, 4, 1);
  std::vector<int> uj(2);
  const int expected[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
  for (int a = 1; a <= 6; ++a) {
    corvane::get_vj(a, uj, 1, 2, t.run.fc.jpoints);
    EXPECT_EQ(uj[0], expected[a - 1][0]) << a;
    EXPECT_EQ(uj[1], expected[a - 1][1]) << a;
  }
  // Against an odometer over every state of a larger table.
  Tables big({3, 1, 4, 2, 5}, 6, 2);
  std::vector<int> odometer(5, 0), decoded(5);
  for (std::int64_t a = 1; a <= big.run.fc.npoints(2); ++a) {
    corvane::get_vj(a, decoded, 2, 5, big.run.fc.jpoints);
    ASSERT_EQ(decoded, odometer) << a;
    for (int i = 0; i < 5 && ++odometer[i] == big.run.fc.nj(i + 1, 2); ++i) odometer[i] = 0;
  }
}

TEST(CorvaneTransitions, EveryRangeOfStatesEqualsThePerStateRuleToTheBit) {
  struct Case {
    std::vector<int> nj;
    bool isc, spectra0;
  } cases[] = {
      {{3, 4, 1, 5, 2, 3}, false, false},
      {{3, 4, 1, 5, 2, 3}, true, false},
      {{3, 4, 1, 5, 2, 3}, true, true},
      // Beyond the leading modes' tables: 3 x 8 x 9 = 216 combinations fit
      // them, the fourth mode's 10 levels would not, and the last three
      // modes step through their levels along each range.
      {{3, 8, 9, 10, 2, 3}, false, false},
      {{1, 1, 1}, false, false},
      {{}, false, false},  // no mode: one state
  };
  for (const Case& c : cases) {
    Tables t(c.nj, 9, 7);
    t.run.keys.if_cal_isc = c.isc;
    t.run.keys.spectra0 = c.spectra0;
    for (int k = 1; k <= 3; ++k) {
      corvane::TransitionEvaluator ev(t.run.keys, t.run.vib, t.run.cal.cal_nmode, t.run.fc, k);
      const std::int64_t np = ev.npoints();
      ASSERT_EQ(np, t.run.fc.npoints(k));
      const int n = t.run.cal.cal_nmode;
      // The whole type, then ranges that start and end anywhere.
      std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {{1, np}, {1, 1}, {np, 1}};
      std::mt19937 gen(3);
      for (int r = 0; r < 20; ++r) {
        const std::int64_t first = 1 + static_cast<std::int64_t>(gen() % np);
        ranges.push_back({first, 1 + static_cast<std::int64_t>(gen() % (np - first + 1))});
      }
      for (const auto& [first, count] : ranges) {
        std::vector<int> vj(static_cast<std::size_t>(count * n) + 1);
        std::vector<double> ene(static_cast<std::size_t>(count)), fc2(ene.size()), spec(ene.size());
        const double rate = ev.evaluate(first, count, vj.data(), ene.data(), fc2.data(), spec.data());
        double plain_rate = 0.0;
        for (std::int64_t s = 0; s < count; ++s) {
          const Plain p = plain_state(t.run, k, first + s);
          ASSERT_EQ(ene[s], p.ene) << "type " << k << " state " << first + s;
          ASSERT_EQ(fc2[s], p.fc2) << "type " << k << " state " << first + s;
          ASSERT_EQ(spec[s], p.spec) << "type " << k << " state " << first + s;
          for (int i = 0; i < n; ++i) ASSERT_EQ(vj[s * n + i], p.vj[i]) << "type " << k << " state " << first + s;
          if (p.spec > 0) plain_rate += p.spec;
        }
        EXPECT_EQ(rate, plain_rate) << "type " << k << " from " << first;
      }
    }
  }
}

TEST(CorvaneTransitions, TheEnergyRangeAndTheLargestListAreThoseOfTheStates) {
  for (bool isc : {false, true}) {
    Tables t({3, 4, 1, 5, 2, 3, 2}, 9, 11);
    t.run.keys.if_cal_isc = isc;
    for (int k = 1; k <= 3; ++k) {
      corvane::TransitionEvaluator ev(t.run.keys, t.run.vib, t.run.cal.cal_nmode, t.run.fc, k);
      double lowest = 0, highest = 0;
      ASSERT_TRUE(ev.energy_range(lowest, highest));
      double lo = 1e300, hi = -1e300, most_fc2 = 0, most_spec = 0;
      int largest = 0;
      for (std::int64_t a = 1; a <= ev.npoints(); ++a) {
        const Plain p = plain_state(t.run, k, a);
        lo = std::min(lo, p.ene);
        hi = std::max(hi, p.ene);
        most_fc2 = std::max(most_fc2, p.fc2);
        most_spec = std::max(most_spec, p.spec);
        int excited = 0;
        for (int q : p.vj) excited += q > 0;
        largest = std::max(largest, excited);
      }
      EXPECT_EQ(lowest, lo) << k;
      EXPECT_EQ(highest, hi) << k;
      EXPECT_EQ(ev.largest_excited(), largest) << k;
      // The largest factor is a state's; no emission or absorption
      // intensity exceeds the bound.
      double fc2 = 0, spec = 0;
      ASSERT_TRUE(ev.largest_values(fc2, spec));
      EXPECT_EQ(fc2, most_fc2) << k;
      if (k != 3) {
        EXPECT_GE(spec, most_spec) << k;
      }
    }
  }
  // A type without states has no range.
  Tables none({3, 0, 2}, 4, 5);
  none.run.fc.npoints(1) = 0;
  corvane::TransitionEvaluator ev(none.run.keys, none.run.vib, 3, none.run.fc, 1);
  double a = 0, b = 0;
  EXPECT_FALSE(ev.energy_range(a, b));
  EXPECT_EQ(ev.largest_excited(), 0);
  EXPECT_EQ(ev.npoints(), 0);
}

TEST(CorvaneTransitions, GetTransFillsTheRanksSliceOfTheBlock) {
  Tables t({3, 4, 2}, 5, 13);
  t.run.node.numprocs = 2;
  corvane::allocate_nodes(t.run);
  t.run.node.startblock = 5;
  t.run.node.endblock = 20;
  corvane::split_block(t.run);
  const std::int64_t count = t.run.node.cal_num(1);
  EXPECT_EQ(count, 8);
  t.run.tran.nod_tran_vj.allocate(3, count);
  t.run.tran.nod_tran_ene.allocate(count);
  t.run.tran.nod_tran_fc2.allocate(count);
  t.run.tran.nod_tran_spec.allocate(count);
  corvane::get_trans(1, 2, t.run);
  double rate = 0;
  for (std::int64_t s = 1; s <= count; ++s) {
    const Plain p = plain_state(t.run, 2, 12 + s);
    EXPECT_EQ(t.run.tran.nod_tran_ene(s), p.ene);
    EXPECT_EQ(t.run.tran.nod_tran_vj(3, s), p.vj[2]);
    rate += p.spec;
  }
  EXPECT_EQ(t.run.tran.nod_rate, rate);
}

TEST(CorvaneTransitions, TheExcitedModeListsOfTheStickFiles) {
  const int vj[3][4] = {{0, 2, 0, 1}, {0, 0, 0, 0}, {3, 0, 0, 0}};
  rt::Array<int, 2> nex("nex_tran_vj", 2, 3), mod("mod_tran_vj", 2, 3);
  nex.fill(-7);
  mod.fill(-7);
  corvane::get_new_tran(4, 3, &vj[0][0], 2, nex, mod);
  EXPECT_EQ(nex(1, 1), 2);
  EXPECT_EQ(nex(2, 1), 1);
  EXPECT_EQ(mod(1, 1), 2);
  EXPECT_EQ(mod(2, 1), 4);
  EXPECT_EQ(nex(1, 2), -7);  // nothing stored for the vibrationless state
  EXPECT_EQ(nex(1, 3), 3);
  EXPECT_EQ(mod(1, 3), 1);
  EXPECT_EQ(nex(2, 3), -7);
}

TEST(CorvaneTransitions, TheLorentzianOfInternalConversion) {
  const double fwhm = 2e-4;
  EXPECT_DOUBLE_EQ(corvane::broad_ic(0.0, fwhm), 2 / (3.141592653589793 * fwhm));
  EXPECT_GT(corvane::broad_ic(50 * fwhm, fwhm), 0.0);
  EXPECT_EQ(corvane::broad_ic(50 * fwhm * (1 + 1e-12), fwhm), 0.0);
  EXPECT_EQ(corvane::broad_ic(-51 * fwhm, fwhm), 0.0);
}

// Splitting blocks as the main program walks them.
struct Split {
  std::int64_t start, end;
  std::vector<std::int64_t> counts, firsts, positions;
};

std::vector<Split> walk(std::int64_t npoints, int ranks, std::int64_t blocks) {
  corvane::Run run;
  run.node.numprocs = ranks;
  run.node.blocks = blocks;
  corvane::allocate_nodes(run);
  std::vector<Split> splits;
  for (std::int64_t start = 1; start <= npoints; start += blocks) {
    run.node.startblock = start;
    run.node.endblock = std::min(start + blocks - 1, npoints);
    corvane::split_block(run);
    Split s{start, run.node.endblock, {}, {}, {}};
    for (int p = 0; p < ranks; ++p) {
      s.counts.push_back(run.node.cal_num(p));
      s.firsts.push_back(run.node.str_num(p));
      s.positions.push_back(run.node.dstr_num(p));
      EXPECT_EQ(run.node.dend_num(p), run.node.dstr_num(p) + run.node.cal_num(p) - 1);
    }
    splits.push_back(s);
  }
  return splits;
}

TEST(CorvaneTransitions, BlocksAreSplitIntoContiguousSharesInRankOrder) {
  // 25 states on two ranks with blocksize 10: blocks of 20.
  auto s = walk(25, 2, 20);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].firsts, (std::vector<std::int64_t>{1, 11}));
  EXPECT_EQ(s[0].counts, (std::vector<std::int64_t>{10, 10}));
  EXPECT_EQ(s[1].firsts, (std::vector<std::int64_t>{21, 23}));
  EXPECT_EQ(s[1].counts, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(s[1].positions, (std::vector<std::int64_t>{1, 3}));
  // A block of three states on four ranks: rank 0 gets none.
  s = walk(3, 4, 3);
  EXPECT_EQ(s[0].counts, (std::vector<std::int64_t>{0, 1, 1, 1}));
  EXPECT_EQ(s[0].positions, (std::vector<std::int64_t>{1, 1, 2, 3}));
  // Four ranks, blocksize 10000: 7 emission and 30 absorption states, one
  // block each.
  EXPECT_EQ(walk(7, 4, 30)[0].counts, (std::vector<std::int64_t>{1, 2, 2, 2}));
  EXPECT_EQ(walk(30, 4, 30)[0].counts, (std::vector<std::int64_t>{7, 7, 8, 8}));
}

// Tables built by the Franck-Condon step from modes sharing one frequency.
struct Poisson {
  corvane::Run run;
  Poisson(const std::vector<std::pair<double, double>>& modes, int maxvib, double e00_ev) {
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
    run.keys.maxvib = maxvib;
    run.keys.coeff_emi = 5.181245921993817e-07 / (2.541580252938 * 2.541580252938);
    run.cal.cal_nmode = static_cast<int>(modes.size());
    run.factorial.allocate(rt::Bounds{0, maxvib});
    corvane::get_factorial(maxvib, run.factorial);
    corvane::allocate_before_cal_dush(run);
    for (int i = 1; i <= run.cal.cal_nmode; ++i) {
      const auto [w_cm, S] = modes[static_cast<std::size_t>(i - 1)];
      const double w = w_cm / cm;
      for (int s = 1; s <= 2; ++s) {
        run.cal.cal_freq(i, s) = w;
        run.cal.cal_d(i, s) = std::sqrt(2 * S / w);
      }
    }
    run.vib.e00 = e00_ev / ev;
    corvane::get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc);
  }
  double rate(int k) {
    corvane::TransitionEvaluator e(run.keys, run.vib, run.cal.cal_nmode, run.fc, k);
    const std::int64_t n = e.npoints();
    std::vector<int> vj(static_cast<std::size_t>(n * run.cal.cal_nmode) + 1);
    std::vector<double> a(static_cast<std::size_t>(n)), b(a.size()), c(a.size());
    return e.evaluate(1, n, vj.data(), a.data(), b.data(), c.data());
  }
};

TEST(CorvaneTransitions, TheRateOfASingleLineAndOfAPoissonProgression) {
  // No displacement, one level per mode, e00 = 3 eV, a transition dipole of
  // 1 debye: k = e00^3 4/(3 c^3) mu^2 = 1.07482520e-10 atomic units, a
  // lifetime of 225.049 ns.
  Poisson line({{1000, 0}, {1500, 0}, {3000, 0}}, 0, 3.0);
  const double k = line.rate(1);
  EXPECT_NEAR(k, 1.07482520e-10, 1e-18);
  EXPECT_NEAR(2.4188843265e-17 / k * 1e9, 225.049, 1e-3);

  // One displaced mode (S = 0.5 at 1000 cm-1) among undisplaced ones:
  // k = coeff sum_v P(v) (e00 - v w)^3 with P Poisson of mean S, that is the
  // third moment e00^3 - 3 e00^2 w S + 3 e00 w^2 (S + S^2) - w^3 (S + 3 S^2 + S^3).
  const double S = 0.5, w = 1000 / cm, e0 = 3.0 / ev;
  Poisson progression({{1000, S}, {1500, 0}, {800, 0}}, 20, 3.0);
  const double moment = e0 * e0 * e0 - 3 * e0 * e0 * w * S + 3 * e0 * w * w * (S + S * S) - w * w * w * (S + 3 * S * S + S * S * S);
  EXPECT_NEAR(progression.rate(1), moment * progression.run.keys.coeff_emi, 1e-12 * moment * progression.run.keys.coeff_emi);
}

TEST(CorvaneTransitions, WithIntersystemCrossingTheIntensitiesSumToTheProductOfTheKeptFactorSums) {
  Tables t({3, 4, 1, 5, 2}, 9, 17);
  t.run.keys.if_cal_isc = true;
  for (int k = 1; k <= 2; ++k) {
    double product = 1.0;
    for (int i = 1; i <= 5; ++i) {
      double sum = 0.0;
      for (int j = 0; j < t.run.fc.nj(i, k); ++j) sum += t.run.fc.cal_fc2(j, i, k);
      product *= sum;
    }
    corvane::TransitionEvaluator e(t.run.keys, t.run.vib, 5, t.run.fc, k);
    const std::int64_t n = e.npoints();
    std::vector<int> vj(static_cast<std::size_t>(n * 5));
    std::vector<double> a(static_cast<std::size_t>(n)), b(a.size()), c(a.size());
    EXPECT_NEAR(e.evaluate(1, n, vj.data(), a.data(), b.data(), c.data()), product, 1e-12 * product) << k;
  }
}

TEST(CorvaneTransitions, BlockBuffersThatCannotBeCountedAreAMemoryStop) {
  corvane::Run run;
  run.cal.cal_nmode = 30;
  run.node.numprocs = 1;
  run.node.blocks = std::int64_t{1} << 60;  // 30 x 2^60 quantum numbers
  int ierr = 0;
  corvane::allocate_trans_variable(run, ierr);
  EXPECT_EQ(ierr, 1);
  run.node.myid = 1;
  run.node.numprocs = 2;
  corvane::allocate_trans_variable(run, ierr);
  EXPECT_EQ(ierr, 5);

  corvane::Run fits;
  fits.cal.cal_nmode = 6;
  fits.node.numprocs = 3;
  fits.node.myid = 2;
  fits.node.blocks = 25;
  corvane::allocate_trans_variable(fits, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(fits.tran.nod_tran_ene.size(), 9);  // the largest share of 25 on 3 ranks
  EXPECT_EQ(fits.tran.nod_tran_vj.extent(1), 6);
}

}  // namespace
}  // namespace transitions_test
