// Case changes of the module string_utility; the module string holds the same
// two operations, and both copies belong to the library.
#pragma once

#include <string>
#include <string_view>

namespace string_utility {

// input_string with every capital replaced by its small letter.
std::string strlowcase(std::string_view input_string);
// input_string with every small letter replaced by its capital.
std::string strupcase(std::string_view input_string);

}  // namespace string_utility
