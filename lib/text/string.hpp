// The module string: text functions, counts and index lists such as '1,3-5'.
// A function that returns text returns it at the length stated beside it
// (the length of its argument unless said otherwise), padded with blanks.
#pragma once

#include <string>
#include <string_view>

#include "rt/array.hpp"

namespace string {

// The number of characters of the decimal form of i, a minus sign included.
int len_number(int i);

// The number of blanks before the first non-blank character; 0 for a blank
// text.
int number_of_lspace(std::string_view c);

// The number of non-overlapping occurrences of all of a in words.
int number_of_chars(std::string_view words, std::string_view a);

// The number of runs of non-blank characters (the same as lib::number_of_words).
int number_of_words(std::string_view words);

std::string strlowcase(std::string_view input_string);
std::string strupcase(std::string_view input_string);
// The first character in capitals when it is a small letter; the rest as it is.
std::string strupcasefirst(std::string_view input_string);

// len(c) * n characters: c with every tab replaced by n blanks (n >= 1).
std::string tab2space(std::string_view c, int n);

// len(c) * len(b) characters: the trimmed c with every occurrence of a
// replaced by b.
std::string substr(std::string_view c, std::string_view a, std::string_view b);

// The last word of the text; the whole left-adjusted text when it holds one
// word; blank when the text is blank.
std::string last_word(std::string_view input_string);

// c: elements separated by commas or blanks, each a number or a range i1-i2.
// n: how many indices the list stands for (a range below its start adds none).
void get_list_number(std::string_view c, int& n);
// idx(1..n): the indices in list order, ranges expanded upward. Entries past
// the last index are left as they were; more indices than n is an index
// error (exit 2), and a word that is not an integer a read error (exit 2).
void get_list_elements(std::string_view c, int n, rt::View<int, 1> idx);

}  // namespace string
