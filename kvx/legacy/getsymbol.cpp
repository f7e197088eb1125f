/*
 * Turns the element symbol at the start of a string into its atomic number by scanning the
 * package's element table, and stops the program when nothing matches.
 */
#include "kvx/legacy/records.hpp"
#include "kvx/legacy/small_routines.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

int getsymbol(std::string& string) {
  if (string.size() < 2) rt::detail::index_out_of_range("string", 1, 2, 1, static_cast<rt::index_t>(string.size()));
  // The caller's own string is changed: "CL" comes back as "cl", while characters past the second
  // stay as they were.
  for (std::size_t k = 0; k < 2; ++k)
    if (string[k] >= 'A' && string[k] <= 'Z') string[k] = static_cast<char>(string[k] - 'A' + 'a');
  // The lower-case form of the package's element table; the last match
  // counts.
  const Records& rec = records();
  int nat = 0;
  for (int z = 1; z <= max_element; ++z)
    if (string.compare(0, 2, rt::to_lower(rec.atsym(z))) == 0) nat = z;
  if (nat == 0) {
    rt::write_list(rt::stdout_unit, "atomic number assignment from element symbol failed");
    rt::stop("Turbomole symb lookup", rt::exit_data_error);
  }
  return nat;
}

}  // namespace legacy
