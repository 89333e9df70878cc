// Fuzzes clipboard texts through the paste path: ge_Paste into a global and
// paste_from_clipboard into buffers of exactly the text's size and one byte
// less. A text of up to 16383 characters is pasted or refused with a report;
// a longer one is always refused; nothing is written past a buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge_fuzz_support.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartBridge();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 20000) return 0;
  // A clipboard holds no zero byte: its text ends at the first one.
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  fuzzsupport::Desktop().clipboard = text;

  int status = ge_Paste("x");
  Check(status == 0 || status == 1, "ge_Paste status");
  if (text.size() > 16383) Check(status == 1, "a text beyond 16383 characters was pasted");
  if (status == 0) {
    int type = 0;
    Check(ge_GlobalExist("x", &type) == 0 && type != 0, "a paste left no global");
  }
  fuzzsupport::CheckErrorText();

  // Exactly the room the text needs, then one byte less: the buffer is
  // its own allocation, so a write past it is caught.
  for (std::size_t room : {text.size() + 1, text.size()}) {
    std::vector<char> buffer(room == 0 ? 1 : room);
    double result = -1.0;
    double given = static_cast<double>(room);
    status = paste_from_clipboard(&result, buffer.data(), &given);
    Check(given == static_cast<double>(text.size()), "paste_from_clipboard size");
    const bool fits = room == text.size() + 1 && !text.empty();
    Check(result == (fits ? 1.0 : 0.0), "paste_from_clipboard result");
    if (fits) Check(status == 0 && text == buffer.data(), "paste_from_clipboard text");
    fuzzsupport::CheckErrorText();
  }
  ge_GlobalClear("x");
  return 0;
}
