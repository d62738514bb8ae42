// Opening a web address in the user's browser.
//
// The program asks the shell to open web addresses only: first the file "iexplore" with the
// address as its parameters, and when that fails the verb "open" on the address itself. There is
// no "iexplore" here: it fails at once as a missing program does (SE_ERR_FNF), and "open" opens the
// address with the desktop's opener (xdg-open), started with the address as its one argument, so
// that nothing in the address is ever read by a shell. Only http and https addresses are opened;
// every other file, program or scheme is refused, so that a text from the server or a page can
// never start a program.
#pragma once

#include <functional>
#include <string>

#include "platform/base/WinTypes.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Answers a value above 32 when the opener took the address: it ended with status 0, or still
// runs after ten seconds (it runs the browser itself); the call waits for that, so it belongs on a
// thread that may wait. SE_ERR_NOASSOC when the opener failed (no browser) and for anything that
// is not an http or https address (or holds blanks or control characters), SE_ERR_FNF when no
// opener is installed. Bytes above 127 are passed percent-encoded. The opener's output goes to the
// sink of SetUrlOpenerOutput, not to this process's terminal. The window, the folder and the show
// command are not used.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
#define ShellExecute ShellExecuteA

namespace platform {

// For tests: the program started instead of xdg-open (a path; empty restores xdg-open).
void SetUrlOpener(const std::string& program);
// Where the lines the opener writes go (the program's log); they are dropped without a sink.
void SetUrlOpenerOutput(std::function<void(const std::string& line)> sink);

}  // namespace platform
