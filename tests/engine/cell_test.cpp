// A global's cell: every kind of value comes back as it went in, whichever
// way it was stored and read (numbers whose bits are the cell's own tags
// included), and values stay whole while threads store numbers without
// the lock, swap matrices and change the cell under its lock all at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mtengrt/val.h"

namespace {

using mtengrt::Cell;
using mtengrt::Val;
using mtengrt::Value;

double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::uint64_t Bits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// What a cell reads as, in words: "absent", "num <bits>" or "ref <value>".
std::string Seen(const Cell &cell) {
  const Val v = cell.Load();
  double number = 0;
  const bool isNum = cell.LoadNum(number);
  if (v.kind == Val::kNum) {
    if (!isNum || Bits(number) != Bits(v.num)) return "Load and LoadNum disagree";
    return "num " + std::to_string(Bits(v.num));
  }
  if (isNum) return "Load and LoadNum disagree";
  if (v.kind == Val::kAbsent) return "absent";
  return "ref " + std::to_string(v.value().matrix().values[0]);
}

TEST(GlobalCell, EveryValueReadsBackAsStored) {
  const std::uint64_t kNaNs[] = {Cell::kHeld, Cell::kBusy, 0x7FF8000000000000u, 0xFFF8000000000000u,
                                 0x7FF0000000000001u};
  struct Case {
    const char *label;
    std::vector<Val> stores;  // in order, the last one read back
    bool byStoreNum;          // numbers through StoreNum, else Store
  };
  std::vector<Case> cases;
  for (const bool byStoreNum : {true, false}) {
    for (const std::uint64_t bits : kNaNs) {
      cases.push_back({"a NaN over nothing", {Val(FromBits(bits))}, byStoreNum});
      cases.push_back({"a NaN over a number", {Val(2.0), Val(FromBits(bits))}, byStoreNum});
      cases.push_back(
          {"a NaN over a matrix", {Val(Value::Scalar(3)), Val(FromBits(bits))}, byStoreNum});
      cases.push_back({"a number over a NaN", {Val(FromBits(bits)), Val(-0.0)}, byStoreNum});
      cases.push_back(
          {"a matrix over a NaN", {Val(FromBits(bits)), Val(Value::Scalar(4))}, byStoreNum});
    }
    cases.push_back({"a number over a matrix", {Val(Value::Scalar(5)), Val(6.0)}, byStoreNum});
    cases.push_back({"a matrix over a number", {Val(7.0), Val(Value::Scalar(8))}, byStoreNum});
    cases.push_back({"nothing over a number", {Val(1.0), Val()}, byStoreNum});
  }
  for (const Case &c : cases) {
    Cell cell;
    EXPECT_EQ(Seen(cell), "absent") << c.label;
    std::string expected;
    for (const Val &v : c.stores) {
      if (v.kind == Val::kNum && c.byStoreNum) {
        cell.StoreNum(v.num);
      } else {
        cell.Store(v);
      }
      expected = v.kind == Val::kNum   ? "num " + std::to_string(Bits(v.num))
                 : v.kind == Val::kRef ? "ref " + std::to_string(v.value().matrix().values[0])
                                       : "absent";
    }
    EXPECT_EQ(Seen(cell), expected) << c.label << (c.byStoreNum ? " (StoreNum)" : " (Store)");
    // A change under the lock sees the same value and can put it back.
    std::string underLock;
    cell.WithLocked([&](Val &held) {
      underLock = held.kind == Val::kNum ? "num " + std::to_string(Bits(held.num))
                  : held.kind == Val::kRef
                      ? "ref " + std::to_string(held.value().matrix().values[0])
                      : "absent";
    });
    EXPECT_EQ(underLock, expected) << c.label;
    EXPECT_EQ(Seen(cell), expected) << c.label << " after WithLocked";
  }
}

// One writer stores numbers without the lock, one swaps in matrices, one
// flips the cell between a number and a matrix under the lock (the read-
// modify-write that a number store may overtake); readers must only ever
// see a value one of them wrote, whole.
TEST(GlobalCell, ValuesStayWholeUnderMixedWriters) {
  constexpr int kRounds = 20000;
  Cell cell;
  cell.StoreNum(1);
  // Numbers written: 1 .. ; matrices hold -1 .. ; WithLocked writes 0.5
  // steps or the matrix of its own, -1e6.
  const mtengrt::ValuePtr own = Value::Scalar(-1e6);
  std::atomic<int> running{3};
  std::atomic<int> bad{0};
  auto plausible = [&](const Val &v) {
    if (v.kind == Val::kNum) return v.num >= 0.5 && v.num <= kRounds + 1;
    if (v.kind != Val::kRef) return false;
    const double d = v.value().matrix().values[0];
    return d == -1e6 || (d <= -1 && d >= -kRounds);
  };
  std::thread numbers([&] {
    for (int i = 0; i < kRounds; ++i) cell.StoreNum(1 + i);
    --running;
  });
  std::thread matrices([&] {
    for (int i = 0; i < kRounds; ++i) cell.Store(Val(Value::Scalar(-1 - i)));
    --running;
  });
  std::thread flipper([&] {
    for (int i = 0; i < kRounds; ++i) {
      Val taken;  // released after the lock
      cell.WithLocked([&](Val &held) {
        if (!plausible(held)) ++bad;
        taken = std::move(held);
        held = taken.kind == Val::kNum ? Val(own) : Val(0.5);
      });
    }
    --running;
  });
  std::thread reader([&] {
    while (running.load() != 0) {
      if (!plausible(cell.Load())) ++bad;
      double number;
      if (cell.LoadNum(number) && !(number >= 0.5 && number <= kRounds + 1)) ++bad;
    }
  });
  numbers.join();
  matrices.join();
  flipper.join();
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(plausible(cell.Load()));
}

}  // namespace
