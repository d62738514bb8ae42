// The hall folder's domain.dat over arbitrary bytes: the web panes' whitelist, read record by
// record and deciphered as the navigation filter reads it, each name lower-cased and cut to its
// record; then an address under each name is judged against the list.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/web/FixHtmlView.h"

namespace {

class FileView : public CFixHtmlView {
 public:
  const uint8_t* data = nullptr;
  size_t size = 0;
  int LoadWhitelist(CStringList& list) override {
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    const int count = ReadWhitelist(file, list);
    std::fclose(file);
    return count;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FileView view;
  view.data = data;
  view.size = size;
  CStringList list;
  const int count = view.LoadWhitelist(list);
  // One name a whole record of 64 bytes; a shorter rest is no record.
  if (count < 0 || static_cast<size_t>(count) > size / 64) std::abort();
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
    const CString name = list.GetNext(at);
    if (name.GetLength() > 63) std::abort();
    for (int i = 0; i < name.GetLength(); ++i) {
      if (std::isupper(static_cast<unsigned char>(name[i]))) std::abort();
    }
    const std::string url = std::string("http://") + static_cast<LPCSTR>(name) + "/page.html";
    view.IsUrlAllowed(url.c_str());
  }
  return 0;
}
