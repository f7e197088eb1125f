// Runs the orthonormality test of the mode matrices as the program does, for
// the tests to see its lines, its stop and the exit status:
//   test_fc_probe <n> <c(1,1)> <c(2,1)> ... <c(n,n)>
// (the matrix column by column); prints "passed" when the test returns.
#include <string>
#include <vector>

#include "kvx/relation/duschinsky.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.empty()) rt::stop("usage: test_fc_probe <n> <matrix column by column>", 1);
    const int n = std::stoi(args[0]);
    if (static_cast<int>(args.size()) != 1 + n * n) rt::stop("test_fc_probe: wrong number of elements", 1);
    rt::Array<double, 2> c("c", n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) c(i, j) = std::stod(args[static_cast<std::size_t>(1 + (j - 1) * n + (i - 1))]);
    kvx::test_fc(n, c);
    rt::write_line(rt::stdout_unit, "passed");
  });
}
