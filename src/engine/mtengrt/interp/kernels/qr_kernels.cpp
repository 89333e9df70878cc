// The least-squares kernels of the table, compiled once per instruction set
// like dense_kernels.cpp (see there: no standard-library templates out of
// line in an instruction-set object). Compiled with -ffp-contract=off: the
// error-free transformations below need every product and sum rounded as
// written, never fused.
#ifndef MTENGRT_KERNEL_ISA
#define MTENGRT_KERNEL_ISA baseline
#endif

#include "qr_kernels.h"

#include <Eigen/Core>
#include <Eigen/QR>
#include <cstring>

#include "mtengrt/block_pool.h"

#if defined(__FMA__)
#include <immintrin.h>
#endif

namespace mtengrt {
namespace kernels {
namespace MTENGRT_KERNEL_ISA {
namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ColMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
using Column = Eigen::Matrix<double, Eigen::Dynamic, 1>;

// Columns per panel of the blocked QR: the panel is factorised with
// rank-one updates, the rest of the columns with products of blocks, which
// run several times faster. Narrow panels suit the tall, narrow blocks the
// parallel driver hands over.
constexpr int kPanelColumns = 16;

// One vector register of doubles: four with AVX, two with SSE2.
#if defined(__AVX__)
typedef double Lanes __attribute__((vector_size(32)));
#else
typedef double Lanes __attribute__((vector_size(16)));
#endif
constexpr int kLanes = sizeof(Lanes) / sizeof(double);

inline Lanes Load(const double *p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double *p, Lanes v) { std::memcpy(p, &v, sizeof v); }
inline Lanes Broadcast(double d) { return Lanes{} + d; }

// a b = p + e exactly.
template <typename T>
inline void TwoProduct(T a, T b, T &p, T &e);

#if defined(__FMA__)
template <>
inline void TwoProduct(Lanes a, Lanes b, Lanes &p, Lanes &e) {
  p = a * b;
  e = reinterpret_cast<Lanes>(_mm256_fmsub_pd(
      reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(p)));
}
template <>
inline void TwoProduct(double a, double b, double &p, double &e) {
  p = a * b;
  e = __builtin_fma(a, b, -p);
}
#else
// Dekker's product: each factor split into halves of 26 bits.
template <typename T>
inline void Split(T a, T &high, T &low) {
  const T c = a * 134217729.0;  // 2^27 + 1
  high = c - (c - a);
  low = a - high;
}
template <typename T>
inline void TwoProduct(T a, T b, T &p, T &e) {
  p = a * b;
  T ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}
#endif

// a + b = s + e exactly.
template <typename T>
inline void TwoSum(T a, T b, T &s, T &e) {
  s = a + b;
  const T z = s - a;
  e = (a - (s - z)) + (b - z);
}

// (hi, lo) += a b, the product exact and the sum compensated.
template <typename T>
inline void AddProduct(T a, T b, T &hi, T &lo) {
  T p, pe, e;
  TwoProduct(a, b, p, pe);
  TwoSum(hi, p, hi, e);
  lo += e + pe;
}

// a . b in double-double, a register of lanes at a time.
void Dot(int n, const double *a, const double *b, double &hi, double &lo) {
  Lanes h = Broadcast(0), l = Broadcast(0);
  int j = 0;
  for (; j + kLanes <= n; j += kLanes) AddProduct(Load(a + j), Load(b + j), h, l);
  double sh = 0, sl = 0;
  for (; j < n; ++j) AddProduct(a[j], b[j], sh, sl);
  for (int lane = 0; lane < kLanes; ++lane) {
    double e;
    TwoSum(sh, h[lane], sh, e);
    sl += e + l[lane];
  }
  TwoSum(sh, sl, hi, lo);
}

// g += a (rh + rl) in double-double, element by element.
void AddScaled(int n, const double *a, double rh, double rl, double *gh, double *gl) {
  const Lanes h = Broadcast(rh), l = Broadcast(rl);
  int j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes x = Load(a + j);
    Lanes hi = Load(gh + j), lo = Load(gl + j);
    AddProduct(x, h, hi, lo);
    lo += x * l;
    Store(gh + j, hi);
    Store(gl + j, lo);
  }
  for (; j < n; ++j) {
    AddProduct(a[j], rh, gh[j], gl[j]);
    gl[j] += a[j] * rl;
  }
}

}  // namespace

void QrUpper(int rows, int cols, const double *x, int ldx, const double *scales, int rhs,
             const double *y, int ldy, double *r) {
  const int width = cols + rhs;
  // Eigen's Householder QR works down columns: [x S | y] in a column-major
  // copy, factorised in place. The copy comes from the engine's block cache:
  // a least-squares run factors a dozen or more such blocks, and a fresh
  // block from a heap that returns freed ones to the system is faulted in
  // page by page every time.
  const ScratchBlock copy(sizeof(double) * static_cast<std::size_t>(rows) *
                          static_cast<std::size_t>(width));
  Eigen::Map<ColMatrix> factor(copy.doubles(), rows, width);
  for (int i = 0; i < rows; ++i) {
    const double *xi = x + static_cast<std::size_t>(i) * ldx;
    if (scales != nullptr) {
      for (int j = 0; j < cols; ++j) factor(i, j) = xi[j] * scales[j];
    } else {
      for (int j = 0; j < cols; ++j) factor(i, j) = xi[j];
    }
    const double *yi = y + static_cast<std::size_t>(i) * ldy;
    for (int j = 0; j < rhs; ++j) factor(i, cols + j) = yi[j];
  }
  const int size = rows < width ? rows : width;
  Column coefficients(size), temp(width);
  Eigen::internal::householder_qr_inplace_blocked<Eigen::Map<ColMatrix>, Column>::run(
      factor, coefficients, kPanelColumns, temp.data());
  Eigen::Map<RowMatrix> upper(r, width, width);
  upper.setZero();
  upper.topRows(size) = factor.topRows(size).triangularView<Eigen::Upper>();
}

void ResidualCorrelation(int rows, int cols, int rhs, const double *x, int ldx, const double *y,
                         int ldy, const double *b, double *g_hi, double *g_lo) {
  for (int i = 0; i < rows; ++i) {
    const double *a = x + static_cast<std::size_t>(i) * ldx;
    const double *yi = y + static_cast<std::size_t>(i) * ldy;
    for (int k = 0; k < rhs; ++k) {
      const double *bk = b + static_cast<std::size_t>(k) * cols;
      double dh, dl;
      Dot(cols, a, bk, dh, dl);
      // r = y - a b, renormalised.
      double rh, rl;
      TwoSum(yi[k], -dh, rh, rl);
      rl -= dl;
      TwoSum(rh, rl, rh, rl);
      AddScaled(cols, a, rh, rl, g_hi + static_cast<std::size_t>(k) * cols,
                g_lo + static_cast<std::size_t>(k) * cols);
    }
  }
}

}  // namespace MTENGRT_KERNEL_ISA
}  // namespace kernels
}  // namespace mtengrt
