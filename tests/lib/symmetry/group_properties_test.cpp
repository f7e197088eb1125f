// Properties of the search, the basis and the symmetrisation on molecules
// built by applying each group's operations to atoms at random positions,
// for every one of the sixteen groups. Expected values come from the
// positions themselves and from the D2h character table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>

#include "symmetry/get_array.hpp"
#include "symmetry/point_group.hpp"
#include "rt/text.hpp"
#include "symmetry/symmetry1.hpp"
#include "symmetry_fixtures.hpp"

namespace {

using symmetry_test::GroupEntry;
using symmetry_test::Lcg;
using symmetry_test::Molecule;

// A molecule whose symmetry is exactly group g: atoms in general position
// (their images fix the group) and atoms on the centre, the axes and the
// planes, each with all its images under g, in a shuffled order.
Molecule build_molecule(const GroupEntry& g, Lcg& rng) {
  const auto coordinate = [&rng] { return (rng.uniform(0.0, 1.0) < 0.5 ? -1 : 1) * rng.uniform(0.6, 2.4); };
  std::vector<std::array<double, 3>> seeds;
  seeds.push_back({0, 0, 0});
  seeds.push_back({coordinate(), 0, 0});
  seeds.push_back({0, coordinate(), 0});
  seeds.push_back({0, 0, coordinate()});
  seeds.push_back({coordinate(), coordinate(), 0});
  seeds.push_back({0, coordinate(), coordinate()});
  seeds.push_back({coordinate(), 0, coordinate()});
  for (int k = 0; k < 2; ++k) seeds.push_back({coordinate(), coordinate(), coordinate()});

  Molecule m;
  for (std::size_t s = 0; s < seeds.size(); ++s) {
    const int element = static_cast<int>(s) + 1;
    for (int op : g.ops) {
      const auto d = symmetry_test::operation_diagonal(op);
      const std::array<double, 3> r = {d[0] * seeds[s][0], d[1] * seeds[s][1], d[2] * seeds[s][2]};
      const bool known = std::any_of(m.begin(), m.end(), [&](const symmetry_test::Atom& a) {
        return a.nat == element && a.r[0] == r[0] && a.r[1] == r[1] && a.r[2] == r[2];
      });
      if (!known) m.push_back({element, 1.5 * element, r});
    }
  }
  // Fisher-Yates with the test's own generator.
  for (std::size_t i = m.size() - 1; i > 0; --i) {
    const auto j = static_cast<std::size_t>(rng.uniform(0.0, static_cast<double>(i + 1)));
    std::swap(m[i], m[std::min(j, i)]);
  }
  return m;
}

// (P_g F P_g^T) for a 3n x 3n matrix, P_g from atom images perm and diagonal d.
rt::Array<double, 2> apply_to_matrix(const rt::Array<double, 2>& f, const std::vector<int>& perm,
                                     const std::array<int, 3>& d) {
  const int n = static_cast<int>(perm.size());
  rt::Array<double, 2> out("PFPt", 3 * n, 3 * n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < 3; ++l)
          out(3 * perm[i] + k + 1, 3 * perm[j] + l + 1) = d[k] * d[l] * f(3 * i + k + 1, 3 * j + l + 1);
  return out;
}

class GroupProperties : public testing::TestWithParam<int> {
protected:
  void SetUp() override {
    group = &symmetry_test::group_table()[static_cast<std::size_t>(GetParam() - 1)];
    Lcg rng(1000 + static_cast<unsigned long long>(GetParam()));
    molecule = build_molecule(*group, rng);
    n = static_cast<int>(molecule.size());
    for (int op : group->ops) {
      images.push_back(symmetry_test::exact_images(molecule, op));
      ASSERT_TRUE(std::none_of(images.back().begin(), images.back().end(), [](int j) { return j < 0; }));
    }
  }
  const GroupEntry* group = nullptr;
  Molecule molecule;
  int n = 0;
  std::vector<std::vector<int>> images;  // per operation of the group
};

TEST_P(GroupProperties, FindsTheGroupWithAnOrthonormalBasisReducedByCharacters) {
  const auto s = symmetry_test::search(molecule);
  const int nr = static_cast<int>(group->ops.size());
  ASSERT_EQ(s.pgrp, rt::fit(group->name, 6)) << n << " atoms";
  EXPECT_EQ(s.nr, nr);
  for (int ir = 1; ir <= nr; ++ir) EXPECT_EQ(s.ir_name(ir), rt::fit(group->labels[ir - 1], 3));

  // c^T c = I.
  const int n3 = 3 * n;
  for (int a = 1; a <= n3; ++a)
    for (int b = 1; b <= n3; ++b) {
      double dot = 0.0;
      for (int r = 1; r <= n3; ++r) dot += s.c(r, a) * s.c(r, b);
      ASSERT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-14) << a << " " << b;
    }

  // Counts per representation: the reduction of the 3N representation,
  // whose character under an operation is (atoms it leaves in place) times
  // (trace of its matrix).
  std::vector<int> chi3n;
  for (std::size_t ig = 0; ig < group->ops.size(); ++ig) {
    const auto d = symmetry_test::operation_diagonal(group->ops[ig]);
    int fixed = 0;
    for (int i = 0; i < n; ++i) fixed += images[ig][static_cast<std::size_t>(i)] == i;
    chi3n.push_back(fixed * (d[0] + d[1] + d[2]));
  }
  int next = 1;
  for (int ir = 1; ir <= nr; ++ir) {
    int sum = 0;
    for (int ig = 0; ig < nr; ++ig) sum += chi3n[static_cast<std::size_t>(ig)] * group->characters[ir - 1][ig];
    ASSERT_EQ(sum % nr, 0);
    EXPECT_EQ(s.count(ir), sum / nr) << group->labels[ir - 1];
    // The ranges follow one another from column 1.
    if (s.count(ir) > 0) {
      EXPECT_EQ(s.ir_lw(ir), next);
      next = s.ir_hi(ir) + 1;
    }
  }
  EXPECT_EQ(next, n3 + 1);
  for (int ir = nr + 1; ir <= 8; ++ir) {
    EXPECT_EQ(s.ir_lw(ir), 0);
    EXPECT_EQ(s.ir_hi(ir), 0);
    EXPECT_EQ(s.ir_name(ir), "   ");
  }

  // Each vector of representation ir is turned by every operation into its
  // character times itself.
  for (int ir = 1; ir <= nr; ++ir) {
    if (s.count(ir) == 0) continue;
    for (int m = s.ir_lw(ir); m <= s.ir_hi(ir); ++m)
      for (int ig = 0; ig < nr; ++ig) {
        const auto d = symmetry_test::operation_diagonal(group->ops[static_cast<std::size_t>(ig)]);
        const int chi = group->characters[ir - 1][ig];
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(d[k] * s.c(3 * i + k + 1, m), chi * s.c(3 * images[ig][i] + k + 1, m))
                << "column " << m << " operation " << group->ops[ig];
      }
  }
}

TEST_P(GroupProperties, ImageTablesPointAtTheLowestEquivalentAtom) {
  const auto s = symmetry_test::search(molecule);
  for (int i = 0; i < n; ++i) {
    int lowest = i;
    for (const auto& perm : images)
      for (int j = 0; j < n; ++j)
        if (perm[j] == i) lowest = std::min(lowest, j);
    for (int k = 1; k <= 3; ++k) {
      const int a = s.id3(1, k, i + 1);
      EXPECT_EQ(a, lowest + 1);
      EXPECT_EQ(s.id3(2, k, i + 1), k);
      EXPECT_EQ(molecule[i].r[k - 1], s.id3(3, k, i + 1) * molecule[a - 1].r[k - 1]);
    }
  }
}

TEST_P(GroupProperties, PairTableMatchesTheScanOfRegisteredPairs) {
  const auto s = symmetry_test::search(molecule);
  const rt::Array<int, 5> expected = symmetry_test::id9_by_scan(molecule, 0.01);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= n; ++j)
        for (int l = 1; l <= 3; ++l)
          for (int e = 1; e <= 5; ++e) ASSERT_EQ(s.id9(e, l, j, k, i), expected(e, l, j, k, i)) << i << " " << j;
}

TEST_P(GroupProperties, SymmetrisedDataAreInvariantAndTheBasisBlocksTheHessian) {
  const auto s = symmetry_test::search(molecule);
  const int n3 = 3 * n;
  Lcg rng(77 + static_cast<unsigned long long>(GetParam()));

  // A Hessian with the group's symmetry: a random symmetric matrix averaged
  // over the operations.
  rt::Array<double, 2> f("f", n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = j; i <= n3; ++i) f(i, j) = f(j, i) = rng.uniform(-1.0, 1.0);
  rt::Array<double, 2> fsym("fsym", n3, n3);
  for (std::size_t ig = 0; ig < images.size(); ++ig) {
    const auto turned = apply_to_matrix(f, images[ig], symmetry_test::operation_diagonal(group->ops[ig]));
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i) fsym(i, j) += turned(i, j) / static_cast<double>(images.size());
  }

  // c^T F c has no element between two representations.
  std::vector<int> rep_of(static_cast<std::size_t>(n3) + 1, 0);
  for (int ir = 1; ir <= s.nr; ++ir)
    for (int m = s.ir_lw(ir); s.count(ir) > 0 && m <= s.ir_hi(ir); ++m) rep_of[m] = ir;
  rt::Array<double, 2> fc("F c", n3, n3);
  for (int b = 1; b <= n3; ++b)
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i) fc(i, b) += fsym(i, j) * s.c(j, b);
  for (int a = 1; a <= n3; ++a)
    for (int b = 1; b <= n3; ++b) {
      if (rep_of[a] == rep_of[b]) continue;
      double sum = 0.0;
      for (int i = 1; i <= n3; ++i) sum += s.c(i, a) * fc(i, b);
      ASSERT_NEAR(sum, 0.0, 1e-12) << a << " " << b;
    }

  // get_array9 on the symmetric Hessian disturbed by noise: the result is
  // exactly symmetric, invariant under every operation and close to fsym.
  // The values of a representative pair are kept as they are given (the
  // symmetrisation copies from them), so the noise goes into the other pairs.
  const auto is_representative_pair = [&](int i, int j) {
    return s.id9(1, 1, j, 1, i) == i && s.id9(3, 1, j, 1, i) == j;
  };
  rt::Array<double, 2> noisy = fsym;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l)
          if (!is_representative_pair(i, j)) noisy(3 * (j - 1) + l, 3 * (i - 1) + k) += rng.uniform(-1e-4, 1e-4);
  int info = -9;
  lib::get_array9(n, s.id9, noisy, 0.01, info);
  EXPECT_EQ(info, 0);
  for (std::size_t ig = 0; ig < images.size(); ++ig) {
    const auto turned = apply_to_matrix(noisy, images[ig], symmetry_test::operation_diagonal(group->ops[ig]));
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i)
        ASSERT_NEAR(turned(i, j), noisy(i, j), 1e-15) << "operation " << group->ops[ig];
  }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      ASSERT_EQ(noisy(i, j), noisy(j, i));
      ASSERT_NEAR(noisy(i, j), fsym(i, j), 1e-14);
    }

  // get_array3 on a disturbed geometry (a representative atom's coordinates
  // that its own symmetry holds at zero stay zero): every operation then maps
  // the result onto itself exactly.
  rt::Array<double, 2> x = symmetry_test::coordinates(molecule);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c)
      if (s.id3(1, c, i) != i || x(c, i) != 0.0) x(c, i) += rng.uniform(-1e-4, 1e-4);
  lib::get_array3(n, s.id3, x, 0.01, info);
  EXPECT_EQ(info, 0);
  for (std::size_t ig = 0; ig < images.size(); ++ig) {
    const auto d = symmetry_test::operation_diagonal(group->ops[ig]);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(x(c + 1, images[ig][i] + 1), d[c] * x(c + 1, i + 1));
        ASSERT_NEAR(x(c + 1, i + 1), molecule[i].r[c], 1e-4);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(AllSixteenGroups, GroupProperties, testing::Range(1, 17), [](const auto& info) {
  std::string name = symmetry_test::group_table()[static_cast<std::size_t>(info.param - 1)].name;
  std::string out;
  for (char ch : name)
    if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
  return out;
});

}  // namespace
