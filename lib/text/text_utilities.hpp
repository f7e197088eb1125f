// The text layer every program of the suite shares: tests on words, case
// changes, removal of blanks and of words, word counts and replacement.
//
// Texts have the length their holder declared (the std::string's size) and
// are padded with blanks on the right; only the space character is a blank,
// a tab is an ordinary character. Routines that change a text in place keep
// its length.
#pragma once

#include <string>
#include <string_view>

namespace lib {

// Every capital A to Z becomes its small letter; nothing else changes.
void lowercase(std::string& string);

// Removes every blank; the rest keeps its order from position 1, the end is
// padded with blanks.
void del_space(std::string& a);

// Removes every occurrence of the trimmed word from the trimmed string,
// letters compared without regard to case. A blank word, or a string shorter
// than the word, leaves the string as it was.
void str_delete(std::string& string, std::string_view word);

// Replaces original_str (all of its length, trailing blanks included) by
// replaced_str in original_word and leaves the result, cut or padded to its
// own length, in replaced_word. The two may be the same variable.
// info: -1 when original_str or replaced_str is empty or original_word is
// blank (replaced_word is then untouched); otherwise 0 when the last search
// found nothing, or the position of the last replacement when it reached the
// end of the text.
void str_replace(std::string_view original_str, std::string_view replaced_str,
                 std::string_view original_word, std::string& replaced_word, int& info);

// Both left-adjust a in place, whatever the result; true when a is not blank
// and every character up to its last non-blank is a digit (a letter).
bool is_number(std::string& a);
bool is_letter(std::string& a);

// The number of runs of non-blank characters; 0 for a blank text.
int number_of_words(std::string_view words);

}  // namespace lib
