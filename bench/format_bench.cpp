// Micro-benchmark of formatted output: how long one field takes when a
// result file is written a row at a time through one parsed format.
//
//   format_bench [fields]     (default 1000000)
//
// Writes the fields with F12.6, ES15.6 and 1PE16.8 rows and the rows of the
// result files (the Duschinsky rows, 10(ES13.6,1X), the absolute tables,
// 2X,F9.5, and the mode animations, F16.10) into a string and, through
// rt::write, to /dev/null, and prints CPU nanoseconds per field for each.
#include <time.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/units.hpp"

namespace {

constexpr std::size_t row_length = 10;

std::vector<double> sample(std::size_t n) {
  // Magnitudes as in a Hessian or a set of overlaps: mostly small, signed,
  // some exact zeros.
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> decade(-6, 3);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = (i % 17 == 0) ? 0.0 : mantissa(gen) * std::pow(10.0, decade(gen));
  return v;
}

double cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

// CPU time of this thread: the machine may be shared.
template <class Body>
double ns_per_field(std::size_t fields, Body body) {
  const double t0 = cpu_ns();
  body();
  return (cpu_ns() - t0) / static_cast<double>(fields);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::size_t rows = n / row_length;
  const std::size_t fields = rows * row_length;
  const std::vector<double> x = sample(fields);
  const rt::Format formats[] = {rt::Format("(10F12.6)"),        rt::Format("(10ES15.6)"),   rt::Format("(1P,10E16.8)"),
                                rt::Format("(10(es13.6,1x))"), rt::Format("(10(2x,f9.5))"), rt::Format("(10f16.10)")};

  const int unit = rt::get_free_fid();
  rt::open_write(unit, "/dev/null", rt::WriteMode::append);

  std::printf("%zu fields, %zu per record\n", fields, row_length);
  std::size_t check = 0;
  for (const rt::Format& f : formats) {
    std::string out;
    const double in_memory = ns_per_field(fields, [&] {
      for (std::size_t r = 0; r < rows; ++r)
        rt::format_items(out, f, std::array{rt::Item::of(std::span(x.data() + r * row_length, row_length))});
    });
    check += out.size();
    const double to_unit = ns_per_field(fields, [&] {
      for (std::size_t r = 0; r < rows; ++r) rt::write(unit, f, std::span(x.data() + r * row_length, row_length));
    });
    std::printf("%-14s %7.1f ns/field into a string, %7.1f ns/field to /dev/null\n", f.text().c_str(), in_memory,
                to_unit);
  }
  std::string list;
  const double listed = ns_per_field(fields, [&] {
    for (std::size_t r = 0; r < rows; ++r) {
      list.clear();
      rt::list_items(list, std::array{rt::Item::of(std::span(x.data() + r * row_length, row_length))});
      check += list.size();
    }
  });
  std::printf("%-14s %7.1f ns/field into a string\n", "list-directed", listed);
  rt::close(unit);
  std::printf("(%zu characters)\n", check);
  return 0;
}
