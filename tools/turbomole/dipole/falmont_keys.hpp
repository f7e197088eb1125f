// The input of falmont: the four namelist groups it reads from standard
// input, in this order: &control (workdir, fcal, bdelta, edelta, delta,
// ndipl), &calmodes (allmodes, bmode, emode), &inputfile (fcoord, fmodes,
// fdush, fforce, fredmas) and &outputfile (dfile, flog).
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "rt/namelist.hpp"
#include "rt/text.hpp"

namespace falmont {

// The file names of the groups, held whole however long their paths.
inline constexpr std::size_t name_length = rt::file_name_capacity;

// A key nothing was assigned to keeps this value, so that it can be told
// from one given blank or zero.
inline const std::string unset_text(name_length, '\0');
inline constexpr int unset_integer = std::numeric_limits<int>::min();

struct Keys {
  // &control
  std::string workdir = unset_text;
  std::string fcal = unset_text.substr(0, 4);
  int bdelta = unset_integer;
  int edelta = unset_integer;
  double delta = std::numeric_limits<double>::quiet_NaN();
  int ndipl = 1;
  // &calmodes; an absent allmodes is false
  bool allmodes = false;
  int bmode = unset_integer;
  int emode = unset_integer;
  // &inputfile
  std::string fcoord = unset_text;
  std::string fmodes = unset_text;
  std::string fdush = unset_text;
  std::string fforce = unset_text;
  std::string fredmas = std::string(name_length, ' ');
  // &outputfile
  std::string dfile = unset_text;
  std::string flog = unset_text;

  bool dush_path() const { return fcal == "DUSH"; }
};

// The four groups, in the order they are read: every key of k by its name,
// type and declared length.
std::vector<rt::Namelist> key_groups(Keys& k);

}  // namespace falmont
