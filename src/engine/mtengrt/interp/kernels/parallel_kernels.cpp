#include "parallel_kernels.h"

#include <algorithm>
#include <vector>

#include "kernel_pool.h"
#include "mtengrt/block_pool.h"

namespace mtengrt {
namespace kernels {
namespace {

// Below this many multiply-adds per thread, waking a thread costs more than
// it saves; panels are also no thinner than a few register blocks of rows.
constexpr double kWorkPerThread = 4e6;
constexpr int kMinPanelRows = 16;

int UsefulThreads(int threads, double work, int rows) {
  const int by_work = static_cast<int>(std::min(work / kWorkPerThread, 1e6));
  return std::max(1, std::min({threads, by_work, rows / kMinPanelRows}));
}

struct ProductPanels {
  const DenseKernels *kernels;
  int m, k, n, panels;
  const double *a, *b;
  double *c;
};

void ProductPanel(void *context, int index) {
  const ProductPanels &p = *static_cast<const ProductPanels *>(context);
  // Panel boundaries on multiples of 8 rows where possible.
  const auto boundary = [&](int i) {
    const long long row = static_cast<long long>(p.m) * i / p.panels;
    return i == p.panels ? p.m : static_cast<int>(row - row % 8);
  };
  const int first = boundary(index), last = boundary(index + 1);
  if (last <= first) return;
  p.kernels->product(last - first, p.k, p.n, p.a + static_cast<std::size_t>(first) * p.k, p.b,
                     p.c + static_cast<std::size_t>(first) * p.n);
}

// Column blocks of the identity, each solved against the LU factors.
struct InverseBlocks {
  const DenseKernels *kernels;
  int n, blocks;
  const double *lu;
  double *out;
};

void InverseBlock(void *context, int index) {
  const InverseBlocks &p = *static_cast<const InverseBlocks *>(context);
  const auto boundary = [&](int i) {
    const long long column = static_cast<long long>(p.n) * i / p.blocks;
    return i == p.blocks ? p.n : static_cast<int>(column - column % 8);
  };
  const int first = boundary(index), last = boundary(index + 1);
  if (last > first) p.kernels->lu_solve_factored(p.n, p.lu, last - first, p.out + first, p.n);
}

}  // namespace

bool ParallelInverse(const DenseKernels &kernels, int threads, int n, const double *x,
                     double *out) {
  // The factors' working copy comes from the engine's block cache: a batch
  // of inverses on many threads would otherwise map and fault in a fresh
  // n x n block on every call.
  const std::size_t elements = static_cast<std::size_t>(n) * n;
  ScratchBlock lu(elements * sizeof(double));
  std::copy(x, x + elements, lu.doubles());
  std::vector<int> perm(static_cast<std::size_t>(n));
  if (!kernels.lu_factor(n, lu.doubles(), perm.data())) return false;
  // P times the identity: row perm[i] holds the 1 of column i.
  std::fill(out, out + static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(perm[i]) * n + i] = 1.0;
  // Two triangular solves of n columns: 2 n^3 multiply-adds, in column
  // blocks no thinner than a register block.
  const int used = UsefulThreads(threads, 2.0 * n * n * n, n);
  InverseBlocks blocks{&kernels, n, used, lu.doubles(), out};
  ParallelFor(used, used, InverseBlock, &blocks);
  return true;
}

void ParallelProduct(const DenseKernels &kernels, int threads, int m, int k, int n, const double *a,
                     const double *b, double *c) {
  const int used = UsefulThreads(threads, static_cast<double>(m) * k * n, m);
  if (used <= 1) {
    kernels.product(m, k, n, a, b, c);
    return;
  }
  ProductPanels panels{&kernels, m, k, n, used, a, b, c};
  ParallelFor(used, used, ProductPanel, &panels);
}

}  // namespace kernels
}  // namespace mtengrt
