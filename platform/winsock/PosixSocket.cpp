/*
 * Wraps the POSIX and Linux socket calls in a small IPv4-only layer for the WinSock code:
 * addresses and ports pass through exactly as stored in sockaddr_in, and socket options map to
 * setsockopt levels and names. Calls that can block retry when a signal interrupts them, so
 * callers only see real outcomes. Failures return a negative value with errno set, as the system
 * calls do. The file also supplies the eventfd wake descriptor and the epoll watch sets that
 * AsyncSelect.cpp polls. No state is kept between calls.
 */
#include "platform/winsock/PosixSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {

namespace {

// The address and port are stored without any byte-order conversion, so they must already be in
// network order.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = port;
  sa.sin_addr.s_addr = address;
  return sa;
}

// A length shorter than sockaddr_in or a family other than AF_INET fails with EAFNOSUPPORT. A null
// output is simply not written.
int SplitAddress(const sockaddr_in& sa, socklen_t length, uint32_t* address, uint16_t* port) {
  if (length < sizeof(sockaddr_in) || sa.sin_family != AF_INET) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  if (address) *address = sa.sin_addr.s_addr;
  if (port) *port = sa.sin_port;
  return 0;
}

// Any value outside the six listed cases, such as an integer cast to SocketOption, returns false
// with ENOPROTOOPT.
bool OptionName(SocketOption option, int* level, int* name) {
  switch (option) {
    case SocketOption::REUSE_ADDRESS: *level = SOL_SOCKET; *name = SO_REUSEADDR; return true;
    case SocketOption::KEEP_ALIVE: *level = SOL_SOCKET; *name = SO_KEEPALIVE; return true;
    case SocketOption::SEND_BUFFER: *level = SOL_SOCKET; *name = SO_SNDBUF; return true;
    case SocketOption::RECEIVE_BUFFER: *level = SOL_SOCKET; *name = SO_RCVBUF; return true;
    case SocketOption::NO_DELAY: *level = IPPROTO_TCP; *name = TCP_NODELAY; return true;
    case SocketOption::BROADCAST: *level = SOL_SOCKET; *name = SO_BROADCAST; return true;
  }
  errno = ENOPROTOOPT;
  return false;
}

}  // namespace

int Socket(int type) {
  // Type 2 gives a datagram socket and every other value a stream socket, always opened
  // close-on-exec.
  int posixType = type == 2 ? SOCK_DGRAM : SOCK_STREAM;
  return ::socket(AF_INET, posixType | SOCK_CLOEXEC, 0);
}

int Close(int fd) { return ::close(fd); }

int Connect(int fd, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  // An interrupted blocking connect goes on in the background; waiting for it keeps the
  // blocking call's promise that it returns with the outcome.
  if (r < 0 && errno == EINTR) {
    if (PollOne(fd, POLLOUT, -1) < 0) return -1;
    int error = 0;
    if (TakeError(fd, &error) < 0) return -1;
    // SO_ERROR holds the outcome of the background connect. A non-zero value is moved into errno,
    // so the caller sees it as the connect's own failure.
    if (error != 0) {
      errno = error;
      return -1;
    }
    return 0;
  }
  return r;
}

int Bind(int fd, uint32_t address, uint16_t port) {
  sockaddr_in sa = MakeAddress(address, port);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog); }

int Accept(int fd, uint32_t* address, uint16_t* port) {
  sockaddr_in sa;
  socklen_t length = sizeof(sa);
  int r;
  do {
    // accept4 marks the new descriptor close-on-exec as part of the same call.
    r = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_CLOEXEC);
  } while (r < 0 && errno == EINTR);
  if (r >= 0) SplitAddress(sa, length, address, port);
  return r;
}

long Send(int fd, const void* data, size_t length, bool outOfBand, bool dontWait) {
  ssize_t r;
  do {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    // MSG_DONTWAIT makes only this call non-blocking and leaves the descriptor's mode unchanged.
    r = ::send(fd, data, length, MSG_NOSIGNAL | (outOfBand ? MSG_OOB : 0) | (dontWait ? MSG_DONTWAIT : 0));
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long Receive(int fd, void* buffer, size_t length, bool peek, bool outOfBand, bool dontWait) {
  ssize_t r;
  do {
    r = ::recv(fd, buffer, length, (peek ? MSG_PEEK : 0) | (outOfBand ? MSG_OOB : 0) | (dontWait ? MSG_DONTWAIT : 0));
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

int Shutdown(int fd, int how) {
  // how 0 maps to SHUT_RD, 1 to SHUT_WR, and any other value to SHUT_RDWR.
  int posixHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(fd, posixHow);
}

int SetNonBlocking(int fd, bool nonBlocking) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags);
}

int SetReceiveTimeout(int fd, unsigned milliseconds) {
  timeval limit{};
  // The milliseconds are split into seconds and microseconds; for example, 2500 becomes 2 s and
  // 500000 µs.
  limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
  limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

// FIONREAD writes the number of bytes queued for reading into count.
int Available(int fd, int* count) { return ::ioctl(fd, FIONREAD, count); }

// Reading SO_ERROR also clears the pending error, so a second call reports 0.
int TakeError(int fd, int* error) {
  socklen_t length = sizeof(*error);
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &length);
}

int PeerName(int fd, uint32_t* address, uint16_t* port) {
  sockaddr_in sa;
  socklen_t length = sizeof(sa);
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length) < 0) return -1;
  return SplitAddress(sa, length, address, port);
}

int SocketName(int fd, uint32_t* address, uint16_t* port) {
  sockaddr_in sa;
  socklen_t length = sizeof(sa);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) < 0) return -1;
  return SplitAddress(sa, length, address, port);
}

int SetOption(int fd, SocketOption option, int value) {
  int level = 0, name = 0;
  if (!OptionName(option, &level, &name)) return -1;
  return ::setsockopt(fd, level, name, &value, sizeof(value));
}

int GetOption(int fd, SocketOption option, int* value) {
  int level = 0, name = 0;
  if (!OptionName(option, &level, &name)) return -1;
  socklen_t length = sizeof(*value);
  return ::getsockopt(fd, level, name, value, &length);
}

int SetLinger(int fd, bool on, int seconds) {
  struct linger l;
  l.l_onoff = on ? 1 : 0;
  l.l_linger = seconds;
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

int GetLinger(int fd, bool* on, int* seconds) {
  struct linger l;
  socklen_t length = sizeof(l);
  if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &length) < 0) return -1;
  *on = l.l_onoff != 0;
  *seconds = l.l_linger;
  return 0;
}

int PollOne(int fd, short events, int milliseconds) {
  pollfd p;
  p.fd = fd;
  p.events = events;
  p.revents = 0;
  int r;
  do {
    r = ::poll(&p, 1, milliseconds);
  } while (r < 0 && errno == EINTR);
  // Returns 0 on timeout, -1 on failure, and otherwise the revents bits, which are non-zero
  // whenever poll counted the descriptor.
  if (r <= 0) return r;
  return p.revents;
}

int ResolveIPv4(const std::string& name, std::vector<uint32_t>* addresses, std::string* canonical) {
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
  // EAI_NONAME, EAI_NODATA and EAI_ADDRFAMILY all mean the name has no IPv4 address. EAI_AGAIN is
  // reported separately as a temporary failure that may succeed on retry.
  if (r != 0) {
    switch (r) {
      case EAI_NONAME:
#ifdef EAI_NODATA
      case EAI_NODATA:
#endif
      case EAI_ADDRFAMILY:
        return RESOLVE_NOT_FOUND;
      case EAI_AGAIN: return RESOLVE_TRY_AGAIN;
      default: return RESOLVE_FAILED;
    }
  }
  addresses->clear();
  canonical->clear();
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    // Addresses are deduplicated with a linear scan that keeps the order of first appearance. The
    // first canonical name found is the one kept.
    if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    if (canonical->empty() && ai->ai_canonname) *canonical = ai->ai_canonname;
    uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (uint32_t b : *addresses) seen = seen || a == b;
    if (!seen) addresses->push_back(a);
  }
  ::freeaddrinfo(list);
  // A list that yields no IPv4 entry counts as not found, even though getaddrinfo succeeded.
  return addresses->empty() ? RESOLVE_NOT_FOUND : RESOLVE_OK;
}

// The counter starts at 0. Because the descriptor is non-blocking, draining an empty counter fails
// with EAGAIN instead of blocking.
int CreateWakeDescriptor() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void SignalWakeDescriptor(int fd) {
  uint64_t one = 1;
  // A full counter still wakes the poll thread, so a failed write loses nothing.
  ssize_t r = ::write(fd, &one, sizeof(one));
  (void)r;
}

void DrainWakeDescriptor(int fd) {
  uint64_t value = 0;
  // A single read resets the eventfd counter to zero, however many signals have accumulated.
  ssize_t r = ::read(fd, &value, sizeof(value));
  (void)r;
}

namespace {

// The poll bits that a watch set passes on, beside their epoll names.
const struct {
  short poll;
  uint32_t epoll;
} WATCH_BITS[] = {{POLLIN, EPOLLIN},     {POLLPRI, EPOLLPRI}, {POLLOUT, EPOLLOUT},
                  {POLLRDHUP, EPOLLRDHUP}, {POLLERR, EPOLLERR}, {POLLHUP, EPOLLHUP}};

}  // namespace

int CreateWatchSet() { return ::epoll_create1(EPOLL_CLOEXEC); }

int UpdateWatchSet(int set, int fd, bool member, short events) {
  // A socket that is not yet a member and has no events is not added at all. Otherwise a member is
  // modified in place and a non-member is added.
  if (!member && events == 0) return 0;
  epoll_event ev{};
  // Each poll bit is translated to its epoll bit; for example, POLLIN|POLLOUT becomes
  // EPOLLIN|EPOLLOUT.
  for (const auto& bit : WATCH_BITS) {
    if (events & bit.poll) ev.events |= bit.epoll;
  }
  // The system adds hang-ups and errors to every registration; a one-shot registration reports
  // them once at most.
  if (events == 0) ev.events = EPOLLONESHOT;
  ev.data.fd = fd;
  return ::epoll_ctl(set, member ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev);
}

short TakeWatchSetEvents(int set) {
  epoll_event ev{};
  // A zero timeout means the call never waits. Taking one event is enough because AsyncSelect.cpp
  // registers a single socket in each set.
  if (::epoll_wait(set, &ev, 1, 0) != 1) return 0;
  short bits = 0;
  for (const auto& bit : WATCH_BITS) {
    if (ev.events & bit.epoll) bits |= bit.poll;
  }
  return bits;
}

}  // namespace platform::posix
