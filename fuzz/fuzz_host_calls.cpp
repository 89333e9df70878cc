// Fuzzes sequences of host calls: the input is decoded into export calls
// with their arguments (workspaces and lists, puts, gets into memory of a
// given size, moves between globals and arguments, runs of engine code,
// errors, output, clipboard). Every call returns 0 or 1, never writes past
// the memory it is given, and leaves the error text within its bounds.
// Batches are left out: their threads would make a run depend on timing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge_fuzz_support.h"

using fuzzsupport::Bytes;
using fuzzsupport::Check;

namespace {

// These programs use the same short names that Name hands out, so a program can define a global or
// procedure that a later put, get or move finds by name. The endless loop ends only through the
// execution limits that StartBridge sets up before the first input.
const char *const kSnippets[] = {
    "a = 1;",
    "b = a + 1;",
    "print a;",
    "proc f(x); retp(x*2); endp;",
    "proc (2) = g(x); retp(x, \"two\"); endp;",
    "s = \"text\";",
    "c = zeros(3,3);",
    "t = \"a\" $| \"b\";",
    "do while 1; endo;",
    "error(3);",
    "x = 1/0;",
    "print \"out\";",
    "a = {1 2, 3 4};",
};

// A name: usually one of a few that the calls share, sometimes any text.
std::string Name(Bytes &bytes) {
  // The last two entries sit on either side of a length boundary, 255 and 256 characters; the
  // empty name and one starting with a digit try the other odd forms.
  static const std::string kNames[] = {"a",
                                       "b",
                                       "c",
                                       "s",
                                       "t",
                                       "x",
                                       "f",
                                       "g",
                                       "",
                                       "1bad",
                                       std::string(255, 'n'),
                                       std::string(256, 'n')};
  const std::uint8_t b = bytes.Byte();
  // 0xF0 is 240, a multiple of the 12 names, so each is equally likely: byte 22 gives 22 % 12 =
  // 10, the name of 255 characters. Exhausted input reads as byte 0 and gives "a".
  if (b < 0xF0) return kNames[b % (sizeof kNames / sizeof kNames[0])];
  return bytes.Text(300);
}

// A workspace or list number: mostly the few in use, sometimes hostile.
int Id(Bytes &bytes) {
  const std::uint8_t b = bytes.Byte();
  // Bytes below 0xE0 map to 0 to 3, the same range the clean-up in LLVMFuzzerTestOneInput walks
  // through. Widening it means widening those loops too, or state leaks into the next input. Byte
  // 0xE0 is 224, and 224 % 6 = 2 picks 65.
  if (b < 0xE0) return b % 4;
  static const int kHostile[] = {-1, 64, 65, 2147483647, -2147483647 - 1, 1000};
  return kHostile[b % (sizeof kHostile / sizeof kHostile[0])];
}

// Room for a get: a size in bytes or values, and memory of exactly that size.
int Room(Bytes &bytes) {
  const std::uint8_t b = bytes.Byte();
  // Gives 0 to 63 for most bytes, so texts and matrices often don't fit; 0xFF gives the negative
  // size -1, and 0xF8 to 0xFE give 4096.
  return b < 0xF8 ? b % 64 : (b == 0xFF ? -1 : 4096);
}

void CheckStatus(int status) {
  Check(status == 0 || status == 1, "an export returned neither 0 nor 1");
}

template <typename T>
std::unique_ptr<T[]> Memory(int size) {
  // Sizes 0 and -1 both give an array of no elements: the pointer is not null, but a single write
  // through it is already out of bounds. The trailing parentheses zero the elements.
  return std::unique_ptr<T[]>(new T[size > 0 ? size : 0]());
}

// A refused call promises no text, and with a size of 0 or -1 there is no byte to look at; the
// size test also keeps -1 from turning into a huge count for memchr. Memory starts as zeros, so
// this trips when a call fills the whole room with nonzero characters.
void CheckTerminated(int status, const char *buffer, int size, const char *what) {
  if (status == 0 && size > 0) Check(std::memchr(buffer, '\0', size) != nullptr, what);
}

// Decodes and makes one call. The first byte picks the case, and each case then reads its
// arguments from the same stream, so adding, removing or reordering a read changes what saved
// inputs mean.
void Step(Bytes &bytes) {
  const std::uint8_t op = bytes.Byte();
  switch (op % 28) {
    case 0:
      CheckStatus(ge_CreateWorkspace(Id(bytes), bytes.Text(100).c_str()));
      break;
    case 1:
      CheckStatus(ge_ClearWorkspace(Id(bytes)));
      break;
    case 2:
      CheckStatus(ge_SetWorkspace(Id(bytes)));
      break;
    case 3:
      CheckStatus(ge_CreateArgList(Id(bytes)));
      break;
    case 4:
      CheckStatus(ge_ClearArgList(Id(bytes)));
      break;
    case 5:
      CheckStatus(ge_SetArgList(Id(bytes)));
      break;
    case 6:
    case 7: {
      // Both cases read the name as well as the list and index, though each uses only its own
      // part, so the bytes after the opcode decode alike for 6 and 7.
      const std::string name = Name(bytes);
      const int list = Id(bytes), index = bytes.Byte() % 4;
      const int rows = bytes.Byte() % 4, cols = bytes.Byte() % 4;
      // The extra element keeps the vector from being empty when rows or cols is 0. It takes input
      // as well: a 2 x 3 matrix reads 7 doubles, 56 bytes.
      std::vector<double> data(static_cast<std::size_t>(rows * cols) + 1);
      for (double &v : data) v = bytes.Double();
      CheckStatus(op % 28 == 6 ? ge_MatPut(name.c_str(), rows, cols, data.data())
                               : ge_MatPutArg(list, index, rows, cols, data.data()));
      break;
    }
    case 8: {
      const std::string name = Name(bytes);
      CheckStatus(ge_StrPut(name.c_str(), bytes.Text(200).c_str()));
      break;
    }
    case 9: {
      const int list = Id(bytes), index = bytes.Byte() % 4;
      CheckStatus(ge_StrPutArg(list, index, bytes.Text(200).c_str()));
      break;
    }
    case 10: {
      const std::uint8_t b = bytes.Byte();
      // Byte 21 gives 21 % 13 = 8, the endless loop. The string is a copy of the snippet, so the
      // call gets writable characters; for an empty text, &code[0] points at the terminator.
      std::string code =
          b < 0xC0 ? kSnippets[b % (sizeof kSnippets / sizeof kSnippets[0])] : bytes.Text(200);
      const int input = Id(bytes), result = Id(bytes), type = bytes.Byte() % 3;
      CheckStatus(ge_Exec(&code[0], input, result, type));
      break;
    }
    case 11:
    case 12: {
      const std::string name = Name(bytes);
      const int list = Id(bytes), index = bytes.Byte() % 4, room = Room(bytes);
      // Here room counts doubles, not bytes.
      auto data = Memory<double>(room);
      int rows = -1, cols = -1;
      CheckStatus(op % 28 == 11 ? ge_MatGetSized(name.c_str(), data.get(), room, &rows, &cols)
                                : ge_MatGetArgSized(list, index, data.get(), room, &rows, &cols));
      break;
    }
    case 13:
    case 14: {
      const std::string name = Name(bytes);
      const int list = Id(bytes), index = bytes.Byte() % 4, room = Room(bytes);
      auto text = Memory<char>(room);
      int needed = -1;
      const int status = op % 28 == 13 ? ge_StrGetSized(name.c_str(), text.get(), room, &needed)
                                       : ge_StrGetArgSized(list, index, text.get(), room, &needed);
      CheckStatus(status);
      CheckTerminated(status, text.get(), room, "ge_StrGetSized text not terminated");
      break;
    }
    case 15: {
      const std::string name = Name(bytes);
      const int row = bytes.Byte() % 4, col = bytes.Byte() % 4, room = Room(bytes);
      auto text = Memory<char>(room);
      int length = -1, needed = -1;
      const int status =
          ge_StrArrayGetSized(name.c_str(), row, col, text.get(), room, &length, &needed);
      CheckStatus(status);
      CheckTerminated(status, text.get(), room, "ge_StrArrayGetSized text not terminated");
      break;
    }
    case 16: {
      const std::string name = Name(bytes);
      int type, rows, cols, size, attr;
      CheckStatus(ge_SymGet(name.c_str(), &type, &rows, &cols, &size, &attr));
      break;
    }
    case 17:
      CheckStatus(ge_GlobalClear(Name(bytes).c_str()));
      break;
    case 18: {
      // Separate statements fix the order in which the bytes are read; C++ leaves the order open
      // among the arguments of one call. Source and target may turn out to be the same global.
      const int to = Id(bytes);
      const std::string toName = Name(bytes);
      const int from = Id(bytes);
      const std::string fromName = Name(bytes);
      CheckStatus(ge_GlobalToGlobal(to, toName.c_str(), from, fromName.c_str(), bytes.Byte() % 3));
      break;
    }
    case 19: {
      const int list = Id(bytes), index = bytes.Byte() % 4, ws = Id(bytes);
      const std::string name = Name(bytes);
      CheckStatus(ge_GlobalToArg(list, index, ws, name.c_str(), bytes.Byte() % 3));
      break;
    }
    case 20: {
      const int ws = Id(bytes);
      const std::string name = Name(bytes);
      const int list = Id(bytes), index = bytes.Byte() % 4;
      CheckStatus(ge_ArgToGlobal(ws, name.c_str(), list, index, bytes.Byte() % 3));
      break;
    }
    case 21: {
      const int to = Id(bytes), toIndex = bytes.Byte() % 4, from = Id(bytes);
      const int fromIndex = bytes.Byte() % 4;
      CheckStatus(ge_ArgToArg(to, toIndex, from, fromIndex, bytes.Byte() % 3));
      break;
    }
    case 22: {
      int type, rows, cols, size, attr;
      CheckStatus(ge_ArgInfo(Id(bytes), bytes.Byte() % 4, &type, &rows, &cols, &size, &attr));
      break;
    }
    case 23: {
      const int room = Room(bytes);
      auto text = Memory<char>(room);
      int needed = -1;
      // An odd byte reads the error text, an even one the output buffer.
      const int status = bytes.Byte() & 1 ? ge_ErrorGetSized(text.get(), room, &needed)
                                          : ge_OutputBufferGet(text.get(), room, &needed);
      CheckStatus(status);
      CheckTerminated(status, text.get(), room, "a sized get left its text unterminated");
      break;
    }
    case 24:
      CheckStatus(ge_OutputBufferSet(bytes.Text(200).c_str()));
      break;
    case 25: {
      const int room = Room(bytes);
      // For room -1 this allocates nothing and the check below is skipped; for room 0 there is one
      // character, which must hold the terminator.
      auto text = Memory<char>(room + 1);  // the size counts no terminator
      const int status = ge_Version(text.get(), room);
      CheckStatus(status);
      CheckTerminated(status, text.get(), room + 1, "ge_Version text not terminated");
      break;
    }
    case 26: {
      const std::string name = Name(bytes);
      // The clipboard is the string held by MemoryPlatform, so one step's copy can feed a later
      // paste.
      CheckStatus(bytes.Byte() & 1 ? ge_Copy(name.c_str()) : ge_Paste(name.c_str()));
      break;
    }
    case 27: {
      static const char *const kModes[] = {"on", "off", "reset", "ON", ""};
      const std::uint8_t b = bytes.Byte();
      // The top bit chooses between error modes 0 to 2 and the output words. Message boxes stay
      // silent in any mode, because MemoryPlatform::ShowMessage does nothing.
      if (b & 0x80) {
        CheckStatus(ge_ErrorMode(b % 3));
      } else {
        CheckStatus(ge_Output(kModes[b % 5]));
      }
      break;
    }
  }
  // Runs after each step, so a bad error text is caught at the call that left it, and the next
  // step starts with the text emptied.
  fuzzsupport::CheckErrorText();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartBridge();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 4096) return 0;
  Bytes bytes(data, size);
  // A step starts only while input remains, but may run out midway and read zeros: the single byte
  // 2 becomes ge_SetWorkspace(0). The cap of 64 bounds the time per input.
  for (int steps = 0; !bytes.empty() && steps < 64; ++steps) Step(bytes);
  // Each input starts from the same state: workspace 1 only, current, and
  // empty lists, error text and output.
  for (int id = 0; id < 4; ++id) ge_ClearArgList(id);
  for (int id = 2; id < 4; ++id) ge_ClearWorkspace(id);
  // Clearing and creating again drops the globals that steps left in workspace 1; it must then be
  // made current, since a step may have selected another.
  ge_ClearWorkspace(1);
  ge_CreateWorkspace(1, "Workspace#1");
  ge_SetWorkspace(1);
  // Undoes case 27, which may have left another error mode or switched output off.
  ge_ErrorMode(0);
  ge_Output("on");
  ge_OutputBufferClear();
  // Comes last so that reports raised by the clean-up calls themselves are dropped too.
  ge_ErrorClear();
  return 0;
}
