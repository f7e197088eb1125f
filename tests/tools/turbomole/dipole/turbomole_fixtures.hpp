// Small Turbomole files in the layouts the dipole tools read: a coordinate
// file, a normal-mode file and a vibrational-analysis output, and a molecule
// made of them for falmont. The numbers are written with printf, so that
// what the readers make of them can be checked against the values the test
// chose.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace turbomole_fixtures {

inline std::string printf_real(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

struct Atom {
  std::string symbol;  // as the file writes it
  double x, y, z;      // bohr
  double mass;         // amu, for the vibrational analysis
};

// "$coord", one row per atom, "$end".
inline std::string coord_text(const std::vector<Atom>& atoms) {
  std::string t = "$coord\n";
  for (const Atom& a : atoms)
    t += printf_real("%20.14f", a.x) + "  " + printf_real("%20.14f", a.y) + "  " + printf_real("%20.14f", a.z) +
         "      " + a.symbol + "\n";
  return t + "$end\n";
}

// A normal-mode file: n3 rows, each starting on a new record and holding its
// n3 values five to a record after five columns of row and record numbers.
inline std::string modes_text(int n3, const std::function<double(int row, int k)>& value) {
  std::string t = "$vibrational normal modes\n";
  for (int row = 1; row <= n3; ++row)
    for (int first = 1, rec = 1; first <= n3; first += 5, ++rec) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%3d%2d", row % 1000, rec % 100);
      t += prefix;
      for (int k = first; k <= std::min(first + 4, n3); ++k) t += printf_real("%15.10f", value(row, k));
      t += "\n";
    }
  return t + "$end\n";
}

// A vibrational-analysis output: the masses under "ATOMIC WEIGHTS", then per
// block of (up to) six modes its "frequency" record and, 3N + 12 records
// below it, its reduced masses; optionally the closing "force : all done".
inline std::string aoforce_text(const std::vector<Atom>& atoms, const std::vector<std::vector<double>>& freq,
                                const std::vector<std::vector<double>>& redmas, bool end_marker) {
  const int n3 = 3 * static_cast<int>(atoms.size());
  std::string t =
      " TURBOMOLE V5-9-0\n\n            ==============================================================\n"
      "            ATOMIC WEIGHTS (average over the natural occurance of isotops)\n"
      "            ==============================================================\n"
      "            ('*' denotes special isotop !)\n";
  for (std::size_t a = 0; a < atoms.size(); ++a) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%15zu     %-2s %17.5f\n", a + 1, atoms[a].symbol.c_str(), atoms[a].mass);
    t += buf;
  }
  t += "\n          NORMAL MODES and VIBRATIONAL FREQUENCIES (cm**(-1))\n\n";
  for (std::size_t b = 0; b < freq.size(); ++b) {
    t += "\n       mode\n\n     frequency      ";
    for (double v : freq[b]) t += printf_real("%9.2f", v);
    t += "\n\n     symmetry\n\n        IR\n|dDIP/dQ|   (a.u.)\nintensity (km/mol)\nintensity (  %   )\n\n"
         "       RAMAN\n\n";
    for (int r = 1; r <= n3; ++r) t += "  1   c           x   0.10000\n";
    t += "\nreduced mass(g/mol) ";
    for (double v : redmas[b]) t += printf_real("%9.3f", v);
    t += "\n";
  }
  if (end_marker) t += "\n\n   ****  force : all done  ****\n";
  return t;
}


using test_support::lines_of;

struct Geometry {
  std::vector<std::string> symbol;
  std::vector<std::array<double, 3>> x;
};

// A coordinate file as falmont writes it: "$coord", one 72-column row per
// atom, "$user-defined bonds", "$end".
inline Geometry read_geometry(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  Geometry g;
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "$coord");
  while (std::getline(in, line) && !line.empty() && line[0] != '$') {
    EXPECT_EQ(line.size(), 72u) << line;
    std::istringstream row(line);
    std::array<double, 3> x{};
    std::string s;
    row >> x[0] >> x[1] >> x[2] >> s;
    g.x.push_back(x);
    g.symbol.push_back(s);
  }
  EXPECT_EQ(line, "$user-defined bonds");
  std::getline(in, line);
  EXPECT_EQ(line, "$end");
  return g;
}

// A formaldehyde-like molecule (bohr, amu) with made-up modes: the Turbomole
// files falmont reads in the tests.
inline const std::vector<Atom> h2co = {
    {"c", 0.0, 0.0, -1.1402210234, 12.01115},
    {"o", 0.0, 0.0, 1.1432867455, 15.99491},
    {"h", 0.0, 1.7706912345, -2.2385120981, 1.00797},
    {"h", 0.0, -1.7706912345, -2.2385120981, 1.00797},
};

// Mode coefficients with ten decimals, so that the file holds them exactly.
inline double mode_coefficient(int row, int k) { return std::round(std::sin(0.37 * row + 1.1 * k) * 1e10) / 1e10; }

inline const std::vector<std::vector<double>> h2co_freq = {{0, 0, 0, 0, 0, 0},
                                                           {1198.45, 1279.59, 1563.10, 1849.95, 2916.63, 2967.66}};
inline const std::vector<std::vector<double>> h2co_redmas = {{5.5, 5.5, 5.5, 5.5, 5.5, 5.5},
                                                             {1.366, 1.116, 2.751, 8.212, 1.046, 1.101}};

inline void write_h2co_turbomole_files(const test_support::ScratchDir& dir) {
  dir.write("coord", coord_text(h2co));
  dir.write("modes", modes_text(12, mode_coefficient));
  dir.write("aoforce.out", aoforce_text(h2co, h2co_freq, h2co_redmas, true));
}

// falmont's four input groups.
inline std::string falmont_input(const std::string& control, const std::string& calmodes, const std::string& inputfile,
                                 const std::string& outputfile = "dfile = 'pelvark.out', flog = 'log'") {
  return "&control " + control + " /\n&calmodes " + calmodes + " /\n&inputfile " + inputfile + " /\n&outputfile " +
         outputfile + " /\n";
}

inline const std::string turbomole_input_files = "fcoord = 'coord', fmodes = 'modes', fforce = 'aoforce.out'";

}  // namespace turbomole_fixtures
