// One name, one player at the tables: pxqd processes launched as the play command launches them
// (a hall stand-in program of their own, given a name and a chair) against a game server of the
// test's own. The same name started a second time while the first still plays is refused with
// where he plays: the second one's terminal says so, the first reads it in his chat and plays
// on, and the table goes on. A player whose game crashed comes back to his chair by
// starting it again, whether his old connection was closed or still looks open to the server.
// A connection that floods the server and never reads holds up no other: it is taken for a lost
// connection and may come back, while a real player plays his hands to the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app/GameApp.h"
#include "platform/base/Gbk.h"
#include "testbed/hall/HallStandIn.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ProtocolCodes.h"
#include "testbed/table/MahjongTableGame.h"
#include "tests/support/AutomationClient.h"
#include "tests/support/ClientTableFixture.h"
#include "tests/support/Program.h"
#include "tests/support/RawWireClient.h"
#include "tests/support/ScriptedClient.h"
#include "tests/support/WaitFor.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using json = nlohmann::json;
using testsupport::AutomationClient;
using testsupport::Program;
using testsupport::ShownWindow;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;
// The hall's own room and table, where the play command's players sit.
constexpr int ROOM = 1;
constexpr int TABLE = 0;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the player of a name entered a second time meets (GBK, as the programs hold it).
const char REFUSED[] = "您已经在第1桌游戏，不能同时从别处进入。";
const char ASKED[] = "有人用您的名字从别处进入游戏，已被拒绝。";

class SameNameProcessTest : public testsupport::ClientTableFixture {
 protected:
  void TearDown() override {
    // A client that the test stopped is let go and ended with the halls that started it.
    for (int pid : m_clients) {
      kill(pid, SIGCONT);
      kill(pid, SIGKILL);
    }
    ClientTableFixture::TearDown();
  }

  // A server on the test's clock whose tables play a fixed seed and log their hands (each event
  // with its table), with its accounts where the play command's server keeps them (the halls
  // write the names there). Its log is kept as it is written, so that the test reads it without
  // the core's lock.
  void StartTableServer() {
    testbed::ServerConfig config;
    config.clock = [this] { return m_now.load(); };
    config.tableGames = [this](int32_t room, int32_t table) {
      testbed::TableConfig tableConfig;
      tableConfig.seed = 5;
      return std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, [this, table](const std::string& line) {
        std::lock_guard<std::mutex> g(m_logLock);
        m_handLog.push_back(json::parse(line));
        m_handLog.back()["table"] = table;
      });
    };
    auto keepLog = [this](testbed::GameServer& server) {
      server.Core().SetLogSink([this](const std::string& line) {
        std::lock_guard<std::mutex> g(m_logLock);
        m_serverLog.push_back(line);
      });
    };
    ASSERT_TRUE(StartServer(std::move(config), keepLog, m_dir.File("data/pxqd-server/accounts.db")));
  }

  // Whether a line of the server's log holds the text, and the second text after it.
  bool Logged(const std::string& text, const std::string& then = std::string()) {
    std::lock_guard<std::mutex> g(m_logLock);
    for (const std::string& line : m_serverLog) {
      const size_t at = line.find(text);
      if (at != std::string::npos && line.find(then, at + text.size()) != std::string::npos) return true;
    }
    return false;
  }
  // The session on which the user entered last, from the server's log; 0 when he did not.
  int SessionOf(int32_t user) {
    std::lock_guard<std::mutex> g(m_logLock);
    const std::string entered = ": user " + std::to_string(user) + " enters ";
    for (auto line = m_serverLog.rbegin(); line != m_serverLog.rend(); ++line) {
      if (line->rfind("session ", 0) == 0 && line->find(entered) != std::string::npos) return std::atoi(line->c_str() + 8);
    }
    return 0;
  }

  // A headless player of the name who plays `hands` hands, his countdown twenty times as fast
  // and his other timers `clockScale` times; with an automation socket when one is named.
  std::unique_ptr<Program> Launch(const std::string& tag, const std::string& name, int chair, int hands,
                                  const std::string& automation = "", int clockScale = 1) {
    return LaunchAsThePlayCommandDoes(
        tag, name, chair,
        {{"PXQD_HEADLESS_HANDS", std::to_string(hands)},
         {"PXQD_HEADLESS_TICK_MS", "50"},
         {"PXQD_CLOCK_SCALE", std::to_string(clockScale)},
         {"PXQD_AUTOMATION", automation.empty() ? std::nullopt : std::optional<std::string>(automation)},
         // The hall speaks to a UTF-8 terminal.
         {"LC_ALL", "C.UTF-8"}});
  }

  // Moves the server's clock on until the condition holds.
  bool RunServerUntil(const std::function<bool()>& condition, int stepMs = 200) {
    return testsupport::WaitFor([&] {
      if (condition()) return true;
      m_now += stepMs;
      Server().Core().RunDueTimers();
      return condition();
    });
  }

  // The users of each hand's result at a table, as the table booked them.
  std::vector<std::vector<int>> ResultUsers(int table = TABLE) {
    std::lock_guard<std::mutex> g(m_logLock);
    std::vector<std::vector<int>> out;
    for (const json& e : m_handLog) {
      if (e.value("ev", "") == "result" && e.value("table", -1) == table) {
        out.push_back(e.at("users").get<std::vector<int>>());
      }
    }
    return out;
  }
  // How many hands of a table were given up unfinished.
  int Abandoned(int table = TABLE) {
    std::lock_guard<std::mutex> g(m_logLock);
    return static_cast<int>(std::count_if(m_handLog.begin(), m_handLog.end(), [&](const json& e) {
      return e.value("ev", "") == "abandoned" && e.value("table", -1) == table;
    }));
  }

  static std::string ChatText(AutomationClient& ui) {
    for (const ShownWindow& w : ui.Windows()) {
      std::string cls = w.className;
      for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (cls.find("RICHEDIT") != std::string::npos && w.visible) return ui.Text(w.handle);
    }
    return {};
  }

  // What the halls of the tags wrote on their terminal.
  std::string Terminals(const std::vector<std::string>& tags) const {
    std::string text;
    for (const std::string& tag : tags) {
      text += "--- terminal of " + tag + " ---\n" + testsupport::TempDir::Read(m_dir.File(tag) + ".err");
    }
    return text;
  }

  std::atomic<int64_t> m_now{1'700'000'000'000};
  std::mutex m_logLock;
  std::vector<json> m_handLog;
  std::vector<std::string> m_serverLog;
  // Clients the test stopped or must end itself.
  std::vector<int> m_clients;
};

// The first alice plays in chair 0; a second alice starts in chair 2 while the first one's hand
// runs. The second is refused: his terminal says why, as his window did, and he ends by himself
// with the status of a refused entry. The first reads in his chat that an entry of his name was
// refused, plays both of his hands, and nobody took chair 2 from its computer player.
TEST_F(SameNameProcessTest, TheSameNameStartedASecondTimeIsRefusedWithWhereHePlaysAndTheFirstPlaysOn) {
  StartTableServer();
  const int alice = testbed::UserIdForName("alice");
  const std::string firstUi = m_dir.File("ui-first.sock");
  std::unique_ptr<Program> first = Launch("first", "alice", 0, 2, firstUi);
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << Terminals({"first"});
  ASSERT_EQ(alice, Server().Core().TableUsers(ROOM, TABLE)[0]);

  // The server's clock stands while the second one comes: the hand is still running. His window
  // shows the server's text while his client waits three seconds before it closes (the frame's
  // tests watch that); what his terminal says comes from the same place.
  std::unique_ptr<Program> second = Launch("second", "alice", 2, 1);
  ASSERT_TRUE(second->Started());
  ASSERT_TRUE(testsupport::WaitFor([&] { return second->Ended(); })) << Terminals({"second"});
  // He ends as refused, not as a game that was played: the status the hall passes on from the
  // client, and on the terminal the status and why.
  EXPECT_EQ(EXIT_ENTRY_REFUSED, second->WaitForExit(0));
  const std::string secondTerminal = second->Errors();
  EXPECT_TRUE(Contains(secondTerminal, " ended: status " + std::to_string(EXIT_ENTRY_REFUSED) + "\n")) << secondTerminal;
  EXPECT_TRUE(Contains(secondTerminal, ": entering the table failed: " + GbkToUtf8(REFUSED) + "\n")) << secondTerminal;
  EXPECT_FALSE(Contains(second->Output(), "hands ")) << "he played nothing";
  EXPECT_TRUE(Server().Core().TablePlaying(ROOM, TABLE));
  EXPECT_EQ((std::array<int32_t, 4>{alice, testbed::MahjongTableGame::BOT_USER_BASE - 1,
                                     testbed::MahjongTableGame::BOT_USER_BASE - 2,
                                     testbed::MahjongTableGame::BOT_USER_BASE - 3}),
            Server().Core().TableUsers(ROOM, TABLE));

  // The first alice was told, and plays on to the end of both of his hands.
  AutomationClient firstWindow(firstUi);
  ASSERT_TRUE(firstWindow.Connect(WAIT_MS));
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(firstWindow), ASKED); }, WAIT_MS))
      << ChatText(firstWindow);
  ASSERT_TRUE(RunServerUntil([&] { return first->Ended(); })) << Terminals({"first", "second"});
  EXPECT_EQ(0, first->WaitForExit(0));
  EXPECT_TRUE(Contains(first->Output(), "hands 2 refused ")) << first->Output();
  const std::string firstTerminal = first->Errors();
  EXPECT_FALSE(Contains(firstTerminal, "the connection to the game server was lost")) << firstTerminal;
  const std::vector<std::vector<int>> booked = ResultUsers();
  ASSERT_EQ(2u, booked.size());
  for (const std::vector<int>& users : booked) {
    EXPECT_EQ(alice, users[0]);
    EXPECT_EQ(testbed::MahjongTableGame::BOT_USER_BASE - 2, users[2]);
  }
}

// How the game of a player crashed: its process ended, so that its connection closed; or it
// stopped with its connection left open, as when the machine went away, which the server finds
// when that connection answers nothing.
struct CrashCase {
  const char* name;
  bool connectionLeftOpen;
};
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashProcessTest : public SameNameProcessTest, public ::testing::WithParamInterface<CrashCase> {};

// Alice's game crashes in the middle of her hand; she starts it again with her name and chair and
// is back in her chair in that same hand, which she plays to its end: it is booked to her. Where
// the old connection was still open, the server ended it: the old game, let go again, finds its
// connection lost, and its terminal says so.
TEST_P(CrashProcessTest, APlayerWhoseGameCrashedComesBackToHisChair) {
  const CrashCase& c = GetParam();
  StartTableServer();
  const int alice = testbed::UserIdForName("alice");
  // The old game's countdowns, its lost connection's box among them, run ten times as fast.
  std::unique_ptr<Program> crashed = Launch("crashed", "alice", 0, 3, "", 10);
  ASSERT_TRUE(crashed->Started());
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << Terminals({"crashed"});
  ASSERT_TRUE(testsupport::WaitFor([&] { return LaunchedClientId("crashed") > 0; }));
  const int pid = LaunchedClientId("crashed");
  m_clients.push_back(pid);
  if (c.connectionLeftOpen) {
    ASSERT_EQ(0, kill(pid, SIGSTOP));
    Server().SetUnanswering([this, alice](int session) {
      testbed::SessionView view;
      return Server().Core().Session(session, &view) && view.userId == alice;
    });
  } else {
    ASSERT_EQ(0, kill(pid, SIGKILL));
    ASSERT_TRUE(testsupport::WaitFor([&] { return crashed->Ended(); })) << Terminals({"crashed"});
  }
  ASSERT_TRUE(Server().Core().TablePlaying(ROOM, TABLE));

  std::unique_ptr<Program> back = Launch("back", "alice", 0, 1);
  ASSERT_TRUE(back->Started());
  ASSERT_TRUE(RunServerUntil([&] { return back->Ended(); })) << Terminals({"crashed", "back"});
  EXPECT_EQ(0, back->WaitForExit(0));
  EXPECT_TRUE(Contains(back->Output(), "hands 1 refused ")) << back->Output() << Terminals({"back"});
  EXPECT_FALSE(Contains(back->Errors(), "entering the table failed")) << back->Errors();
  const std::vector<std::vector<int>> booked = ResultUsers();
  ASSERT_GE(booked.size(), 1u);
  EXPECT_EQ(alice, booked[0][0]) << "the hand he came back to is his";

  if (c.connectionLeftOpen) {
    ASSERT_EQ(0, kill(pid, SIGCONT));
    ASSERT_TRUE(testsupport::WaitFor([&] { return crashed->Ended(); })) << Terminals({"crashed"});
    EXPECT_TRUE(Contains(crashed->Errors(), ": the connection to the game server was lost")) << crashed->Errors();
  }
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashProcessTest,
                         ::testing::Values(CrashCase{"ProcessEnded", false}, CrashCase{"ConnectionLeftOpen", true}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// A player who starts his game once the server has ended (his host closed his play command, and
// its server with it) reaches no table: his window says that the server cannot be reached, and
// he ends with the status of no connection, not with that of a game played and closed; his
// terminal says so and why.
TEST_F(SameNameProcessTest, AStartThatReachesNoServerEndsWithTheStatusOfNoConnection) {
  StartTableServer();
  const std::string port = std::to_string(Server().Port());
  Server().Stop();
  std::unique_ptr<Program> late = Launch("late", "alice", 0, 1);
  ASSERT_TRUE(late->Started());
  ASSERT_TRUE(testsupport::WaitFor([&] { return late->Ended(); })) << Terminals({"late"});
  EXPECT_EQ(EXIT_NO_CONNECTION, late->WaitForExit(0));
  const std::string terminal = late->Errors();
  EXPECT_TRUE(Contains(terminal, " ended: status " + std::to_string(EXIT_NO_CONNECTION) + "\n")) << terminal;
  EXPECT_TRUE(Contains(terminal, ": no connection to the game server 127.0.0.1:" + port + ": " +
                                     GbkToUtf8("无法连接游戏服务器，请稍后再试。") + "\n"))
      << terminal;
  EXPECT_FALSE(Contains(late->Output(), "hands ")) << "he played nothing";
}

// Two connections flood the server with requests for the table's data and never read, each with
// a small receive buffer, as a client that misbehaves does: a player in chair 3 of another table,
// who got ready there, and an onlooker at alice's table, who gets every notification of her
// hands. Meanwhile a connection that asks for the version is answered, and alice plays both of
// her hands to the end, none abandoned. The flooders' requests are left unread once their answers
// pile up; once their sockets have taken nothing for the idle limit by the server's clock they
// are taken for lost connections, with a line in the log saying why: the player's chair is kept
// for him, and he comes back to it.
TEST_F(SameNameProcessTest, AConnectionThatFloodsAndNeverReadsHoldsUpNobody) {
  StartTableServer();
  const int alice = testbed::UserIdForName("alice");
  std::unique_ptr<Program> player = Launch("player", "alice", 0, 2);
  ASSERT_TRUE(player->Started());
  ASSERT_TRUE(WaitForSeat(ROOM, TABLE, 0, alice)) << Terminals({"player"});

  const requestbodies::Seat seated{90001, ROOM, TABLE + 1, 3};
  const requestbodies::Seat looking{90002, ROOM, TABLE, 0};
  testsupport::RawWireClient::Packet reply;
  testsupport::RawWireClient flooder(Server().Port(), 1024);
  ASSERT_TRUE(flooder.Write(testsupport::RawWireClient::Greeting(), 64));
  ASSERT_TRUE(flooder.Ask(testbed::REQ_VERSION, {}, &reply));
  ASSERT_TRUE(flooder.Ask(testbed::REQ_ENTER, requestbodies::Enter(seated), &reply));
  ASSERT_EQ(testbed::RESULT_ENTERED_WITH_PLAYERS, reply.code);
  ASSERT_TRUE(flooder.Ask(testbed::REQ_READY, requestbodies::Common(seated), &reply));
  ASSERT_EQ(testbed::RESULT_SUCCESS, reply.code);
  testsupport::RawWireClient onlooker(Server().Port(), 1024);
  ASSERT_TRUE(onlooker.Write(testsupport::RawWireClient::Greeting(), 64));
  ASSERT_TRUE(onlooker.Ask(testbed::REQ_VERSION, {}, &reply));
  ASSERT_TRUE(onlooker.Ask(testbed::REQ_ENTER, requestbodies::Enter(looking, true), &reply));
  ASSERT_EQ(testbed::RESULT_ENTERED_WITH_PLAYERS, reply.code);
  const int flooderSession = SessionOf(seated.user);
  const int onlookerSession = SessionOf(looking.user);
  ASSERT_GT(flooderSession, 0);
  ASSERT_GT(onlookerSession, 0);

  // As many requests as their sockets take of three thousand each.
  for (const auto& c : {std::make_pair(&flooder, seated), std::make_pair(&onlooker, looking)}) {
    testbed::Bytes flood;
    for (int i = 0; i < 3000; ++i) {
      const testbed::Bytes units = c.first->Request(testbed::REQ_GAME_DATA, requestbodies::Common(c.second));
      flood.insert(flood.end(), units.begin(), units.end());
    }
    EXPECT_GT(c.first->WriteWhatFits(flood), 0u);
  }
  testsupport::ScriptedClient asker;
  ASSERT_TRUE(asker.Connect(Server().Port()));
  ASSERT_EQ(testbed::RESULT_SUCCESS, asker.Ask(testbed::REQ_VERSION, {}, WAIT_MS).result)
      << "a connection that asks for the version waited for the flooders";
  asker.Close();
  for (int session : {flooderSession, onlookerSession}) {
    EXPECT_TRUE(testsupport::WaitFor([&] {
      return Logged("session " + std::to_string(session) + ": ", "its requests are left unread");
    })) << "session " << session << " was read on while its answers piled up";
  }

  // The server's clock goes on; alice plays, and the flooders' sockets take nothing.
  auto lost = [&](int session) {
    return Logged("session " + std::to_string(session) + ": ended as a lost connection: ", "its socket took none");
  };
  ASSERT_TRUE(RunServerUntil([&] { return lost(flooderSession) && lost(onlookerSession); })) << Terminals({"player"});
  // The wire logs why it ended a connection before the table hears of it: what the table made
  // of it is waited for.
  EXPECT_TRUE(testsupport::WaitFor([&] { return Logged("room 1 table 1: chair 3 is kept for user 90001"); }))
      << "the player was taken for lost";
  EXPECT_TRUE(testsupport::WaitFor([&] { return Logged("user 90002 leaves room 1 table 0 chair 0"); }))
      << "the onlooker was taken for lost";
  EXPECT_TRUE(flooder.ReadToTheEnd());
  EXPECT_TRUE(onlooker.ReadToTheEnd());
  // The player comes back to his chair, as one whose game crashed does.
  testsupport::ScriptedClient back;
  ASSERT_TRUE(back.Connect(Server().Port()));
  ASSERT_EQ(testbed::RESULT_SUCCESS, back.Ask(testbed::REQ_VERSION, {}).result);
  EXPECT_EQ(testbed::RESULT_ENTERED_WITH_PLAYERS, back.Ask(testbed::REQ_ENTER, requestbodies::Enter(seated)).result);
  EXPECT_TRUE(Logged("user 90001 takes back his chair 3 at room 1 table 1"));
  back.Close();

  ASSERT_TRUE(RunServerUntil([&] { return player->Ended(); })) << Terminals({"player"});
  EXPECT_EQ(0, player->WaitForExit(0));
  EXPECT_TRUE(Contains(player->Output(), "hands 2 refused ")) << player->Output();
  EXPECT_FALSE(Contains(player->Errors(), "the connection to the game server was lost")) << player->Errors();
  const std::vector<std::vector<int>> booked = ResultUsers();
  ASSERT_EQ(2u, booked.size());
  for (const std::vector<int>& users : booked) EXPECT_EQ(alice, users[0]);
  EXPECT_EQ(0, Abandoned()) << "a hand of alice's was abandoned";
}

}  // namespace
