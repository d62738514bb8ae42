#include "testbed/server/WireServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "net/WireBytes.h"
#include "testbed/LoopbackListener.h"
#include "testbed/server/WireStreamReader.h"

namespace testbed {

namespace {
// A session's block for the replies it sends is kept up to this size.
const size_t KEPT_UNITS_CAPACITY = 64 * 1024;
// How often the writing thread looks again at queues whose sockets took nothing, so that the idle
// limit is kept by whatever clock the server runs on.
const int WRITER_LOOK_MS = 50;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// A block grown for an unusually large packet is not kept for the session's lifetime.
struct KeepUnitsSmall {
  CByteBuffer& units;
  ~KeepUnitsSmall() {
    if (units.GetCapacity() > KEPT_UNITS_CAPACITY) {
      CByteBuffer released;
      units.Swap(released);
    }
  }
};
}  // namespace

struct WireServer::Session {
  int id = 0;
  int fd = -1;
  // Held only for moments: nobody waits on the socket under it.
  std::mutex writeLock;
  // The reading thread waits here while the session's requests are left unread.
  std::condition_variable drained;
  DWORD segmentSerial = 0;
  DWORD notifySerial = 0;
  // The bytes of the reply being encoded (under the write lock).
  CByteBuffer units;
  // What waits to be written, oldest first, and how much of the first has gone out (under the
  // write lock). A packet cut off on purpose closes the connection once it is out.
  struct Pending {
    Bytes bytes;
    bool closeAfter = false;
  };
  std::deque<Pending> queue;
  size_t frontSent = 0;
  size_t waiting = 0;        // bytes in the queue that the socket has not taken
  int64_t lastTakenMs = 0;   // when the socket last took some, or bytes began to wait
  bool closing = false;      // a packet that ends the connection is queued: nothing goes behind it
  bool backlogLogged = false;
  std::string lostReason;    // why the server ended the connection, logged when it has ended
  // The request being handled, kept by the reading thread for the next one, so that its data
  // block is decoded into room it has already.
  Request request;
  std::atomic<bool> open{true};
};

WireServer::WireServer(WireParams params) : m_params(params) {
  if (!m_params.key) m_params.key = DefaultPacketKey();
  // For the object's whole life, so that a late wake never writes to a descriptor reused since.
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WireServer::~WireServer() {
  Stop();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

bool WireServer::Start(uint16_t port) {
  if (m_wakeFd < 0) return false;
  m_listenFd = ListenOnLoopback(port, 16, &m_port);
  if (m_listenFd < 0) return false;
  m_running = true;
  m_acceptThread = std::thread([this] { AcceptLoop(); });
  m_writeThread = std::thread([this] { WriteLoop(); });
  return true;
}

void WireServer::Stop() {
  if (!m_running.exchange(false)) return;
  shutdown(m_listenFd, SHUT_RDWR);
  if (m_acceptThread.joinable()) m_acceptThread.join();
  close(m_listenFd);
  m_listenFd = -1;
  WakeWriter();
  if (m_writeThread.joinable()) m_writeThread.join();
  std::vector<Worker> threads;
  {
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& [id, s] : m_sessions) {
      std::lock_guard<std::mutex> w(s->writeLock);
      EndLocked(*s, std::string());
    }
    threads.swap(m_threads);
  }
  for (auto& t : threads) t.thread.join();
  std::lock_guard<std::mutex> g(m_lock);
  // Each reading thread closed its own socket on the way out; these never had one running.
  for (auto& [id, s] : m_sessions) {
    if (s->fd >= 0) close(s->fd);
    s->fd = -1;
  }
  m_sessions.clear();
}

void WireServer::StartWorker(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  m_threads.push_back({std::thread([work = std::move(work), done] {
                         work();
                         *done = true;
                       }),
                       done});
}

void WireServer::ReapWorkers() {
  std::vector<std::thread> finished;
  {
    std::lock_guard<std::mutex> g(m_lock);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
      if (*it->done) {
        finished.push_back(std::move(it->thread));
        it = m_threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : finished) t.join();
}

void WireServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> g(m_lock);
  m_handler = std::move(handler);
}

void WireServer::SetClosedHandler(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> g(m_lock);
  m_closedHandler = std::move(handler);
}

void WireServer::SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

void WireServer::SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> g(m_lock);
  m_logSink = std::move(sink);
}

int64_t WireServer::Now() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void WireServer::Log(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> g(m_lock);
    sink = m_logSink;
  }
  if (sink) sink(line);
}

void WireServer::AcceptLoop() {
  while (m_running) {
    ReapWorkers();
    pollfd p{m_listenFd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto session = std::make_shared<Session>();
    session->fd = fd;
    std::lock_guard<std::mutex> g(m_lock);
    session->id = m_nextSession++;
    m_sessions[session->id] = session;
    StartWorker([this, session] { ReadLoop(session); });
  }
}

void WireServer::ReadLoop(std::shared_ptr<Session> session) {
  WireStreamReader reader(
      m_params, m_expectedGreeting,
      [this, &session](const Bytes& greeting) {
        std::lock_guard<std::mutex> g(m_lock);
        m_greetings.push_back(greeting);
        ++m_greeted;
        m_lastSession = session->id;
        m_changed.notify_all();
      },
      [this, &session](DWORD requestSerial, bool replyWanted, const BYTE* encoded, size_t length) {
        HandlePacket(session, requestSerial, replyWanted, encoded, length);
      });
  const size_t READ_SIZE = 4096;
  while (session->open) {
    ssize_t got = recv(session->fd, reader.Space(READ_SIZE), READ_SIZE, 0);
    if (got <= 0) break;
    if (!reader.Received(static_cast<size_t>(got))) break;
  }
  session->open = false;
  // The socket goes with its reader, so that a long-running server keeps no descriptor per
  // connection it ever had; writers check for it under the write lock.
  std::string lost;
  {
    std::lock_guard<std::mutex> w(session->writeLock);
    shutdown(session->fd, SHUT_RDWR);
    close(session->fd);
    session->fd = -1;
    session->queue.clear();
    session->waiting = 0;
    lost = session->lostReason;
  }
  if (!lost.empty()) Log(Format("session %d: ended as a lost connection: %s", session->id, lost.c_str()));
  std::function<void(int)> closed;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_sessions.erase(session->id);
    closed = m_closedHandler;
  }
  if (closed) closed(session->id);
}

bool WireServer::WaitForBacklog(Session& session) {
  std::unique_lock<std::mutex> w(session.writeLock);
  if (session.open && session.waiting > REQUEST_BACKLOG) {
    if (!session.backlogLogged) {
      session.backlogLogged = true;
      const size_t waiting = session.waiting;
      w.unlock();
      Log(Format("session %d: %zu bytes of what it was sent wait to be read, more than %zu: its requests are left "
                 "unread until it has read them",
                 session.id, waiting, REQUEST_BACKLOG));
      w.lock();
    }
    session.drained.wait(w, [&] { return !session.open || session.waiting <= REQUEST_BACKLOG / 2; });
  }
  // A connection being cut off after half a packet reads no request further.
  return session.open && !session.closing;
}

void WireServer::HandlePacket(const std::shared_ptr<Session>& session, DWORD requestSerial, bool replyWanted,
                              const BYTE* encoded, size_t length) {
  // A client that sends faster than it reads is not read further until it has caught up.
  if (!WaitForBacklog(*session)) return;
  Request& request = session->request;
  // A block grown for an unusually large request is not kept for the session's lifetime.
  struct KeepSmall {
    Bytes& data;
    ~KeepSmall() {
      if (data.capacity() > KEPT_UNITS_CAPACITY) Bytes().swap(data);
    }
  } keep{request.data};
  request.session = session->id;
  request.requestSerial = requestSerial;
  request.replyWanted = replyWanted;
  if (!DecodePacket(m_params, encoded, length, &request.code, &request.data)) return;
  Handler handler;
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Only a kept request changes what a waiter for requests looks at.
    if (m_recordRequests) {
      m_requests.push_back(request);
      m_changed.notify_all();
    }
    handler = m_handler;
  }
  Reply reply = handler ? handler(request) : Reply{};
  // A request sent without reply wanted must not be answered: the client would take the
  // unexpected reply for a protocol error.
  if (replyWanted && reply.send && !reply.written && reply.delayMs > 0) {
    std::lock_guard<std::mutex> g(m_lock);
    // Stop has taken the thread list under this lock once it cleared m_running.
    if (m_running) {
      StartWorker([this, session, requestSerial, reply] {
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        if (session->open) SendReply(session, requestSerial, reply, true);
      });
    }
  } else if (replyWanted && reply.send && !reply.written) {
    SendReply(session, requestSerial, reply, true);
    return;
  }
  // What the request had queued for its own connection (an in-order reply, notifications) goes
  // out from here, without waiting for the writing thread.
  std::lock_guard<std::mutex> w(session->writeLock);
  FlushLocked(*session);
}

void WireServer::SendReply(const std::shared_ptr<Session>& session, DWORD requestSerial, const Reply& reply,
                           bool sendNow) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(session->writeLock);
    if (session->fd < 0 || !session->open || session->closing) return;
    // The session's block is used again for its next reply, unless a large packet grew it.
    CByteBuffer& units = session->units;
    KeepUnitsSmall keep{units};
    EncodeUnits(m_params, 2, requestSerial + reply.serialOffset, reply.result, reply.data.data(), reply.data.size(),
                &session->segmentSerial, reply.spoil, &units);
    const BYTE* bytes = units.PtrAt(0);
    const size_t size = units.GetLength();
    const bool wasEmpty = session->queue.empty();
    if (reply.closeMidPacket) {
      // Half of the reply, and at least 10 bytes (zeros where the reply is shorter), and then the
      // connection ends.
      Bytes half(size / 2 > 10 ? size / 2 : 10);
      memcpy(half.data(), bytes, std::min(half.size(), size));
      if (!QueueLocked(*session, std::move(half), true)) return;
    } else if (sendNow && wasEmpty) {
      // Nothing waits before it: what the socket takes now needs no copy in the queue.
      size_t sent = 0;
      while (sent < size) {
        const ssize_t n = send(session->fd, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          break;
        } else {
          EndLocked(*session, std::string());
          return;
        }
      }
      if (sent == size) return;
      if (!QueueLocked(*session, Bytes(bytes + sent, bytes + size))) return;
    } else if (!QueueLocked(*session, Bytes(bytes, bytes + size))) {
      return;
    }
    if (sendNow) FlushLocked(*session);
    wake = wasEmpty && !session->queue.empty();
  }
  if (wake) WakeWriter();
}

bool WireServer::QueueLocked(Session& session, Bytes&& bytes, bool closeAfter) {
  if (session.fd < 0 || !session.open || session.closing) return false;
  if (session.waiting + bytes.size() > QUEUE_LIMIT) {
    EndLocked(session, Format("%zu bytes would wait for it, more than the %zu a connection may have waiting",
                              session.waiting + bytes.size(), QUEUE_LIMIT));
    return false;
  }
  if (session.queue.empty()) session.lastTakenMs = Now();
  session.waiting += bytes.size();
  session.closing = closeAfter;
  session.queue.push_back({std::move(bytes), closeAfter});
  return true;
}

void WireServer::FlushLocked(Session& session) {
  while (!session.queue.empty() && session.fd >= 0) {
    Session::Pending& front = session.queue.front();
    if (session.frontSent < front.bytes.size()) {
      const ssize_t n = send(session.fd, front.bytes.data() + session.frontSent, front.bytes.size() - session.frontSent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        // The peer is gone; its reading thread finds out too and ends the session.
        EndLocked(session, std::string());
        return;
      }
      session.frontSent += static_cast<size_t>(n);
      session.waiting -= static_cast<size_t>(n);
      session.lastTakenMs = Now();
      if (session.frontSent < front.bytes.size()) continue;
    }
    const bool closeAfter = front.closeAfter;
    session.queue.pop_front();
    session.frontSent = 0;
    if (closeAfter) {
      EndLocked(session, std::string());
      return;
    }
  }
  if (session.waiting <= REQUEST_BACKLOG / 2) session.drained.notify_all();
}

void WireServer::EndLocked(Session& session, const std::string& reason) {
  // The first reason is the one logged; a session ended on purpose gets none afterwards.
  if (session.open.exchange(false) && !reason.empty()) session.lostReason = reason;
  session.queue.clear();
  session.frontSent = 0;
  session.waiting = 0;
  if (session.fd >= 0) shutdown(session.fd, SHUT_RDWR);
  session.drained.notify_all();
}

void WireServer::WakeWriter() {
  const uint64_t one = 1;
  if (write(m_wakeFd, &one, sizeof one) < 0) {
    // The counter is full only when the writer is far behind; it wakes all the same.
  }
}

void WireServer::WriteLoop() {
  std::vector<std::shared_ptr<Session>> sessions;
  std::vector<pollfd> watched;
  while (m_running) {
    sessions.clear();
    {
      std::lock_guard<std::mutex> g(m_lock);
      for (auto& [id, s] : m_sessions) sessions.push_back(s);
    }
    watched.assign(1, pollfd{m_wakeFd, POLLIN, 0});
    for (auto& s : sessions) {
      std::lock_guard<std::mutex> w(s->writeLock);
      if (s->queue.empty() || s->fd < 0) continue;
      FlushLocked(*s);
      if (s->queue.empty() || s->fd < 0) continue;
      const int64_t stalledMs = Now() - s->lastTakenMs;
      if (stalledMs >= IDLE_LIMIT_MS) {
        EndLocked(*s, Format("its socket took none of the %zu bytes waiting for it in %lld ms", s->waiting,
                             static_cast<long long>(stalledMs)));
        continue;
      }
      watched.push_back(pollfd{s->fd, POLLOUT, 0});
    }
    // Queues that wait are looked at again when their sockets take bytes, and every little while
    // for the idle limit; without any, only a queue that fills wakes this thread.
    poll(watched.data(), watched.size(), watched.size() > 1 ? WRITER_LOOK_MS : -1);
    uint64_t wakes = 0;
    if (read(m_wakeFd, &wakes, sizeof wakes) < 0) {
      // Nothing woke it but a socket or the time.
    }
  }
}

std::shared_ptr<WireServer::Session> WireServer::FindSession(int id) const {
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_sessions.find(id);
  return it == m_sessions.end() ? nullptr : it->second;
}

bool WireServer::Notify(int session, DWORD code, const Bytes& data, Spoil spoil) {
  std::vector<std::shared_ptr<Session>> targets;
  {
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& [id, s] : m_sessions) {
      if ((session < 0 || id == session) && s->open) targets.push_back(s);
    }
  }
  // The caller may hold the server core's lock: the notification is only queued here.
  bool any = false;
  bool wake = false;
  for (auto& s : targets) {
    std::lock_guard<std::mutex> g(s->writeLock);
    if (s->fd < 0 || !s->open || s->closing) continue;
    const bool wasEmpty = s->queue.empty();
    if (QueueLocked(*s, EncodePacket(m_params, 1, ++s->notifySerial, code, data, &s->segmentSerial, spoil))) {
      any = true;
      wake = wake || wasEmpty;
    }
  }
  if (wake) WakeWriter();
  return any;
}

bool WireServer::Answers(int session, DWORD code, const Bytes& data, int limitMs) {
  auto s = FindSession(session);
  if (!s) return false;
  {
    std::lock_guard<std::mutex> w(s->writeLock);
    if (s->fd < 0 || !s->open || s->closing) return false;
    if (!QueueLocked(*s, EncodePacket(m_params, 1, ++s->notifySerial, code, data, &s->segmentSerial))) return false;
  }
  WakeWriter();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    {
      std::lock_guard<std::mutex> w(s->writeLock);
      if (s->fd < 0 || !s->open) return false;
      // Once the queue is out, the bytes still in the socket's own queue count those sent but
      // not yet acknowledged.
      if (s->queue.empty()) {
        int queued = 0;
        if (ioctl(s->fd, SIOCOUTQ, &queued) != 0) return false;
        if (queued == 0) return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool WireServer::Answer(int session, DWORD requestSerial, const Reply& reply) {
  auto s = FindSession(session);
  if (!s || !s->open) return false;
  // The caller may hold the server core's lock: the reply is only queued here.
  SendReply(s, requestSerial, reply, false);
  return true;
}

bool WireServer::SendRaw(int session, const Bytes& bytes) {
  auto s = FindSession(session);
  if (!s) return false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(s->writeLock);
    const bool wasEmpty = s->queue.empty();
    if (!QueueLocked(*s, Bytes(bytes))) return false;
    wake = wasEmpty;
  }
  if (wake) WakeWriter();
  return true;
}

void WireServer::CloseSession(int session) {
  auto s = FindSession(session);
  if (!s) return;
  std::lock_guard<std::mutex> w(s->writeLock);
  EndLocked(*s, std::string());
}

size_t WireServer::Waiting(int session) const {
  auto s = FindSession(session);
  if (!s) return 0;
  std::lock_guard<std::mutex> w(s->writeLock);
  return s->waiting;
}

bool WireServer::WaitForSessions(int count, int timeoutMs) {
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return m_greeted >= count; });
}

bool WireServer::WaitForRequests(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

std::vector<Request> WireServer::Requests() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_requests;
}

std::vector<Bytes> WireServer::Greetings() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_greetings;
}

int WireServer::LastSession() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_lastSession;
}

}  // namespace testbed
