// Runs routines of the legacy package that read standard input, as a
// program, so that tests can feed them and see their exit status:
//   legacy_probe bmat      B matrix of a fixed four-atom chain, its
//                          definition read from standard input; unit 16
//                          goes to the file "report"
//   legacy_probe readzm N  reads N rows of a Z-matrix definition from the
//                          file named on standard input and prints them
//   legacy_probe getval N LINE
#include <cstdlib>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "rt/array.hpp"
#include "rt/list_output.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace {

void run_bmat() {
  rt::open_write(legacy::report_unit, "report", rt::WriteMode::replace);
  const int n = 4;
  rt::Array<double, 2> x("x", 3, n), b("b", 3 * n, 3 * n), binv("binv", 3 * n, 3 * n), wk("wk", 3 * n, 4);
  const double coords[4][3] = {{0, 0, 0}, {0, 0, 1.1}, {1.2, 0, 1.6}, {1.5, 1.0, 2.4}};
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) x(k, a) = coords[a - 1][k - 1];
  rt::Array<double, 1> z("z", 3 * n), atmas("atmas", n);
  rt::Array<int, 2> c1("c1", rt::Bounds{0, 3}, n), iwk("iwk", 3 * n, 4);
  rt::Array<int, 1> nat("nat", n);
  rt::Array<bool, 2> bond("bond", n, n);
  rt::Array<std::string, 1> zname("zname", 3 * n);
  const int elements[4] = {6, 8, 1, 7};
  for (int a = 1; a <= n; ++a) {
    atmas(a) = 2.0 * elements[a - 1];
    nat(a) = elements[a - 1];
  }
  legacy::bmat(x, z, b, binv, n, n, atmas, c1, nat, -1, bond, zname, wk, iwk);
  rt::write_list(rt::stdout_unit, "names:", zname);
}

void run_readzm(int n) {
  rt::Array<int, 2> c1("c1", rt::Bounds{0, 3}, n);
  legacy::readzm(c1, n);
  for (int i = 1; i <= n; ++i) rt::write_list(rt::stdout_unit, c1(0, i), c1(1, i), c1(2, i), c1(3, i));
}

}  // namespace

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "bmat") return run_bmat();
    if (args.size() == 2 && args[0] == "readzm") return run_readzm(std::atoi(args[1].c_str()));
    if (args.size() == 3 && args[0] == "getval") {
      rt::write_list(rt::stdout_unit, "value", legacy::getval(args[2], std::atoi(args[1].c_str())));
      return;
    }
    rt::runtime_error("usage: legacy_probe bmat | readzm N | getval N LINE");
  });
}
