#include <cmath>
#include <string>

#include "kvx/legacy/scanners.hpp"
#include "rt/fixed_input.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

// The record layouts of the two files.
const rt::ReadFormat mode_row("(5x,5f15.10)");
const rt::ReadFormat six_frequencies("(20x,6f9.2)");
const rt::ReadFormat three_frequencies("(20x,3f9.2)");

constexpr std::size_t fturbo_len = 6;
constexpr std::size_t fmodes_len = 8;
constexpr std::size_t output_line_len = 100;

// The file name as the package declares it: cut to its length, without
// trailing blanks.
std::string declared_name(std::string_view name, std::size_t len) { return std::string(rt::trim(rt::fit(name, len))); }

void next_line(std::string& line) {
  if (!rt::read_line(readfc_unit, line, output_line_len))
    rt::runtime_error("end of file on unit " + std::to_string(readfc_unit) + " (file '" +
                      rt::unit_path(readfc_unit) + "') before \"force : all done\"");
}

bool columns_hold(const std::string& line, std::size_t first, std::size_t last, std::string_view text) {
  return rt::same_text(std::string_view(line).substr(first - 1, last - first + 1), text);
}

}  // namespace

void readfc(int m3, int n3, ArrayRef<double, 2> disp, ArrayRef<double, 1> freq, std::string_view fturbo,
            std::string_view fmodes) {
  if (n3 > m3) rt::detail::index_out_of_range(disp.name(), 1, n3, 1, m3);
  lib::require_size(disp, n3, n3);
  lib::require_size(freq, n3);

  rt::open_read(readfc_unit, declared_name(fmodes, fmodes_len));
  std::string word;
  rt::ListReader(readfc_unit).read(rt::chars(word, output_line_len));
  for (int i = 1; i <= n3; ++i) {
    // Row i holds component i of every mode, five values to a line.
    const rt::View<double, 1> row(&disp(i, 1), {rt::Bounds{1, n3}}, {disp.stride(2)}, disp.name());
    rt::FixedReader(readfc_unit).read(mode_row, row);
  }
  rt::close(readfc_unit);

  rt::open_read(readfc_unit, declared_name(fturbo, fturbo_len));
  std::string line;
  next_line(line);
  int count = 0;
  for (;;) {
    if (columns_hold(line, 10, 25, "force : all done")) break;
    if (columns_hold(line, 13, 26, "ATOMIC WEIGHTS")) {
      // The two lines after it never count as frequency lines.
      std::string skipped;
      next_line(skipped);
      next_line(skipped);
    }
    // A frequency line after all n3 values would write past them: it is
    // passed over.
    if (columns_hold(line, 6, 14, "frequency") && count < n3) {
      if (n3 - count < 6) {
        const rt::View<double, 1> three(&freq(count + 1), {rt::Bounds{1, 3}}, {freq.stride(1)}, freq.name());
        lib::require_size(freq, count + 3);
        rt::FixedReader(line).read(three_frequencies, three);
        break;
      }
      lib::require_size(freq, count + 6);
      const rt::View<double, 1> six(&freq(count + 1), {rt::Bounds{1, 6}}, {freq.stride(1)}, freq.name());
      rt::FixedReader(line).read(six_frequencies, six);
      count += 6;
    }
    next_line(line);
  }
  for (int i = 1; i <= n3; ++i)
    if (freq(i) < 0.0) freq(i) = -freq(i);
  rt::close(readfc_unit);
}

}  // namespace legacy
