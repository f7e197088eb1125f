// A small program that makes one numeric routine end the run, so that the
// tests can see what it prints and the exit status.
#include <random>
#include <string>
#include <vector>

#include "math/index_sort.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"
#include "rt/main.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    if (what == "dot_product2") {
      rt::Array<double, 2> a("a", 2, 3), b("b", 3, 2);
      math::dot_product2(a, b);
    } else if (what == "index-stack") {
      // A stack of one pair instead of 25: any unsorted list of a few dozen
      // values needs a second pending pair.
      std::mt19937 gen(3);
      std::vector<double> arr(64);
      for (double& x : arr) x = static_cast<double>(gen() % 1000);
      std::vector<int> indx(arr.size());
      lib::index_sort_ascending(static_cast<int>(arr.size()), arr.data(), indx.data(),
                                "NSTACK too small in indexx", 2);
    }
  });
}
