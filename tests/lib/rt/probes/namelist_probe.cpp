// Reads namelist groups the way the programs read their input, so that the
// tests can see exit statuses and messages as a user would:
//   namelist_probe <file or -> <group>...
// reads the groups in the order given from the file (or standard input) and
// prints every variable after each group.
#include <cstdio>
#include <string>

#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/namelist.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    if (args.empty()) rt::stop("usage: namelist_probe <file or -> <group>...", 1);
    int natom = 0;
    bool if_symm = false;
    std::string modify_mode = rt::fit("", 5);
    rt::Array<double, 1> mass_atom("mass_atom", 4);
    mass_atom.fill(0.0);
    rt::Array<std::string, 1> ffreq("ffreq", 2);
    ffreq.fill(rt::fit("", 200));
    std::string fout = rt::fit("", 200);

    rt::Namelist control("control");
    control.add("natom", natom).add("if_symm", if_symm).add("modify_mode", modify_mode, 5);
    rt::Namelist calmodes("calmodes");
    calmodes.add("mass_atom", mass_atom);
    rt::Namelist inputfile("inputfile");
    inputfile.add("ffreq", ffreq, 200);
    rt::Namelist outputfile("outputfile");
    outputfile.add("fout", fout, 200);

    int unit = rt::stdin_unit;
    if (args[0] != "-") {
      unit = rt::get_free_fid();
      rt::open_read(unit, args[0]);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "control") control.read(unit);
      else if (args[i] == "calmodes") calmodes.read(unit);
      else if (args[i] == "inputfile") inputfile.read(unit);
      else if (args[i] == "outputfile") outputfile.read(unit);
      else rt::stop("unknown group " + args[i], 1);
      std::printf("after %s: natom=%d if_symm=%c modify_mode=[%s] mass_atom=%g,%g,%g,%g ffreq=[%s],[%s] fout=[%s]\n",
                  args[i].c_str(), natom, if_symm ? 'T' : 'F', modify_mode.c_str(), mass_atom(1), mass_atom(2),
                  mass_atom(3), mass_atom(4), std::string(rt::trim(ffreq(1))).c_str(),
                  std::string(rt::trim(ffreq(2))).c_str(), std::string(rt::trim(fout)).c_str());
    }
  });
}
