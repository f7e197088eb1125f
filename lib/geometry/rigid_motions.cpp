#include <cmath>
#include <vector>

#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/matrix_product.hpp"

namespace lib {

rt::Array<double, 2> rigid_motion_basis(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  const int n3 = 3 * n;
  if (n < 1) return rt::Array<double, 2>("rigid motions", 0, 0);
  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);
  rt::Array<double, 2> v("rigid vectors", n3, 6);
  int status = 0;
  get_trans_rot_vec(n, mass, xc, v, status);
  // A linear molecule has no rotation about its axis, even where its atoms
  // stand a little off it: the projections drop that rotation, and so does
  // the basis.
  const Linearity line = linearity(n, mass, x);
  if (line.linear) detail::drop_rotation_about_axis(n3, v.data(), line.axis);
  // The orthogonalisation takes its first vector as it is.
  double r = 0.0;
  for (int i = 1; i <= n3; ++i) r += v(i, 1) * v(i, 1);
  if (r > 0.0)
    for (int i = 1; i <= n3; ++i) v(i, 1) = v(i, 1) / std::sqrt(r);
  detail::orthogonalise_rigid_vectors(n3, v, false);
  std::vector<int> kept;
  for (int k = 1; k <= 6; ++k) {
    double length = 0.0;
    for (int i = 1; i <= n3; ++i) length += v(i, k) * v(i, k);
    if (length > 0.0) kept.push_back(k);
  }
  rt::Array<double, 2> basis("rigid motions", n3, static_cast<int>(kept.size()));
  for (std::size_t c = 0; c < kept.size(); ++c)
    for (int i = 1; i <= n3; ++i) basis(i, static_cast<int>(c) + 1) = v(i, kept[c]);
  return basis;
}

rt::Array<double, 1> rigid_shares(int n3, const rt::Array<double, 2>& basis, ConstArrayRef<double, 2> modes) {
  rt::Array<double, 1> share("rigid shares", n3);
  const int count = basis.allocated() ? static_cast<int>(basis.extent(2)) : 0;
  if (n3 < 1 || count < 1) return share;
  require_size(modes, n3, n3);
  // The products read the modes' columns with unit stride; any other view
  // is copied.
  rt::Array<double, 2> copy("modes");
  const double* first = &modes.unchecked(modes.lbound(1), modes.lbound(2));
  std::ptrdiff_t ld = modes.stride(2);
  if (modes.stride(1) != 1 || ld < n3) {
    copy.allocate(n3, n3);
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i)
        copy.unchecked(i, j) = modes.unchecked(modes.lbound(1) + i - 1, modes.lbound(2) + j - 1);
    first = copy.data();
    ld = n3;
  }
  (void)basis(n3, count);
  rt::Array<double, 2> p("overlaps with the rigid motions", count, n3);
  product_tn(count, n3, n3, basis.data(), basis.extent(1), first, ld, p.data(), count);
  for (int j = 1; j <= n3; ++j) {
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) sum += p(k, j) * p(k, j);
    share(j) = sum;
  }
  return share;
}

}  // namespace lib
