// Lines for the terminal. The testbed's programs speak GBK, as the game does, and keep GBK in
// the files they write; a line they print on their standard output or error is meant for a
// person's terminal, which shows text in the encoding of the user's locale (UTF-8 on most
// machines), so it is converted to that encoding first.
#pragma once

#include <string>
#include <string_view>

namespace testbed {

// GBK text in the given character set (an iconv name such as "UTF-8"). A character the target
// cannot show, and a byte that is no GBK, become '?'; the rest of the text is kept.
std::string ConvertGbk(std::string_view gbk, const char* codeset);

// GBK text in the character set of the user's locale (LC_ALL, LC_CTYPE, LANG), read once.
std::string ToTerminal(std::string_view gbk);

}  // namespace testbed
