/*
 * Serves a line-based command protocol on a Unix domain socket from one background thread, so a
 * test can read windows, list rows and screen pixels and inject mouse and keyboard input.
 * StartAutomation binds the socket, makes a wake pipe and starts Run, which accepts one connection
 * at a time and hands it to Serve. Serve splits incoming bytes into lines, passes each to
 * RunAutomationCommand and writes its answer lines followed by ".". StopAutomation writes to the
 * wake pipe so that both poll loops return, then joins the thread and removes the socket. All
 * server state lives in the single Server from TheServer, and start and stop take its mutex.
 */
#include "platform/display/Automation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/comctl/CommCtrl.h"
#include "platform/display/Display.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

namespace platform {
namespace {

// A window whose thread does not answer within this time counts as showing no text; the test
// asks again.
constexpr UINT ANSWER_LIMIT_MS = 5000;
// Serve drops the connection once its buffered bytes exceed this, so a peer that never sends a
// newline cannot grow the buffer without bound.
constexpr size_t MAX_LINE = 64 * 1024;

// Each byte becomes two lowercase digits, high nibble first; reading it as unsigned char keeps
// bytes above 0x7F positive, e.g. 0xA7 gives "a7".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// An odd length fails, and so does a pair containing a non-hex character, because strtol then
// stops before pair + 2. `bytes` may hold a partial result on failure.
bool Unhex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    char* end = nullptr;
    const long v = std::strtol(pair, &end, 16);
    if (end != pair + 2) return false;
    bytes->push_back(static_cast<char>(v));
  }
  return true;
}

// Reads bare hex with no prefix, e.g. "1a2b" gives 0x1a2b. Empty text or trailing non-hex
// characters give null.
HWND ParseHandle(const std::string& text) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (text.empty() || *end != '\0') return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

// Writes the handle's low 32 bits as lowercase hex, the form ParseHandle reads back; null prints
// "0".
std::string HandleText(HWND hwnd) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
  return buffer;
}

// Asks for the length first and makes the buffer one byte longer for the terminator. A timeout or
// failure of either call gives empty text, and the result is cut to the count actually copied.
std::string WindowText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, ANSWER_LIMIT_MS, &length)) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                           ANSWER_LIMIT_MS, &got)) {
    return {};
  }
  text.resize(std::min<size_t>(static_cast<size_t>(got), text.size() - 1));
  return text;
}

// EnumWindows and EnumChildWindows callback; LPARAM carries the vector, and returning TRUE keeps
// the enumeration going.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// Each top-level window is listed, followed directly by all of its descendants. A window whose
// rectangle cannot be read, e.g. one destroyed since enumeration, is skipped.
std::vector<std::string> ListWindows() {
  std::vector<HWND> top;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&top));
  std::vector<HWND> all;
  for (HWND w : top) {
    all.push_back(w);
    EnumChildWindows(w, CollectWindow, reinterpret_cast<LPARAM>(&all));
  }
  std::vector<std::string> lines;
  for (HWND w : all) {
    RECT rc{};
    if (!GetWindowRect(w, &rc)) continue;
    char cls[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    std::ostringstream line;
    line << HandleText(w) << ' ' << HandleText(GetParent(w)) << ' ' << GetDlgCtrlID(w) << ' '
         << (IsWindowVisible(w) ? 1 : 0) << ' ' << rc.left
         << ' ' << rc.top << ' ' << rc.right << ' ' << rc.bottom << ' ' << Hex(cls) << ' ' << Hex(WindowText(w));
    lines.push_back(line.str());
  }
  return lines;
}

// The buffer is zeroed, so a row whose request times out or fails gives an empty line. Texts
// longer than the buffer are cut.
std::vector<std::string> ListRows(HWND list, int column) {
  std::vector<std::string> lines;
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, ANSWER_LIMIT_MS, &count)) return lines;
  for (int row = 0; row < static_cast<int>(count); ++row) {
    char buffer[512] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    DWORD_PTR got = 0;
    SendMessageTimeoutA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item),
                        SMTO_NORMAL, ANSWER_LIMIT_MS, &got);
    lines.push_back(Hex(buffer));
  }
  return lines;
}

// The rows of a rectangle of the composed screen; "error" for a rectangle that is not inside the
// screen or holds no pixel.
std::vector<std::string> ScreenRows(const RECT& area) {
  // The shifts 20 down to 0 write bits 23..0 of each pixel, highest nibble first, so 0xFF123456
  // becomes "123456".
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
      !CaptureScreen(pixels, width, height) || area.right > width || area.bottom > height) {
    return {"error"};
  }
  static const char* digits = "0123456789abcdef";
  std::vector<std::string> rows;
  for (int y = area.top; y < area.bottom; ++y) {
    std::string row;
    row.reserve(static_cast<size_t>(area.right - area.left) * 6);
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      for (int shift = 20; shift >= 0; shift -= 4) row += digits[(p >> shift) & 15];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// `wake` is a pipe: Stop writes to index 1, and both poll loops watch index 0. `listener` is the
// bound listening socket.
struct Server {
  std::mutex mutex;
  std::thread thread;
  std::string path;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::atomic<bool> running{false};
};

// Allocated once and never freed, so the object still exists when StopAutomation runs from atexit.
Server& TheServer() {
  static Server* server = new Server();
  return *server;
}

// MSG_NOSIGNAL makes a write to a closed peer an error instead of SIGPIPE. On any error the rest
// of the answer is dropped silently.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Serves one connection until it closes or the server stops.
void Serve(Server& s, int fd) {
  // Holds the unfinished tail of the input between recv calls. Several complete lines in one chunk
  // are answered in order.
  std::string pending;
  char chunk[4096];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
    // A failed poll, e.g. one interrupted by a signal, is retried.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    pending.append(chunk, static_cast<size_t>(n));
    if (pending.size() > MAX_LINE) return;
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      std::string answer;
      for (const std::string& l : RunAutomationCommand(line)) answer += l + "\n";
      WriteAll(fd, answer + ".\n");
    }
  }
}

// Connections are served one after another; a second client waits in the listen backlog until the
// first closes.
void Run(Server& s) {
  for (;;) {
    pollfd fds[2] = {{s.listener, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int fd = ::accept(s.listener, nullptr, nullptr);
    if (fd < 0) continue;
    Serve(s, fd);
    ::close(fd);
  }
}

}  // namespace

// The first word picks the command; missing arguments leave a handle empty, which ParseHandle
// turns into null and so into "error".
std::vector<std::string> RunAutomationCommand(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "windows") return ListWindows();
  if (command == "text") {
    std::string handle;
    in >> handle;
    HWND w = ParseHandle(handle);
    if (w == nullptr || !IsWindow(w)) return {"error"};
    return {Hex(WindowText(w))};
  }
  if (command == "rows") {
    std::string handle;
    int column = 0;
    in >> handle >> column;
    HWND w = ParseHandle(handle);
    if (w == nullptr || !IsWindow(w) || column < 0) return {"error"};
    return ListRows(w, column);
  }
  if (command == "at") {
    POINT p{};
    if (!(in >> p.x >> p.y)) return {"error"};
    return {HandleText(WindowFromPoint(p))};
  }
  if (command == "click") {
    POINT p{};
    if (!(in >> p.x >> p.y)) return {"error"};
    // The pointer moves first, so the press and release land at the same point; button 0 is the
    // left button.
    InjectMouseMove(p);
    InjectMouseButton(0, true, p);
    InjectMouseButton(0, false, p);
    return {"ok"};
  }
  if (command == "type") {
    std::string hex, text;
    in >> hex;
    if (!Unhex(hex, &text)) return {"error"};
    InjectText(text);
    return {"ok"};
  }
  if (command == "key") {
    UINT key = 0;
    if (!(in >> key)) return {"error"};
    // Press then release, with scan code 0.
    InjectKey(key, true, 0);
    InjectKey(key, false, 0);
    return {"ok"};
  }
  if (command == "post") {
    std::string handle;
    unsigned long message = 0;
    long long wParam = 0, lParam = 0;
    // All four numbers must parse. Only a null handle or a failing PostMessageA answers "error".
    if (!(in >> handle >> message >> wParam >> lParam)) return {"error"};
    HWND w = ParseHandle(handle);
    if (w == nullptr || !PostMessageA(w, static_cast<UINT>(message), static_cast<WPARAM>(wParam),
                                      static_cast<LPARAM>(lParam))) {
      return {"error"};
    }
    return {"ok"};
  }
  if (command == "screen") {
    RECT area{};
    if (!(in >> area.left >> area.top >> area.right >> area.bottom)) return {"error"};
    return ScreenRows(area);
  }
  return {"error"};
}

// Runs under the mutex, so concurrent starts make only one server; a second call while running
// returns true at once.
bool StartAutomation() {
  Server& s = TheServer();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.running) return true;
  const char* path = std::getenv("PXQD_AUTOMATION");
  if (path == nullptr || *path == '\0') return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path plus its terminator must fit in sun_path.
  if (std::strlen(path) >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(path);
  // With umask 0077 during bind the socket file is created readable and writable by the owner
  // only; the old mask is restored right after.
  const mode_t old = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old);
  if (!bound || ::listen(fd, 4) != 0 || ::pipe2(s.wake, O_CLOEXEC) != 0) {
    ::close(fd);
    return false;
  }
  s.listener = fd;
  s.path = path;
  s.running = true;
  // The thread captures `s` by reference, which stays valid because the Server is never freed.
  s.thread = std::thread([&s] { Run(s); });
  std::atexit(StopAutomation);
  return true;
}

void StopAutomation() {
  Server& s = TheServer();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.running) return;
  // Writing one byte makes the pipe readable in both Run and Serve, which return. The join comes
  // before the descriptors are closed, so the thread never polls a closed descriptor.
  const char byte = 1;
  if (::write(s.wake[1], &byte, 1) < 0) {
    // The thread is then left to end with the process.
  }
  if (s.thread.joinable()) s.thread.join();
  ::close(s.listener);
  ::close(s.wake[0]);
  ::close(s.wake[1]);
  ::unlink(s.path.c_str());
  // Cleared last, so a later StartAutomation builds a new socket and pipe.
  s.running = false;
}

}  // namespace platform
