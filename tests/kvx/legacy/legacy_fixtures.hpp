// Shared helpers of the legacy package's tests: a clean set of the package's
// records for every test, standard output captured around a call, and the
// units the package writes without opening connected to files of a scratch
// directory.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "math/vec3.hpp"
#include "matrices.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace legacy_test {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;

// Every test starts from the records as they stand at start-up.
class LegacyTest : public ::testing::Test {
protected:
  void SetUp() override { legacy::reset_records(); }
  void TearDown() override { legacy::reset_records(); }
};

// What a call printed on standard output, and the exit status it ended with
// (-1 when it returned); the stop's text, if any, in text.
struct Printed {
  std::string out;
  int status = -1;
  std::string text;
};

template <class F>
Printed printed(F&& f) {
  Printed p;
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const rt::Termination& t) {
    p.status = t.status();
    p.text = t.text();
  }
  rt::flush(rt::stdout_unit);
  p.out = testing::internal::GetCapturedStdout();
  return p;
}

// Connects units to files of a scratch directory for the life of the
// object; text(unit) is what was written on one so far.
class ConnectedUnits {
public:
  explicit ConnectedUnits(std::vector<int> units) : units_(std::move(units)) {
    for (int u : units_) rt::open_write(u, file(u), rt::WriteMode::replace);
  }
  ~ConnectedUnits() {
    for (int u : units_) rt::close(u);
  }
  ConnectedUnits(const ConnectedUnits&) = delete;
  ConnectedUnits& operator=(const ConnectedUnits&) = delete;

  std::string text(int unit) {
    rt::flush(unit);
    return dir_.read("unit" + std::to_string(unit));
  }
  const test_support::ScratchDir& dir() const { return dir_; }

private:
  std::string file(int unit) const { return dir_.file("unit" + std::to_string(unit)); }
  test_support::ScratchDir dir_;
  std::vector<int> units_;
};

using test_matrices::from_rows;

// The rotation by angle (radians) about axis 1, 2 or 3, turning a vector
// counter-clockwise seen from the axis's tip.
inline math::Mat3 turn(double angle, int axis) {
  math::Mat3 r;
  const int p = axis % 3 + 1, q = p % 3 + 1;
  r(axis, axis) = 1;
  r(p, p) = r(q, q) = std::cos(angle);
  r(q, p) = std::sin(angle);
  r(p, q) = -std::sin(angle);
  return r;
}

inline Matrix as_matrix(const math::Mat3& m) {
  Matrix a("a", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = m(i, j);
  return a;
}

// A 3 x n geometry from its atoms' coordinates.
inline Matrix geometry(std::initializer_list<std::initializer_list<double>> atoms) {
  Matrix x("x", 3, static_cast<int>(atoms.size()));
  int i = 1;
  for (const auto& atom : atoms) {
    int k = 1;
    for (double v : atom) x(k++, i) = v;
    ++i;
  }
  return x;
}

}  // namespace legacy_test
