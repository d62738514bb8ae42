// The addresses the web panes judge: an in-page command's scheme and command word, its address
// under http and with a query appended, and the navigation filter's host of an address checked
// against a whitelist whose names the input gives. The input is the address, then after a NUL the
// whitelist's names, one a line.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/web/FixHtmlView.h"
#include "framework/web/UrlCommand.h"

namespace {

class ListedView : public CFixHtmlView {
 public:
  std::vector<std::string> names;
  int LoadWhitelist(CStringList& list) override {
    for (const std::string& name : names) list.AddTail(name.c_str());
    return static_cast<int>(list.GetCount());
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The hall's frame that a command for the hall is posted to is looked for where none is.
  setenv("PXQD_HALL_DIR", "/nonexistent-pxqd-fuzz-hall", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string url = input.substr(0, nul);
  ListedView view;
  if (nul != std::string::npos) {
    size_t at = nul + 1;
    while (at <= input.size()) {
      const size_t end = std::min(input.find('\n', at), input.size());
      view.names.push_back(input.substr(at, end - at).c_str());
      at = end + 1;
    }
  }

  CUrlCommand command(nullptr, url.c_str());
  const int schemes = (command.IsOldScheme() ? 1 : 0) + (command.IsNewScheme() ? 1 : 0) +
                      (command.IsAppScheme() ? 1 : 0) + (command.IsHttp() ? 1 : 0);
  if (schemes > 1) std::abort();
  command.Execute();
  // No owner: nothing was posted.
  if (command.WasPosted()) std::abort();
  const CString http = command.ToHttp();
  if (std::strncmp(http, "http", 4) != 0) std::abort();
  const CString queried = AppendUrlQuery(url.c_str(), "a=1");
  if (static_cast<size_t>(queried.GetLength()) < std::strlen(url.c_str())) std::abort();

  const CString host = CFixHtmlView::HostOfUrl(url.c_str());
  if (static_cast<size_t>(host.GetLength()) > url.size()) std::abort();
  const BOOL allowed = view.IsUrlAllowed(url.c_str());
  // Without any listed name only scripts pass.
  view.names.clear();
  if (view.IsUrlAllowed(url.c_str()) && strncasecmp(url.c_str(), "javascript:", 11) != 0) std::abort();
  (void)allowed;
  return 0;
}
