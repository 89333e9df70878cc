// Fuzzes the record entry points with hostile dimensions: puts of matrices
// and string arrays (packed and as records), the element reads MatVal and
// StrArrayString, and the record gets that hand memory to the host. The
// memory given always holds what the dimensions describe, as far as any
// matrix can hold it; dimensions no matrix can have (negative, or a product
// beyond the int range) come with one element only and must be refused
// before anything is read. A put that succeeds reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge_fuzz_support.h"
#include "host_records.h"

using fuzzsupport::Check;

namespace {

// Elements a fuzzed record may really have: beyond that the memory the
// dimensions describe cannot be given, so the input is skipped.
constexpr std::int64_t kMaxElements = 4096;

enum class Dims { kImpossible, kTooLargeToGive, kHeld };

Dims Classify(int rows, int cols, std::int64_t *count) {
  *count = static_cast<std::int64_t>(rows) * cols;
  if (rows < 0 || cols < 0 || *count > INT32_MAX) return Dims::kImpossible;
  return *count > kMaxElements ? Dims::kTooLargeToGive : Dims::kHeld;
}

void FreeMatrixRecord(const Mat2DStruct &r) {
  if (r.data != nullptr && r.data != ge::host::kNullMatrix.data) RecordFree(r.data);
}

void FreeStrArrayRecord(const StrStruct &r) {
  if (r.texts != nullptr && r.texts != ge::host::kNullStrArray.texts) RecordFree(r.texts);
  if (r.block != nullptr && r.block != ge::host::kNullStrArray.block) RecordFree(r.block);
}

void Matrices(fuzzsupport::Bytes &bytes) {
  const int rows = bytes.Dimension(), cols = bytes.Dimension();
  std::int64_t count = 0;
  const Dims dims = Classify(rows, cols, &count);
  if (dims == Dims::kTooLargeToGive) return;
  const std::size_t held = dims == Dims::kHeld ? static_cast<std::size_t>(count) : 1;
  std::unique_ptr<double[]> data(new double[held]);
  for (std::size_t i = 0; i < held; ++i) data[i] = bytes.Double();

  Mat2DStruct m{};
  std::strcpy(m.name, "m");
  m.rows = rows;
  m.cols = cols;
  m.data = data.get();
  char name[] = "m";
  const int put = Vantrel::MatPut(m, name);
  if (dims == Dims::kImpossible) Check(put == 1, "MatPut took impossible dimensions");
  if (put == 0 && count > 0) {
    Mat2DStruct r{};
    Check(Vantrel::MatGet(&r, name) == 0, "MatGet after MatPut");
    Check(r.rows == rows && r.cols == cols, "MatGet dimensions");
    Check(std::memcmp(r.data, data.get(), held * sizeof(double)) == 0, "MatGet values");
    FreeMatrixRecord(r);
  }
  if (dims == Dims::kHeld) {
    const int row = bytes.Dimension(), col = bytes.Dimension();
    double value = 0.0;
    const bool inside = row >= 1 && col >= 1 && row <= rows && col <= cols;
    Check(MatVal(&value, m, row, col) == (inside ? 0 : 1), "MatVal status");
    if (inside) {
      const double expected = data[static_cast<std::size_t>(row - 1) * cols + (col - 1)];
      Check(std::memcmp(&value, &expected, sizeof value) == 0, "MatVal value");
    }
  }
  fuzzsupport::CheckErrorText();
}

void StringArrays(fuzzsupport::Bytes &bytes) {
  const int rows = bytes.Dimension(), cols = bytes.Dimension();
  std::int64_t count = 0;
  const Dims dims = Classify(rows, cols, &count);
  if (dims == Dims::kTooLargeToGive) return;
  const std::size_t held = dims == Dims::kHeld ? static_cast<std::size_t>(count) : 1;
  std::vector<std::string> texts(held);
  for (std::string &text : texts) text = bytes.Text(12);
  // The packed form: each text with its terminator, and the lengths.
  std::string packed;
  std::unique_ptr<int[]> lengths(new int[held]);
  for (std::size_t i = 0; i < held; ++i) {
    packed.append(texts[i].c_str(), texts[i].size() + 1);
    lengths[i] = static_cast<int>(texts[i].size());
  }
  const bool negativeLength = held > 0 && (bytes.Byte() & 7) == 0;
  if (negativeLength) lengths[held - 1] = -1;
  std::unique_ptr<char[]> block(new char[packed.size()]);
  std::memcpy(block.get(), packed.data(), packed.size());
  const int packedPut = ge_StrArrayPut("p", rows, cols, block.get(), lengths.get());
  if (dims == Dims::kImpossible || (negativeLength && count > 0)) {
    Check(packedPut == 1, "ge_StrArrayPut took what it must refuse");
  }

  std::unique_ptr<char *[]> table(new char *[held]);
  for (std::size_t i = 0; i < held; ++i) table[i] = const_cast<char *>(texts[i].c_str());
  StrStruct s{};
  std::strcpy(s.name, "s");
  s.rows = rows;
  s.cols = cols;
  s.texts = table.get();
  s.block = block.get();
  char name[] = "s";
  const int put = Vantrel::StrArrayPut(s, name);
  if (dims == Dims::kImpossible) Check(put == 1, "StrArrayPut took impossible dimensions");
  if (put == 0 && count > 0) {
    StrStruct r{};
    Check(Vantrel::StrArrayGet(&r, name) == 0, "StrArrayGet after StrArrayPut");
    Check(r.rows == rows && r.cols == cols, "StrArrayGet dimensions");
    for (std::size_t i = 0; i < held; ++i) Check(texts[i] == r.texts[i], "StrArrayGet texts");
    FreeStrArrayRecord(r);
  }
  if (dims == Dims::kHeld) {
    const int row = bytes.Dimension(), col = bytes.Dimension();
    const bool inside = row >= 1 && col >= 1 && row <= rows && col <= cols;
    StringStruct out{};
    Check(StrArrayString(&out, s, row, col) == (inside ? 0 : 1), "StrArrayString status");
    if (inside) {
      const std::string &expected = texts[static_cast<std::size_t>(row - 1) * cols + (col - 1)];
      Check(out.text != nullptr && expected == out.text &&
                out.length == static_cast<int>(expected.size()),
            "StrArrayString text");
      RecordFree(out.text);
    }
  }
  fuzzsupport::CheckErrorText();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartBridge();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 65536) return 0;
  fuzzsupport::Bytes bytes(data, size);
  while (!bytes.empty()) {
    if (bytes.Byte() & 1) {
      Matrices(bytes);
    } else {
      StringArrays(bytes);
    }
  }
  ge_GlobalClear("m");
  ge_GlobalClear("s");
  ge_GlobalClear("p");
  return 0;
}
