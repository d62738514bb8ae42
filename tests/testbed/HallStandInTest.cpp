#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/base/Gbk.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
#include "testbed/hall/HallStandIn.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

const DWORD GENEROUS_MS = 60000;  // only bounds a failure

std::string ReadIni(const std::string& file, const char* section, const char* key) {
  char buffer[512] = {};
  GetPrivateProfileStringA(section, key, "(missing)", buffer, sizeof buffer, Utf8ToGbk(file).c_str());
  return buffer;
}

// Each test gets its own settings folder and hall folder, which its child processes inherit.
class HallStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env.Set("PXQD_SYSTEM_DIR", m_dir.File("system"));
    m_env.Set("PXQD_HALL_DIR", m_dir.File("windows"));
    m_env.Set("PXQD_FAKE_CLIENT_REPORT", m_dir.File("client.txt"));
    m_env.Unset("PXQD_FAKE_CLIENT_SHORT");
    m_options.hallDir = m_dir.File("hall");
    m_options.clientPath = PXQD_FAKE_CLIENT;
    m_options.serverPort = 31999;
    m_options.proxyNeed = 1;
    m_options.proxyHost = "127.0.0.1";
    m_options.proxyPort = 1081;
    m_options.proxySock = 5;
    m_options.userId = 1001;
    m_options.table = 4;
    m_options.chair = 2;
    m_options.room.name = "新手房";
    m_options.sendLimitMs = GENEROUS_MS;  // a slow machine must not make a record miss the client
    testbed::HallPlayer other;
    other.userId = 2002;
    other.chair = 0;
    m_options.otherSeats.push_back(other);
  }
  std::string ClientReport() const { return testsupport::TempDir::Read(m_dir.File("client.txt")); }
  // Starts a client of the short flow whose window, once announced, takes nothing until the file
  // `answer-now` of the test's folder is there, and waits for the announcement.
  void StartHeldClient(testbed::HallStandIn& hall) {
    m_env.Set("PXQD_FAKE_CLIENT_SHORT", "1");
    m_env.Set("PXQD_FAKE_CLIENT_HOLD", m_dir.File("answer-now"));
    ASSERT_TRUE(hall.Start());
    ASSERT_TRUE(hall.StartClient());
    m_env.Unset("PXQD_FAKE_CLIENT_HOLD");
    ASSERT_TRUE(hall.WaitForEvent("game-window", GENEROUS_MS));
  }
  // The held client took the session data, played on and ended with 0, and the hall never gave
  // it up.
  void ExpectHeldClientPlayedOn(testbed::HallStandIn& hall) {
    ASSERT_TRUE(hall.WaitForEvent("session-sent", GENEROUS_MS));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hall.ClientProcess(), GENEROUS_MS));
    DWORD code = 1;
    GetExitCodeProcess(hall.ClientProcess(), &code);
    EXPECT_EQ(0u, code) << ClientReport();
    EXPECT_NE(std::string::npos, ClientReport().find("session 1264 seats 2 onlookers 0 own-found")) << ClientReport();
    EXPECT_NE(std::string::npos, ClientReport().find("done")) << ClientReport();
    for (const testbed::HallEvent& event : hall.Events()) EXPECT_NE("session-undelivered", event.kind) << event.line;
  }

  testsupport::TempDir m_dir;
  testsupport::ScopedEnvironment m_env;
  testbed::HallOptions m_options;
};

TEST_F(HallStandIn, WritesTheFilesTheClientReads) {
  testbed::HallStandIn hall(m_options);
  ASSERT_TRUE(hall.Start());
  ASSERT_TRUE(IsWindow(hall.Window()));
  EXPECT_EQ(hall.Window(), FindWindowA("ZuzaRuziFrame", nullptr));

  EXPECT_EQ(m_dir.File("system") + "/kmvt.ini", hall.SharedSettingsPath());
  EXPECT_EQ(m_dir.File("hall") + "/pxqd-hall", ReadIni(hall.SharedSettingsPath(), "SYSTEM", "ExePath"));
  struct Case {
    std::string file;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {hall.HallIniPath(), "PROXY", "Need", "1"},
      {hall.HallIniPath(), "PROXY", "Host", "127.0.0.1"},
      {hall.HallIniPath(), "PROXY", "Port", "1081"},
      {hall.HallIniPath(), "PROXY", "Sock", "5"},
      {hall.HallIniPath(), "PROXY", "User", ""},
      {hall.UserFilePath(), "PLAYER", "FriendColor", "8421440"},
      {hall.UserFilePath(), "PLAYER", "UnwelcomeColor", "3158064"},
      {hall.UserFilePath(), "FIXDEPOSIT", "Fix5", "30000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, ReadIni(c.file, c.section, c.key)) << c.section << " " << c.key;
  EXPECT_EQ(m_dir.File("hall") + "/users/1001.dat", hall.UserFilePath());

  const std::string window = std::to_string(reinterpret_cast<uintptr_t>(hall.Window()));
  EXPECT_EQ("\"1|127.0.0.1|1|" + window + "|0|1001|4|2|0|0|麻将|31999|0|0|0\"", hall.LaunchLine());
  // Fields given as texts take the place of theirs, as a hall with wrong data would write them.
  testbed::HallOptions wrong = m_options;
  wrong.launchFields = {{3, "0"}, {5, "100000000000000000000"}, {8, "5"}};
  EXPECT_EQ("\"1|127.0.0.1|1|0|0|100000000000000000000|4|2|5|0|麻将|31999|0|0|0\"",
            testbed::HallStandIn(wrong).LaunchLine());
  hall.Stop();
  EXPECT_FALSE(IsWindow(hall.Window()));
}

TEST_F(HallStandIn, WholeLinkWithAClientProcess) {
  testbed::HallStandIn hall(m_options);
  ASSERT_TRUE(hall.Start());
  ASSERT_TRUE(hall.StartClient());
  testbed::HallEvent e;
  ASSERT_TRUE(hall.WaitForEvent("game-window", GENEROUS_MS, &e));
  EXPECT_EQ(4, e.lParam);  // the table
  ASSERT_TRUE(hall.WaitForEvent("session-sent", GENEROUS_MS));

  testbed::HallPlayer watcher;
  watcher.userId = 3003;
  watcher.name = "观众";
  EXPECT_TRUE(hall.SendOnlooker(watcher));
  EXPECT_TRUE(hall.SendPlayerQuit(2002, 0));

  ASSERT_TRUE(hall.WaitForEvent("sign-query", GENEROUS_MS));
  ASSERT_TRUE(hall.WaitForEvent("sign-answer", GENEROUS_MS));
  ASSERT_TRUE(hall.WaitForEvent("text-record", GENEROUS_MS, &e));
  EXPECT_EQ("http://127.0.0.1/security/calculate.html", e.text.text);
  EXPECT_EQ(1, e.text.value);
  EXPECT_EQ(1001, e.text.userId);
  ASSERT_TRUE(hall.WaitForEvent("show-player", GENEROUS_MS, &e));
  EXPECT_EQ(2002, e.lParam);
  ASSERT_TRUE(hall.WaitForEvent("exit-report", GENEROUS_MS, &e));
  EXPECT_EQ(2, e.lParam);  // a normal close
  EXPECT_EQ(1001, e.exit.userId);
  EXPECT_EQ(4, e.exit.table);
  EXPECT_EQ(2, e.exit.chair);
  EXPECT_EQ(1, e.exit.gameId);
  EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uintptr_t>(hall.GameWindow())), e.exit.frameWindow);

  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hall.ClientProcess(), GENEROUS_MS));
  DWORD code = 1;
  GetExitCodeProcess(hall.ClientProcess(), &code);
  EXPECT_EQ(0u, code) << ClientReport();
  const std::string report = ClientReport();
  EXPECT_NE(std::string::npos, report.find("session 1264 seats 2 onlookers 0 own-found room 新手房")) << report;
  EXPECT_NE(std::string::npos, report.find("onlooker 3003 观众")) << report;
  EXPECT_NE(std::string::npos, report.find("quit user 2002 table 4 chair 0 from-our-hall")) << report;
  EXPECT_NE(std::string::npos, report.find("sign " + testbed::HallSign(1001) + " address-echoed")) << report;
  EXPECT_NE(std::string::npos, report.find("done")) << report;
  for (const testbed::HallEvent& event : hall.Events()) EXPECT_NE("refused", event.kind) << event.line;
}

TEST_F(HallStandIn, RefusesMalformedRecordsAndKeepsServing) {
  testbed::HallStandIn hall(m_options);
  ASSERT_TRUE(hall.Start());
  BYTE shortExit[100] = {};
  BYTE oddText[543] = {};
  struct Case {
    ULONG_PTR kind;
    BYTE* data;
    DWORD size;
  };
  const Case cases[] = {
      {2, shortExit, sizeof shortExit},
      {11, oddText, sizeof oddText},
      {11, nullptr, 0},
      {99, shortExit, sizeof shortExit},
  };
  for (const Case& c : cases) {
    COPYDATASTRUCT data{c.kind, c.size, c.data};
    SendMessageA(hall.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_TRUE(hall.WaitForEvent("refused", GENEROUS_MS)) << c.kind;
  }
  EXPECT_FALSE(hall.SendSession());  // no game window announced yet
  EXPECT_TRUE(IsWindow(hall.Window()));
}

TEST_F(HallStandIn, ProgramRunsTheClientAndLogs) {
  m_env.Set("PXQD_FAKE_CLIENT_SHORT", "1");
  std::string log = m_dir.File("hall.log");
  std::string line = std::string("--hall-dir ") + m_dir.File("hall2") + " --client " + PXQD_FAKE_CLIENT +
                     " --port 31998 --user 1002 --player 李四 --log " + log;
  // The program takes separate arguments; the shell's splitting stands in for a user typing it.
  std::string command = std::string(PXQD_HALL_PROGRAM) + " " + line + " 2>/dev/null";
  ASSERT_EQ(0, std::system(command.c_str()));
  const std::string text = testsupport::TempDir::Read(log);
  for (const char* kind : {"client-started", "game-window", "session-sent", "sign-answer", "text-record",
                           "exit-report"}) {
    EXPECT_NE(std::string::npos, text.find(std::string("  ") + kind + "  ")) << kind << "\n" << text;
  }
  EXPECT_NE(std::string::npos, text.find("exit report 2: window")) << text;
  EXPECT_NE(std::string::npos, ClientReport().find("|1002|0|0|0|0|")) << ClientReport();
}

// A client too busy to take the session data within the hall's limit is sent it again until it
// takes it, and then plays on: here its window takes nothing until the hall has found it slow
// twice. (Before, the one send that was not answered was the last, and the client sat waiting.)
TEST_F(HallStandIn, SessionDataReachesAWindowThatAnswersOnlyAfterTheLimit) {
  m_options.sendLimitMs = 200;
  testbed::HallStandIn hall(m_options);
  ASSERT_NO_FATAL_FAILURE(StartHeldClient(hall));
  testbed::HallEvent late;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(hall.WaitForEvent("session-late", GENEROUS_MS, &late)) << i;
  EXPECT_NE(std::string::npos, late.line.find("not answered within 200 ms")) << late.line;
  EXPECT_TRUE(ClientReport().find("session ") == std::string::npos) << ClientReport();
  m_dir.Write("answer-now", "");
  ASSERT_NO_FATAL_FAILURE(ExpectHeldClientPlayedOn(hall));
  for (const testbed::HallEvent& event : hall.Events()) EXPECT_NE("refused", event.kind) << event.line;
}

// The process number of the client the hall started last, from its log line.
int StartedClientId(const std::vector<testbed::HallEvent>& events) {
  int pid = 0;
  for (const testbed::HallEvent& e : events) {
    if (e.kind == "client-started") pid = std::atoi(e.line.c_str() + std::strlen("client "));
  }
  return pid;
}

// A client stopped just after it announced its window (a process stopped by its user, a machine
// that froze) answers nothing for longer than the hall's sends and questions wait: its window is
// slow, not gone. The hall sends again for as long as the client runs; the client, let go, takes
// the session data and plays on, and the sends it missed meanwhile do not reach it.
class StoppedClient : public HallStandIn, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedClient, IsServedWhenItRunsAgain) {
  const int stoppedMs = GetParam();
  m_options.sendLimitMs = 5000;  // the hall's own
  testbed::HallStandIn hall(m_options);
  ASSERT_NO_FATAL_FAILURE(StartHeldClient(hall));
  const int pid = StartedClientId(hall.Events());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, ::kill(pid, SIGSTOP));
  // Once it runs again, its window takes what comes.
  m_dir.Write("answer-now", "");
  Sleep(static_cast<DWORD>(stoppedMs));
  size_t late = 0;
  for (const testbed::HallEvent& e : hall.Events()) late += e.kind == "session-late" ? 1 : 0;
  ASSERT_EQ(0, ::kill(pid, SIGCONT));
  ASSERT_NO_FATAL_FAILURE(ExpectHeldClientPlayedOn(hall));
  EXPECT_GE(late, 2u) << "the hall tried while the client was stopped";
  // Its window was never taken for one that is not there. (The player's details it asks for as
  // it ends may find it gone: that is no fault.)
  for (const testbed::HallEvent& event : hall.Events()) {
    if (event.line.find("session data") != std::string::npos) {
      EXPECT_EQ(std::string::npos, event.line.find("error 1400")) << event.line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HallStandIn, StoppedClient, ::testing::Values(20000, 30000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "For" + std::to_string(info.param / 1000) + "Seconds";
                         });

// A client killed while it was stopped, before it took the session data, ends the hall as any
// crash of the client does: with the signal, and no word of a window that could not be given
// its data.
TEST_F(HallStandIn, ProgramEndsAsTheClientKilledWhileStoppedDid) {
  m_env.Set("PXQD_FAKE_CLIENT_SHORT", "1");
  m_env.Set("PXQD_FAKE_CLIENT_HOLD", m_dir.File("never"));
  const std::string log = m_dir.File("hall.log");
  testsupport::Program::Options options;
  options.errorPath = m_dir.File("hall.err");
  testsupport::Program program({PXQD_HALL_PROGRAM, "--hall-dir", m_dir.File("hall6"), "--client", PXQD_FAKE_CLIENT,
                                "--port", "31998", "--user", "1006", "--log", log},
                               options);
  m_env.Unset("PXQD_FAKE_CLIENT_HOLD");
  ASSERT_TRUE(program.Started());
  auto logged = [&log](const std::string& kind) {
    return testsupport::TempDir::Read(log).find("  " + kind + "  ") != std::string::npos;
  };
  ASSERT_TRUE(testsupport::WaitFor([&] { return logged("game-window"); }, GENEROUS_MS));
  const std::string text = testsupport::TempDir::Read(log);
  const size_t at = text.find("  client-started  client ");
  ASSERT_NE(std::string::npos, at);
  const int pid = std::atoi(text.c_str() + at + std::strlen("  client-started  client "));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, ::kill(pid, SIGSTOP));
  ASSERT_TRUE(testsupport::WaitFor([&] { return logged("session-late"); }, GENEROUS_MS));
  ASSERT_EQ(0, ::kill(pid, SIGKILL));
  EXPECT_EQ(128 + SIGKILL, program.WaitForExit(GENEROUS_MS));
  const std::string said = program.Errors();
  EXPECT_NE(std::string::npos, said.find("client " + std::to_string(pid) + " ended: signal 9\n")) << said;
  EXPECT_EQ(std::string::npos, said.find("could not deliver")) << said;
}

// A client whose game window is gone while it runs on can never be given its session data: the
// program ends it, says why, and ends with its status (4), as it does for a refused entry.
TEST_F(HallStandIn, ProgramEndsAClientWhoseWindowCannotTakeTheSessionData) {
  m_env.Set("PXQD_FAKE_CLIENT_GONE_WINDOW", "1");
  const std::string errors = m_dir.File("hall.err");
  const std::string log = m_dir.File("hall.log");
  std::string command = std::string(PXQD_HALL_PROGRAM) + " --hall-dir " + m_dir.File("hall5") + " --client " +
                        PXQD_FAKE_CLIENT + " --port 31998 --user 1005 --log " + log + " 2>" + errors;
  const int status = std::system(command.c_str());
  m_env.Unset("PXQD_FAKE_CLIENT_GONE_WINDOW");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(4, WEXITSTATUS(status));
  const std::string said = testsupport::TempDir::Read(errors);
  const size_t ended = said.find(" ended: status 4\n");
  const size_t why = said.find(": the hall could not deliver the session data to the game window ");
  EXPECT_NE(std::string::npos, ended) << said;
  EXPECT_NE(std::string::npos, why) << said;
  EXPECT_LT(ended, why) << said;
  EXPECT_NE(std::string::npos, said.find("(the window is gone): the client was ended")) << said;
  EXPECT_EQ(std::string::npos, ClientReport().find("not ended by the hall")) << ClientReport();
  EXPECT_NE(std::string::npos, testsupport::TempDir::Read(log).find("  session-undelivered  ")) << testsupport::TempDir::Read(log);
}

// Without --user the player is the user his name makes: the launch line carries that id, and the
// program says which on its error output.
TEST_F(HallStandIn, ProgramWithoutAUserIdTakesTheOneOfThePlayersName) {
  m_env.Set("PXQD_FAKE_CLIENT_SHORT", "1");
  const std::string errors = m_dir.File("hall.err");
  std::string command = std::string(PXQD_HALL_PROGRAM) + " --hall-dir " + m_dir.File("hall4") + " --client " +
                        PXQD_FAKE_CLIENT + " --port 31998 --player 王五 2>" + errors;
  ASSERT_EQ(0, std::system(command.c_str()));
  const int user = testbed::UserIdForName("王五");
  EXPECT_NE(std::string::npos, ClientReport().find("|" + std::to_string(user) + "|0|0|0|0|")) << ClientReport();
  EXPECT_NE(std::string::npos, testsupport::TempDir::Read(errors).find("player 王五 is user " + std::to_string(user)));
}

// A name gives the same user id every time, on every machine; other names give others (these
// differ by a letter, by case, by a space, or are written in another script).
TEST(HallUsers, EachNameIsAUserOfItsOwnAndTheSameNameTheSameUser) {
  const char* const names[] = {"alice", "Alice", "alicf", "alice ", "friend", "王五", "王六", "玩家", ""};
  std::set<int> ids;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const int id = testbed::UserIdForName(name);
    EXPECT_EQ(id, testbed::UserIdForName(std::string(name)));
    EXPECT_GE(id, 100000);
    EXPECT_LE(id, 2147483646);
    ids.insert(id);
  }
  EXPECT_EQ(std::size(names), ids.size());
  // The function is fixed: a player keeps his account when the program is built again.
  EXPECT_EQ(1269017806, testbed::UserIdForName("friend"));
}

// A client that leaves a running hand on a lost connection is started again with the same launch
// line (once here: its second start leaves normally), and the program ends with the client.
TEST_F(HallStandIn, ProgramStartsAClientCutOffInAHandAgain) {
  m_env.Set("PXQD_FAKE_CLIENT_SHORT", "1");
  m_env.Set("PXQD_FAKE_CLIENT_DROP", m_dir.File("dropped-once"));
  std::string log = m_dir.File("hall.log");
  std::string command = std::string(PXQD_HALL_PROGRAM) + " --hall-dir " + m_dir.File("hall3") + " --client " +
                        PXQD_FAKE_CLIENT + " --port 31998 --user 1003 --rejoin 2 --log " + log + " 2>/dev/null";
  const int status = std::system(command.c_str());
  m_env.Unset("PXQD_FAKE_CLIENT_DROP");
  EXPECT_EQ(0, status);
  const std::string text = testsupport::TempDir::Read(log);
  auto count = [&text](const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(2, count("  client-started  ")) << text;
  EXPECT_EQ(1, count("exit report 5: window")) << text;
  EXPECT_EQ(1, count("exit report 2: window")) << text;
  EXPECT_NE(std::string::npos, text.find("kind 1,")) << text;
}

// Only the last start's report counts: a dropped report of an earlier start is no reason to start
// the client again.
TEST(HallRejoin, OnlyTheLastStartsReportCounts) {
  auto event = [](const char* kind, LPARAM code) {
    testbed::HallEvent e;
    e.kind = kind;
    e.lParam = code;
    return e;
  };
  const struct {
    std::vector<testbed::HallEvent> events;
    bool rejoin;
  } cases[] = {
      {{}, false},
      {{event("client-started", 0)}, false},
      {{event("client-started", 0), event("exit-report", 5)}, true},
      {{event("client-started", 0), event("exit-report", 2)}, false},
      {{event("client-started", 0), event("exit-report", 5), event("client-started", 0)}, false},
      {{event("client-started", 0), event("exit-report", 5), event("text-record", 0)}, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].rejoin, testbed::ClientLeftOnLostConnection(cases[i].events)) << "case " << i;
  }
}

// Why a client's game ended, as that client logged it: its own last line of a refused entry or a
// lost connection; another process's lines, other lines, and a process number that is only the
// start of another are not its.
TEST(HallClientEnding, TheClientsOwnLastWordOnHowItsGameEnded) {
  const std::string refused = "entering the table failed: \xC4\xFA\xD2\xD1\xBE\xAD";  // GBK text
  const std::string lost = "the connection to the game server was lost in a running hand";
  auto line = [](unsigned long pid, const std::string& message) {
    return "2026/12/13  16:42:01  [" + std::to_string(pid) + "]  " + message;
  };
  const struct {
    const char* name;
    std::string log;
    std::string note;
  } cases[] = {
      {"nothing logged", "", ""},
      {"a game closed by the player", line(42, "connected to the game server 127.0.0.1:31380 (version 2.0)") + "\n", ""},
      {"a refused entry", line(42, "connecting") + "\n" + line(42, refused) + "\n", refused},
      {"a lost connection, with Windows line ends", line(42, lost) + "\r\n", lost},
      {"the last of two", line(42, lost) + "\n" + line(42, refused) + "\n", refused},
      {"a line cut short at the end of the log", line(42, refused), refused},
      {"another client's", line(7, refused) + "\n" + line(420, lost) + "\n", ""},
      {"the word inside another line", line(42, "notification: " + refused) + "\n", ""},
      {"no connection",
       line(42, "connecting to the game server 127.0.0.1:31380") + "\n" +
           line(42, "no connection to the game server 127.0.0.1:31380: \xCE\xDE") + "\n",
       "no connection to the game server 127.0.0.1:31380: \xCE\xDE"},
      {"session data refused", line(42, "the game ends: the hall's session data does not fit the launch line") + "\n",
       "the game ends: the hall's session data does not fit the launch line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.note, testbed::ClientEndingNote(c.log, 42));
  }
}

}  // namespace

