#include "platform/kernel/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/base/WinError.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Process.h"

namespace platform {
namespace {

std::mutex g_openerLock;
std::string g_opener;
std::function<void(const std::string&)> g_openerOutput;

// How long the caller waits for the opener's verdict. An opener that hands the address to a
// browser already running, or starts one in the background, ends within it; one that runs the
// browser itself until it closes is taken as having opened the address once the time is up.
constexpr int OPENER_VERDICT_MS = 10000;
// What is kept of the opener's output for the log.
constexpr size_t OPENER_OUTPUT_MAX = 4096;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The address as it goes to the opener, or empty when it must not be opened.
std::string CheckedAddress(std::string_view url) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return {};
  std::string out;
  static const char HEX[] = "0123456789ABCDEF";
  for (char ch : url) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return {};
    if (c >= 0x80) {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

void SetUrlOpener(const std::string& program) {
  std::lock_guard<std::mutex> g(g_openerLock);
  g_opener = program;
}

void SetUrlOpenerOutput(std::function<void(const std::string& line)> sink) {
  std::lock_guard<std::mutex> g(g_openerLock);
  g_openerOutput = std::move(sink);
}

namespace {

// Runs the opener with the address and waits for its verdict: true when it ended well, or still
// runs after the time the caller waits. What it wrote goes to the output sink line by line.
bool RunOpener(const std::string& program, std::string address) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessWithOutput(program.c_str(), address.data(), pipeFds[1], &pi);
  ::close(pipeFds[1]);
  if (!started) {
    ::close(pipeFds[0]);
    return false;
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OPENER_VERDICT_MS);
  bool pipeOpen = true;
  for (;;) {
    const bool ended = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (!ended && left <= 0) break;
    const int waitMs = ended ? 0 : static_cast<int>(std::min<long long>(left, 50));
    // The output is read as it comes, so that a talkative opener never waits on a full pipe; once
    // the opener ended, what is left is read, but not what a browser it started (which may keep
    // the pipe) writes later.
    bool got = false;
    if (pipeOpen) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, waitMs) > 0) {
        char buffer[1024];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
          got = true;
          if (output.size() < OPENER_OUTPUT_MAX) output.append(buffer, static_cast<size_t>(n));
        } else {
          pipeOpen = false;
        }
      }
    } else if (!ended) {
      WaitForSingleObject(pi.hProcess, static_cast<DWORD>(waitMs));
    }
    if (ended && !got) break;
  }
  ::close(pipeFds[0]);
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> g(g_openerLock);
    sink = g_openerOutput;
  }
  if (sink) {
    size_t start = 0;
    while (start < output.size()) {
      size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      if (end > start) sink(output.substr(start, end - start));
      start = end + 1;
    }
  }
  return code == 0 || code == STILL_ACTIVE;
}

}  // namespace

}  // namespace platform

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand) {
  auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
  if (!file) return result(SE_ERR_FNF);
  std::string_view verb = operation ? operation : "";
  if (!verb.empty() && verb != "open") return result(SE_ERR_NOASSOC);
  // "iexplore" is a browser this system does not have: it is not found, at once, as any missing
  // program is, so that a caller that then opens the address with "open" starts the opener once.
  std::string_view target = file;
  size_t slash = target.find_last_of("\\/");
  std::string_view fileName = slash == std::string_view::npos ? target : target.substr(slash + 1);
  if ((fileName.size() == 8 || fileName.size() == 12) && platform::StartsWithNoCase(fileName, "iexplore") &&
      (fileName.size() == 8 || platform::StartsWithNoCase(fileName.substr(8), ".exe"))) {
    return result(SE_ERR_FNF);
  }
  if (parameters && *parameters) return result(SE_ERR_NOASSOC);
  std::string address = platform::CheckedAddress(target);
  if (address.empty()) return result(SE_ERR_NOASSOC);
  std::string opener;
  {
    std::lock_guard<std::mutex> g(platform::g_openerLock);
    opener = platform::g_opener.empty() ? std::string("xdg-open") : platform::g_opener;
  }
  std::string program = platform::FindInPath(opener);
  if (program.empty()) return result(SE_ERR_FNF);
  // The opener's exit status tells whether a browser took the address (xdg-open fails, having
  // told why, when none is installed); its output goes to the log, not to the player's terminal.
  return platform::RunOpener(program, address) ? result(42) : result(SE_ERR_NOASSOC);
}
