// The game client as its own process: the hall stand-in launches build/bin/pxqd headless
// against a game server of the test's own; the client announces its window, takes the session
// data, enters the table in its chair, and reports its exit to the hall when it is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app/GameApp.h"
#include "framework/protocol/PlayerRecords.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Process.h"
#include "platform/user/User.h"
#include "testbed/hall/HallStandIn.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ScaledClock.h"
#include "testbed/table/HandEndLines.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/TableCodes.h"
#include "tests/support/ClientTableFixture.h"

namespace {

using json = nlohmann::json;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;

class PxqdProcessTest : public testsupport::ClientTableFixture {
 protected:
  void SetUp() override {
    ClientTableFixture::SetUp();
    ASSERT_TRUE(StartServer());
    m_options = ClientOptions("pxqd", 12, 3, 1, 1001);
  }

  testbed::HallOptions m_options;
};

TEST_F(PxqdProcessTest, EntersTheTableAndReportsItsExit) {
  testbed::HallStandIn* hall = Launch(m_options);
  ASSERT_NE(hall, nullptr);
  testbed::HallEvent announced;
  ASSERT_TRUE(hall->WaitForEvent("game-window", WAIT_MS, &announced)) << "the client announced no window";
  EXPECT_EQ(3, static_cast<int>(announced.lParam));
  ASSERT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS));
  ASSERT_TRUE(WaitForSeat(12, 3, 1, 1001)) << "the client did not enter the table";
  PostMessageA(hall->GameWindow(), WM_CLOSE, 0, 0);
  testbed::HallEvent report;
  ASSERT_TRUE(hall->WaitForEvent("exit-report", WAIT_MS, &report));
  EXPECT_EQ(1001, report.exit.userId);
  EXPECT_EQ(3, report.exit.table);
  EXPECT_EQ(1, report.exit.chair);
  EXPECT_EQ(0, report.exit.exitKind);
  const int code = WaitForExit(*hall);
  ASSERT_NE(code, -1) << "the client did not end";
  EXPECT_EQ(0, code);
  // Its log in the user's data folder tells how it reached the table.
  const std::string log = ClientLog();
  const std::string port = std::to_string(Server().Port());
  EXPECT_NE(log.find("connected to the game server 127.0.0.1:" + port), std::string::npos) << log;
  EXPECT_NE(log.find("entered room 12 table 3 chair 1"), std::string::npos) << log;
}

// A hall that sends the session data three times, half a second apart: the client takes the
// first record only, logs the copies it refused, enters the table once and plays its hand with
// the computer players to the end. Entering the table again on the same connection would make
// the server take each copy for a leave and a new entry, and its table and the client's would
// then disagree.
class PxqdHallRepeats : public testsupport::ClientTableFixture {};

TEST_F(PxqdHallRepeats, ASessionDataSentAgainIsRefusedAndTheHandPlaysToItsEnd) {
  constexpr int CLOCK_SCALE = 20;
  testbed::ServerConfig config;
  auto clock = std::make_shared<testbed::ScaledClock>(CLOCK_SCALE);
  config.clock = [clock] { return clock->Now(); };
  config.tickGivenClock = true;
  config.tableGames = [](int32_t room, int32_t table) {
    testbed::TableConfig tableConfig;
    tableConfig.seed = 11;
    return std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, nullptr);
  };
  ASSERT_TRUE(StartServer(std::move(config)));
  testbed::HallOptions options = ClientOptions("pxqd", 12, 3, 1, 1001);
  options.sessionCopies = 3;
  // The client's countdown keeps pace with the server's clock; its requests keep their own
  // time-outs, so that a busy machine only makes the hand take longer.
  m_env.Set("PXQD_HEADLESS_HANDS", "1");
  m_env.Set("PXQD_HEADLESS_TICK_MS", "50");
  const std::string summary = m_dir.File("summary.txt");
  testbed::HallStandIn* hall = Launch(options, summary);
  m_env.Unset("PXQD_HEADLESS_HANDS");
  m_env.Unset("PXQD_HEADLESS_TICK_MS");
  ASSERT_NE(hall, nullptr);
  for (int copy = 0; copy < 3; ++copy) EXPECT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS)) << "copy " << copy;
  const int code = WaitForExit(*hall, 180000);
  ASSERT_NE(code, -1) << "the client did not finish its hand: " << testsupport::TempDir::Read(summary);
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, testsupport::TempDir::Read(summary).rfind("hands 1 refused ", 0)) << testsupport::TempDir::Read(summary);
  const std::string log = ClientLog();
  size_t refused = 0;
  for (size_t at = log.find("hall session data refused"); at != std::string::npos;
       at = log.find("hall session data refused", at + 1))
    ++refused;
  EXPECT_EQ(2u, refused) << log;
  size_t entered = 0;
  for (size_t at = log.find("entered room 12 table 3 chair 1"); at != std::string::npos;
       at = log.find("entered room 12 table 3 chair 1", at + 1))
    ++entered;
  EXPECT_EQ(1u, entered) << log;
  size_t enters = 0;
  for (const std::string& line : Server().Core().LogLines())
    enters += line.find("user 1001 enters room 12 table 3 chair 1") != std::string::npos ? 1 : 0;
  EXPECT_EQ(1u, enters) << "the server saw the player enter again";
}

// A hall that sends damaged session data first (a record cut to 619 bytes, and one whose table
// record declares 302,817,993 seats): the client cannot read either, logs each and takes neither;
// it takes the whole record that follows, enters the table once and plays its hand to the end.
// Only a record that is read and disagrees with the launch line ends the game.
class PxqdDamagedSession : public testsupport::ClientTableFixture {};

TEST_F(PxqdDamagedSession, UnreadableSessionDataIsRefusedAndTheWholeRecordThatFollowsIsTaken) {
  constexpr int CLOCK_SCALE = 20;
  testbed::ServerConfig config;
  auto clock = std::make_shared<testbed::ScaledClock>(CLOCK_SCALE);
  config.clock = [clock] { return clock->Now(); };
  config.tickGivenClock = true;
  config.tableGames = [](int32_t room, int32_t table) {
    testbed::TableConfig tableConfig;
    tableConfig.seed = 11;
    return std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, nullptr);
  };
  ASSERT_TRUE(StartServer(std::move(config)));
  testbed::HallOptions options = ClientOptions("pxqd", 12, 3, 1, 1001);
  options.damagedSessions = {
      [](const testbed::Bytes& whole) { return testbed::Bytes(whole.begin(), whole.begin() + 619); },
      [](const testbed::Bytes& whole) {
        testbed::Bytes spoiled = whole;
        // The table record's seat count, behind the room record.
        const uint32_t seats = 302817993;
        std::memcpy(spoiled.data() + ROOM_RECORD_SIZE + 8, &seats, sizeof seats);
        return spoiled;
      },
  };
  m_env.Set("PXQD_HEADLESS_HANDS", "1");
  m_env.Set("PXQD_HEADLESS_TICK_MS", "50");
  const std::string summary = m_dir.File("summary.txt");
  testbed::HallStandIn* hall = Launch(options, summary);
  m_env.Unset("PXQD_HEADLESS_HANDS");
  m_env.Unset("PXQD_HEADLESS_TICK_MS");
  ASSERT_NE(hall, nullptr);
  for (int damaged = 0; damaged < 2; ++damaged) EXPECT_TRUE(hall->WaitForEvent("damaged-session-sent", WAIT_MS));
  EXPECT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS));
  const int code = WaitForExit(*hall, 180000);
  ASSERT_NE(code, -1) << "the client did not finish its hand: " << testsupport::TempDir::Read(summary);
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, testsupport::TempDir::Read(summary).rfind("hands 1 refused ", 0)) << testsupport::TempDir::Read(summary);
  const std::string log = ClientLog();
  size_t unreadable = 0;
  for (size_t at = log.find("cannot be read"); at != std::string::npos; at = log.find("cannot be read", at + 1))
    ++unreadable;
  EXPECT_EQ(2u, unreadable) << log;
  EXPECT_NE(log.find("302817993 seats"), std::string::npos) << log;
  EXPECT_EQ(log.find("does not fit the launch line"), std::string::npos) << log;
  size_t entered = 0;
  for (size_t at = log.find("entered room 12 table 3 chair 1"); at != std::string::npos;
       at = log.find("entered room 12 table 3 chair 1", at + 1))
    ++entered;
  EXPECT_EQ(1u, entered) << log;
}

// Launch lines that a hall with wrong data would write. Each case is a client of its own, one
// after the other, so the part of the shared log after its launch is its own.
class PxqdBadLaunch : public testsupport::ClientTableFixture {
 protected:
  void SetUp() override {
    ClientTableFixture::SetUp();
    ASSERT_TRUE(StartServer());
    // The boxes count down and the hall is checked on the client's clock, which runs fast.
    m_env.Set("PXQD_CLOCK_SCALE", "20");
  }
};

// A launch line that disagrees with the hall's session data about the player (a user id beyond
// an int, one the data does not hold, a chair that is not his or no chair at all, a look-on flag
// that is neither): the client says what disagrees in its log, tells the hall that it ends,
// shows why in its error box and ends once the box has counted down, with the status of a start
// whose session data was refused; it never sits down.
TEST_F(PxqdBadLaunch, ALaunchLineThatDisagreesWithTheSessionDataEndsTheGame) {
  const struct {
    int field;
    const char* text;
    const char* logged;
  } cases[] = {
      {5, "100000000000000000000", "session data refused: it holds no record of user"},
      {5, "-1", "session data refused: it holds no record of user -1,"},
      {7, "7", "the launch line says chair 7 and look-on 0"},
      {7, "-5", "the launch line says chair -5 and look-on 0"},
      {8, "5", "the launch line says chair 1 and look-on 5"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " \"" + c.text + "\"");
    const size_t logStart = ClientLog().size();
    testbed::HallOptions options = ClientOptions("pxqd", 12, 3, 1, 1001, "hall" + std::to_string(n++));
    options.launchFields[c.field] = c.text;
    testbed::HallStandIn* hall = Launch(options);
    ASSERT_NE(hall, nullptr);
    ASSERT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS));
    testbed::HallEvent report;
    EXPECT_TRUE(hall->WaitForEvent("exit-report", WAIT_MS, &report)) << "the hall heard nothing";
    EXPECT_NE(0u, report.exit.frameWindow) << "the report names the main window";
    // It reached no table: its status says why, and the hall repeats the client's word on it.
    EXPECT_EQ(EXIT_SESSION_REFUSED, WaitForExit(*hall)) << "the client did not end";
    EXPECT_EQ("the game ends: the hall's session data does not fit the launch line", hall->ClientEnding());
    const std::string log = ClientLog().substr(logStart);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("the game ends: the hall's session data does not fit the launch line"), std::string::npos) << log;
    EXPECT_EQ(log.find("entered room"), std::string::npos) << log;
    EXPECT_EQ(0, Server().Core().TableUsers(12, 3)[1]) << "the player sat down";
  }
}

// A launch line whose hall window is 0, or a window that is gone: the client ends within its
// first checks of the hall, and its log says why.
TEST_F(PxqdBadLaunch, ALaunchLineWithoutItsHallWindowSaysWhyTheGameEnds) {
  // A hall window that existed and went.
  testbed::HallStandIn gone(ClientOptions("pxqd", 12, 3, 1, 1001, "gone"));
  ASSERT_TRUE(gone.Start());
  const std::string goneWindow = std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(gone.Window())));
  gone.Stop();
  const struct {
    std::string window;
    std::string logged;
  } cases[] = {
      {"0", "the launch line names no hall window: the game ends"},
      {goneWindow, "the hall window " + goneWindow + " is gone: the game ends"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("hall window " + c.window);
    const size_t logStart = ClientLog().size();
    testbed::HallOptions options = ClientOptions("pxqd", 12, 3, 1, 1001, "hall" + std::to_string(n++));
    options.launchFields[3] = c.window;
    testbed::HallStandIn* hall = Launch(options);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(0, WaitForExit(*hall)) << "the client did not end";
    const std::string log = ClientLog().substr(logStart);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// Four headless clients, one per chair, at one table of a server of the test's own: each plays
// `hands` hands in managed play and exits. The server's clock and the clients' countdown both run
// fast; the limits are generous, so a busy machine only makes the hands take longer. Each client
// records its table's steps in steps<chair>/ when asked; the table's hand log is kept.
struct FourClientRun {
  std::string summary;                     // the clients' summary lines
  std::vector<std::string> serverRefusals;  // the server's log lines of refused requests
  std::vector<json> handLog;
  std::vector<std::string> tableEvents;     // the table's event lines
  bool allExited = true;
  std::vector<DWORD> exitCodes;
  std::array<std::vector<std::string>, 4> tableLines;  // each client's table at each hand's end
};

// How a run bends the server's replies, and the clients' clock with it.
struct FourClientFaults {
  std::function<void(const testbed::Request&, testbed::Reply*)> replies;
  // The clients' clocks (their countdown and their requests' time-outs) run this many times as
  // fast as the real one, as the server's does; 0 keeps the real clock and a fast countdown.
  int clientClockScale = 0;
};

class PxqdFourClients : public testsupport::ClientTableFixture {
 protected:
  FourClientRun PlayFourClients(int hands, bool recordSteps, const FourClientFaults& faults = {});

  // The table's hand log; the server writes to it until it stops at the end of the test.
  std::mutex m_logLock;
  std::vector<json> m_handLog;
  std::vector<std::string> m_tableEvents;
};

FourClientRun PxqdFourClients::PlayFourClients(int hands, bool recordSteps, const FourClientFaults& faults) {
  constexpr int HAND_LIMIT_MS = 180000;
  FourClientRun run;
  m_env.Set("PXQD_HEADLESS_HANDS", std::to_string(hands));
  m_env.Set("PXQD_HEADLESS_SEATS", "4");
  if (faults.clientClockScale > 0) {
    m_env.Set("PXQD_CLOCK_SCALE", std::to_string(faults.clientClockScale));
  } else {
    m_env.Set("PXQD_HEADLESS_TICK_MS", "50");
  }

  testbed::ServerConfig config;
  auto clock = std::make_shared<testbed::ScaledClock>(20);
  config.clock = [clock] { return clock->Now(); };
  config.tickGivenClock = true;
  config.tableGames = [this](int32_t room, int32_t table) {
    testbed::TableConfig tableConfig;
    tableConfig.seed = 7;
    auto game = std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, [this](const std::string& line) {
      std::lock_guard<std::mutex> g(m_logLock);
      m_handLog.push_back(json::parse(line));
    });
    game->SetEventLog([this](const std::string& line) {
      std::lock_guard<std::mutex> g(m_logLock);
      m_tableEvents.push_back(line);
    });
    return game;
  };
  if (!StartServer(std::move(config))) {
    run.allExited = false;
    return run;
  }
  if (faults.replies) Server().SetReplyFilter(faults.replies);

  // The clients write their summary lines to their standard output, kept in one file.
  const std::string summary = m_dir.File("summary.txt");
  std::vector<testbed::HallStandIn*> halls;
  for (int chair = 0; chair < 4; ++chair) {
    testbed::HallOptions options = ClientOptions("pxqd", 12, 3, chair, 2001 + chair, "hall" + std::to_string(chair));
    if (recordSteps) m_env.Set("PXQD_TABLE_STEPS", m_dir.File("steps" + std::to_string(chair)));
    // Only the lines are read: pictures of every step of four clients would slow the hands.
    if (recordSteps) m_env.Set("PXQD_TABLE_STEPS_PICTURES", "0");
    m_env.Set("PXQD_TABLE_DUMP", m_dir.File("table" + std::to_string(chair) + ".txt"));
    testbed::HallStandIn* hall = Launch(options, summary);
    EXPECT_NE(hall, nullptr) << "chair " << chair;
    if (hall == nullptr) break;
    halls.push_back(hall);
    EXPECT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS)) << "chair " << chair;
  }
  m_env.Unset("PXQD_TABLE_STEPS");
  m_env.Unset("PXQD_TABLE_STEPS_PICTURES");
  m_env.Unset("PXQD_TABLE_DUMP");
  m_env.Unset("PXQD_CLOCK_SCALE");
  run.allExited = halls.size() == 4;

  for (testbed::HallStandIn* hall : halls) {
    const int code = WaitForExit(*hall, HAND_LIMIT_MS);
    if (code == -1) {
      run.allExited = false;
      continue;
    }
    run.exitCodes.push_back(static_cast<DWORD>(code));
  }
  run.summary = testsupport::TempDir::Read(summary);
  for (int chair = 0; chair < 4; ++chair) {
    std::istringstream lines(testsupport::TempDir::Read(m_dir.File("table" + std::to_string(chair) + ".txt")));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) run.tableLines[static_cast<size_t>(chair)].push_back(line);
  }
  {
    std::lock_guard<std::mutex> g(m_logLock);
    run.handLog = m_handLog;
    run.tableEvents = m_tableEvents;
  }
  for (const std::string& line : Server().Core().LogLines()) {
    if (line.find("refused with") != std::string::npos) run.serverRefusals.push_back(line);
  }
  return run;
}

// The refused requests each summary line that begins with `prefix` ("hands 1 refused ") counts,
// in the lines' order; -1 for a line without a count.
std::vector<int> RefusedCounts(const std::string& summary, const std::string& prefix) {
  std::vector<int> counts;
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string count = line.substr(prefix.size());
    const bool number = !count.empty() && count.size() < 6 && count.find_first_not_of("0123456789") == std::string::npos;
    counts.push_back(number ? std::stoi(count) : -1);
  }
  return counts;
}

// The table's lines on claims it refused because another claim took the discard or its window had
// closed: the loser of a race between two players, not a request a client should not have made.
int LostClaims(const std::vector<std::string>& tableEvents) {
  return static_cast<int>(std::count_if(tableEvents.begin(), tableEvents.end(), [](const std::string& line) {
    return line.find(" is refused: ") != std::string::npos;
  }));
}

// Four clients play a whole hand against each other: every one reports its hand, every request
// refused was a claim that lost a race for a discard, and the server refused none either.
TEST_F(PxqdFourClients, PlayAWholeHandInManagedPlay) {
  const FourClientRun run = PlayFourClients(1, false);
  for (const std::string& line : run.serverRefusals) ADD_FAILURE() << line;
  ASSERT_TRUE(run.allExited) << "a client did not finish its hand: " << run.summary;
  for (DWORD code : run.exitCodes) EXPECT_EQ(0u, code);
  const std::vector<int> refused = RefusedCounts(run.summary, "hands 1 refused ");
  EXPECT_EQ(4u, refused.size()) << run.summary;
  EXPECT_EQ(0, std::count(refused.begin(), refused.end(), -1)) << run.summary;
  std::string events;
  for (const std::string& line : run.tableEvents) events += line + "\n";
  EXPECT_EQ(LostClaims(run.tableEvents), std::accumulate(refused.begin(), refused.end(), 0)) << run.summary << events;
  EXPECT_EQ(0u, run.serverRefusals.size());
}

// A claim's meld reaches its claimer only in the answer to its claim: when that answer comes after
// the request gave up waiting, the claimer asks for the table again at once and ends the hand
// with its meld laid, as the server and the other clients have it.
TEST_F(PxqdFourClients, AClaimerWhoseMeldAnswerCameTooLateEndsTheHandWithItsMeld) {
  constexpr int CLOCK_SCALE = 20;
  auto late = std::make_shared<std::atomic<int>>(0);
  FourClientFaults faults;
  faults.clientClockScale = CLOCK_SCALE;
  faults.replies = [late](const testbed::Request& request, testbed::Reply* reply) {
    const int code = static_cast<int>(request.code);
    const bool meld = code == testbed::REQ_PENG_MELD || code == testbed::REQ_CHI_MELD;
    // Four times the client's time-out for a game request (10 s of its clock).
    if (meld && reply->result == testbed::RESULT_SUCCESS) {
      reply->delayMs = 4 * 10000 / CLOCK_SCALE;
      ++*late;
    }
  };
  const FourClientRun run = PlayFourClients(2, false, faults);
  ASSERT_TRUE(run.allExited) << "a client did not finish its hands: " << run.summary;
  ASSERT_GT(late->load(), 0) << "no peng or chi was made: the hands do not show what this test is about";
  testbed::HandEndLines ends;
  for (const json& line : run.handLog) ends.Feed(line.dump());
  for (int chair = 0; chair < 4; ++chair) {
    SCOPED_TRACE(chair);
    const auto& lines = run.tableLines[static_cast<size_t>(chair)];
    EXPECT_EQ(2u, lines.size());
    const testbed::HandEndLines::Comparison c = ends.Compare(lines);
    EXPECT_EQ(0, c.differing + c.unknown);
    for (const std::string& note : c.notes) ADD_FAILURE() << note;
  }
}

// The ids of a dotted list ("1.-2.3").
std::vector<int> Numbers(const std::string& dotted) {
  std::vector<int> out;
  std::stringstream in(dotted);
  std::string part;
  while (std::getline(in, part, '.')) out.push_back(std::atoi(part.c_str()));
  return out;
}

std::string Value(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t begin = at + key.size() + 2;
  return line.substr(begin, line.find(' ', begin) - begin);
}

// Several hands in a row: after every hand each client shows its settlement with the record
// board already holding that hand's silver (the server's result for each chair), the settlement
// closes by itself, and the next hand follows it; the board's totals grow by each hand.
TEST_F(PxqdFourClients, EachHandEndsInItsSettlementAndTheNextHandFollows) {
  constexpr int HANDS = 2;
  const FourClientRun run = PlayFourClients(HANDS, true);
  ASSERT_TRUE(run.allExited) << "a client did not finish its hands: " << run.summary;
  for (DWORD code : run.exitCodes) EXPECT_EQ(0u, code);
  // (A play request that a busy machine sends too late may be refused; that is not what this
  // test is about.)
  int summaries = 0;
  std::istringstream summaryLines(run.summary);
  for (std::string line; std::getline(summaryLines, line);)
    summaries += line.rfind("hands " + std::to_string(HANDS) + " refused ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(4, summaries) << run.summary;

  std::vector<std::vector<int>> results;
  for (const json& e : run.handLog) {
    if (e.value("ev", "") != "result") continue;
    // The chairs' silver first (the record has room for more chairs than the table has).
    std::vector<int> silver = e.at("silver").get<std::vector<int>>();
    silver.resize(4);
    results.push_back(silver);
  }
  ASSERT_GE(results.size(), static_cast<size_t>(HANDS));

  for (int chair = 0; chair < 4; ++chair) {
    SCOPED_TRACE("client of chair " + std::to_string(chair));
    std::ifstream in(m_dir.File("steps" + std::to_string(chair)) + "/steps.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string all;
    for (const std::string& line : lines) all += line.substr(0, 160) + "\n";
    // The settlement's lines in order, and for each closing whether a hand was dealt after it.
    int opens = 0, closes = 0;
    bool open = false;
    std::vector<int> previousTotal;
    std::vector<bool> playedAfterClose;
    for (const std::string& line : lines) {
      if (line.rfind("dialog settlement open", 0) == 0) {
        EXPECT_FALSE(open) << "opened twice without closing";
        open = true;
        ++opens;
        const std::vector<int> last = Numbers(Value(line, "last"));
        const std::vector<int> total = Numbers(Value(line, "total"));
        ASSERT_EQ(last.size(), 4u) << line;
        ASSERT_EQ(total.size(), 4u) << line;
        if (static_cast<size_t>(opens) <= results.size()) {
          EXPECT_EQ(last, results[static_cast<size_t>(opens - 1)]) << "hand " << opens << ": " << line;
        }
        if (!previousTotal.empty()) {
          for (size_t c = 0; c < 4; ++c) EXPECT_EQ(total[c], previousTotal[c] + last[c]) << "chair " << c << ": " << line;
        }
        previousTotal = total;
      } else if (line == "dialog settlement closed") {
        EXPECT_TRUE(open) << "closed without being open";
        open = false;
        ++closes;
        playedAfterClose.push_back(false);
      } else if (!playedAfterClose.empty() && line.find(" playing=1 ") != std::string::npos) {
        playedAfterClose.back() = true;
      }
      if (open && line.find(" playing=1 ") != std::string::npos) ADD_FAILURE() << "a hand dealt over the settlement";
    }
    EXPECT_EQ(opens, HANDS) << all;
    EXPECT_EQ(closes, HANDS) << all;
    // Every settlement but the last one is followed by the next hand.
    for (size_t k = 0; k + 1 < playedAfterClose.size(); ++k) EXPECT_TRUE(playedAfterClose[k]) << "after hand " << k + 1;
  }
}

}  // namespace
