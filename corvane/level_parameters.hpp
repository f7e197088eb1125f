// An older choice of the vibrational levels of each mode, from the Poisson
// weight of its Huang-Rhys factor instead of its Franck-Condon factors, with
// the gamma function it needs. No step of a run calls these routines; they
// share nothing with the rest of the program.
#pragma once

#include <cstdint>

#include "rt/array.hpp"

namespace corvane {

// ga := Gamma(x): (x-1)! for a whole x > 0, 1e300 for a whole x <= 0, else
// the power series of 1/Gamma (Abramowitz and Stegun 6.1.34) on the
// fractional part, the recurrence for |x| > 1 and the reflection formula for
// x < -1.
void gamma(double x, double& ga);

// For each mode i (Huang-Rhys factor s(i)) keeps the levels v = 0..maxvib
// whose weight s^v / v! over the weight at v = s, s^s / Gamma(s + 1), exceeds
// svminic: nsv(0.., i) the kept levels, nmin(i) and nmax(i) the lowest and
// highest, nnum(i) their difference, nnsv(i) the running product of the kept
// counts (nnsv(0) = 1) and nvstat the last of them; ssn(i) and sv(v, i) the
// weights. Rank 0 (myid 0) prints the choice on standard output.
void get_para_n(int myid, std::int64_t nmode, const rt::Array<double, 1>& s, rt::Array<std::int64_t, 1>& nmin,
                rt::Array<std::int64_t, 1>& nmax, rt::Array<std::int64_t, 1>& nnum, std::int64_t maxvib,
                rt::Array<double, 1>& ssn, const rt::Array<double, 1>& factorial, double svminic,
                std::int64_t& nvstat, rt::Array<double, 2>& sv, rt::Array<std::int64_t, 2>& nsv,
                rt::Array<std::int64_t, 1>& nnsv);

// A routine of the same family that does nothing.
void get_para(std::int64_t nmode, std::int64_t maxvib, const rt::Array<std::int64_t, 1>& nmin,
              const rt::Array<std::int64_t, 1>& nmax, std::int64_t nvstat, const rt::Array<std::int64_t, 2>& nsv,
              const rt::Array<std::int64_t, 1>& nnsv);

}  // namespace corvane
