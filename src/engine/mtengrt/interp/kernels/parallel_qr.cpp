/*
 * Splits a tall least-squares problem into row blocks, runs a table kernel on each through
 * ParallelFor, and combines the partial results on the calling thread. Each driver fills a context
 * struct that its block function reads by index; blocks share the inputs but write to disjoint
 * slices of one buffer, so they need no locks. The factor driver recurses on its stacked results
 * until one kernel call suffices, while the correlation driver sums its blocks with compensation.
 */
#include "parallel_qr.h"

#include <algorithm>
#include <vector>

#include "kernel_pool.h"

namespace mtengrt {
namespace kernels {
namespace {

constexpr int kBlockBytes = 256 * 1024;
// Below this many multiply-adds per thread a thread costs more than it saves.
constexpr double kWorkPerThread = 1e6;
// Rows per block of the residual correlation.
constexpr int kResidualRows = 1024;

int UsefulThreads(int threads, int blocks, double work) {
  // Capped before the cast, since a quotient too large for int has no defined conversion. Work of
  // 2e7 allows at most 20 threads.
  const int by_work = static_cast<int>(std::min(work / kWorkPerThread, 1e6));
  return std::max(1, std::min({threads, blocks, by_work}));
}

struct QrBlocks {
  const DenseKernels *kernels;
  int rows, cols, ldx, rhs, ldy, block_rows;
  const double *x, *scales, *y;
  double *stacked;  // one (cols + rhs) square factor per block
};

void QrBlock(void *context, int index) {
  const QrBlocks &p = *static_cast<const QrBlocks *>(context);
  const int first = index * p.block_rows;
  // The last block takes the remainder and may have fewer rows than width; the kernel still fills
  // a whole square, with zeros below.
  const int count = std::min(p.block_rows, p.rows - first);
  const int width = p.cols + p.rhs;
  p.kernels->qr_upper(count, p.cols, p.x + static_cast<std::size_t>(first) * p.ldx, p.ldx, p.scales,
                      p.rhs,
                      p.y == nullptr ? nullptr : p.y + static_cast<std::size_t>(first) * p.ldy,
                      p.ldy, p.stacked + static_cast<std::size_t>(index) * width * width);
}

struct ResidualBlocks {
  const DenseKernels *kernels;
  int rows, cols, rhs, ldx, ldy;
  const double *x, *y, *b;
  double *hi, *lo;  // rhs x cols per block
};

void ResidualBlock(void *context, int index) {
  const ResidualBlocks &p = *static_cast<const ResidualBlocks *>(context);
  const int first = index * kResidualRows;
  const int count = std::min(kResidualRows, p.rows - first);
  const std::size_t offset = static_cast<std::size_t>(index) * p.rhs * p.cols;
  p.kernels->residual_correlation(
      count, p.cols, p.rhs, p.x + static_cast<std::size_t>(first) * p.ldx, p.ldx,
      p.y + static_cast<std::size_t>(first) * p.ldy, p.ldy, p.b, p.hi + offset, p.lo + offset);
}

}  // namespace

int QrBlockRows(int cols) {
  // Width 10 gives 3276 rows by cache; at width 100 the cache gives only 327, so the floor of 400
  // wins.
  const int by_cache = kBlockBytes / (8 * std::max(cols, 1));
  return std::max(by_cache, 4 * cols);
}

void ParallelQrUpper(const DenseKernels &kernels, int threads, int rows, int cols, const double *x,
                     int ldx, const double *scales, int rhs, const double *y, int ldy, double *r) {
  const int width = cols + rhs;
  // Sized by width, since the columns of y are factorised along with x.
  const int block_rows = QrBlockRows(width);
  if (rows <= block_rows) {
    kernels.qr_upper(rows, cols, x, ldx, scales, rhs, y, ldy, r);
    return;
  }
  // With more than 4 * width rows, the stack has under half as many, so the recursion ends: 100000
  // rows at width 10 make 31 blocks, then 310 rows for one kernel call.
  const int blocks = (rows + block_rows - 1) / block_rows;
  std::vector<double> stacked(static_cast<std::size_t>(blocks) * width * width);
  const int used = UsefulThreads(threads, blocks, 2.0 * rows * width * width);
  QrBlocks tasks{&kernels, rows, cols, ldx, rhs, ldy, block_rows, x, scales, y, stacked.data()};
  ParallelFor(blocks, used, QrBlock, &tasks);
  // The blocks' factors stacked are again a tall matrix with the same r.
  ParallelQrUpper(kernels, threads, blocks * width, width, stacked.data(), width, nullptr, 0,
                  nullptr, 0, r);
}

void ParallelResidualCorrelation(const DenseKernels &kernels, int threads, int rows, int cols,
                                 int rhs, const double *x, int ldx, const double *y, int ldy,
                                 const double *b, double *g) {
  const int blocks = std::max(1, (rows + kResidualRows - 1) / kResidualRows);
  const std::size_t size = static_cast<std::size_t>(rhs) * cols;
  // Must start at zero, because the kernel adds into both parts.
  std::vector<double> hi(blocks * size, 0.0), lo(blocks * size, 0.0);
  ResidualBlocks tasks{&kernels, rows, cols, rhs, ldx, ldy, x, y, b, hi.data(), lo.data()};
  ParallelFor(blocks, UsefulThreads(threads, blocks, 4.0 * rows * cols * rhs), ResidualBlock,
              &tasks);
  // The blocks' sums in block order; the low parts carry far more than
  // enough digits for the rounding to double.
  for (std::size_t i = 0; i < size; ++i) {
    double sum = 0, low = 0;
    for (int block = 0; block < blocks; ++block) {
      const double part = hi[block * size + i];
      const double s = sum + part;
      const double z = s - sum;
      // Recovers what rounding dropped from s: adding 2^-60 to 1 leaves s = 1 and z = 0, and the
      // 2^-60 goes to low.
      low += (sum - (s - z)) + (part - z) + lo[block * size + i];
      sum = s;
    }
    g[i] = sum + low;
  }
}

}  // namespace kernels
}  // namespace mtengrt
