// Console lines in the terminal's encoding: the programs' GBK text converted for the user's
// locale, with what cannot be shown marked and nothing else lost.
#include <gtest/gtest.h>

#include <string>

#include "testbed/server/ConsoleText.h"

namespace {

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(ConsoleText, GbkLinesBecomeTheTerminalsEncoding) {
  // The literals without u8 are GBK: the build's execution character set.
  const struct {
    const char* name;
    std::string gbk;
    const char* codeset;
    std::string shown;
  } cases[] = {
      {"utf-8 terminal", "user 7 电脑阿东 sat down", "UTF-8", Utf8(u8"user 7 电脑阿东 sat down")},
      {"codeset name in lower case", "岑澜游", "utf-8", Utf8(u8"岑澜游")},
      {"gbk terminal", "岑澜游", "GBK", "岑澜游"},
      {"gb18030 terminal", "岑澜游", "GB18030", "岑澜游"},
      {"plain ascii passes", "listening on 127.0.0.1:31380", "ANSI_X3.4-1968", "listening on 127.0.0.1:31380"},
      {"an ascii terminal marks what it cannot show", "a电b", "ANSI_X3.4-1968", "a?b"},
      {"a byte that is no gbk is marked", std::string("x\x80y", 3), "UTF-8", "x?y"},
      {"a character cut off at the end is marked", std::string("ok\xb5", 3), "UTF-8", "ok?"},
      {"an unknown terminal encoding keeps the ascii", "a电b", "NO-SUCH-CODESET", "a??b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shown, testbed::ConvertGbk(c.gbk, c.codeset));
  }
}

}  // namespace
