// The wire core of the testbed server read by a plain socket: requests written in pieces of any
// size reach the handler whole and in order, each reply goes out whole, and a broken unit ends
// the session. A client that does not read costs only itself: its requests are left unread while
// its answers pile up, and it is ended as lost when its queue grows too long or its socket takes
// nothing for too long by the server's clock.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/WireBytes.h"
#include "testbed/server/WireServer.h"
#include "tests/support/RawWireClient.h"
#include "tests/support/WaitFor.h"

namespace {

using testbed::Bytes;
using testbed::Reply;
using testbed::Request;
using testbed::WireServer;
using PlainClient = testsupport::RawWireClient;

Bytes Greeting() { return PlainClient::Greeting(); }

Bytes Body(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 31 + seed);
  return b;
}

struct ServerFixture : ::testing::Test {
  void SetUp() override {
    // The idle limit goes by the test's clock, which stands unless a test moves it.
    server.SetClock([this] { return now.load(); });
    server.SetClosedHandler([this](int session) { closed = session; });
    server.SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> g(logLock);
      log.push_back(line);
    });
    server.SetHandler([](const Request& r) {
      Reply reply;
      reply.result = r.code + 1;
      reply.data.assign(r.data.rbegin(), r.data.rend());
      return reply;
    });
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override { server.Stop(); }
  // Whether a line of the wire's log holds the text.
  bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> g(logLock);
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // Writes the client's greeting and gives its session once the server has it (0 when it has not).
  int Greet(PlainClient& client) {
    ++greeted;
    if (!client.Write(Greeting(), 64) || !server.WaitForSessions(greeted, 5000)) return 0;
    return server.LastSession();
  }
  // Pushes 64 KiB notifications to a session that does not read, one at a time once the one
  // before has gone into its socket, until one stays in its queue (its socket takes nothing
  // more), and then `more` of them behind it.
  bool FillUntilItWaits(int session, int more) {
    for (int i = 0; i < 1000; ++i) {
      if (!server.Notify(session, 7100, Body(64 << 10, i))) return false;
      // Generous: a writer that is merely slow must not be taken for a full socket.
      if (testsupport::WaitFor([&] { return server.Waiting(session) == 0; }, 5000, 2)) continue;
      for (int k = 0; k < more; ++k) {
        if (!server.Notify(session, 7100, Body(64 << 10, k))) return false;
      }
      return true;
    }
    return false;
  }
  std::atomic<int64_t> now{1'000'000};
  int greeted = 0;
  std::atomic<int> closed{0};  // the session that ended last
  std::mutex logLock;
  std::vector<std::string> log;
  WireServer server;
  testbed::WireParams params{testbed::DefaultPacketKey()};
};

// Packets of one unit, of several units and without data, sent back to back in pieces from one
// byte to all at once: each is decoded whole, and each reply (a small one after a large one too)
// carries exactly its own bytes.
TEST_F(ServerFixture, RequestsWrittenInPiecesOfAnySizeAreAnsweredWhole) {
  const size_t pieces[] = {1, 7, 61, 4096, 1 << 20};
  const size_t sizes[] = {10, 9000, 0, 3, 4001};
  size_t sessions = 0;
  for (size_t piece : pieces) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    PlainClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    Bytes stream = Greeting();
    for (size_t i = 0; i < std::size(sizes); ++i) {
      const Bytes units = client.Request(500 + static_cast<DWORD>(i), Body(sizes[i], static_cast<int>(i)));
      stream.insert(stream.end(), units.begin(), units.end());
    }
    ASSERT_TRUE(client.Write(stream, piece));
    ++sessions;
    ASSERT_TRUE(server.WaitForSessions(static_cast<int>(sessions), 5000));
    for (size_t i = 0; i < std::size(sizes); ++i) {
      PlainClient::Packet reply;
      ASSERT_TRUE(client.ReadPacket(&reply)) << i;
      EXPECT_EQ(2u, reply.kind);
      EXPECT_EQ(i + 1, reply.serial);
      EXPECT_EQ(501 + i, reply.code);
      Bytes body = Body(sizes[i], static_cast<int>(i));
      EXPECT_EQ(Bytes(body.rbegin(), body.rend()), reply.data) << sizes[i];
    }
  }
  const auto requests = server.Requests();
  ASSERT_EQ(std::size(pieces) * std::size(sizes), requests.size());
  for (size_t k = 0; k < requests.size(); ++k) {
    const size_t i = k % std::size(sizes);
    EXPECT_EQ(500 + i, requests[k].code);
    EXPECT_EQ(i + 1, requests[k].requestSerial);
    EXPECT_TRUE(requests[k].replyWanted);
    EXPECT_EQ(Body(sizes[i], static_cast<int>(i)), requests[k].data) << sizes[i];
  }
}

// A unit that is not a valid request ends the session; what came before it was handled.
TEST_F(ServerFixture, ABrokenUnitEndsTheSession) {
  struct Case {
    const char* name;
    testbed::Spoil spoil;
    DWORD kind;
    bool dropFirstUnit;
  };
  const Case cases[] = {
      {"bad crc", testbed::Spoil::BAD_CRC, 1, false},
      {"overlong unit", testbed::Spoil::OVERLONG_UNIT, 1, false},
      {"length mismatch", testbed::Spoil::LENGTH_MISMATCH, 1, false},
      {"a reply's kind", testbed::Spoil::NONE, 2, false},
      {"a packet that starts at its second unit", testbed::Spoil::NONE, 1, true},
  };
  size_t requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    DWORD segmentSerial = 0;
    Bytes stream = Greeting();
    Bytes good = testbed::EncodePacket(params, 1, 1, 700, Body(20, 1), &segmentSerial);
    stream.insert(stream.end(), good.begin(), good.end());
    Bytes bad = testbed::EncodePacket(params, c.kind, 2, 701, Body(9000, 2), &segmentSerial, c.spoil);
    if (c.dropFirstUnit) bad.erase(bad.begin(), bad.begin() + ReadU32Le(bad.data()) + 4);
    stream.insert(stream.end(), bad.begin(), bad.end());
    ASSERT_TRUE(client.Write(stream, stream.size()));
    ++requests;
    ASSERT_TRUE(server.WaitForRequests(requests, 5000));
    EXPECT_TRUE(client.ClosedByServer());
    ASSERT_EQ(requests, server.Requests().size());
    EXPECT_EQ(700u, server.Requests().back().code);
  }
}

// Whether a connection still leads to a peer that takes what it is sent: a client that reads
// gets the notification and counts as answering at once. A client that stopped reading, whose
// window is full, acknowledges nothing: a notification written whole waits unacknowledged, and
// one too large for what a connection may have waiting ends it as lost. A connection the client
// closed, or a session that never was, does not answer.
TEST_F(ServerFixture, AConnectionAnswersOnlyWhileItsPeerTakesWhatItIsSent) {
  const Bytes note = {'a', 'b', 'c', 0};
  PlainClient reader(server.Port());
  const int readerSession = Greet(reader);
  ASSERT_GT(readerSession, 0);
  // The limit is far beyond a loopback acknowledgement: a loaded machine only makes it slower.
  EXPECT_TRUE(server.Answers(readerSession, 60031, note, 30000));
  PlainClient::Packet packet;
  ASSERT_TRUE(reader.ReadPacket(&packet));
  EXPECT_EQ(60031u, packet.code);
  EXPECT_EQ(note, packet.data);

  // The smallest window the system allows, and nothing read from it: a few kilobytes fit in the
  // socket's buffers behind it, four megabytes do not even fit in its queue.
  PlainClient stalled(server.Port(), 1);
  const int stalledSession = Greet(stalled);
  ASSERT_GT(stalledSession, 0);
  EXPECT_FALSE(server.Answers(stalledSession, 60031, Body(8 << 10, 3), 300)) << "eight kilobytes were taken";
  EXPECT_FALSE(server.Answers(stalledSession, 60031, Body(4 << 20, 3), 300)) << "four megabytes were taken";
  // The client reads again and finds its connection ended after what came whole.
  EXPECT_TRUE(stalled.ReadToTheEnd()) << "a connection that cannot take what it is sent goes on";
  // The server's end of it may finish after the client saw it closed: that comes first, so that
  // the reader's end below is the last one.
  ASSERT_TRUE(testsupport::WaitFor([&] { return closed == stalledSession; }));

  reader.Close();
  ASSERT_TRUE(testsupport::WaitFor([&] { return closed == readerSession; }));
  EXPECT_FALSE(server.Answers(readerSession, 60031, note, 30000));
  EXPECT_FALSE(server.Answers(999, 60031, note, 30000));
}

// A client that sends requests faster than it reads their answers: once the answers waiting for
// it pass the backlog, its further requests are left unread, which the log says, so that the
// server's memory does not grow with them. When it reads again it misses nothing: every answer
// comes, each behind the notification its request made, in the order they were made.
TEST_F(ServerFixture, RequestsOfAClientThatDoesNotReadAreLeftUnreadUntilItReads) {
  const DWORD REQUESTS = 1000;
  const size_t ANSWER = 16 << 10;  // a thousand of them are far more than any socket holds
  server.SetHandler([this, ANSWER](const Request& r) {
    Bytes serial(4);
    WriteU32Le(serial.data(), r.requestSerial);
    server.Notify(r.session, 7000, serial);
    Reply reply;
    reply.result = r.code + 1;
    reply.data = Body(ANSWER, static_cast<int>(r.requestSerial));
    return reply;
  });
  PlainClient client(server.Port(), 4096);
  ASSERT_TRUE(client.Connected());
  Bytes stream = Greeting();
  for (DWORD i = 1; i <= REQUESTS; ++i) {
    const Bytes units = client.Request(800, Body(8, static_cast<int>(i)));
    stream.insert(stream.end(), units.begin(), units.end());
  }
  // Written on a thread of its own: the server stops reading them long before the last.
  std::atomic<bool> written{false};
  std::thread writer([&] { written = client.Write(stream, 4096); });
  ASSERT_TRUE(testsupport::WaitFor([&] { return Logged("its requests are left unread"); })) << "the log says why";
  EXPECT_LT(server.Requests().size(), REQUESTS) << "every request was read while nothing was read of the answers";

  for (DWORD i = 1; i <= REQUESTS; ++i) {
    PlainClient::Packet notice;
    PlainClient::Packet reply;
    ASSERT_TRUE(client.ReadPacket(&notice)) << i;
    ASSERT_TRUE(client.ReadPacket(&reply)) << i;
    EXPECT_EQ(1u, notice.kind);
    EXPECT_EQ(7000u, notice.code);
    ASSERT_EQ(4u, notice.data.size());
    EXPECT_EQ(i, ReadU32Le(notice.data.data())) << "the notification of request " << i;
    EXPECT_EQ(2u, reply.kind);
    EXPECT_EQ(i, reply.serial);
    EXPECT_EQ(801u, reply.code);
    EXPECT_EQ(Body(ANSWER, static_cast<int>(i)), reply.data);
  }
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(REQUESTS, server.Requests().size());
}

// A client that does not read while notifications keep coming: once more than a connection may
// have waiting would wait for it, the server ends it as lost and says why, and serves the others
// as before.
TEST_F(ServerFixture, AConnectionWhoseQueuePassesItsLimitIsEndedAsLost) {
  PlainClient stalled(server.Port(), 1);
  const int stalledSession = Greet(stalled);
  PlainClient reader(server.Port());
  const int readerSession = Greet(reader);
  ASSERT_GT(stalledSession, 0);
  ASSERT_GT(readerSession, 0);

  // Far more than the socket's buffers and the queue's limit together, pushed at once.
  int pushed = 0;
  while (pushed < 1000 && server.Notify(stalledSession, 7100, Body(64 << 10, pushed))) ++pushed;
  EXPECT_LT(pushed, 1000) << "sixty-four megabytes waited for a client that reads nothing";
  EXPECT_GE(static_cast<size_t>(pushed + 1) * (64 << 10), WireServer::QUEUE_LIMIT) << "ended before its queue was full";
  ASSERT_TRUE(testsupport::WaitFor([&] { return closed == stalledSession; }));
  EXPECT_TRUE(Logged("session " + std::to_string(stalledSession) + ": ended as a lost connection: "));
  EXPECT_TRUE(Logged("more than the " + std::to_string(WireServer::QUEUE_LIMIT) + " a connection may have waiting"));
  EXPECT_TRUE(stalled.ReadToTheEnd());

  ASSERT_TRUE(server.Notify(readerSession, 7200, Bytes{1, 2}));
  PlainClient::Packet packet;
  ASSERT_TRUE(reader.ReadPacket(&packet));
  EXPECT_EQ(7200u, packet.code);
}

// A client whose socket takes nothing of what waits for it is ended as lost once the server's
// clock has gone on for the idle limit, and the log says why. One that reads, however slowly,
// is not: every byte its socket takes starts the count again.
TEST_F(ServerFixture, AConnectionWhoseSocketTakesNothingForLongIsEndedAsLost) {
  PlainClient stalled(server.Port(), 1);
  const int stalledSession = Greet(stalled);
  ASSERT_GT(stalledSession, 0);
  // Half a mebibyte waits, more than a little reading lets the socket take.
  ASSERT_TRUE(FillUntilItWaits(stalledSession, 8));

  // Half the limit, and then the client reads a little: its socket takes some of the queue.
  now += WireServer::IDLE_LIMIT_MS / 2;
  const size_t before = server.Waiting(stalledSession);
  ASSERT_GT(before, 0u);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    BYTE chunk[4096];
    if (recv(stalled.Fd(), chunk, sizeof chunk, MSG_DONTWAIT) < 0 && errno != EAGAIN) return false;
    return server.Waiting(stalledSession) < before;
  }));
  // The limit has passed since bytes began to wait, but not since the socket last took some.
  now += WireServer::IDLE_LIMIT_MS / 2 + 1;
  EXPECT_FALSE(testsupport::WaitFor([&] { return closed != 0; }, 300)) << "a client that reads was ended";
  ASSERT_GT(server.Waiting(stalledSession), 0u);

  // Now nothing is taken for the whole limit. The clock goes on while the test waits: a socket
  // that still took a last few bytes after the clock moved only starts the count again.
  now += WireServer::IDLE_LIMIT_MS;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    now += 1000;
    return closed == stalledSession;
  })) << server.Waiting(stalledSession) << " bytes still wait";
  EXPECT_TRUE(Logged("session " + std::to_string(stalledSession) + ": ended as a lost connection: its socket took none"));
  EXPECT_TRUE(stalled.ReadToTheEnd());
}

}  // namespace
