#include "platform/hall/HallLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/hall/HallFrame.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Time.h"
#include "platform/user/ForeignWindows.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

namespace platform {
namespace {

using hall::Frame;
using hall::FrameKind;
using hall::ReplyStatus;

// How long one side waits for the other's frame when the message itself does not say (posts,
// queries): the peer's server answers these at once, so this only bounds a peer that hangs.
const DWORD EXCHANGE_LIMIT_MS = 10000;
// How long IsWindow waits for the owner's answer before it takes the silence for a window that is
// still there. An ended owner is known at once: its socket refuses the connection.
const DWORD IS_WINDOW_LIMIT_MS = 1000;
// A send may take its own time-out to be processed; its reply may then take this much longer.
const DWORD REPLY_SLACK_MS = 2000;
// Connections served at once; more are closed unanswered.
const int MAX_WORKERS = 64;

// The folder; only a process that publishes makes it, so that asking about a window that is not
// there leaves nothing behind.
std::string HallDirectoryAt(bool create) {
  std::string dir;
  const char* over = std::getenv("PXQD_HALL_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (over && *over) {
    dir = over;
  } else if (runtime && runtime[0] == '/') {
    dir = std::string(runtime) + "/pxqd-hall";
  } else {
    dir = "/tmp/pxqd-hall-" + std::to_string(::getuid());
  }
  if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  // The longest name inside must still fit a socket address.
  if (dir.size() + 1 + 24 >= sizeof(sockaddr_un{}.sun_path)) return {};
  return dir;
}

// ---- socket helpers ----------------------------------------------------------------------------

// The link's time limits are real time, as every wait's is: a test that stops or speeds up the
// clock the tick count and the timers read must not stretch or shrink them.
ULONGLONG NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

// How a transfer on a connection ended: a peer that is silent past the deadline is told apart
// from one that closed the connection or sent what is no frame, since only the first may still
// be there, merely slow (a stopped or busy process).
enum class Transfer { DONE, SILENT, CLOSED };

// Waits for the socket to become ready; false at the deadline (0 = no deadline).
bool WaitReady(int fd, short events, ULONGLONG deadline) {
  for (;;) {
    int waitMs = -1;
    if (deadline) {
      ULONGLONG now = NowMs();
      if (now >= deadline) return false;
      waitMs = static_cast<int>(std::min<ULONGLONG>(deadline - now, 60000));
    }
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, waitMs);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

Transfer WriteAll(int fd, const std::vector<BYTE>& bytes, ULONGLONG deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitReady(fd, POLLOUT, deadline)) return Transfer::SILENT;
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::CLOSED;
    done += static_cast<size_t>(n);
  }
  return Transfer::DONE;
}

Transfer ReadAll(int fd, BYTE* out, size_t size, ULONGLONG deadline) {
  size_t done = 0;
  while (done < size) {
    if (!WaitReady(fd, POLLIN, deadline)) return Transfer::SILENT;
    ssize_t n = ::recv(fd, out + done, size - done, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::CLOSED;
    done += static_cast<size_t>(n);
  }
  return Transfer::DONE;
}

// Reads one frame; a malformed one counts as a closed connection.
Transfer ReadFrame(int fd, Frame* frame, ULONGLONG deadline) {
  BYTE head[hall::FRAME_HEAD_BYTES];
  uint32_t length = 0;
  Transfer t = ReadAll(fd, head, sizeof head, deadline);
  if (t != Transfer::DONE) return t;
  if (!hall::DecodeFrameHead(head, frame, &length)) return Transfer::CLOSED;
  frame->payload.resize(length);
  return length == 0 ? Transfer::DONE : ReadAll(fd, frame->payload.data(), length, deadline);
}

// Whether the other end of a served connection has given up on it (closed or shut it down): a
// sender whose time ran out before this process took up its message.
bool PeerHasLeft(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool MakeSocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

std::string WindowLinkName(HWND hwnd) {
  char name[16];
  std::snprintf(name, sizeof name, "w%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
  return name;
}

std::string OwnSocketName() { return "p" + std::to_string(::getpid()) + ".sock"; }

// Messages another process may send or post: those that carry no pointer, or WM_COPYDATA, whose
// bytes travel with it.
bool AcceptedFromOtherProcess(UINT message) {
  return message == WM_COPYDATA || message == WM_NULL || message == WM_CLOSE || message >= WM_USER;
}

// ---- the server of this process's published windows --------------------------------------------

class HallServer {
 public:
  static HallServer& Instance() {
    static HallServer* server = new HallServer;  // lives as long as the process
    return *server;
  }

  bool Publish(HWND hwnd) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!StartLocked()) return false;
    std::string link = m_directory + "/" + WindowLinkName(hwnd);
    ::unlink(link.c_str());
    if (::symlink(OwnSocketName().c_str(), link.c_str()) != 0) return false;
    m_published.insert(hwnd);
    return true;
  }

  void Withdraw(HWND hwnd) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_published.erase(hwnd)) return;
    ::unlink((m_directory + "/" + WindowLinkName(hwnd)).c_str());
  }

  // Whether a published window of this process still exists; a destroyed one is withdrawn.
  bool IsLive(HWND hwnd) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      if (!m_published.count(hwnd)) return false;
    }
    if (IsLocalWindow(hwnd)) return true;
    Withdraw(hwnd);
    return false;
  }

  std::set<HWND> Published() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_published;
  }

  // At exit, before the files go: the answers to messages this process has handled are still
  // written (by the threads serving those connections), so that a sender never takes a message
  // that was handled for one that reached no window. Messages not yet handled are not waited for.
  void FinishOwedReplies() {
    std::unique_lock<std::mutex> g(m_owedLock);
    m_owedDone.wait_for(g, std::chrono::milliseconds(EXCHANGE_LIMIT_MS), [this] { return m_owed == 0; });
  }

  // The removal at exit: the socket and the links of this process go with it.
  void RemoveFiles() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_directory.empty()) return;
    for (HWND h : m_published) ::unlink((m_directory + "/" + WindowLinkName(h)).c_str());
    ::unlink((m_directory + "/" + OwnSocketName()).c_str());
  }

  static bool IsLocalWindow(HWND hwnd) {
    // IsWindow would ask the router for a window that is not here; that must not come back here.
    DWORD pid = 0;
    return GetWindowThreadProcessId(hwnd, &pid) != 0;
  }

 private:
  // Serves in the hall folder of the moment: when it has changed (tests give each run a folder
  // of its own), the server moves there with the windows it has published.
  bool StartLocked() {
    std::string directory = HallDirectory();
    if (directory.empty()) return false;
    if (m_listener >= 0 && directory == m_directory) return true;
    std::string path = directory + "/" + OwnSocketName();
    sockaddr_un address;
    if (!MakeSocketAddress(path, &address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());  // left by an ended process that had this id
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      return false;
    }
    if (m_listener >= 0) {
      // The old accept loop ends at once and closes its socket.
      ::shutdown(m_listener, SHUT_RDWR);
      ::unlink((m_directory + "/" + OwnSocketName()).c_str());
      for (HWND h : m_published) {
        ::unlink((m_directory + "/" + WindowLinkName(h)).c_str());
        ::symlink(OwnSocketName().c_str(), (directory + "/" + WindowLinkName(h)).c_str());
      }
    }
    m_directory = directory;
    m_listener = fd;
    if (!m_cleanupRegistered) {
      m_cleanupRegistered = true;
      std::atexit([] {
        HallServer::Instance().FinishOwedReplies();
        HallServer::Instance().RemoveFiles();
      });
    }
    std::thread([this, fd] { AcceptLoop(fd); }).detach();
    return true;
  }

  void AcceptLoop(int listener) {
    for (;;) {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
          if (errno == EMFILE || errno == ENFILE) ::poll(nullptr, 0, 100);  // let descriptors free up
          continue;
        }
        ::close(listener);
        return;
      }
      if (!PeerIsSameUser(fd) || m_workers.load() >= MAX_WORKERS) {
        ::close(fd);
        continue;
      }
      ++m_workers;
      std::thread([this, fd] {
        Serve(fd);
        ::close(fd);
        --m_workers;
      }).detach();
    }
  }

  void Serve(int fd) {
    Frame request;
    if (ReadFrame(fd, &request, NowMs() + EXCHANGE_LIMIT_MS) != Transfer::DONE || request.kind == FrameKind::REPLY) {
      return;
    }
    // A process that was stopped or busy finds, once it runs again, the requests of senders who
    // have given up since; their messages are withdrawn, as a message not begun in time is within
    // a process, so that a window is not handed the same record once for every try.
    if ((request.kind == FrameKind::SEND || request.kind == FrameKind::POST) && PeerHasLeft(fd)) return;
    Frame reply;
    reply.kind = FrameKind::REPLY;
    reply.timeoutOrStatus = static_cast<uint32_t>(ReplyStatus::OK);
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.hwnd));
    auto status = [&reply](ReplyStatus s) { reply.timeoutOrStatus = static_cast<uint32_t>(s); };
    // A post is answered before it is made: the posted message may end this process (WM_CLOSE to
    // its main window), and the poster must not take a process that ends as it asked for a
    // window that was never there. The window is live, so only a full queue can refuse it now.
    bool postAfterReply = false;
    std::shared_ptr<Owed> owed;
    switch (request.kind) {
      case FrameKind::IS_WINDOW:
        reply.wParam = IsLive(hwnd) ? 1 : 0;
        break;
      case FrameKind::FIND: {
        bool hasClass = false, hasName = false;
        std::string className, windowName;
        if (!hall::DecodeFindNames(request.payload, &hasClass, &className, &hasName, &windowName)) {
          status(ReplyStatus::REFUSED);
          break;
        }
        for (HWND h : Published()) {
          if (!IsLive(h) || GetParent(h)) continue;
          char buffer[hall::MAX_FIND_NAME + 2];
          if (hasClass && (GetClassNameA(h, buffer, sizeof buffer) < 0 || className != buffer)) continue;
          if (hasName && (GetWindowTextA(h, buffer, sizeof buffer) < 0 || windowName != buffer)) continue;
          reply.wParam = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
          break;
        }
        break;
      }
      case FrameKind::POST:
        if (!IsLive(hwnd)) {
          status(ReplyStatus::NO_WINDOW);
        } else if (!AcceptedFromOtherProcess(request.message) || request.message == WM_COPYDATA ||
                   !request.payload.empty()) {
          status(ReplyStatus::REFUSED);
        } else {
          postAfterReply = true;
        }
        break;
      case FrameKind::SEND: {
        if (!IsLive(hwnd)) {
          status(ReplyStatus::NO_WINDOW);
          break;
        }
        if (!AcceptedFromOtherProcess(request.message) ||
            (request.message != WM_COPYDATA && !request.payload.empty())) {
          status(ReplyStatus::REFUSED);
          break;
        }
        COPYDATASTRUCT data{};
        LPARAM lParam = static_cast<LPARAM>(request.lParam);
        if (request.message == WM_COPYDATA) {
          data.dwData = static_cast<ULONG_PTR>(request.dwData);
          data.cbData = static_cast<DWORD>(request.payload.size());
          data.lpData = request.payload.empty() ? nullptr : request.payload.data();
          lParam = reinterpret_cast<LPARAM>(&data);
        }
        LRESULT result = 0;
        SetLastError(0);
        // From the moment the window's thread has the result, this process owes the answer.
        owed = std::make_shared<Owed>();
        auto handled = [this, owed] {
          std::lock_guard<std::mutex> g(m_owedLock);
          if (owed->settled) return;
          owed->counted = true;
          ++m_owed;
        };
        if (SendNotingResult(hwnd, request.message, static_cast<WPARAM>(request.wParam), lParam,
                             request.timeoutOrStatus, &result, handled)) {
          reply.lParam = static_cast<uint64_t>(result);
        } else {
          status(GetLastError() == ERROR_TIMEOUT ? ReplyStatus::TIMED_OUT : ReplyStatus::NO_WINDOW);
        }
        break;
      }
      case FrameKind::REPLY:
        return;
    }
    WriteAll(fd, hall::EncodeFrame(reply), NowMs() + EXCHANGE_LIMIT_MS);
    if (owed) {
      std::lock_guard<std::mutex> g(m_owedLock);
      owed->settled = true;
      if (owed->counted) --m_owed;
      m_owedDone.notify_all();
    }
    if (postAfterReply) {
      PostMessageA(hwnd, request.message, static_cast<WPARAM>(request.wParam), static_cast<LPARAM>(request.lParam));
    }
  }

  // One served send: whether its answer is counted as owed, and whether it has been written (or
  // the send has given up, after which a late result is owed to nobody).
  struct Owed {
    bool counted = false;
    bool settled = false;
  };

  std::mutex m_lock;
  std::string m_directory;
  int m_listener = -1;
  bool m_cleanupRegistered = false;
  std::set<HWND> m_published;
  std::atomic<int> m_workers{0};
  std::mutex m_owedLock;
  std::condition_variable m_owedDone;
  int m_owed = 0;  // answers to handled messages not yet written
};

// ---- reaching other processes' windows ----------------------------------------------------------

// How an attempt to reach a window's owner ended.
enum class Reach {
  ANSWERED,  // the owner answered
  NO_OWNER,  // no process publishes the window (any more): no link, or a socket nobody serves
  SILENT,    // the owner took no connection, or gave no answer, before the deadline
  CLOSED,    // the owner closed the connection without a whole answer
};

// Connects to the server that owns the window. NO_OWNER when no process has published it, when
// it is this process's own (which the window layer has already looked for), or when the owner is
// gone (its stale link is then removed). A live owner that takes no new connections (stopped,
// with its queue of them full) is tried again until the deadline (0: none) and is then SILENT.
Reach ConnectToOwner(HWND hwnd, ULONGLONG deadline, int* out) {
  *out = -1;
  std::string directory = HallDirectoryAt(false);
  if (directory.empty() || !hwnd) return Reach::NO_OWNER;
  std::string link = directory + "/" + WindowLinkName(hwnd);
  char target[128];
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return Reach::NO_OWNER;
  target[n] = '\0';
  if (OwnSocketName() == target) return Reach::NO_OWNER;
  sockaddr_un address;
  if (!MakeSocketAddress(link, &address)) return Reach::NO_OWNER;
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Reach::CLOSED;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      if (!PeerIsSameUser(fd)) {
        ::close(fd);
        return Reach::NO_OWNER;
      }
      *out = fd;
      return Reach::ANSWERED;
    }
    const int error = errno;
    ::close(fd);
    if (error == ECONNREFUSED || error == ENOENT) {
      ::unlink(link.c_str());
      return Reach::NO_OWNER;
    }
    if (error != EAGAIN && error != EINTR) return Reach::CLOSED;
    // The owner's queue of connections is full: it runs no accept loop just now.
    if (deadline != 0 && NowMs() >= deadline) return Reach::SILENT;
    ::poll(nullptr, 0, 20);
  }
}

Reach FromTransfer(Transfer t) {
  return t == Transfer::DONE ? Reach::ANSWERED : t == Transfer::SILENT ? Reach::SILENT : Reach::CLOSED;
}

// One request and its reply on a new connection to the window's owner.
Reach Exchange(HWND hwnd, const Frame& request, Frame* reply, DWORD limitMs) {
  ULONGLONG deadline = limitMs == INFINITE ? 0 : NowMs() + limitMs;
  int fd = -1;
  Reach reach = ConnectToOwner(hwnd, deadline, &fd);
  if (reach != Reach::ANSWERED) return reach;
  Transfer t = WriteAll(fd, hall::EncodeFrame(request), deadline);
  if (t == Transfer::DONE) t = ReadFrame(fd, reply, deadline);
  ::close(fd);
  if (t == Transfer::DONE && reply->kind != FrameKind::REPLY) t = Transfer::CLOSED;
  return FromTransfer(t);
}

Frame RequestFor(FrameKind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Frame f;
  f.kind = kind;
  f.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  f.message = message;
  f.wParam = static_cast<uint64_t>(wParam);
  f.lParam = static_cast<uint64_t>(lParam);
  return f;
}

WindowPresence AskPresence(HWND hwnd, DWORD limitMs) {
  Frame reply;
  switch (Exchange(hwnd, RequestFor(FrameKind::IS_WINDOW, hwnd, 0, 0, 0), &reply, limitMs)) {
    case Reach::ANSWERED:
      return reply.wParam == 1 ? WindowPresence::THERE : WindowPresence::GONE;
    case Reach::NO_OWNER:
      return WindowPresence::GONE;
    case Reach::SILENT:
      return WindowPresence::SILENT;
    case Reach::CLOSED:
      break;
  }
  // Closed unanswered: the owner ended just then (its socket now refuses), or it had no room to
  // serve one more connection.
  int fd = -1;
  Reach again = ConnectToOwner(hwnd, NowMs(), &fd);
  if (fd >= 0) ::close(fd);
  return again == Reach::NO_OWNER ? WindowPresence::GONE : WindowPresence::SILENT;
}

// A window whose owner does not answer is still there as far as anyone can tell: a stopped or
// busy process keeps its windows, and only an owner that has ended, closed its link or says so
// has none. Since silence answers the question too, it is not waited on long: the client asks
// about the hall's window every second on its UI thread.
BOOL RouteIsWindow(HWND hwnd) { return AskPresence(hwnd, IS_WINDOW_LIMIT_MS) != WindowPresence::GONE ? TRUE : FALSE; }

BOOL RoutePost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Frame reply;
  const Reach reach = Exchange(hwnd, RequestFor(FrameKind::POST, hwnd, message, wParam, lParam), &reply, EXCHANGE_LIMIT_MS);
  if (reach == Reach::SILENT) {
    // Not queued: the owner withdraws a post whose poster has stopped waiting for its answer.
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  if (reach != Reach::ANSWERED || reply.timeoutOrStatus == static_cast<uint32_t>(ReplyStatus::NO_WINDOW)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (reply.timeoutOrStatus != static_cast<uint32_t>(ReplyStatus::OK)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

// The send runs on a helper thread so that the caller can go on receiving the messages other
// threads and processes send to it meanwhile (the hall may answer with a send of its own).
// An owner that does not answer within the time (a stopped or busy process) makes a time-out,
// whichever side notices first; only an owner that is gone, or closes the connection while it
// holds the message (it ended), makes a failure of a window that is not there.
BOOL RouteSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) {
  Frame request = RequestFor(FrameKind::SEND, hwnd, message, wParam, lParam);
  request.timeoutOrStatus = timeout;
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    request.lParam = 0;
    if (data) {
      if (data->cbData > hall::MAX_FRAME_PAYLOAD || (data->cbData && !data->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      request.dwData = data->dwData;
      const BYTE* bytes = static_cast<const BYTE*>(data->lpData);
      if (data->cbData) request.payload.assign(bytes, bytes + data->cbData);
    }
  }
  const DWORD limit = timeout == INFINITE ? INFINITE : timeout + REPLY_SLACK_MS;
  const ULONGLONG deadline = limit == INFINITE ? 0 : NowMs() + limit;
  int fd = -1;
  const Reach reach = ConnectToOwner(hwnd, deadline, &fd);
  if (reach != Reach::ANSWERED) {
    SetLastError(reach == Reach::SILENT ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  struct Shared {
    std::atomic<bool> done{false};
    Transfer transfer = Transfer::CLOSED;
    Frame reply;
  };
  auto shared = std::make_shared<Shared>();
  std::thread worker([fd, request = std::move(request), shared, deadline] {
    Transfer t = WriteAll(fd, hall::EncodeFrame(request), deadline);
    if (t == Transfer::DONE) t = ReadFrame(fd, &shared->reply, deadline);
    if (t == Transfer::DONE && shared->reply.kind != FrameKind::REPLY) t = Transfer::CLOSED;
    shared->transfer = t;
    shared->done.store(true);
    NotifyWaiters();
  });
  bool finished = WaitWhileReceivingSent([&shared] { return shared->done.load(); }, limit);
  if (!finished) ::shutdown(fd, SHUT_RDWR);  // the worker returns at once
  worker.join();
  ::close(fd);
  if (!finished || shared->transfer == Transfer::SILENT) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  if (shared->transfer != Transfer::DONE) {
    // A peer that went away while it held the message ends the send like a destroyed window.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  switch (static_cast<ReplyStatus>(shared->reply.timeoutOrStatus)) {
    case ReplyStatus::OK:
      *result = static_cast<LRESULT>(shared->reply.lParam);
      return TRUE;
    case ReplyStatus::TIMED_OUT:
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    case ReplyStatus::REFUSED:
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
  }
}

HWND RouteFind(LPCSTR className, LPCSTR windowName) {
  std::string directory = HallDirectoryAt(false);
  if (directory.empty()) return nullptr;
  if ((className && std::strlen(className) > hall::MAX_FIND_NAME) ||
      (windowName && std::strlen(windowName) > hall::MAX_FIND_NAME)) {
    return nullptr;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return nullptr;
  // Ask each published window's owner once, through any one of its links.
  std::set<std::string> asked{OwnSocketName()};
  std::vector<HWND> candidates;
  while (dirent* entry = ::readdir(dir.get())) {
    unsigned value = 0;
    char extra = 0;
    if (std::sscanf(entry->d_name, "w%8x%c", &value, &extra) != 1) continue;
    char target[128];
    ssize_t n = ::readlinkat(::dirfd(dir.get()), entry->d_name, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (!asked.insert(target).second) continue;
    candidates.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(value)));
  }
  Frame request = RequestFor(FrameKind::FIND, nullptr, 0, 0, 0);
  request.payload = hall::EncodeFindNames(className, windowName);
  for (HWND via : candidates) {
    Frame reply;
    if (Exchange(via, request, &reply, EXCHANGE_LIMIT_MS) == Reach::ANSWERED && reply.wParam) {
      return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(reply.wParam)));
    }
  }
  return nullptr;
}

const ForeignWindowRouter ROUTER{RouteIsWindow, RoutePost, RouteSend, RouteFind};

// Linking this layer is what makes other processes' windows reachable.
const bool g_routerInstalled = [] {
  SetForeignWindowRouter(&ROUTER);
  return true;
}();

}  // namespace

std::string HallDirectory() { return HallDirectoryAt(true); }

WindowPresence AskWindowPresence(HWND hwnd, DWORD limitMs) {
  if (HallServer::IsLocalWindow(hwnd)) return WindowPresence::THERE;
  return AskPresence(hwnd, limitMs);
}

BOOL PublishWindow(HWND hwnd) {
  EnableForeignWindows();
  if (!HallServer::IsLocalWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return HallServer::Instance().Publish(hwnd) ? TRUE : FALSE;
}

void WithdrawWindow(HWND hwnd) { HallServer::Instance().Withdraw(hwnd); }

void EnableForeignWindows() { SetForeignWindowRouter(&ROUTER); }

}  // namespace platform
