#include "text/text_utilities.hpp"

#include <algorithm>

#include "rt/text.hpp"
#include "text/string_utility.hpp"

namespace lib {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The 1-based position of pattern in text at or after position from, 0 when
// there is none (an empty pattern is found at once).
std::size_t position_of(std::string_view text, std::string_view pattern, std::size_t from) {
  if (from > text.size() + 1) return 0;
  const std::size_t p = text.find(pattern, from - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

template <class Allowed>
bool adjusted_text_is(std::string& a, Allowed allowed) {
  a = rt::adjustl(a);
  const std::size_t m = rt::len_trim(a);
  if (m == 0) return false;
  for (std::size_t k = 0; k < m; ++k)
    if (!allowed(a[k])) return false;
  return true;
}

}  // namespace

void lowercase(std::string& string) { string = rt::to_lower(string); }

void del_space(std::string& a) {
  const auto kept_end = std::remove(a.begin(), a.end(), ' ');
  std::fill(kept_end, a.end(), ' ');
}

void str_delete(std::string& string, std::string_view word) {
  const std::size_t ns = rt::len_trim(string);
  const std::size_t nw = rt::len_trim(word);
  if (ns < nw || nw == 0) return;
  const std::string wanted = string_utility::strlowcase(word.substr(0, nw));
  std::string kept;
  std::size_t p = 1;
  while (p + nw - 1 <= ns) {
    if (string_utility::strlowcase(std::string_view(string).substr(p - 1, nw)) == wanted) {
      p += nw;
    } else {
      kept.push_back(string[p - 1]);
      ++p;
    }
  }
  if (p <= ns) kept.append(string, p - 1, ns - p + 1);
  string = rt::fit(kept, string.size());
}

void str_replace(std::string_view original_str, std::string_view replaced_str,
                 std::string_view original_word, std::string& replaced_word, int& info) {
  info = 0;
  if (original_str.empty() || replaced_str.empty() || rt::is_blank(original_word)) {
    info = -1;
    return;
  }
  const std::size_t length = replaced_word.size();
  const std::size_t la = original_str.size();
  std::string work = rt::fit(original_word, length);
  // The text ends at its last non-blank within the result's length: a longer
  // original has been cut there already.
  std::size_t lc = rt::len_trim(work);
  // A replacement that holds the pattern would be found again by a search
  // from the start and never run out; such a search goes on after it instead.
  const bool resume_after = replaced_str.find(original_str) != std::string_view::npos;
  std::size_t from = 1;
  for (;;) {
    const std::size_t p = position_of(work, original_str, from);
    info = static_cast<int>(p);
    if (p == 0) break;
    std::string next = work.substr(0, p - 1);
    next.append(replaced_str);
    if (p + la > lc) {
      work = rt::fit(next, length);
      break;
    }
    next.append(work, p + la - 1, lc - (p + la) + 1);
    work = rt::fit(next, length);
    lc = rt::len_trim(work);
    from = resume_after ? p + replaced_str.size() : 1;
  }
  replaced_word = std::move(work);
}

bool is_number(std::string& a) { return adjusted_text_is(a, is_digit); }

bool is_letter(std::string& a) { return adjusted_text_is(a, is_alpha); }

int number_of_words(std::string_view words) {
  const std::size_t n = rt::len_trim(words);
  int count = 0;
  bool in_blanks = true;
  for (std::size_t k = 0; k < n; ++k) {
    if (words[k] == ' ') {
      in_blanks = true;
    } else if (in_blanks) {
      ++count;
      in_blanks = false;
    }
  }
  return count;
}

}  // namespace lib
