/*
 * Builds the molecules, rotations, matrices and reference values that the geometry tests compare
 * the library against. make_molecule is the common entry: it takes symbols and bohr coordinates,
 * gets the masses from the library's element tables and hands back a Molecule, which some fixtures
 * then turn and shift. The rotation, Hessian, inertia and rigid-motion helpers work their results
 * out with plain loops, so a test can check the library's frame and projection routines against
 * separate arithmetic. read_nwchem_state recovers a molecule and a Cartesian Hessian from a log,
 * the two inputs projected_frequencies needs to run the chain from frame to wavenumbers. Arrays
 * count from 1 while vectors and Vec3 count from 0, hence the many index shifts.
 */
#include "geometry_fixtures.hpp"

#include "lapack_oracle.hpp"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "math/diag_symm.hpp"
#include "math/lapack.hpp"

namespace geometry_test {

namespace {

// A fixed general orientation, so that no fixture starts in its own frame.
void place_generally(Molecule& m, unsigned seed, const math::Vec3& shift) {
  move_rigidly(m.x, random_rotation(seed), shift);
}

// std::stod does not know the Fortran exponent letter and would stop at it, reading "1.5D-03" as
// 1.5. The word is taken by value so that the letter can be changed to E in a copy, which gives
// 0.0015.
double parse_fortran_real(std::string word) {
  for (char& c : word)
    if (c == 'D' || c == 'd') c = 'E';
  return std::stod(word);
}

}  // namespace

// Coordinates are in bohr, one entry per symbol in the same order; a shorter coords would be read
// past its end. The molecule stays where the coordinates put it, and turning it is left to the
// caller.
Molecule make_molecule(const std::string& name, const std::vector<std::string>& symbols,
                       const std::vector<math::Vec3>& coords) {
  Molecule m;
  m.name = name;
  m.symbols = symbols;
  const int n = static_cast<int>(symbols.size());
  m.mass.allocate(n);
  m.x.allocate(3, n);
  rt::Array<std::string, 1> sym("symbol", n);
  rt::Array<int, 1> nat("nat", n);
  for (int i = 1; i <= n; ++i) {
    sym(i) = symbols[static_cast<std::size_t>(i - 1)];
    for (int c = 1; c <= 3; ++c)
      m.x(c, i) = coords[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)];
  }
  // Symbols become atomic numbers first, since the mass table is looked up by number. The lookup
  // ignores case and surrounding blanks; a symbol it does not know leaves its nat entry untouched,
  // and nothing is reported here.
  lib::symbol_to_nat(n, sym, nat);
  lib::nat_to_mass(n, nat, m.mass);
  return m;
}

Molecule water() {
  Molecule m = make_molecule("water", {"O", "H", "H"},
                             {{0.0, 0.0, 0.0}, {1.4305, 1.1077, 0.0}, {-1.4305, 1.1077, 0.0}});
  place_generally(m, 11, {0.7, -1.3, 2.1});
  return m;
}

Molecule formaldehyde() {
  // The coordinates below are written in angstroms, and each is divided by this factor to give the
  // bohr that make_molecule expects.
  const double b = constants::bohr_to_angstrom;
  Molecule m = make_molecule("formaldehyde", {"C", "O", "H", "H"},
                             {{0.0, 0.0, -0.52803860 / b},
                              {0.0, 0.0, 0.67843997 / b},
                              {0.0, 0.93779286 / b, -1.12270069 / b},
                              {0.0, -0.93779286 / b, -1.12270069 / b}});
  place_generally(m, 12, {-2.5, 0.4, 1.0});
  return m;
}

// Five different atoms leave no symmetry, so the three moments of inertia are distinct and the
// principal axes are fixed without any rule for ties.
Molecule asymmetric_top() {
  Molecule m = make_molecule("CHFClBr", {"C", "H", "F", "Cl", "Br"},
                             {{0.0, 0.0, 0.0},
                              {0.0, 0.0, 2.06},
                              {2.52, 0.0, -0.86},
                              {-1.58, 2.87, -0.95},
                              {-1.75, -3.15, -1.02}});
  place_generally(m, 13, {1.5, 2.5, -0.5});
  return m;
}

Molecule carbon_dioxide() {
  const math::Vec3 p = {1.0, 2.0, 3.0};
  // A unit vector, as 1/9 + 4/9 + 4/9 = 1, so both oxygens lie exactly r from the carbon. The
  // direction is oblique and p is off the origin, so the molecule needs no further turning to be
  // in a general position.
  const math::Vec3 d = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
  const double r = 2.196;
  return make_molecule("CO2", {"O", "C", "O"},
                       {{p[0] - r * d[0], p[1] - r * d[1], p[2] - r * d[2]},
                        p,
                        {p[0] + r * d[0], p[1] + r * d[1], p[2] + r * d[2]}});
}

// The C-Cl axis runs along (1,1,1), and the hydrogens are cyclic permutations of one set of
// coordinates. A cyclic permutation of x, y and z is a 120 degree turn about that axis, so the
// threefold symmetry, and with it the pair of equal moments, holds to the last digit given.
Molecule chloromethane() {
  return make_molecule("chloromethane", {"C", "Cl", "H", "H", "H"},
                       {{-0.173544, -0.173544, -0.173544},
                        {1.807401, 1.807401, 1.807401},
                        {-1.345136, -1.345136, 1.056415},
                        {1.056415, -1.345136, -1.345136},
                        {-1.345136, 1.056415, -1.345136}});
}

// The fluorines in the plane x + y + z = 0.
Molecule boron_trifluoride() {
  // The vector (2f, -f, -f) has length f * sqrt(6), so this choice makes every B-F distance 2.47
  // bohr.
  const double f = 2.47 / std::sqrt(6.0);
  return make_molecule("boron trifluoride", {"B", "F", "F", "F"},
                       {{0.0, 0.0, 0.0}, {2 * f, -f, -f}, {-f, 2 * f, -f}, {-f, -f, 2 * f}});
}

Molecule methane() {
  // Hydrogens at alternate corners of a cube of half-edge a, which puts each at a * sqrt(3), about
  // 2.06 bohr, from the carbon.
  const double a = 1.189227;
  return make_molecule("methane", {"C", "H", "H", "H", "H"},
                       {{0.0, 0.0, 0.0}, {a, a, a}, {a, -a, -a}, {-a, a, -a}, {-a, -a, a}});
}

// Rodrigues' formula for a right-handed turn that acts on column vectors: 90 degrees about (0,0,1)
// gives r(2,1) = 1 and takes x to y. The axis may have any length but zero, since it is divided by
// its norm.
math::Mat3 rotation_about(const math::Vec3& axis, double degrees) {
  const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  const double x = axis[0] / n, y = axis[1] / n, z = axis[2] / n;
  const double t = degrees * std::acos(-1.0) / 180.0, c = std::cos(t), s = std::sin(t);
  math::Mat3 r;
  r(1, 1) = c + x * x * (1 - c);
  r(1, 2) = x * y * (1 - c) - z * s;
  r(1, 3) = x * z * (1 - c) + y * s;
  r(2, 1) = y * x * (1 - c) + z * s;
  r(2, 2) = c + y * y * (1 - c);
  r(2, 3) = y * z * (1 - c) - x * s;
  r(3, 1) = z * x * (1 - c) - y * s;
  r(3, 2) = z * y * (1 - c) + x * s;
  r(3, 3) = c + z * z * (1 - c);
  return r;
}

Matrix random_symmetric(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a("a", n, n);
  // One draw fills both mirror elements, so the matrix is symmetric to the last bit and not just
  // to rounding.
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = u(gen);
  return a;
}

// Four normal deviates scaled to unit length make a unit quaternion spread evenly over all
// orientations, and the matrix built from it is always a proper rotation, never a reflection. A
// seed repeats its rotation within one standard library; the distribution's algorithm may differ
// between libraries, so expected values should not be written out as numbers.
math::Mat3 random_rotation(unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0.0, 1.0);
  double q[4];
  double norm = 0.0;
  for (double& c : q) {
    c = g(gen);
    norm += c * c;
  }
  norm = std::sqrt(norm);
  for (double& c : q) c /= norm;
  const double w = q[0], a = q[1], b = q[2], c = q[3];
  math::Mat3 r;
  r(1, 1) = 1 - 2 * (b * b + c * c);
  r(1, 2) = 2 * (a * b - c * w);
  r(1, 3) = 2 * (a * c + b * w);
  r(2, 1) = 2 * (a * b + c * w);
  r(2, 2) = 1 - 2 * (a * a + c * c);
  r(2, 3) = 2 * (b * c - a * w);
  r(3, 1) = 2 * (a * c - b * w);
  r(3, 2) = 2 * (b * c + a * w);
  r(3, 3) = 1 - 2 * (a * a + b * b);
  return r;
}

// Rotates about the origin first and shifts afterwards, x' = q x + shift, in place.
void move_rigidly(Matrix& x, const math::Mat3& q, const math::Vec3& shift) {
  const int n = static_cast<int>(x.extent(2));
  for (int i = 1; i <= n; ++i) {
    // Every new component needs all three old ones, so the results wait here until the atom is
    // finished.
    double p[3];
    for (int a = 1; a <= 3; ++a) {
      p[a - 1] = shift[static_cast<std::size_t>(a - 1)];
      for (int b = 1; b <= 3; ++b) p[a - 1] += q(a, b) * x(b, i);
    }
    for (int a = 1; a <= 3; ++a) x(a, i) = p[a - 1];
  }
}

// Turns each 3x3 atom-pair block as q h q^T, the law that goes with x' = q x. Atoms count from 0
// here, so i = 1 and a = 2 address row 5.
Matrix turn_hessian(const Matrix& h, const math::Mat3& q) {
  const int n = static_cast<int>(h.extent(1)) / 3;
  Matrix t("turned", 3 * n, 3 * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) {
          double s = 0.0;
          for (int c = 1; c <= 3; ++c)
            for (int d = 1; d <= 3; ++d) s += q(a, c) * h(3 * i + c, 3 * j + d) * q(b, d);
          t(3 * i + a, 3 * j + b) = s;
        }
  return t;
}

// Takes the coordinates as they stand: the result is the tensor about the centre of mass only if
// the caller has centred x. The sums are added onto a default-constructed Mat3, which therefore
// has to start at zero.
math::Mat3 inertia_about_origin(const Vector& mass, const Matrix& x) {
  math::Mat3 t;
  const int n = static_cast<int>(mass.extent(1));
  for (int i = 1; i <= n; ++i) {
    const double r2 = x(1, i) * x(1, i) + x(2, i) * x(2, i) + x(3, i) * x(3, i);
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) t(a, b) += mass(i) * ((a == b ? r2 : 0.0) - x(a, i) * x(b, i));
  }
  return t;
}

// Expansion along the first row; a proper rotation gives +1 and a reflection -1.
double det3(const math::Mat3& a) {
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
         a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
         a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

std::vector<double> lapack_eigenvalues(const Matrix& a) { return test_support::lapack_eigen(a, false).first; }

// Returns three translations followed by three rotations about the centre of mass, each of length
// 3n. They are neither normalised nor made orthogonal, and for a linear molecule the rotations are
// linearly dependent. With mass_weighted each atom's part is scaled by the square root of its
// mass, to match mass-weighted coordinates.
std::vector<std::vector<double>> rigid_vectors(const Vector& mass, const Matrix& x,
                                               bool mass_weighted) {
  const int n = static_cast<int>(mass.extent(1));
  double centre[3] = {0, 0, 0}, total = 0;
  for (int i = 1; i <= n; ++i) {
    for (int c = 0; c < 3; ++c) centre[c] += mass(i) * x(c + 1, i);
    total += mass(i);
  }
  for (double& c : centre) c /= total;
  std::vector<std::vector<double>> v(6, std::vector<double>(static_cast<std::size_t>(3 * n)));
  for (int i = 1; i <= n; ++i) {
    const double s = mass_weighted ? std::sqrt(mass(i)) : 1.0;
    const double p[3] = {x(1, i) - centre[0], x(2, i) - centre[1], x(3, i) - centre[2]};
    const std::size_t k = static_cast<std::size_t>(3 * (i - 1));
    for (int t = 0; t < 3; ++t) v[static_cast<std::size_t>(t)][k + static_cast<std::size_t>(t)] = s;
    // Infinitesimal rotation about axis a: e_a x p.
    for (int a = 0; a < 3; ++a) {
      double e[3] = {0, 0, 0};
      e[a] = 1.0;
      const double r[3] = {e[1] * p[2] - e[2] * p[1], e[2] * p[0] - e[0] * p[2],
                           e[0] * p[1] - e[1] * p[0]};
      for (int c = 0; c < 3; ++c) v[static_cast<std::size_t>(3 + a)][k + static_cast<std::size_t>(c)] = s * r[c];
    }
  }
  return v;
}

NwchemState read_nwchem_state(const std::string& log_path) {
  std::ifstream in(log_path);
  if (!in) throw std::runtime_error("cannot open " + log_path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::size_t hess_at = 0;
  // The scan does not stop at a match, so the last such heading in the log is the one used.
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].find("MASS-WEIGHTED PROJECTED HESSIAN") != std::string::npos) hess_at = k;
  if (hess_at == 0) throw std::runtime_error("no Hessian in " + log_path);

  // The geometry of the frequency task: the last angstrom table before the
  // Hessian.
  std::size_t geom_at = 0;
  for (std::size_t k = 0; k < hess_at; ++k)
    if (lines[k].find("Output coordinates in angstroms") != std::string::npos) geom_at = k;
  std::vector<std::string> symbols;
  std::vector<math::Vec3> coords;
  // The title and the three lines after it are skipped, and the table ends at the first empty
  // line.
  for (std::size_t k = geom_at + 4; k < lines.size() && !lines[k].empty(); ++k) {
    std::istringstream row(lines[k]);
    int index;
    std::string tag;
    double charge;
    math::Vec3 p;
    row >> index >> tag >> charge >> p[0] >> p[1] >> p[2];
    symbols.push_back(tag);
    for (double& c : p) c /= constants::bohr_to_angstrom;
    coords.push_back(p);
  }

  NwchemState state;
  state.molecule = make_molecule(log_path, symbols, coords);
  const int n3 = 3 * state.molecule.n();
  Matrix mw("mass-weighted", n3, n3);
  int first_column = 1;
  for (std::size_t k = hess_at + 2; k < lines.size(); ++k) {
    if (lines[k].find("center of mass") != std::string::npos) break;
    std::istringstream row(lines[k]);
    std::vector<std::string> words;
    for (std::string w; row >> w;) words.push_back(w);
    // Lines that do not start with a whole number, blank ones included, carry no matrix elements.
    if (words.empty() || words[0].find_first_not_of("0123456789") != std::string::npos) continue;
    // Matrix elements are recognised by their D exponent; a second word without one means that the
    // line numbers the columns.
    if (words.size() > 1 && words[1].find('D') == std::string::npos) {
      first_column = std::stoi(words[0]);  // the column numbers of a block
      continue;
    }
    const int i = std::stoi(words[0]);
    for (std::size_t w = 1; w < words.size(); ++w) {
      // Words after the row number fill consecutive columns: with first_column = 11, the third
      // value (w = 3) belongs to column 13. Writing the mirror element as well means a printed
      // lower triangle is enough.
      const int j = first_column + static_cast<int>(w) - 1;
      mw(i, j) = mw(j, i) = parse_fortran_real(words[w]);
    }
  }
  state.hessian_cartesian.allocate(n3, n3);
  const Vector& mass = state.molecule.mass;
  // Undoes the mass weighting with the table masses in amu that make_molecule set, not with masses
  // read from the log. The integer division maps coordinates 4 to 6 to atom 2.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i)
      state.hessian_cartesian(i, j) = mw(i, j) * std::sqrt(mass((i - 1) / 3 + 1) * mass((j - 1) / 3 + 1)) / 1000.0;
  return state;
}

// Method 1 or 3 projects the mass-weighted Hessian, by two different library routines, and method
// 2 projects the Cartesian one; any other value throws. All 3n values come back, those of the
// projected-out motions included.
std::vector<double> projected_frequencies(const Molecule& m, const Matrix& fc_in, int method) {
  const int n = m.n(), n3 = 3 * n;
  // inertm_fc overwrites both the geometry and the Hessian, so it is given copies and the caller's
  // data stay as they were.
  Matrix x = m.x;
  Matrix fc = fc_in;
  Vector massau("massau", n);
  Vector sqtmass("sqtmass", n3);
  for (int i = 1; i <= n; ++i) {
    massau(i) = m.mass(i) * constants::amu_to_electron_mass;
    for (int c = 1; c <= 3; ++c) sqtmass(3 * (i - 1) + c) = std::sqrt(massau(i));
  }
  math::Mat3 r;
  // Has to come before the mass weighting: it turns fc into the same principal-axis frame as x,
  // and the projections below combine the two.
  lib::inertm_fc(n, massau, x, fc, r);
  Matrix fcm("fcm", n3, n3);
  int info = -9;
  lib::fc_to_fcm(n3, sqtmass, fc, fcm, 1, info);
  switch (method) {
    case 1: lib::projtrm_rot(n, x, m.mass, fcm, info); break;
    case 2:
      // This projection changes fc itself, so the fcm made above is out of date and has to be
      // formed again.
      lib::project_xhessian_rot(n, x, m.mass, fc, info);
      lib::fc_to_fcm(n3, sqtmass, fc, fcm, 1, info);
      break;
    case 3: lib::project_mhessian_rot(n, x, m.mass, fcm, info); break;
    default: throw std::logic_error("no such projection");
  }
  Vector e("eigenvalues", n3);
  Matrix vec("modes", n3, n3);
  lib::diag_symm(n3, fcm, e, vec, info);
  std::vector<double> freq;
  // With masses in electron masses the root of an eigenvalue is a frequency in hartree. A negative
  // eigenvalue stands for an imaginary frequency and is returned as a negative number: -0.0001
  // gives -0.01 hartree before the conversion to wavenumbers.
  for (int i = 1; i <= n3; ++i)
    freq.push_back(std::copysign(std::sqrt(std::abs(e(i))), e(i)) * constants::hartree_to_wavenumber);
  return freq;
}

// KVX_TEST_DATA must be defined when this is compiled, as the directory that holds the test data,
// without a trailing slash.
std::string data_path(const std::string& relative) { return std::string(KVX_TEST_DATA) + "/" + relative; }

}  // namespace geometry_test
