#include "file/line_search.hpp"

#include "rt/list_input.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/string.hpp"
#include "text/text_utilities.hpp"

namespace lib {

namespace {

bool read_into(int fid, std::string& line) { return rt::read_line(fid, line, line.size()); }

bool contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

// The word the blank-free searches look for: the trimmed word without blanks.
std::string blank_free_word(std::string_view word) {
  std::string w(word);
  del_space(w);
  return std::string(rt::trim(w));
}

bool contains_blank_free(std::string_view line, std::string_view compact_word) {
  std::string compact(line);
  del_space(compact);
  return contains(compact, compact_word);
}

// The first word of a line as the free-format reader takes a text value (at
// most 200 characters). A blank line, or one that opens with a comma or a
// slash, has no first word and gives a blank text.
std::string first_free_format_word(std::string_view line) {
  constexpr std::size_t word_length = 200;
  std::string word(word_length, ' ');
  rt::ListReader reader(line);
  if (reader.read_status(rt::chars(word, word_length)) != rt::iostat_ok) return std::string(word_length, ' ');
  return word;
}

template <class Test>
bool search_forward(int fid, std::string& line, Test matches) {
  while (read_into(fid, line))
    if (matches(line)) return true;
  return false;
}

// Reads from the top and stops at the count-th line that passes the test.
template <class Test>
bool read_to_match(int fid, int count, std::string& line, Test matches) {
  int seen = 0;
  while (read_into(fid, line))
    if (matches(line) && ++seen == count) return true;
  return false;
}

}  // namespace

void get_free_fid(int& fid) { fid = rt::get_free_fid(); }

int number_of_lines(int fid) {
  std::size_t length = 0;
  int n = 0;
  while (rt::skip_record(fid, length)) ++n;
  return n;
}

bool search_word(int fid, int i, int j, std::string_view word, std::string& line) {
  if (i <= j && (i < 1 || static_cast<std::size_t>(j) > line.size()))
    rt::runtime_error("substring line(" + std::to_string(i) + ":" + std::to_string(j) +
                      ") out of bounds 1:" + std::to_string(line.size()) + " in search_word");
  return search_forward(fid, line, [&](const std::string& l) {
    const std::string_view columns =
        i <= j ? std::string_view(l).substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1))
               : std::string_view();
    return rt::same_text(columns, word);
  });
}

bool search_word_free(int fid, std::string_view word, std::string& line) {
  return search_forward(fid, line, [&](const std::string& l) { return contains(l, word); });
}

bool search_word_free_ignorecase(int fid, std::string_view cword, std::string& cline) {
  const std::string small_word = string::strlowcase(cword);
  return search_forward(fid, cline, [&](const std::string& l) { return contains(string::strlowcase(l), small_word); });
}

bool search_word_del_space(int fid, std::string_view word, std::string& line) {
  const std::string compact_word = blank_free_word(word);
  return search_forward(fid, line, [&](const std::string& l) { return contains_blank_free(l, compact_word); });
}

bool search_word_first_letter(int fid, std::string& line) {
  return search_forward(fid, line, [](const std::string& l) {
    const char c = first_free_format_word(l)[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

bool search_word_first_number(int fid, std::string& line) {
  return search_forward(fid, line, [](const std::string& l) {
    std::string word = first_free_format_word(l);
    return is_number(word);
  });
}

bool search_word_free_last(int fid, std::string_view word, std::string& line) {
  const auto matches = [&](const std::string& l) { return contains(l, word); };
  rt::rewind(fid);
  int count = 0;
  while (read_into(fid, line))
    if (matches(line)) ++count;
  if (count == 0) return false;
  rt::rewind(fid);
  return read_to_match(fid, count, line, matches);
}

bool search_word_last_del_space(int fid, std::string_view word, std::string& line) {
  const std::string compact_word = blank_free_word(word);
  const auto matches = [&](const std::string& l) { return contains_blank_free(l, compact_word); };
  rt::rewind(fid);
  std::string work(line.size(), ' ');
  int count = 0;
  while (read_into(fid, work))
    if (matches(work)) ++count;
  del_space(work);
  line = std::move(work);
  rt::rewind(fid);
  if (count == 0) return false;
  return read_to_match(fid, count, line, matches);
}

bool search_word_back_free(int fid, std::string_view word, std::string& line) {
  for (;;) {
    // Stepping back before line 1 leaves the unit where it is, so once line 1
    // has been tested without a match the search ends instead of testing it
    // forever.
    const bool testing_line_one = rt::line_position(fid) == 0;
    const bool read = read_into(fid, line);
    rt::backspace(fid);
    rt::backspace(fid);
    if (!read) return false;
    if (contains(line, word)) return true;
    if (testing_line_one) return false;
  }
}

}  // namespace lib
