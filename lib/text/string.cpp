/*
 * Counts, edits and splits blank-padded text, and turns index lists into integers. The functions
 * that replace or extract text build their result freely and then bring it to a fixed length
 * computed from the argument sizes. Counting and expanding an index list share one path:
 * list_words splits the list, is_range picks out the ranges and read_range gives their ends. The
 * count from get_list_number is therefore the n that get_list_elements needs for the same list.
 */
#include "text/string.hpp"

#include <span>
#include <vector>

#include "rt/list_input.hpp"
#include "rt/text.hpp"
#include "text/string_utility.hpp"
#include "text/text_utilities.hpp"

namespace string {

int len_number(int i) { return static_cast<int>(std::to_string(i).size()); }

int number_of_lspace(std::string_view c) {
  // The loop below has no end test of its own; a blank text must leave here or it would run past
  // the last character.
  if (rt::is_blank(c)) return 0;
  int n = 0;
  while (c[static_cast<std::size_t>(n)] == ' ') ++n;
  return n;
}

int number_of_chars(std::string_view words, std::string_view a) {
  const std::size_t w = rt::len_trim(words);
  const std::size_t la = a.size();
  if (w == 0 || w < la) return 0;
  int count = 0;
  // The window may reach into the trailing blanks of words, not past its end.
  std::size_t p = 1;
  while (p <= w && p + la - 1 <= words.size()) {
    if (words.substr(p - 1, la) == a) {
      ++count;
      // Stepping over the whole match keeps matches from overlapping: "aa" in "aaa" counts once.
      // An empty a matches at every position, so p must still move by 1 for the loop to end.
      p += la > 0 ? la : 1;
    } else {
      ++p;
    }
  }
  return count;
}

int number_of_words(std::string_view words) { return lib::number_of_words(words); }

std::string strlowcase(std::string_view input_string) { return string_utility::strlowcase(input_string); }

std::string strupcase(std::string_view input_string) { return string_utility::strupcase(input_string); }

std::string strupcasefirst(std::string_view input_string) {
  std::string out(input_string);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string tab2space(std::string_view c, int n) {
  const std::size_t length = n > 0 ? c.size() * static_cast<std::size_t>(n) : 0;
  std::string out;
  out.reserve(length);
  for (char ch : c) {
    if (ch == '\t')
      out.append(static_cast<std::size_t>(n > 0 ? n : 0), ' ');
    else
      out.push_back(ch);
  }
  // For n >= 1 no character yields more than n, so this only pads: "a", tab, "b" with n = 4 gives
  // 6 characters in a field of 12.
  return rt::fit(out, length);
}

std::string substr(std::string_view c, std::string_view a, std::string_view b) {
  const std::size_t w = rt::len_trim(c);
  const std::size_t la = a.size();
  std::string out;
  std::size_t p = 1;
  while (p <= w) {
    if (la > 0 && p + la - 1 <= w && c.substr(p - 1, la) == a) {
      out.append(b);
      p += la;
    } else {
      out.push_back(c[p - 1]);
      ++p;
    }
  }
  return rt::fit(out, c.size() * b.size());
}

std::string last_word(std::string_view input_string) {
  // The views text and word point into adjusted, which must outlive them.
  const std::string adjusted = rt::adjustl(input_string);
  const std::string_view text = rt::trim(adjusted);
  const std::size_t blank = text.rfind(' ');
  const std::string_view word = blank == std::string_view::npos ? text : text.substr(blank + 1);
  return rt::fit(word, input_string.size());
}

namespace {

// The words of an index list: commas become blanks, and the words are taken
// with the free-format reader, each at the length of the list.
std::vector<std::string> list_words(std::string_view c) {
  std::string work(c.size(), ' ');
  int info = 0;
  lib::str_replace(",", " ", c, work, info);
  std::vector<std::string> words(static_cast<std::size_t>(lib::number_of_words(work)), std::string(c.size(), ' '));
  // The words were counted beforehand, so the reader gets exactly one target per word.
  if (!words.empty()) rt::read_list(work, rt::chars(std::span<std::string>(words), c.size()));
  return words;
}

bool is_range(const std::string& word) { return word.find('-') != std::string::npos; }

// A range i1-i2 is read as two integers once its "-" is a blank.
void read_range(std::string word, int& i1, int& i2) {
  int info = 0;
  lib::str_replace("-", " ", word, word, info);
  rt::read_list(word, i1, i2);
}

}  // namespace

void get_list_number(std::string_view c, int& n) {
  n = 0;
  for (const std::string& word : list_words(c)) {
    if (!is_range(word)) {
      ++n;
      continue;
    }
    int i1 = 0, i2 = 0;
    read_range(word, i1, i2);
    // Without the test a descending range such as 5-2 would subtract 2 from the count.
    if (i2 >= i1) n += i2 - i1 + 1;
  }
}

void get_list_elements(std::string_view c, int n, rt::View<int, 1> idx) {
  int filled = 0;
  const auto store = [&](int index) {
    ++filled;
    // Checked before the write, so a list that is too long leaves the first n entries filled and
    // touches nothing beyond them.
    if (filled > n) rt::detail::index_out_of_range(idx.name(), 1, filled, 1, n);
    idx(idx.lbound(1) + filled - 1) = index;
  };
  for (const std::string& word : list_words(c)) {
    if (!is_range(word)) {
      int single = 0;
      rt::read_list(word, single);
      store(single);
      continue;
    }
    int i1 = 0, i2 = 0;
    read_range(word, i1, i2);
    for (int k = i1; k <= i2; ++k) store(k);
  }
}

}  // namespace string
