/*
 * Turns a list of atoms into the 1-based arrays the symmetry search takes, runs the search, and
 * builds separate tables to compare its results with. AtomArrays feeds both atom_images and
 * search, and id9_by_scan derives its five-index table from what atom_images returns. The group
 * table is parsed once from text, by way of operation_number, while exact_images needs only the
 * positions and operation_diagonal. Operations are numbered 1 to 8 throughout; atoms count from 1
 * in the rt arrays but from 0 in a Molecule and in the result of exact_images.
 */
#include "symmetry_fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "symmetry/point_group.hpp"

namespace symmetry_test {

rt::Array<double, 2> coordinates(const Molecule& m) {
  rt::Array<double, 2> x("x", 3, static_cast<int>(m.size()));
  for (std::size_t i = 0; i < m.size(); ++i)
    for (int c = 0; c < 3; ++c) x(c + 1, static_cast<int>(i) + 1) = m[i].r[static_cast<std::size_t>(c)];
  return x;
}

// All sizes follow from the atom count, so 4 atoms give a 12 by 12 array c. The arrays of
// representations hold eight entries, as many as D2H, the largest group in group_text, has.
Search::Search(int atoms)
    : n(atoms),
      c("c", 3 * atoms, 3 * atoms),
      ir_lw("ir_lw", 8),
      ir_hi("ir_hi", 8),
      ir_name("ir_name", 8),
      mirror("mirror", 3),
      id3("id3", 3, 3, atoms),
      id9("id9", 5, 3, atoms, 3, atoms) {}

AtomArrays::AtomArrays(const Molecule& m)
    : x(coordinates(m)), nat("nat", static_cast<int>(m.size())), mass("mass", static_cast<int>(m.size())) {
  // The loop follows the column order of x, so index i + 1 means the same atom in all three
  // arrays.
  for (std::size_t i = 0; i < m.size(); ++i) {
    nat(static_cast<int>(i) + 1) = m[i].nat;
    mass(static_cast<int>(i) + 1) = m[i].mass;
  }
}

AtomImages atom_images(const Molecule& m, double tol) {
  const int n = static_cast<int>(m.size());
  AtomArrays a(m);
  // Row 3 * (a - 1) + k of jreln3 belongs to direction k of atom a: y of atom 2 is row 5.
  AtomImages images{rt::Array<int, 2>("jreln", n, 8), rt::Array<int, 2>("jreln3", 3 * n, 8)};
  lib::search_op1(n, a.x, a.nat, a.mass, images.jreln, images.jreln3, tol);
  return images;
}

Search search(const Molecule& m, double tol) {
  const int n = static_cast<int>(m.size());
  // The library fills the arrays of s, so they need their full sizes before the call.
  Search s(n);
  AtomArrays a(m);
  lib::point_group1(n, a.x, a.nat, a.mass, s.c, s.nr, s.ir_lw, s.ir_hi, s.ir_name, s.pgrp, s.mirror, s.id3, s.id9,
                    tol);
  return s;
}

// For each ordered pair (i, j) it looks for a registered pair (a, b) and an operation g that link
// to it. A pair without a match is registered and stands for itself, so the order of the loops
// decides which pair represents the others.
rt::Array<int, 5> id9_by_scan(const Molecule& m, double tol) {
  const int n = static_cast<int>(m.size());
  const AtomImages images = atom_images(m, tol);
  const auto& jreln = images.jreln;
  const auto& jreln3 = images.jreln3;
  // Room for the case in which no two pairs are related and all n * n are registered.
  rt::Array<int, 2> idx_symm2("idx_symm2", 2, n * n);
  rt::Array<int, 5> id9("id9 by scan", 5, 3, n, 3, n);
  int n_symm2 = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // Zero in a is read below as "no match", so each pair has to start from zeros.
      int a = 0, b = 0, g = 0;
      lib::in_coord_basis2(n, n_symm2, jreln, idx_symm2, i, j, a, b, g);
      if (a == 0) {
        // Raised before the writes because columns count from 1.
        ++n_symm2;
        idx_symm2(1, n_symm2) = i;
        idx_symm2(2, n_symm2) = j;
        a = i;
        b = j;
        // Operation 1 is E, which leaves the pair as it is.
        g = 1;
      }
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) {
          // Signed coordinate numbers: the magnitude names the coordinate, the sign tells whether
          // g flips it.
          const int t = jreln3(3 * (a - 1) + k, g);
          const int u = jreln3(3 * (b - 1) + l, g);
          id9(1, l, j, k, i) = a;
          // Takes the offset of atom i off the coordinate number: i = 2 and t = -5 give 5 - 3 = 2,
          // the y direction. This counts on g carrying atom a onto atom i.
          id9(2, l, j, k, i) = std::abs(t) - 3 * (i - 1);
          id9(3, l, j, k, i) = b;
          id9(4, l, j, k, i) = std::abs(u) - 3 * (j - 1);
          // Two flips cancel: t = -5 with u = -1 gives 1, t = -5 with u = 1 gives -1.
          id9(5, l, j, k, i) = (t > 0 ? 1 : -1) * (u > 0 ? 1 : -1);
        }
    }
  return id9;
}

int operation_number(const std::string& name) {
  static const std::map<std::string, int> numbers = {{"E", 1},   {"C2z", 2}, {"C2y", 3}, {"C2x", 4},
                                                     {"I", 5},   {"Sxy", 6}, {"Sxz", 7}, {"Syz", 8}};
  // An unknown name throws std::out_of_range, so a misspelt operation in the group text cannot
  // turn into a number.
  return numbers.at(name);
}

std::array<int, 3> operation_diagonal(int k) {
  // The diagonals of the D2h operation table.
  static const std::array<std::array<int, 3>, 8> diagonals = {{{1, 1, 1},
                                                               {-1, -1, 1},
                                                               {-1, 1, -1},
                                                               {1, -1, -1},
                                                               {-1, -1, -1},
                                                               {1, 1, -1},
                                                               {1, -1, 1},
                                                               {-1, 1, 1}}};
  // k counts from 1. For k = 0 the cast turns -1 into a huge index, so at throws for 0 just as it
  // does for 9.
  return diagonals.at(static_cast<std::size_t>(k - 1));
}

namespace {

// The group table, row by row as it is printed (A'' is written A", as the
// representation labels spell it).
struct GroupText {
  int npg;
  const char* name;
  // The order of the names fixes the order of the signs in reps.
  const char* ops;
  const char* reps;
};
const GroupText group_text[] = {
    {1, "C1", "E", "A (+)"},
    {2, "CI", "E, I", "g (+ +), u (+ -)"},
    {3, "CS(z)", "E, Sxy", "A' (+ +), A\" (+ -)"},
    {4, "CS(y)", "E, Sxz", "A' (+ +), A\" (+ -)"},
    {5, "CS(x)", "E, Syz", "A' (+ +), A\" (+ -)"},
    {6, "C2(z)", "E, C2z", "A (+ +), B (+ -)"},
    {7, "C2(y)", "E, C2y", "A (+ +), B (+ -)"},
    {8, "C2(x)", "E, C2x", "A (+ +), B (+ -)"},
    {9, "D2", "E, C2z, C2y, C2x", "A (+ + + +), B1 (+ + - -), B2 (+ - + -), B3 (+ - - +)"},
    {10, "C2V(z)", "E, C2z, Sxz, Syz", "A1 (+ + + +), A2 (+ + - -), B1 (+ - + -), B2 (+ - - +)"},
    {11, "C2V(y)", "E, C2y, Sxy, Syz", "A1 (+ + + +), A2 (+ + - -), B1 (+ - + -), B2 (+ - - +)"},
    {12, "C2V(x)", "E, C2x, Sxy, Sxz", "A1 (+ + + +), A2 (+ + - -), B1 (+ - + -), B2 (+ - - +)"},
    {13, "C2H(z)", "E, C2z, I, Sxy", "Ag (+ + + +), Bg (+ - + -), Au (+ + - -), Bu (+ - - +)"},
    {14, "C2H(y)", "E, C2y, I, Sxz", "Ag (+ + + +), Bg (+ - + -), Au (+ + - -), Bu (+ - - +)"},
    {15, "C2H(x)", "E, C2x, I, Syz", "Ag (+ + + +), Bg (+ - + -), Au (+ + - -), Bu (+ - - +)"},
    {16, "D2H", "E, C2z, C2y, C2x, I, Sxy, Sxz, Syz",
     "Ag (+ + + + + + + +), B1g (+ + - - + + - -), B2g (+ - + - + - + -), B3g (+ - - + + - - +), "
     "Au (+ + + + - - - -), B1u (+ + - - - - + +), B2u (+ - + - - + - +), B3u (+ - - + - + + -)"},
};

GroupEntry parse(const GroupText& t) {
  GroupEntry e;
  e.npg = t.npg;
  e.name = t.name;
  std::string ops = t.ops;
  // With commas turned into blanks, stream extraction splits the names: "E, C2z" gives 1 and 2.
  for (char& ch : ops)
    if (ch == ',') ch = ' ';
  std::istringstream os(ops);
  for (std::string op; os >> op;) e.ops.push_back(operation_number(op));
  // "label (+ - ...)" separated by ", "
  std::string reps = t.reps;
  std::size_t pos = 0;
  while (pos < reps.size()) {
    const std::size_t open = reps.find('(', pos);
    const std::size_t close = reps.find(')', open);
    // From the second entry on, the text before the bracket still carries the separator: ", B1 "
    // is stripped at both ends to "B1".
    std::string label = reps.substr(pos, open - pos);
    while (!label.empty() && (label.back() == ' ')) label.pop_back();
    while (!label.empty() && (label.front() == ' ' || label.front() == ',')) label.erase(0, 1);
    e.labels.push_back(label);
    std::vector<int> chars;
    // Everything but the signs is skipped, so "(+ + - -)" gives 1, 1, -1, -1.
    for (std::size_t k = open + 1; k < close; ++k) {
      if (reps[k] == '+') chars.push_back(1);
      if (reps[k] == '-') chars.push_back(-1);
    }
    e.characters.push_back(chars);
    // The text ends in a bracket, so after the last entry pos equals the size and the loop ends.
    pos = close + 1;
  }
  // These operations commute, so a group has as many representations as operations; a row that
  // lost one of either stops here.
  if (e.labels.size() != e.ops.size()) throw std::logic_error("group table row " + e.name);
  return e;
}

}  // namespace

const std::vector<GroupEntry>& group_table() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<GroupEntry> table = [] {
    std::vector<GroupEntry> rows;
    for (const GroupText& t : group_text) rows.push_back(parse(t));
    return rows;
  }();
  return table;
}

std::vector<int> exact_images(const Molecule& m, int k) {
  const std::array<int, 3> d = operation_diagonal(k);
  std::vector<int> perm(m.size(), -1);
  for (std::size_t i = 0; i < m.size(); ++i) {
    for (std::size_t j = 0; j < m.size(); ++j) {
      // The mass must agree too, so one isotope is no image of another. The factors are 1 or -1,
      // which makes the products below exact, and 0.0 equals -0.0, so an atom on a symmetry
      // element can be its own image.
      bool same = m[j].nat == m[i].nat && m[j].mass == m[i].mass;
      for (int c = 0; c < 3 && same; ++c) same = m[j].r[c] == d[c] * m[i].r[c];
      if (same) {
        perm[i] = static_cast<int>(j);
        break;
      }
    }
  }
  return perm;
}

Molecule read_nwchem_geometry(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The line count stands for "not found". The loop has no break, so a later table replaces an
  // earlier one.
  std::size_t table = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("Output coordinates in angstroms") != std::string::npos) table = i;
  if (table == lines.size()) throw std::runtime_error("no coordinate table in " + path);

  // NWChem's own conversion factor, printed in the table's title.
  constexpr double angstrom_to_bohr = 1.889725989;
  Molecule m;
  std::vector<std::string> symbols;
  std::size_t i = table + 4;  // title, blank line, header, dashes
  for (; i < lines.size(); ++i) {
    std::istringstream ls(lines[i]);
    int number;
    std::string tag;
    double charge;
    Atom a{};
    // The first line without these six fields ends the table; i stays there, and the search for
    // the masses goes on from it.
    if (!(ls >> number >> tag >> charge >> a.r[0] >> a.r[1] >> a.r[2])) break;
    a.nat = static_cast<int>(charge);
    for (double& v : a.r) v *= angstrom_to_bohr;
    m.push_back(a);
    // Kept in step with m, because the masses are found by symbol only further down.
    symbols.push_back(tag);
  }
  // "Atomic Mass", dashes, blank line, then one "symbol mass" line per element.
  std::map<std::string, double> masses;
  for (; i < lines.size(); ++i)
    if (lines[i].find("Atomic Mass") != std::string::npos) break;
  // Without a heading i is already past the end, the map stays empty, and the lookup below throws
  // for the first atom.
  for (i += 3; i < lines.size(); ++i) {
    std::istringstream ls(lines[i]);
    std::string symbol;
    double mass;
    if (!(ls >> symbol >> mass)) break;
    masses[symbol] = mass;
  }
  for (std::size_t a = 0; a < m.size(); ++a) m[a].mass = masses.at(symbols[a]);
  return m;
}

double Lcg::uniform(double lo, double hi) {
  // Knuth's MMIX constants; the top 53 bits make the fraction.
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  // The divisor is 2 to the power 53, so u runs from 0 to just below 1.
  const double u = static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
  return lo + (hi - lo) * u;
}

}  // namespace symmetry_test
