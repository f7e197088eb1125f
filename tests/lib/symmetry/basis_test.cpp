// The symmetry-adapted basis and the representative lookups.
#include <gtest/gtest.h>

#include <cmath>

#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"
#include "symmetry_fixtures.hpp"

namespace {

using symmetry_test::Molecule;
using symmetry_test::search;

TEST(SymmetryAdaptedBasis, GroupC1GivesTheUnitMatrix) {
  const int n3 = 6;
  symmetry1::run_state.reset();
  symmetry1::run_state.npg = 1;
  rt::Array<int, 2> jreln3("jreln3", n3, 8);
  for (int r = 1; r <= n3; ++r) jreln3(r, 1) = r;
  rt::Array<int, 1> ir_lw("ir_lw", 8), ir_hi("ir_hi", 8);
  ir_lw.fill(-7);
  ir_hi.fill(-7);
  rt::Array<double, 2> c("c", n3, n3);
  c.fill(99.0);
  lib::search_op3(n3, jreln3, ir_lw, ir_hi, c);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) EXPECT_EQ(c(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(ir_lw(1), 1);
  EXPECT_EQ(ir_hi(1), n3);
  for (int ir = 2; ir <= 8; ++ir) {
    EXPECT_EQ(ir_lw(ir), 0);
    EXPECT_EQ(ir_hi(ir), 0);
  }
}

TEST(SymmetryAdaptedBasis, AtomAtTheOriginSpansTheThreeUngeradeTranslations) {
  const auto s = search(Molecule{{6, 12.0, {0, 0, 0}}});
  ASSERT_EQ(s.pgrp, "D2H   ");
  // Ag, B1g, B2g, B3g, Au have no vectors; B1u is z, B2u y, B3u x.
  for (int ir = 1; ir <= 5; ++ir) {
    EXPECT_EQ(s.ir_lw(ir), 0);
    EXPECT_EQ(s.ir_hi(ir), 0);
  }
  const int expected_column[] = {1, 2, 3};  // B1u, B2u, B3u
  const int expected_row[] = {3, 2, 1};     // z, y, x
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.ir_lw(6 + k), expected_column[k]);
    EXPECT_EQ(s.ir_hi(6 + k), expected_column[k]);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(s.c(r, expected_column[k]), r == expected_row[k] ? 1.0 : 0.0);
  }
}

TEST(SymmetryAdaptedBasis, LinearThreeAtomMoleculeGivesNineVectorsInD2h) {
  const double a = 2.2;
  const auto s = search(Molecule{{6, 12.0, {0, 0, 0}}, {8, 15.99491, {0, 0, a}}, {8, 15.99491, {0, 0, -a}}});
  ASSERT_EQ(s.pgrp, "D2H   ");
  const double h = std::sqrt(1.0 / 2);  // the weight sqrt(1.0/p), p = 2
  // Column by column, worked out by hand: (row, value) entries.
  const std::vector<std::vector<std::pair<int, double>>> columns = {
      {{6, h}, {9, -h}},  // Ag
      {{4, h}, {7, -h}},  // B2g
      {{5, h}, {8, -h}},  // B3g
      {{3, 1.0}},         // B1u
      {{6, h}, {9, h}},   // B1u
      {{2, 1.0}},         // B2u
      {{5, h}, {8, h}},   // B2u
      {{1, 1.0}},         // B3u
      {{4, h}, {7, h}},   // B3u
  };
  for (int m = 1; m <= 9; ++m) {
    std::array<double, 10> expected{};
    for (const auto& [row, value] : columns[static_cast<std::size_t>(m - 1)]) expected[row] = value;
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(s.c(r, m), expected[r]) << "row " << r << " column " << m;
  }
  const int lw[] = {1, 0, 2, 3, 0, 4, 6, 8};
  const int hi[] = {1, 0, 2, 3, 0, 5, 7, 9};
  for (int ir = 1; ir <= 8; ++ir) {
    EXPECT_EQ(s.ir_lw(ir), lw[ir - 1]) << ir;
    EXPECT_EQ(s.ir_hi(ir), hi[ir - 1]) << ir;
  }
}

TEST(SymmetryAdaptedBasis, WeightIsTheDoublePrecisionRootOfTheInverseCount) {
  // A D2H molecule with atoms in general position (eight images), on an axis
  // (two) and at the centre (one): every entry is +-sqrt(1.0/p) for p = 1, 2
  // or 8 to the last bit, which a single-precision root would miss.
  Molecule m = {{6, 12.0, {0, 0, 0}}, {8, 16.0, {0, 0, 1.3}}, {8, 16.0, {0, 0, -1.3}}};
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int sz : {1, -1}) m.push_back({1, 1.0, {sx * 0.7, sy * 0.9, sz * 0.4}});
  const auto s = search(m);
  ASSERT_EQ(s.pgrp, "D2H   ");
  const double allowed[] = {1.0, std::sqrt(1.0 / 2), std::sqrt(1.0 / 8)};
  int seen[3] = {0, 0, 0};
  for (int j = 1; j <= 33; ++j)
    for (int i = 1; i <= 33; ++i) {
      const double v = std::abs(s.c(i, j));
      if (v == 0.0) continue;
      int which = -1;
      for (int k = 0; k < 3; ++k)
        if (v == allowed[k]) which = k;
      ASSERT_GE(which, 0) << "entry " << i << ", " << j << " = " << v;
      ++seen[which];
    }
  EXPECT_EQ(seen[0], 3);       // the centre atom
  EXPECT_EQ(seen[1], 6 * 2);   // six vectors over the axis pair
  EXPECT_EQ(seen[2], 24 * 8);  // 24 vectors over the eight hydrogens
  EXPECT_NE(std::sqrt(1.0 / 8), static_cast<double>(std::sqrt(1.0f / 8)));
}

TEST(RepresentativeLookup, NothingRegisteredFindsNothing) {
  symmetry1::run_state.reset();
  symmetry1::run_state.op[0] = true;
  rt::Array<int, 2> jreln("jreln", 2, 8);
  rt::Array<int, 1> idx_symm("idx_symm", 2);
  int jat = -1, ip = -1;
  lib::in_coord_basis(2, 0, jreln, idx_symm, 2, jat, ip);
  EXPECT_EQ(jat, 0);
}

TEST(RepresentativeLookup, FindsTheRegisteredAtomThroughTheFirstOperation) {
  // Atom 1 registered; operations 1, 2 and 7 found; 2 and 7 both carry atom
  // 1 onto atom 2, so 2 is named.
  symmetry1::run_state.reset();
  for (int k : {1, 2, 7}) symmetry1::run_state.op[static_cast<std::size_t>(k - 1)] = true;
  rt::Array<int, 2> jreln("jreln", 2, 8);
  jreln(1, 1) = 1;
  jreln(2, 1) = 2;
  jreln(1, 2) = 2;
  jreln(2, 2) = 1;
  jreln(1, 7) = 2;
  jreln(2, 7) = 1;
  rt::Array<int, 1> idx_symm("idx_symm", 2);
  idx_symm(1) = 1;
  int jat = -1, ip = -1;
  lib::in_coord_basis(2, 1, jreln, idx_symm, 2, jat, ip);
  EXPECT_EQ(jat, 1);
  EXPECT_EQ(ip, 2);
  lib::in_coord_basis(2, 1, jreln, idx_symm, 1, jat, ip);
  EXPECT_EQ(jat, 1);
  EXPECT_EQ(ip, 1);

  // Pairs: (1, 1) registered; (2, 2) is its image under operation 2 first.
  rt::Array<int, 2> idx_symm2("idx_symm2", 2, 4);
  idx_symm2(1, 1) = 1;
  idx_symm2(2, 1) = 1;
  int kat = -1, lat = -1;
  lib::in_coord_basis2(2, 0, jreln, idx_symm2, 2, 2, kat, lat, ip);
  EXPECT_EQ(kat, 0);
  EXPECT_EQ(lat, 0);
  lib::in_coord_basis2(2, 1, jreln, idx_symm2, 2, 2, kat, lat, ip);
  EXPECT_EQ(kat, 1);
  EXPECT_EQ(lat, 1);
  EXPECT_EQ(ip, 2);
  lib::in_coord_basis2(2, 1, jreln, idx_symm2, 1, 1, kat, lat, ip);
  EXPECT_EQ(ip, 1);  // a registered pair finds itself through the identity
  lib::in_coord_basis2(2, 1, jreln, idx_symm2, 1, 2, kat, lat, ip);
  EXPECT_EQ(kat, 0);
}

}  // namespace
