// Random numbers: MT19937-64 (the reference algorithm, so a seed gives the
// same numbers on every platform), uniform numbers from its top 53 bits,
// normal ones by the polar method; and the state a workspace hands from run
// to run.
#include <cmath>

#include "workspace.h"

namespace mtengrt {
namespace {

constexpr int kN = 312;
constexpr int kM = 156;
constexpr std::uint64_t kMatrixA = 0xB5026F5AA96619E9ull;
constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000ull;
constexpr std::uint64_t kLower = 0x7FFFFFFFull;
constexpr std::uint64_t kDefaultSeed = 5489u;

void SeedState(std::uint64_t *state, std::uint64_t seed) {
  state[0] = seed;
  for (int i = 1; i < kN; ++i) {
    state[i] = 6364136223846793005ull * (state[i - 1] ^ (state[i - 1] >> 62)) +
               static_cast<std::uint64_t>(i);
  }
}

}  // namespace

void RandomGenerator::Seed(std::uint64_t seed) {
  SeedState(state_, seed);
  index_ = kN;
}

std::uint64_t RandomGenerator::Next() {
  if (index_ < 0) {
    SeedState(state_, kDefaultSeed);
    index_ = kN;
  }
  if (index_ >= kN) {
    for (int i = 0; i < kN; ++i) {
      const std::uint64_t x = (state_[i] & kUpper) | (state_[(i + 1) % kN] & kLower);
      std::uint64_t next = state_[(i + kM) % kN] ^ (x >> 1);
      if (x & 1u) next ^= kMatrixA;
      state_[i] = next;
    }
    index_ = 0;
  }
  std::uint64_t x = state_[index_++];
  x ^= (x >> 29) & 0x5555555555555555ull;
  x ^= (x << 17) & 0x71D67FFFEDA60000ull;
  x ^= (x << 37) & 0xFFF7EEE000000000ull;
  x ^= x >> 43;
  return x;
}

double RandomGenerator::NextUniform() {
  // (k + 0.5) / 2^53: strictly inside (0, 1).
  return (static_cast<double>(Next() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

void RandomGenerator::Uniform(double *out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = NextUniform();
}

void RandomGenerator::Normal(double *out, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    double u, v, s;
    do {
      u = 2.0 * NextUniform() - 1.0;
      v = 2.0 * NextUniform() - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    out[i++] = u * f;
    if (i < n) out[i++] = v * f;
  }
}

RandomState::Ticket RandomState::Take(RandomGenerator &generator) {
  std::lock_guard<std::mutex> lock(mutex_);
  Ticket ticket;
  ticket.alone = active_ == 0;
  ticket.start = ++starts_;
  ++active_;
  generator = saved_;
  // A run that starts while others run gets a stream of its own, seeded
  // from the workspace's state and its start number: calls of a batch that
  // do not seed still draw different numbers (a batch is reproducible when
  // each call seeds itself).
  if (!ticket.alone) {
    RandomGenerator base = saved_;
    generator.Seed(base.Next() ^ (ticket.start * 0x9E3779B97F4A7C15ULL));
  }
  return ticket;
}

void RandomState::Give(const RandomGenerator &generator, const Ticket &ticket) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  --active_;
  // Alone from start to end: no run was active at its start, none began since.
  if (ticket.alone && ticket.start == starts_) saved_ = generator;
}

}  // namespace mtengrt
