#include "kvx/legacy/scanners.hpp"

#include "file/line_search.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

// Columns i..j of the 80-character line equal str.
bool marker_at(const std::string& line, int i, int j, std::string_view str) {
  if (i > j) return rt::same_text("", str);
  if (i < 1) rt::detail::index_out_of_range("line", 1, i, 1, static_cast<rt::index_t>(scan_line_len));
  if (j > static_cast<int>(scan_line_len))
    rt::detail::index_out_of_range("line", 1, j, 1, static_cast<rt::index_t>(scan_line_len));
  return rt::same_text(std::string_view(line).substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1)), str);
}

}  // namespace

bool scan1(int nu, int i, int j, std::string_view str, std::string& line) {
  // The library's column search on the package's 80-character buffer; the
  // columns are checked before anything is read.
  line.resize(scan_line_len, ' ');
  return lib::search_word(nu, i, j, str, line);
}

bool scanlast(int nu, int i, int j, std::string_view str, std::string& line) {
  marker_at(std::string(scan_line_len, ' '), i, j, str);
  rt::rewind(nu);
  int count = 0;
  while (rt::read_line(nu, line, scan_line_len))
    if (marker_at(line, i, j, str)) ++count;
  rt::rewind(nu);
  int seen = 0;
  while (rt::read_line(nu, line, scan_line_len))
    if (marker_at(line, i, j, str) && ++seen == count) return true;
  return false;
}

}  // namespace legacy
