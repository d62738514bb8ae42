#include "testbed/server/ConsoleText.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cerrno>
#include <mutex>

namespace testbed {

namespace {

bool IsGbkFamily(const char* codeset) {
  return strcasecmp(codeset, "GBK") == 0 || strcasecmp(codeset, "GB18030") == 0 || strcasecmp(codeset, "GB2312") == 0 ||
         strcasecmp(codeset, "CP936") == 0;
}

// The locale's character set, without changing the program's own locale (which stays "C", so
// that nothing else the program does with bytes depends on the user's settings).
std::string LocaleCodeset() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo_l(CODESET, user);
  freelocale(user);
  return codeset.empty() ? "ANSI_X3.4-1968" : codeset;
}

}  // namespace

std::string ConvertGbk(std::string_view gbk, const char* codeset) {
  if (IsGbkFamily(codeset)) return std::string(gbk);
  bool ascii = true;
  for (char c : gbk) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(gbk);
  const std::string target = std::string(codeset) + "//TRANSLIT";
  iconv_t cd = iconv_open(target.c_str(), "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // An encoding iconv does not know: show what is plain ASCII and mark the rest.
    std::string out;
    for (char c : gbk) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    return out;
  }
  std::string out;
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char buffer[256];
  while (inLeft > 0) {
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    const size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (done != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte that starts no GBK character, or a character cut off at the end: mark it and go on
    // with the next byte.
    out.push_back('?');
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* to = buffer;
  size_t toLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &to, &toLeft);
  out.append(buffer, static_cast<size_t>(to - buffer));
  iconv_close(cd);
  return out;
}

std::string ToTerminal(std::string_view gbk) {
  static std::once_flag once;
  static std::string codeset;
  std::call_once(once, [] { codeset = LocaleCodeset(); });
  return ConvertGbk(gbk, codeset.c_str());
}

}  // namespace testbed
