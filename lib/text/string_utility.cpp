/*
 * Thin forwarders to rt that return new strings, leaving the viewed text unchanged.
 */
#include "text/string_utility.hpp"

#include "rt/text.hpp"

namespace string_utility {

// str_delete lowers both sides of its comparison through this.
std::string strlowcase(std::string_view input_string) { return rt::to_lower(input_string); }

std::string strupcase(std::string_view input_string) { return rt::to_upper(input_string); }

}  // namespace string_utility
