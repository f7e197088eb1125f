/*
 * Walks through every combination of levels of the modes, depth first, and writes those whose
 * total energy lies near de and whose weight is large enough. get_ic tabulates each level's energy
 * and factor once, then recur_ic carries the running sum and product in the shared IcRecursion,
 * one mode per depth.
 */
#include "corvane/ic_recursion.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "corvane/constants.hpp"
#include "corvane/powers.hpp"
#include "rt/format.hpp"

namespace corvane {

namespace {

constexpr double wavenumber_per_ev = 8065.54;
// The highest level the recursion visits in any mode.
constexpr int highest_level = 15;

}  // namespace

void get_ic(int fid1, int nmode, int maxvib, const rt::Array<double, 1>& factorial1, const rt::Array<int, 1>& nmin1,
            const rt::Array<int, 1>&, const rt::Array<double, 1>& s1, const rt::Array<double, 1>& freq1,
            double de1) {
  IcRecursion ic;
  ic.nmd = nmode;
  ic.fid = fid1;
  ic.nmin.allocate(nmode);
  ic.nmax.allocate(nmode);
  ic.n.allocate(nmode);
  ic.factorial.allocate(rt::Bounds{0, maxvib});
  ic.s.allocate(nmode);
  ic.freq.allocate(nmode);
  ic.es.allocate(rt::Bounds{0, maxvib}, nmode);
  ic.fs.allocate(rt::Bounds{0, maxvib}, nmode);

  // The per-mode upper levels passed in are not used: every mode runs up to
  // level 15, or to the top of the level tables when they hold fewer levels.
  for (int i = 1; i <= nmode; ++i) {
    ic.nmin(i) = nmin1(i);
    ic.nmax(i) = std::min(highest_level, maxvib);
    ic.s(i) = s1(i);
    ic.freq(i) = freq1(i);
  }
  for (int j = 0; j <= maxvib; ++j) ic.factorial(j) = factorial1(j);
  // The repeat count is the number of modes, so the format is built per call: three modes give
  // 3I3.
  ic.state_line = rt::Format("(2F13.2,E13.4,2X," + std::to_string(nmode) + "I3)");
  ic.de = de1;
  ic.e = 0.0;
  ic.f = 1.0;
  for (int i = 1; i <= nmode; ++i)
    for (int j = ic.nmin(i); j <= ic.nmax(i); ++j) {
      ic.es(j, i) = static_cast<double>(j) * ic.freq(i);
      // A Poisson weight without its exp(-s): s = 0.5 and j = 2 give 0.125.
      ic.fs(j, i) = ipow(ic.s(i), j) / ic.factorial(j);
    }
  // recur_ic reads mode 1 at once, so it must not start without modes.
  if (nmode >= 1) recur_ic(ic, 1);
}

void recur_ic(IcRecursion& ic, int imd) {
  // Nothing is pruned on the way down, so the work grows as the product of the modes' level
  // counts.
  for (int j = ic.nmin(imd); j <= ic.nmax(imd); ++j) {
    ic.n(imd) = j;
    const double e = ic.e;
    const double f = ic.f;
    ic.e = ic.e + ic.es(j, imd);
    ic.f = ic.f * ic.fs(j, imd);
    if (imd < ic.nmd) {
      recur_ic(ic, imd + 1);
    } else if (std::fabs(ic.e - ic.de) * wavenumber_per_ev < 50.0 && ic.f / au_time_s > 1000.0) {
      rt::write(ic.fid, ic.state_line, ic.de * wavenumber_per_ev, ic.e * wavenumber_per_ev, ic.f / au_time_s,
                std::span<const int>(ic.n.data(), static_cast<std::size_t>(ic.nmd)));
    }
    // Restoring the saved values, rather than subtracting and dividing back, avoids rounding drift
    // and still works when a factor is 0.
    ic.e = e;
    ic.f = f;
  }
}

}  // namespace corvane
