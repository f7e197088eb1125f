/*
 * Cuts, pads, compares, searches and displays text held in string views, keeping no state between
 * calls. What counts as padding is decided in len_trim, on which trim, adjustr and same_text rest:
 * the blank alone, not a tab or a line end. Lengths and columns are counted in bytes, so a
 * multi-byte UTF-8 character takes several columns. trim and characters_in_columns return pieces
 * of the caller's text, valid only as long as that text is.
 */
#include "rt/text.hpp"

#include <algorithm>
#include <cstring>

namespace rt {

std::string fit(std::string_view s, std::size_t len) {
  std::string out(s.substr(0, len));
  out.resize(len, ' ');
  return out;
}

std::size_t len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

std::string_view trim(std::string_view s) { return s.substr(0, len_trim(s)); }

std::string adjustl(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && s[first] == ' ') ++first;
  // The blanks dropped in front are put back behind by the resize: "  ab " becomes "ab   ", still
  // five characters.
  std::string out(s.substr(first));
  out.resize(s.size(), ' ');
  return out;
}

std::string adjustr(std::string_view s) {
  const std::size_t n = len_trim(s);
  return std::string(s.size() - n, ' ') + std::string(s.substr(0, n));
}

bool same_text(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  if (a.substr(0, common) != b.substr(0, common)) return false;
  // The common part is equal by now, so only blanks in the longer side's tail keep the two the
  // same: "ab" matches "ab  " but not "ab c".
  const std::string_view rest = a.size() > b.size() ? a.substr(common) : b.substr(common);
  return len_trim(rest) == 0;
}

std::size_t line_ends(std::string_view text) {
  // 16 bytes at a time (one SSE2 register): each byte lane of the counter
  // takes one per line end (a match compares to -1, which subtracted adds
  // 1), for at most 255 blocks before the lanes are summed, so that no lane
  // wraps.
  typedef unsigned char bytes16 __attribute__((vector_size(16)));
  constexpr std::size_t width = 16, most_blocks = 255;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t count = 0, at = 0;
  while (n - at >= width) {
    bytes16 lanes{};
    const std::size_t blocks = std::min((n - at) / width, most_blocks);
    for (std::size_t b = 0; b < blocks; ++b, at += width) {
      bytes16 chunk;
      // Copied rather than read through a cast pointer, since p + at need not be aligned to 16
      // bytes.
      std::memcpy(&chunk, p + at, width);
      lanes -= reinterpret_cast<bytes16>(chunk == '\n');
    }
    for (std::size_t k = 0; k < width; ++k) count += lanes[k];
  }
  for (; at < n; ++at) count += p[at] == '\n' ? 1 : 0;
  return count;
}

bool contains(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  return ::memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

std::string to_lower(std::string_view s) {
  std::string out;
  to_lower_into(s, out);
  return out;
}

void to_lower_into(std::string_view s, std::string& out) {
  out.assign(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string shown(std::string_view s, bool keep_tabs) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    // Unsigned, so that bytes from 0x80 up (UTF-8) do not compare as negative and pass through
    // unchanged.
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = c == '\n' || (keep_tabs && c == '\t');
    if ((c < 0x20 && !kept) || c == 0x7f) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string quoted(std::string_view s) {
  // Built by appending: "'" + std::string(s) + "'" trips a false -Wrestrict
  // warning in g++ 12.
  std::string q;
  q.reserve(s.size() + 2);
  q += '\'';
  q.append(s);
  q += '\'';
  return q;
}

std::string expand_tabs(std::string_view s, std::size_t first_column) {
  constexpr std::size_t tab_stop = 8;
  std::string out;
  out.reserve(s.size() + tab_stop);
  for (const char c : s) {
    if (c != '\t') {
      out += c;
      continue;
    }
    const std::size_t column = first_column + out.size();
    // A tab at column 10 gives 8 - 2 = 6 blanks and reaches 16; one already on a stop gives a full
    // 8.
    out.append(tab_stop - column % tab_stop, ' ');
  }
  return out;
}

// Walks the line with a 0-based column. In "a\tb" the tab moves it from 1 to 8, so columns 9 to 9
// give "b". The tab stop must stay equal to that of expand_tabs.
std::string_view characters_in_columns(std::string_view line, std::size_t first, std::size_t last) {
  constexpr std::size_t tab_stop = 8;
  const std::size_t first_column = first > 0 ? first - 1 : 0;
  std::size_t from = line.size(), to = line.size(), column = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    // The line's size stands for "not found yet"; a tab that begins before the first column is
    // left out even if its blanks reach into the range.
    if (from == line.size() && column >= first_column) from = k;
    if (column >= last) {
      to = k;
      break;
    }
    column = line[k] == '\t' ? column + tab_stop - column % tab_stop : column + 1;
  }
  // With last before first, the loop stops before from is set, and the result is empty instead of
  // a wrapped length.
  return line.substr(from, from < to ? to - from : 0);
}

}  // namespace rt
