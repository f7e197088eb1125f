#include "qm/force_constants.hpp"

#include <algorithm>
#include <string>

#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib::qm {

void fill_upper_from_lower(rt::View<double, 2> fc) {
  const rt::index_t n = fc.extent(1);
  for (rt::index_t j = 2; j <= n; ++j)
    for (rt::index_t i = 1; i < j; ++i) fc(i, j) = fc(j, i);
}

void read_lower_triangle_blocks(OutputFile& file, int n3, int width, int header_lines, rt::View<double, 2> fc) {
  for (int ib = 1; ib <= n3; ib += width) {
    file.skip_lines(header_lines);
    for (int i = ib; i <= n3; ++i) {
      const int je = std::min({i, ib + width - 1, n3});
      file.read_row(1, fc.block(i, ib, 1, je - ib + 1));
    }
  }
}

void stop_without_force_matrix() {
  rt::write_list(rt::stdout_unit, "No force matrix information found");
  rt::error_exit(rt::exit_data_error);
}

void stop_without_hessian(const OutputFile& file, std::string_view marker) {
  rt::write_list(rt::stdout_unit, "Error! Can not find '" + std::string(marker) + "'");
  rt::write_list(rt::stdout_unit, file.name());
  rt::error_exit(rt::exit_data_error);
}

}  // namespace lib::qm
