// Times the suite's symmetric eigensolver (diag_symm: Householder reduction,
// QL iteration, sort and sign rule) and its eigenvalues-only form beside
// LAPACK's dsyev (the same QL/QR family) and divide-and-conquer dsyevd on
// random symmetric matrices, and beside the same two kernels written as plain
// loops, whose results it must reproduce bit for bit.
//
//   eigen_bench [--repeat R] [--no-plain] [n ...]     (default 300 600 1200)
//
// Times are CPU seconds of this thread (the machine may be shared), the best
// of R runs (default 1). LAPACK runs on whatever BLAS the build links; for
// one thread with a threaded OpenBLAS set OPENBLAS_NUM_THREADS=1.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "math/diag_symm.hpp"
#include "math/lapack.hpp"
#include "plain_ddiag.hpp"
#include "rt/array.hpp"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The best CPU time of repeat runs of body.
double best_of(int repeat, const std::function<void()>& body) {
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < repeat; ++r) {
    const double t0 = cpu_seconds();
    body();
    best = std::min(best, cpu_seconds() - t0);
  }
  return best;
}

rt::Array<double, 2> random_symmetric(int n) {
  std::mt19937_64 gen(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  rt::Array<double, 2> a("a", n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = u(gen);
  return a;
}

// dsyev or dsyevd with vectors, on a copy of a.
void lapack_solve(bool divide_and_conquer, const rt::Array<double, 2>& a, std::vector<double>& lambda) {
  const int n = static_cast<int>(a.extent(1));
  std::vector<double> w(a.begin(), a.end()), work(1);
  std::vector<int> iwork(1);
  int info = 0, lwork = -1, liwork = -1;
  if (divide_and_conquer) {
    lapack::dsyevd('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, iwork.data(), liwork, info);
    lwork = static_cast<int>(work[0]);
    liwork = iwork[0];
    work.resize(static_cast<std::size_t>(lwork));
    iwork.resize(static_cast<std::size_t>(liwork));
    lapack::dsyevd('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, iwork.data(), liwork, info);
  } else {
    lapack::dsyev('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, info);
    lwork = static_cast<int>(work[0]);
    work.resize(static_cast<std::size_t>(lwork));
    lapack::dsyev('V', 'L', n, w.data(), n, lambda.data(), work.data(), lwork, info);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int repeat = 1;
  bool plain_loops = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--no-plain") {
      plain_loops = false;
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {300, 600, 1200};

  std::printf("%6s %12s %12s %12s %10s %10s %14s %10s\n", "n", "diag_symm/s", "values/s", "plain/s", "dsyev/s",
              "dsyevd/s", "max|dlambda|", "same bits");
  for (const int n : sizes) {
    const rt::Array<double, 2> a = random_symmetric(n);
    rt::Array<double, 1> eval("eval", n), values("values", n);
    rt::Array<double, 2> vec("vector", n, n);
    int info = 0;
    const double ours = best_of(repeat, [&] { lib::diag_symm(n, a, eval, vec, info); });
    const double values_only = best_of(repeat, [&] { lib::eigenvalues_symm(n, a, values, info); });
    const bool same_values = std::memcmp(values.data(), eval.data(), sizeof(double) * static_cast<std::size_t>(n)) == 0;

    // The plain loops on the same input, then the same sign rule.
    double plain_time = 0.0;
    bool same = same_values;
    if (plain_loops) {
      std::vector<double> z(a.begin(), a.end()), d(n), e(n);
      int ierr = 0;
      plain_time = best_of(1, [&] {
        plain::tred2e(n, n, z.data(), d.data(), e.data(), z.data());
        plain::tql2e(n, n, d.data(), e.data(), z.data(), ierr);
      });
      lib::sort_vec_large(n, n, z.data(), n);
      same = same && std::memcmp(z.data(), vec.data(), z.size() * sizeof(double)) == 0 &&
             std::memcmp(d.data(), eval.data(), d.size() * sizeof(double)) == 0;
    }

    std::vector<double> lambda(static_cast<std::size_t>(n));
    const double dsyev_time = best_of(repeat, [&] { lapack_solve(false, a, lambda); });
    const double dsyevd_time = best_of(repeat, [&] { lapack_solve(true, a, lambda); });
    double diff = 0.0;
    for (int i = 0; i < n; ++i) diff = std::max(diff, std::fabs(lambda[i] - eval(i + 1)));
    std::printf("%6d %12.3f %12.3f %12.3f %10.3f %10.3f %14.2e %10s\n", n, ours, values_only, plain_time, dsyev_time,
                dsyevd_time, diff, plain_loops ? (same ? "yes" : "NO") : (same_values ? "values" : "NO"));
    std::fflush(stdout);
  }
  return 0;
}
