// The product of packed_product.h. The usual three levels of blocking: a
// block of kc rows and nc columns of b is packed once into panels of four
// columns (kept in the last-level cache), a block of mc rows of a into
// panels of six rows (kept in the second-level cache), and each pair of
// panels multiplied by the micro-kernel, the panel of b staying in the
// first-level cache while the panels of a stream past it. Panels are padded
// with zeros to whole 6 x 4 blocks; a partial block of c is written through
// a small tile.
#include "packed_product.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "mtengrt/block_pool.h"

namespace mtengrt {
namespace kernels {
namespace avx2 {
namespace {

constexpr int kRows = 6;  // rows of c per micro-kernel: six accumulators
constexpr int kCols = 4;  // columns of c per micro-kernel: one vector
// A panel of b (kc x 4, 8 KB) fits the first-level cache next to the
// stream of a; a block of a (mc x kc, 192 KB) fits the second level; a
// block of b (kc x nc, 1 MB) the last-level cache with those of the other
// kernel threads (each packs its own: 1 MB against 4 MB made a 1000 x 1000
// product on 7 threads a fifth faster).
constexpr int kDepth = 256;      // kc
constexpr int kBlockRows = 96;   // mc, a multiple of kRows
constexpr int kBlockCols = 512;  // nc, a multiple of kCols
constexpr std::size_t kAlign = 64;

// `rows` rows of a's block, `depth` deep from `a`, as one panel: element
// (r, p) at panel[p * kRows + r]; rows past `rows` zero.
void PackRowPanel(const double *a, int row_step, int depth_step, int rows, int depth,
                  double *panel) {
  for (int p = 0; p < depth; ++p) {
    const double *src = a + static_cast<std::ptrdiff_t>(p) * depth_step;
    double *dst = panel + p * kRows;
    for (int r = 0; r < kRows; ++r)
      dst[r] = r < rows ? src[static_cast<std::ptrdiff_t>(r) * row_step] : 0.0;
  }
}

// Columns [0, cols) of b's block, depth rows from `b`, as one panel:
// element (p, j) at panel[p * kCols + j]; columns past `cols` zero.
void PackColumnPanel(const double *b, int ldb, int cols, int depth, double *panel) {
  for (int p = 0; p < depth; ++p) {
    const double *src = b + static_cast<std::ptrdiff_t>(p) * ldb;
    double *dst = panel + p * kCols;
    if (cols == kCols) {
      _mm256_store_pd(dst, _mm256_loadu_pd(src));
    } else {
      for (int j = 0; j < kCols; ++j) dst[j] = j < cols ? src[j] : 0.0;
    }
  }
}

// c (rows x cols of a 6 x 4 block, rows ldc apart) += alpha times the
// product of a row panel and a column panel of `depth`. Six accumulators,
// the row of b and the broadcast element of a: eight registers.
void MultiplyPanels(int depth, const double *ap, const double *bp, double alpha, double *c, int ldc,
                    int rows, int cols) {
  __m256d c0 = _mm256_setzero_pd(), c1 = _mm256_setzero_pd(), c2 = _mm256_setzero_pd();
  __m256d c3 = _mm256_setzero_pd(), c4 = _mm256_setzero_pd(), c5 = _mm256_setzero_pd();
#pragma GCC unroll 4
  for (int p = 0; p < depth; ++p) {
    const __m256d b = _mm256_load_pd(bp);
    c0 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 0), b, c0);
    c1 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 1), b, c1);
    c2 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 2), b, c2);
    c3 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 3), b, c3);
    c4 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 4), b, c4);
    c5 = _mm256_fmadd_pd(_mm256_broadcast_sd(ap + 5), b, c5);
    ap += kRows;
    bp += kCols;
  }
  if (rows == kRows && cols == kCols) {
    const __m256d sums[kRows] = {c0, c1, c2, c3, c4, c5};
    const __m256d scale = _mm256_set1_pd(alpha);
    for (int r = 0; r < kRows; ++r) {
      double *row = c + static_cast<std::ptrdiff_t>(r) * ldc;
      _mm256_storeu_pd(row, _mm256_fmadd_pd(sums[r], scale, _mm256_loadu_pd(row)));
    }
    return;
  }
  double tile[kRows * kCols];
  _mm256_storeu_pd(tile + 0 * kCols, c0);
  _mm256_storeu_pd(tile + 1 * kCols, c1);
  _mm256_storeu_pd(tile + 2 * kCols, c2);
  _mm256_storeu_pd(tile + 3 * kCols, c3);
  _mm256_storeu_pd(tile + 4 * kCols, c4);
  _mm256_storeu_pd(tile + 5 * kCols, c5);
  for (int r = 0; r < rows; ++r) {
    double *row = c + static_cast<std::ptrdiff_t>(r) * ldc;
    for (int j = 0; j < cols; ++j) row[j] += alpha * tile[r * kCols + j];
  }
}

double *Aligned(void *raw) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
  return reinterpret_cast<double *>((at + kAlign - 1) & ~std::uintptr_t{kAlign - 1});
}

}  // namespace

void PackedProductAdd(int m, int k, int n, double alpha, const double *a, int a_row_step,
                      int a_depth_step, const double *b, int ldb, double *c, int ldc) {
  if (m <= 0 || n <= 0 || k <= 0) return;
  const int depth_max = std::min(k, kDepth);
  const int row_panels = (std::min(m, kBlockRows) + kRows - 1) / kRows;
  const int col_panels = (std::min(n, kBlockCols) + kCols - 1) / kCols;
  const std::size_t a_doubles = static_cast<std::size_t>(row_panels) * kRows * depth_max;
  const std::size_t b_doubles = static_cast<std::size_t>(col_panels) * kCols * depth_max;
  // The block of a first, the block of b after it on a whole cache line.
  const std::size_t a_space = (a_doubles + 7) / 8 * 8;
  ScratchBlock space((a_space + b_doubles) * sizeof(double) + kAlign);
  double *const packed_a = Aligned(space.data());
  double *const packed_b = packed_a + a_space;

  for (int jc = 0; jc < n; jc += kBlockCols) {
    const int nc = std::min(kBlockCols, n - jc);
    for (int pc = 0; pc < k; pc += kDepth) {
      const int kc = std::min(kDepth, k - pc);
      for (int jr = 0; jr < nc; jr += kCols) {
        PackColumnPanel(b + static_cast<std::ptrdiff_t>(pc) * ldb + jc + jr, ldb,
                        std::min(kCols, nc - jr), kc, packed_b + static_cast<std::size_t>(jr) * kc);
      }
      for (int ic = 0; ic < m; ic += kBlockRows) {
        const int mc = std::min(kBlockRows, m - ic);
        for (int ir = 0; ir < mc; ir += kRows) {
          const double *from = a + static_cast<std::ptrdiff_t>(ic + ir) * a_row_step +
                               static_cast<std::ptrdiff_t>(pc) * a_depth_step;
          PackRowPanel(from, a_row_step, a_depth_step, std::min(kRows, mc - ir), kc,
                       packed_a + static_cast<std::size_t>(ir) * kc);
        }
        for (int jr = 0; jr < nc; jr += kCols) {
          const double *bp = packed_b + static_cast<std::size_t>(jr) * kc;
          for (int ir = 0; ir < mc; ir += kRows) {
            MultiplyPanels(kc, packed_a + static_cast<std::size_t>(ir) * kc, bp, alpha,
                           c + static_cast<std::ptrdiff_t>(ic + ir) * ldc + jc + jr, ldc,
                           std::min(kRows, mc - ir), std::min(kCols, nc - jr));
          }
        }
      }
    }
  }
}

}  // namespace avx2
}  // namespace kernels
}  // namespace mtengrt
