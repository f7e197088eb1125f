/*
 * Describes falmont's input as namelist groups built over one Keys object, appended in the order
 * they are read.
 */
#include "tools/turbomole/dipole/falmont_keys.hpp"

namespace falmont {

std::vector<rt::Namelist> key_groups(Keys& k) {
  std::vector<rt::Namelist> groups;
  // Room for all four groups keeps the references from emplace_back valid as later ones are
  // appended.
  groups.reserve(4);
  rt::Namelist& control = groups.emplace_back("control");
  // The 4 for fcal matches its default's length and the "DUSH" that dush_path compares against.
  control.add("workdir", k.workdir, name_length)
      .add("fcal", k.fcal, 4)
      .add("bdelta", k.bdelta)
      .add("edelta", k.edelta)
      .add("delta", k.delta)
      .add("ndipl", k.ndipl);
  rt::Namelist& calmodes = groups.emplace_back("calmodes");
  calmodes.add("allmodes", k.allmodes).add("bmode", k.bmode).add("emode", k.emode);
  rt::Namelist& inputfile = groups.emplace_back("inputfile");
  // Unlike its neighbours, fredmas defaults to blanks, so omitting it looks the same as giving it
  // blank.
  inputfile.add("fcoord", k.fcoord, name_length)
      .add("fmodes", k.fmodes, name_length)
      .add("fdush", k.fdush, name_length)
      .add("fforce", k.fforce, name_length)
      .add("fredmas", k.fredmas, name_length);
  rt::Namelist& outputfile = groups.emplace_back("outputfile");
  outputfile.add("dfile", k.dfile, name_length).add("flog", k.flog, name_length);
  return groups;
}

}  // namespace falmont
