#include "geometry/write_xyz_vib.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib {

namespace {

// The file of n atoms from the displacement of atom j along mode i,
// component k: displacement(k, j, i), all from 1.
template <class Displacement>
void write_frames(std::string_view fxyz, int n, ConstArrayRef<std::string, 1> symbol, ConstArrayRef<double, 2> x,
                  ConstArrayRef<double, 1> freq, Displacement&& displacement) {
  const int n3 = 3 * (n > 0 ? n : 0);

  // One scale for all modes, so that their amplitudes stay comparable.
  double vmax = 0.0;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 3; ++k)
        if (std::abs(displacement(k, j, i)) > vmax) vmax = std::abs(displacement(k, j, i));

  const rt::Format count_line("(i4)");
  const rt::Format comment_line("(' freq = ',f11.2,' cm^-1')");
  // An atom's line: its symbol and position, the same in every frame, then
  // its displacement in the frame's mode; the first part is made once.
  const rt::Format position_part("(a4,3f16.10)");
  const rt::Format displacement_part("(3f16.10)");

  // Every number must read back, checked before the file is opened; the
  // displacements are scaled to at most 2 and need only be finite.
  using Described = std::pair<std::string, std::string>;
  const rt::NumberField frequency_field("f11.2"), value_field("f16.10");
  const std::string name(rt::trim(fxyz));
  for (int i = 1; i <= n3; ++i)
    rt::require_number(name, constants::hartree_to_wavenumber * freq(freq.lbound(1) + i - 1), frequency_field,
                       [&] { return Described{"the frequency of mode " + std::to_string(i) + " (cm-1)", ""}; });
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= 3; ++k)
      rt::require_number(name, constants::bohr_to_angstrom * x.unchecked(x.lbound(1) + k - 1, x.lbound(2) + j - 1),
                         value_field, [&] {
                           return Described{std::string("the ") + "xyz"[k - 1] + " coordinate of atom " +
                                                std::to_string(j) + " (angstrom)",
                                            ""};
                         });
  rt::require_number(name, vmax, value_field, [&] {
    return Described{"the largest displacement component of the modes", "The modes scale by it."};
  });

  // Each atom's symbol and position as written, without the record's end;
  // the displacement's fields follow them on the line.
  std::string positions;
  std::vector<std::size_t> position_end(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    double position[3];
    for (int k = 1; k <= 3; ++k)
      position[k - 1] = constants::bohr_to_angstrom * x.unchecked(x.lbound(1) + k - 1, x.lbound(2) + j - 1);
    rt::format_items(positions, position_part,
                     std::array{rt::Item::of(std::string_view(symbol(symbol.lbound(1) + j - 1))),
                                rt::Item::of(std::span<const double>(position))});
    positions.pop_back();
    position_end[static_cast<std::size_t>(j)] = positions.size();
  }

  const int unit = rt::get_free_fid();
  rt::open_write(unit, std::string(rt::trim(fxyz)), rt::WriteMode::atomic);
  // A frame's records are made in memory and handed over together: a file
  // of 3n frames of n atoms has 3n^2 of them.
  std::string frame;
  for (int i = 1; i <= n3; ++i) {
    frame.clear();
    rt::format_items(frame, count_line, std::array{rt::Item::of(n)});
    rt::format_items(frame, comment_line,
                     std::array{rt::Item::of(constants::hartree_to_wavenumber * freq(freq.lbound(1) + i - 1))});
    for (int j = 1; j <= n; ++j) {
      double values[3];
      for (int k = 1; k <= 3; ++k) {
        // Modes that are all zero cannot come from a diagonalisation; they
        // are written as zero displacements rather than as NaN.
        const double disp = displacement(k, j, i);
        values[k - 1] = vmax > 0.0 ? disp / vmax * 2.0 : 0.0;
      }
      const std::size_t from = position_end[static_cast<std::size_t>(j - 1)];
      frame.append(positions, from, position_end[static_cast<std::size_t>(j)] - from);
      rt::format_items(frame, displacement_part, std::array{rt::Item::of(std::span<const double>(values))});
    }
    rt::write_text(unit, frame);
  }
  rt::close(unit);
}

void require_sizes(int n, ConstArrayRef<std::string, 1> symbol, ConstArrayRef<double, 2> x,
                   ConstArrayRef<double, 1> freq) {
  if (n < 1) return;
  require_size(symbol, n);
  require_size(x, 3, n);
  require_size(freq, 3 * n);
}

}  // namespace

void write_xyz_vib(std::string_view fxyz, int n, ConstArrayRef<std::string, 1> symbol,
                   ConstArrayRef<double, 2> x, ConstArrayRef<double, 3> v,
                   ConstArrayRef<double, 1> freq) {
  require_sizes(n, symbol, x, freq);
  if (n > 0) v(v.lbound(1) + 2, v.lbound(2) + n - 1, v.lbound(3) + 3 * n - 1);
  const rt::index_t v0 = v.lbound(1) - 1, v1 = v.lbound(2) - 1, v2 = v.lbound(3) - 1;
  write_frames(fxyz, n, symbol, x, freq, [&](int k, int j, int i) { return v.unchecked(v0 + k, v1 + j, v2 + i); });
}

void write_xyz_vib(std::string_view fxyz, int n, ConstArrayRef<std::string, 1> symbol,
                   ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> modes, ConstArrayRef<double, 1> weight,
                   ConstArrayRef<double, 1> freq) {
  require_sizes(n, symbol, x, freq);
  if (n > 0) {
    require_size(modes, 3 * n, 3 * n);
    require_size(weight, 3 * n);
  }
  const rt::index_t m0 = modes.lbound(1) - 1, m1 = modes.lbound(2) - 1, w0 = weight.lbound(1) - 1;
  write_frames(fxyz, n, symbol, x, freq, [&](int k, int j, int i) {
    const int r = 3 * (j - 1) + k;
    return weight.unchecked(w0 + r) * modes.unchecked(m0 + r, m1 + i);
  });
}

}  // namespace lib
