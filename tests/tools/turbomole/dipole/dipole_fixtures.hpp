// Small files in the layouts falquin and falbrek read: a displacement list,
// an excited-state output with its transition-dipole blocks, and an outside
// Duschinsky program's output. Numbers are written with printf.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace dipole_fixtures {

using Vec3 = std::array<double, 3>;

// A displacement list: nine labelled header records, "orig", then for each
// step (outer) and mode (inner) the plus and the minus name. step_field is
// what stands from column 17 on in record 5.
inline std::string list_text(int bmode, int emode, int bdelta, int edelta, const std::string& step_field, int ndipl,
                             const std::vector<std::string>& names) {
  char buf[64];
  const auto record = [&](const char* label, int v) {
    std::snprintf(buf, sizeof buf, "%s%10d\n", label, v);
    return std::string(buf);
  };
  std::string t = record("Begin      Mode:", bmode) + record("End        Mode:", emode) +
                  record("Begin      Mode:", bdelta) + record("End        Mode:", edelta) + "Delta          :" +
                  step_field + "\n" + record("Number of atoms:", 4) + record("Number of modes:", 6) +
                  record("Number of files:", (emode - bmode + 1) * (edelta - bdelta + 1) * 2 + 1) +
                  record("Excited   state:", ndipl) + "orig\n";
  for (const std::string& n : names) t += n + "\n";
  return t;
}

// The names of steps bdelta..edelta and modes bmode..emode, as falmont
// orders them.
inline std::vector<std::string> list_names(int bmode, int emode, int bdelta, int edelta) {
  std::vector<std::string> names;
  for (int k = bdelta; k <= edelta; ++k)
    for (int j = bmode; j <= emode; ++j) {
      const std::string tail = std::to_string(j) + "_s" + std::to_string(k);
      names.push_back("p" + tail);
      names.push_back("m" + tail);
    }
  return names;
}

struct ExcitedState {
  Vec3 velocity;
  Vec3 length;
};

// An excited-state output: per state its velocity-form block, then its
// length-form block; each block is the marker line, an empty line and the
// x, y, z rows. The output ends with escf's closing line, unless closed is
// false.
inline std::string escf_text(const std::vector<ExcitedState>& states, bool closed = true) {
  std::string t = " escf: excitation energies and transition moments\n\n";
  char buf[96];
  const auto block = [&](const char* marker, const Vec3& v) {
    t += std::string(" ") + marker + ":\n\n";
    const char* axis[3] = {"x", "y", "z"};
    for (int c = 0; c < 3; ++c) {
      std::snprintf(buf, sizeof buf, " %s   %18.12f\n", axis[c], v[static_cast<std::size_t>(c)]);
      t += buf;
    }
    t += "\n";
  };
  for (std::size_t s = 0; s < states.size(); ++s) {
    t += ' ';
    t += std::to_string(s + 1);
    t += " singlet a excitation\n\n";
    block("Electric transition dipole moment (velocity rep.)", states[s].velocity);
    block("Electric transition dipole moment (length rep.)", states[s].length);
    t += " Magnetic transition dipole moment / i:\n\n";
  }
  if (closed) t += "\n   ****  escf : all done  ****\n\n";
  return t;
}

// The output of an outside Duschinsky program as falbrek reads it: the atom
// count on record 3, any integer on record 4, nine more records, one line per
// vibration (frequency in columns 28 to 34, displacement in columns 50 to
// 66), then the heading "Dushin Matrix S", a line, and per row of the 3N x 3N
// matrix a label line and the row in fields of "(F8.4,2X)". freq_fields are
// the seven columns of each frequency as they stand in the file.
inline std::string duschinsky_text(int natom, int record4, const std::vector<std::string>& freq_fields,
                                   const std::vector<double>& displacement, const std::vector<std::vector<double>>& s,
                                   const std::string& before_heading = "") {
  std::string t = " Duschinsky analysis\n\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%5d   number of atoms\n%5d   number of modes\n", natom, record4);
  t += buf;
  for (int i = 5; i <= 13; ++i) t += " header line " + std::to_string(i) + "\n";
  for (std::size_t i = 0; i < freq_fields.size(); ++i) {
    std::string line(66, ' ');
    const std::string label = " mode " + std::to_string(i + 1);
    line.replace(0, label.size(), label);
    line.replace(27, 7, freq_fields[i]);
    line.replace(36, 4, "cm-1");
    std::snprintf(buf, sizeof buf, "%17.6f", displacement[i]);
    line.replace(49, 17, buf);
    t += line + "\n";
  }
  t += before_heading;
  t += "\nDushin Matrix S (rows: state 1 modes, columns: state 2 modes)\n";
  t += " columns 1 ...\n";
  for (std::size_t i = 0; i < s.size(); ++i) {
    t += " row " + std::to_string(i + 1) + "\n";
    for (double v : s[i]) {
      std::snprintf(buf, sizeof buf, "%8.4f  ", v);
      t += buf;
    }
    t += "\n";
  }
  return t;
}

}  // namespace dipole_fixtures
