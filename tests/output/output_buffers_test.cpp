// Per-thread output capture: staging, growth, CR LF form, reading.
#include "output_buffers.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>

#include "errors.h"
#include "support/bridge_test.h"

namespace {

using ge::output::TextBuffer;

// Looks straight into the calling thread's buffer, without converting line ends, moving staged
// text or emptying anything. It goes by the stored length and not by a terminator.
std::string CapturedText() {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  return std::string(output->text, static_cast<size_t>(output->length));
}

// Shows text that the hook has taken but not yet passed on to the captured output.
std::string StagedText() {
  TextBuffer *staging = ge::output::ThreadStagingBuffer();
  return std::string(staging->text, static_cast<size_t>(staging->length));
}

// Reads the captured text with a buffer of exactly the needed size.
std::string ReadAll() {
  int size = 0;
  ge_OutputBufferSize(&size);
  int needed = size + 1;
  std::string text(static_cast<size_t>(needed), '#');
  EXPECT_EQ(ge_OutputBufferGet(text.data(), needed, &needed), 0);
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  return text;
}

TEST(OutputBuffer, EmptyBufferReadsAsTheEmptyText) {
  char buffer[4] = "###";
  int needed = -1;
  EXPECT_EQ(ge_OutputBufferGet(buffer, sizeof buffer, &needed), 0);
  EXPECT_STREQ(buffer, "");
  // The needed size counts the terminator, so even no text needs 1 byte, while ge_OutputBufferSize
  // reports 0.
  EXPECT_EQ(needed, 1);
  int size = -1;
  EXPECT_EQ(ge_OutputBufferSize(&size), 0);
  EXPECT_EQ(size, 0);
}

struct CRLFCase {
  const char *text;
  const char *crlf;
};

class CRLFTest : public testing::TestWithParam<CRLFCase> {};

TEST_P(CRLFTest, ReadingGivesTheCRLFFormAndItsSizes) {
  ge_OutputBufferSet(GetParam().text);
  int expectedLength = static_cast<int>(strlen(GetParam().crlf));
  int size = -1;
  ge_OutputBufferSize(&size);
  EXPECT_EQ(size, expectedLength);

  // The 8 spare bytes show that the needed size is worked out from the text and not copied from
  // the size passed in.
  std::string buffer(static_cast<size_t>(expectedLength) + 8, '#');
  int needed = -1;
  EXPECT_EQ(ge_OutputBufferGet(buffer.data(), static_cast<int>(buffer.size()), &needed), 0);
  EXPECT_EQ(needed, expectedLength + 1);
  EXPECT_STREQ(buffer.c_str(), GetParam().crlf);
  ge_OutputBufferSize(&size);
  EXPECT_EQ(size, 0) << "reading empties the buffer";

  // The internal conversion and count agree with what the host receives.
  std::string converted(static_cast<size_t>(expectedLength) + 1, '#');
  EXPECT_EQ(ge_ToCRLF(converted.data(), GetParam().text), 0);
  EXPECT_STREQ(converted.c_str(), GetParam().crlf);
  int32_t count = -1;
  EXPECT_EQ(ge_CountNewlines(GetParam().text, &count), 0);
  // Each LF gains one CR, so the count equals the growth: "a\n\nb" goes from 4 to 6 characters and
  // has 2 newlines.
  EXPECT_EQ(count, expectedLength - static_cast<int>(strlen(GetParam().text)));
}

// An existing CR is not recognized as half of a pair: "x\r\ny" gets a second CR and grows from 4
// to 5 characters.
INSTANTIATE_TEST_SUITE_P(Texts, CRLFTest,
                         testing::Values(CRLFCase{"a\n\nb", "a\r\n\r\nb"},
                                         CRLFCase{"x\r\ny", "x\r\r\ny"}, CRLFCase{"\n", "\r\n"},
                                         CRLFCase{"no line end", "no line end"},
                                         CRLFCase{"ends\n", "ends\r\n"}));

TEST(OutputBuffer, TooSmallABufferKeepsTheTextForARetry) {
  ge_ErrorMode(0);
  // The 5 characters become 6 with the added CR, and the terminator makes 7.
  ge_OutputBufferSet("line\n");  // needs 7 bytes
  char buffer[7];
  memset(buffer, '#', sizeof buffer);
  int needed = -1;
  // One byte short is refused as a whole: the caller gets an empty string and the size to retry
  // with, never a cut text.
  EXPECT_EQ(ge_OutputBufferGet(buffer, 6, &needed), 1);
  EXPECT_EQ(needed, 7);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_OutputGe", "Buffer size exceeded"));

  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ge_OutputBufferGet(buffer, 0, &needed), 1);
  EXPECT_EQ(buffer[0], '#') << "a size of 0 writes nothing";
  vt::TakeErrorText();

  // The refused call with size 0 also reported 7, so this retry has exactly enough room and finds
  // the text still there.
  EXPECT_EQ(ge_OutputBufferGet(buffer, needed, &needed), 0);
  EXPECT_STREQ(buffer, "line\r\n");
  EXPECT_EQ(CapturedText(), "");
}

TEST(OutputBuffer, SetAppendsAndClearEmpties) {
  ge_OutputBufferSet("x");
  ge_OutputBufferSet("x");
  EXPECT_EQ(CapturedText(), "xx");
  EXPECT_EQ(ge_OutputBufferClear(), 0);
  EXPECT_EQ(CapturedText(), "");
  // With nothing captured, null pointers and a size of 0 are accepted.
  EXPECT_EQ(ge_OutputBufferGet(nullptr, 0, nullptr), 0);
}

TEST(OutputBuffer, GrowsToTwiceItsCapacityPlusTheAppend) {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  // 65535 characters and the terminator fill 65536 bytes, so no growth is due. An array enlarged
  // by earlier work on this thread would keep its size and fail the check.
  std::string fits(65535, 'f');  // leaves exactly the terminator's byte
  ge_OutputAppend(fits.c_str());
  EXPECT_EQ(output->capacity, 65536);
  ge_OutputBufferClear();
  EXPECT_EQ(output->capacity, 65536) << "emptying keeps the array";

  std::string large(70000, 'g');
  ge_OutputAppend(large.c_str());
  // The new capacity is 131072 + 70000 = 201072. It depends on the old capacity and the appended
  // length, not on how much text was held.
  EXPECT_EQ(output->capacity, 2 * 65536 + 70000);
  EXPECT_EQ(CapturedText(), large);
}

TEST(OutputHook, StagesPiecesUntilTheStagingBufferIsFull) {
  std::string first(10000, 'a');
  // 10000 + 6383 = 16383 characters, which with the terminator fill the 16384 bytes of the staging
  // buffer.
  std::string second(6383, 'b');  // together exactly 16383 characters
  ge_HookOutput(first.c_str());
  ge_HookOutput(second.c_str());
  EXPECT_EQ(CapturedText(), "") << "the host sees nothing of staged text";
  int size = -1;
  ge_OutputBufferSize(&size);
  EXPECT_EQ(size, 0);

  // One more character pushes out the whole staged text and then starts a new stage, so the order
  // is kept.
  ge_HookOutput("c");  // no room: the staged text goes first
  EXPECT_EQ(CapturedText(), first + second);
  EXPECT_EQ(StagedText(), "c");

  ge_OutputFlushStaging();
  EXPECT_EQ(ReadAll(), first + second + "c");
  EXPECT_EQ(StagedText(), "");
}

TEST(OutputHook, APieceLargerThanTheStagingBufferFollowsTheStagedText) {
  TextBuffer *staging = ge::output::ThreadStagingBuffer();
  ge_HookOutput("before ");
  // 16384 characters and a terminator would not fit even an empty staging buffer, so the piece
  // bypasses it. The staged "before " has to be moved out first or the text would come out of
  // order.
  std::string huge(16384, 'h');
  ge_HookOutput(huge.c_str());
  EXPECT_EQ(staging->capacity, 16384) << "the staging buffer never grows";
  ge_HookOutput(" after");
  ge_OutputFlushStaging();
  EXPECT_EQ(ReadAll(), "before " + huge + " after");
}

TEST(OutputHook, ErrorOutputNeverReachesTheCapturedText) {
  ge_ErrorMode(0);
  ge_HookErrorOutput("warning");
  // Flushing would bring the warning to light if it had been staged with normal output.
  ge_OutputFlushStaging();
  EXPECT_EQ(CapturedText(), "");
  ge_ReportError(0, "c", "t");
  // The engine's error text is held apart and follows the next reported error on a new line.
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("c", "t") + "\nwarning");
}

TEST(ThreadBuffers, EveryThreadCapturesIntoBuffersOfItsOwn) {
  ge_OutputBufferSet("main");
  std::string seenByThread;
  int threadCapacity = 0;
  std::thread other([&] {
    ge_OutputBufferSet("other");
    ge_HookOutput(" staged");
    ge_OutputFlushStaging();
    threadCapacity = ge::output::ThreadStagingBuffer()->capacity;
    // The read has to happen inside the thread, since the same call on the main thread would see
    // other buffers.
    seenByThread = ReadAll();
  });
  // The join comes before the checks because the thread writes both variables without a lock.
  other.join();
  EXPECT_EQ(seenByThread, "other staged");
  EXPECT_EQ(threadCapacity, 16384);
  EXPECT_EQ(CapturedText(), "main");
}

}  // namespace
