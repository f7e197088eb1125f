// Molecules, outside reference data and small independent helpers shared by
// the geometry tests.
#pragma once

#include <string>
#include <vector>

#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace geometry_test {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;

struct Molecule {
  std::string name;
  std::vector<std::string> symbols;
  Vector mass{"mass"};  // amu
  Matrix x{"x"};        // 3 x n, bohr
  int n() const { return static_cast<int>(mass.extent(1)); }
};

// A molecule from symbols and coordinates in bohr; masses from the element
// table.
Molecule make_molecule(const std::string& name, const std::vector<std::string>& symbols,
                       const std::vector<math::Vec3>& coords);

// Water, formaldehyde (NWChem's S0 geometry) and an asymmetric top (CHFClBr),
// each in a general orientation and off the origin.
Molecule water();
Molecule formaldehyde();
Molecule asymmetric_top();
// Carbon dioxide along the line through (1, 2, 3) in the direction (1, 2, 2).
Molecule carbon_dioxide();
// Tops whose equal moments are equal to the last bit: chloromethane and
// boron trifluoride (planar) with their three-fold axis along (1, 1, 1), so
// that the positions of the off-axis atoms are cyclic permutations of each
// other, and methane with its hydrogens on the corners of a cube.
Molecule chloromethane();
Molecule boron_trifluoride();
Molecule methane();

// A symmetric matrix with entries uniform in [-1, 1], the same for a seed.
Matrix random_symmetric(int n, unsigned seed);
// A proper rotation drawn from a fixed seed.
math::Mat3 random_rotation(unsigned seed);
// The rotation by degrees about axis (any length), right-handed.
math::Mat3 rotation_about(const math::Vec3& axis, double degrees);
// x(:,i) <- q x(:,i) + shift, written out independently of the library.
void move_rigidly(Matrix& x, const math::Mat3& q, const math::Vec3& shift);
// Each 3 x 3 block of h becomes q H q^T.
Matrix turn_hessian(const Matrix& h, const math::Mat3& q);

// The inertia tensor about the origin of x (not centred), by its definition.
math::Mat3 inertia_about_origin(const Vector& mass, const Matrix& x);
double det3(const math::Mat3& a);

// Eigenvalues of a symmetric matrix by LAPACK dsyev, ascending.
std::vector<double> lapack_eigenvalues(const Matrix& a);

// The six rigid-motion vectors (3n each) of a geometry, mass-weighted (with
// sqrt(mass)) or plain, built about the centre of mass.
std::vector<std::vector<double>> rigid_vectors(const Vector& mass, const Matrix& x,
                                               bool mass_weighted);

// What NWChem printed for one state: the geometry of its frequency task, the
// atom tags and the mass-weighted projected Hessian.
struct NwchemState {
  Molecule molecule;
  Matrix hessian_cartesian{"fc"};  // rebuilt, hartree / bohr^2
};
NwchemState read_nwchem_state(const std::string& log_path);

// Frequencies in cm-1 (signed square roots of the eigenvalues) after putting
// the molecule into its principal-axis frame, mass-weighting and projecting
// with method 1, 2 or 3 of proj_hessian, as the analysis program does.
std::vector<double> projected_frequencies(const Molecule& m, const Matrix& fc, int method);

std::string data_path(const std::string& relative);

}  // namespace geometry_test
