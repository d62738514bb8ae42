// The wire core of the testbed game server: accepts clients on 127.0.0.1, reads each client's
// greeting, answers its requests through a handler and sends notifications. For tests it can
// misbehave on demand: spoil units, answer late or never, close in the middle of a packet, or
// write raw bytes.
//
// No connection can hold up another. Replies and notifications are not written by the thread
// that makes them (which may hold the server core's lock) but put in a queue of the connection's
// own, in the order they were made; the connection's reading thread and one writing thread send
// from it as the socket takes the bytes, never waiting on a socket. A connection pays for not
// reading with its own place only: its requests are left unread while the answers it has not
// read pile up, and it is ended as lost when its queue grows too long or its socket takes nothing
// for too long.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testbed/server/WireCodec.h"

namespace testbed {

// What the handler wants done with one request.
struct Reply {
  bool send = true;         // false: never answer
  DWORD result = 10;        // the reply's code (RESULT_SUCCESS by default)
  Bytes data;
  int delayMs = 0;          // answer this much later (the session goes on reading meanwhile)
  Spoil spoil = Spoil::NONE;
  bool closeMidPacket = false;  // send half of the reply's first unit, then close the connection
  DWORD serialOffset = 0;   // answer under the request's serial plus this (a wrong serial)
  // Written where it was made among the session's notifications, never later: a reply that
  // describes the whole state must not be overtaken by what happened after it was made.
  bool inOrder = false;
  bool written = false;     // already written by the one who made it; the wire sends nothing more
};

struct Request {
  int session = 0;
  DWORD code = 0;
  DWORD requestSerial = 0;
  bool replyWanted = false;
  Bytes data;
};

class WireServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  // The bytes a connection may have waiting in its queue, not yet taken by its socket; one that
  // would have more is ended as lost. A connection that reads has next to nothing waiting here:
  // its socket's own buffers on both sides hold far more than a table sends in a hand. The
  // client takes no packet larger than a mebibyte, so every packet it can read fits.
  static constexpr size_t QUEUE_LIMIT = 1024 * 1024;
  // How long (by the server's clock) bytes may wait while the socket takes none of them before
  // the connection is ended as lost. A running client reads on a thread of its own whatever its
  // window does, and the socket's buffers must be full before anything waits here at all.
  static constexpr int64_t IDLE_LIMIT_MS = 30000;
  // A connection's requests are left unread while more than this many bytes wait in its queue,
  // and read again once it is down to half: a client that sends faster than it reads its answers
  // is held back by its own socket's flow control rather than grow the server's memory. About a
  // dozen answers with the table's data.
  static constexpr size_t REQUEST_BACKLOG = 64 * 1024;

  explicit WireServer(WireParams params = WireParams{});
  ~WireServer();
  WireServer(const WireServer&) = delete;
  WireServer& operator=(const WireServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False when it cannot listen.
  bool Start(uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_port; }

  void SetHandler(Handler handler);
  // Called on a session's reading thread once its connection has ended, for whatever reason.
  void SetClosedHandler(std::function<void(int session)> handler);
  // The clock (milliseconds) the idle limit is measured by; empty means a steady clock. A server
  // with a clock of its own (a test's, a faster one for a long run) gives it here, before Start.
  void SetClock(std::function<int64_t()> clock);
  // Receives the wire's log lines: why a connection was ended as lost, and when one's requests
  // were first left unread. Called on no lock of the wire's.
  void SetLogSink(std::function<void(const std::string&)> sink);
  // The greeting each client must send first (its bytes without the length word); empty accepts
  // any greeting.
  void SetExpectedGreeting(const Bytes& greeting) { m_expectedGreeting = greeting; }

  // Queues a notification for a session (-1: every session). False when no session took it.
  bool Notify(int session, DWORD code, const Bytes& data, Spoil spoil = Spoil::NONE);
  // Queues a notification for a session and waits until the peer has acknowledged everything
  // sent on the connection, for at most `limitMs`: whether a connection that was never closed
  // still leads to a machine that takes what it is sent. A peer that vanished without closing (a
  // machine switched off, a network gone) acknowledges nothing, and neither does one that has
  // not read for so long that its buffers are full. False for those and for a session that is
  // gone. What did not go out stays queued whole, behind what was queued before it.
  bool Answers(int session, DWORD code, const Bytes& data, int limitMs);
  // Queues a request's reply now, behind what the session was sent so far (its delay is not
  // kept). False when the session is gone.
  bool Answer(int session, DWORD requestSerial, const Reply& reply);
  // Queues bytes as they are for a session.
  bool SendRaw(int session, const Bytes& bytes);
  // Closes a session's connection at once; what waits in its queue is dropped.
  void CloseSession(int session);
  // The bytes waiting in a session's queue that its socket has not taken (0 for one that is gone).
  size_t Waiting(int session) const;

  // Waits until at least `count` sessions have sent their greeting; false after the time-out.
  bool WaitForSessions(int count, int timeoutMs);
  // Whether every request is kept for Requests() (the default). A server that runs for long
  // turns it off, so that its memory does not grow with every request it answers.
  void SetRecordRequests(bool record) { m_recordRequests = record; }
  // Waits until `count` requests have arrived in all; false after the time-out.
  bool WaitForRequests(size_t count, int timeoutMs);
  std::vector<Request> Requests() const;
  std::vector<Bytes> Greetings() const;
  int LastSession() const;

 private:
  struct Session;
  void AcceptLoop();
  void ReadLoop(std::shared_ptr<Session> session);
  // Sends what waits in the sessions' queues as their sockets take it, and ends the sessions
  // whose sockets take nothing for too long.
  void WriteLoop();
  // `encoded` is the packet's payloads joined.
  void HandlePacket(const std::shared_ptr<Session>& session, DWORD requestSerial, bool replyWanted,
                    const BYTE* encoded, size_t length);
  // Waits, on the session's reading thread, while too much of what it was sent waits to be read.
  // False when the session ended meanwhile, or is being cut off.
  bool WaitForBacklog(Session& session);
  // Queues a reply; `sendNow` also writes what the socket takes at once (on a thread that holds no
  // lock of the server core).
  void SendReply(const std::shared_ptr<Session>& session, DWORD requestSerial, const Reply& reply, bool sendNow);
  // Under the session's write lock: puts bytes behind those queued, or ends the session as lost
  // when they would pass the limit. False when they were not queued.
  bool QueueLocked(Session& session, Bytes&& bytes, bool closeAfter = false);
  // Under the session's write lock: writes what the socket takes now, without waiting.
  void FlushLocked(Session& session);
  // Under the session's write lock: ends the connection at once and drops its queue; a reason is
  // logged when its reading thread ends.
  void EndLocked(Session& session, const std::string& reason);
  // Has the writing thread look at the queues again.
  void WakeWriter();
  int64_t Now() const;
  void Log(const std::string& line);
  std::shared_ptr<Session> FindSession(int id) const;

  WireParams m_params;
  int m_listenFd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_recordRequests{true};
  std::thread m_acceptThread;
  std::thread m_writeThread;
  int m_wakeFd = -1;
  Handler m_handler;
  std::function<void(int)> m_closedHandler;
  std::function<int64_t()> m_clock;
  std::function<void(const std::string&)> m_logSink;
  Bytes m_expectedGreeting;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, std::shared_ptr<Session>> m_sessions;
  // Reading threads and late replies; the accept loop joins the ones that have finished.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void StartWorker(std::function<void()> work);
  void ReapWorkers();
  std::vector<Worker> m_threads;
  std::vector<Request> m_requests;
  std::vector<Bytes> m_greetings;
  int m_nextSession = 1;
  int m_greeted = 0;
  int m_lastSession = 0;
};

}  // namespace testbed
