// Runs the input check as the program does, for the tests to see its
// messages and exit status:
//   check_probe <input file> <natom>
// reads the group kvx from the file, checks it against the atom count and,
// when the check passes, prints the type of each added and deleted
// coordinate whose switch is on.
#include <string>
#include <vector>

#include "kvx/reading/check.hpp"
#include "kvx/reading/input_data.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.size() != 2) rt::stop("usage: check_probe <input file> <natom>", 1);
    input_data::InputData keys;
    input_data::init(keys);
    keys.finp = rt::fit(args[0], input_data::file_name_len);
    input_data::read_input(keys);
    kvx::check(keys, std::stoi(args[1]));
    std::string line = "passed; added:";
    if (keys.if_add_int_coord)
      for (int i = 1; i <= keys.n_add_int_coord; ++i) line += " " + keys.def_add_int_type(i);
    line += "; deleted:";
    if (keys.if_del_int_coord)
      for (int i = 1; i <= keys.n_del_int_coord; ++i) line += " " + keys.def_del_int_type(i);
    rt::write_line(rt::stdout_unit, line);
  });
}
