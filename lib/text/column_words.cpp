#include "text/column_words.hpp"

namespace lib {

int first_unreadable_field(std::string_view record, std::span<const std::size_t> widths) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    const std::string_view field = at < record.size() ? record.substr(at, widths[k]) : std::string_view();
    at += widths[k];
    // A text field keeps the blanks after its word (a label in a wider
    // field); blanks inside the word split it.
    const std::size_t word = field.find_first_not_of(' ');
    const std::size_t last = field.find_last_not_of(' ');
    const bool one_word = word != std::string_view::npos &&
                          field.substr(word, last - word + 1).find(' ') == std::string_view::npos &&
                          field.find('*') == std::string_view::npos;
    const bool separated = k == 0 || word != 0;
    if (!one_word || !separated) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace lib
