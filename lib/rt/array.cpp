#include "rt/array.hpp"

#include <string>

namespace rt::detail {

namespace {
std::string quoted(std::string_view name) {
  return "'" + std::string(name.empty() ? "(unnamed)" : name) + "'";
}
}  // namespace

void index_out_of_range(std::string_view name, int dim, index_t index, index_t lower, index_t upper) {
  runtime_error("index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                " of array " + quoted(name) + " is outside the bounds " + std::to_string(lower) +
                ":" + std::to_string(upper));
}

void not_allocated(std::string_view name) {
  runtime_error("array " + quoted(name) + " is not allocated");
}

void already_allocated(std::string_view name) {
  runtime_error("array " + quoted(name) + " is already allocated");
}

void shape_too_large(std::string_view name, index_t wanted, index_t available) {
  runtime_error("array " + quoted(name) + " holds " + std::to_string(available) +
                " elements, a view of " + std::to_string(wanted) + " was asked for");
}

}  // namespace rt::detail
