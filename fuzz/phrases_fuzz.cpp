// The hall folder's Phrases.txt over arbitrary bytes, read as the chat pane reads it into its
// phrase list: one phrase a line, line ends taken off, blanks trimmed, long lines cut.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/panes/GameChatView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (file == nullptr) return 0;
  const std::vector<std::string> phrases = CGameChatView::ReadPhrases(file);
  std::fclose(file);
  size_t total = 0;
  for (const std::string& phrase : phrases) {
    const size_t n = std::strlen(phrase.c_str());
    if (n >= 1024) std::abort();
    if (n > 0 && (phrase[0] == ' ' || phrase[n - 1] == ' ' || phrase[n - 1] == '\n')) std::abort();
    total += n;
  }
  if (total > size) std::abort();
  return 0;
}
