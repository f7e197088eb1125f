// Times the suite's symmetric eigensolver (diag_symm: Householder reduction,
// QL iteration, sort and sign rule) beside LAPACK's divide-and-conquer dsyevd
// on random symmetric matrices, and beside the same two kernels written as
// plain loops, whose results it reproduces bit for bit.
//
//   eigen_bench [n ...]     (default 300 600 1200)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "math/diag_symm.hpp"
#include "math/lapack.hpp"
#include "plain_ddiag.hpp"
#include "rt/array.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

rt::Array<double, 2> random_symmetric(int n) {
  std::mt19937_64 gen(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  rt::Array<double, 2> a("a", n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = u(gen);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {300, 600, 1200};

  std::printf("%6s %12s %12s %12s %14s %10s\n", "n", "diag_symm/s", "plain/s", "dsyevd/s",
              "max|dlambda|", "same bits");
  for (const int n : sizes) {
    const rt::Array<double, 2> a = random_symmetric(n);
    rt::Array<double, 1> eval("eval", n);
    rt::Array<double, 2> vec("vector", n, n);
    int info = 0;
    auto t0 = Clock::now();
    lib::diag_symm(n, a, eval, vec, info);
    const double ours = seconds_since(t0);

    // The plain loops on the same input, then the same sign rule.
    std::vector<double> z(a.begin(), a.end()), d(n), e(n);
    int ierr = 0;
    t0 = Clock::now();
    plain::tred2e(n, n, z.data(), d.data(), e.data(), z.data());
    plain::tql2e(n, n, d.data(), e.data(), z.data(), ierr);
    const double plain_time = seconds_since(t0);
    lib::sort_vec_large(n, n, z.data(), n);
    const bool same = std::memcmp(z.data(), vec.data(), z.size() * sizeof(double)) == 0 &&
                      std::memcmp(d.data(), eval.data(), d.size() * sizeof(double)) == 0;

    std::vector<double> w(a.begin(), a.end()), lambda(n), work(1);
    std::vector<int> iwork(1);
    int lwork = -1, liwork = -1;
    lapack::dsyevd('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, iwork.data(),
                   liwork, info);
    lwork = static_cast<int>(work[0]);
    liwork = iwork[0];
    work.resize(static_cast<std::size_t>(lwork));
    iwork.resize(static_cast<std::size_t>(liwork));
    t0 = Clock::now();
    lapack::dsyevd('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, iwork.data(),
                   liwork, info);
    const double lapack_time = seconds_since(t0);

    double diff = 0.0;
    for (int i = 0; i < n; ++i) diff = std::max(diff, std::fabs(lambda[i] - eval(i + 1)));
    std::printf("%6d %12.3f %12.3f %12.3f %14.2e %10s\n", n, ours, plain_time, lapack_time, diff,
                same ? "yes" : "NO");
  }
  return 0;
}
