#include "math/matrix_product.hpp"

#include <algorithm>
#include <vector>

#include "math/simd.hpp"

// The blocking: the sum over p is cut into blocks of depth_block; a tile of
// eight rows by eight columns of C keeps its eight-by-eight sums in
// registers through one block and stores them, and the next block continues
// from the stored values. An element thus still receives its terms one by
// one in rising p. Within a block the eight rows of op(A) are copied side by
// side (one vector per p) and the columns of B eight at a time (eight
// numbers per p), so that the innermost loop reads both in order.

namespace lib {

namespace {

using idx = std::ptrdiff_t;
using simd::v8;

constexpr idx rows_per_tile = simd::lanes;  // one vector of rows
constexpr idx columns_per_tile = 8;
constexpr idx depth_block = 256;
constexpr idx column_block = 512;

// The sums of one tile over one depth block: acc[r] holds column r of the
// tile (eight rows), ap the block of op(A) by p, bp the block's eight
// columns of B by p.
KVX_SIMD_KERNEL
void tile_sums(idx depth, const double* ap, const double* bp, double* tile) {
  v8 acc[columns_per_tile];
  for (idx r = 0; r < columns_per_tile; ++r) acc[r] = simd::load(tile + r * rows_per_tile);
  for (idx p = 0; p < depth; ++p) {
    const v8 a = simd::load(ap + p * rows_per_tile);
    const double* b = bp + p * columns_per_tile;
    for (idx r = 0; r < columns_per_tile; ++r) acc[r] = acc[r] + a * simd::splat(b[r]);
  }
  for (idx r = 0; r < columns_per_tile; ++r) simd::store(tile + r * rows_per_tile, acc[r]);
}

struct Operand {
  const double* p;
  idx ld;
  bool transposed;
  // Element (i, p) of op(A), from 0.
  double at(idx i, idx q) const { return transposed ? p[q + i * ld] : p[i + q * ld]; }
};

// Rows i0..i0+rows-1 of op(A) over p0..p0+depth-1, side by side: element
// (i0 + q, p0 + p) at p * 8 + q, rows past the last zero. Each loop runs
// along A's own columns.
void pack_rows(const Operand& A, idx i0, idx rows, idx p0, idx depth, double* ap) {
  if (rows < rows_per_tile) std::fill(ap, ap + depth * rows_per_tile, 0.0);
  if (A.transposed) {
    for (idx q = 0; q < rows; ++q)
      for (idx p = 0; p < depth; ++p) ap[p * rows_per_tile + q] = A.at(i0 + q, p0 + p);
  } else {
    for (idx p = 0; p < depth; ++p)
      for (idx q = 0; q < rows; ++q) ap[p * rows_per_tile + q] = A.at(i0 + q, p0 + p);
  }
}

// C = op(A) B.
void blocked_product(idx m, idx n, idx k, const Operand& A, const double* b, idx ldb, double* c, idx ldc) {
  if (m <= 0 || n <= 0) return;
  for (idx j = 0; j < n; ++j)
    for (idx i = 0; i < m; ++i) c[i + j * ldc] = 0.0;
  // Scratch as large as this product's blocks need, not the largest block:
  // a small product should not clear a megabyte first.
  const idx depth_max = std::min(depth_block, k);
  const idx width_max = std::min(column_block, (n + columns_per_tile - 1) / columns_per_tile * columns_per_tile);
  std::vector<double> ap(static_cast<std::size_t>(std::max<idx>(depth_max, 1) * rows_per_tile));
  std::vector<double> bp(static_cast<std::size_t>(std::max<idx>(depth_max, 1) * width_max));
  double tile[rows_per_tile * columns_per_tile];

  for (idx p0 = 0; p0 < k; p0 += depth_block) {
    const idx depth = std::min(depth_block, k - p0);
    for (idx j0 = 0; j0 < n; j0 += column_block) {
      const idx width = std::min(column_block, n - j0);
      // The columns of B in groups of eight, each group by p; missing
      // columns of a last group are zero.
      for (idx s = 0; s < width; s += columns_per_tile)
        for (idx p = 0; p < depth; ++p)
          for (idx r = 0; r < columns_per_tile; ++r)
            bp[static_cast<std::size_t>(s * depth + p * columns_per_tile + r)] =
                s + r < width ? b[(p0 + p) + (j0 + s + r) * ldb] : 0.0;
      for (idx i0 = 0; i0 < m; i0 += rows_per_tile) {
        const idx rows = std::min(rows_per_tile, m - i0);
        pack_rows(A, i0, rows, p0, depth, ap.data());
        for (idx s = 0; s < width; s += columns_per_tile) {
          const idx cols = std::min(columns_per_tile, width - s);
          for (idx r = 0; r < columns_per_tile; ++r)
            for (idx q = 0; q < rows_per_tile; ++q)
              tile[r * rows_per_tile + q] = (r < cols && q < rows) ? c[(i0 + q) + (j0 + s + r) * ldc] : 0.0;
          tile_sums(depth, ap.data(), bp.data() + s * depth, tile);
          for (idx r = 0; r < cols; ++r)
            for (idx q = 0; q < rows; ++q) c[(i0 + q) + (j0 + s + r) * ldc] = tile[r * rows_per_tile + q];
        }
      }
    }
  }
}

}  // namespace

void product_nn(int m, int n, int k, const double* a, idx lda, const double* b, idx ldb, double* c, idx ldc) {
  blocked_product(m, n, k, Operand{a, lda, false}, b, ldb, c, ldc);
}

void product_tn(int m, int n, int k, const double* a, idx lda, const double* b, idx ldb, double* c, idx ldc) {
  blocked_product(m, n, k, Operand{a, lda, true}, b, ldb, c, ldc);
}

}  // namespace lib
