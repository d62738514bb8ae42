// The game's flow around the hands in the running client: pxqd processes launched by hall stand-ins
// against a game server of the test's own, headless, looked at through their automation sockets.
// Two hands in a row send no automatic ready into the second one; a player cut off in the middle of
// a hand is announced to the others, whose client then plays his turns in his name; the server
// closing the table, or saying that the connection is broken, ends the client with its report to
// the hall; a table rebuilt from the server's data tells the server that the player is back in his
// hand, but not in a hand he sits out; a player who has started is named with his nickname; in a
// room that kicks players who do not start, a player who never presses start is sent away; and two
// players launched as the play command launches them, the second in the middle of the first one's
// hand, are two users who each play and pay for their own hands, the second watching the hand he
// sat out without an onlooker's see-hand request and playing his own with a player's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Process.h"
#include "testbed/hall/HallStandIn.h"
#include "testbed/server/AccountStore.h"
#include "testbed/server/FrameworkRecords.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ProtocolCodes.h"
#include "testbed/server/ScaledClock.h"
#include "testbed/table/ExchangeActivity.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableCodes.h"
#include "tests/support/AutomationClient.h"
#include "tests/support/ClientTableFixture.h"
#include "tests/support/Program.h"

namespace {

using json = nlohmann::json;
using testsupport::AutomationClient;
using testsupport::ShownWindow;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;
constexpr int ROOM = 12;
constexpr int TABLE = 3;

struct Player {
  int userId;
  int chair;
  const char* name;          // GBK
  const char* nickname = "";  // GBK
};

const Player FIRST{4001, 0, "张三丰"};
const Player SECOND{4002, 1, "李四娘"};

int32_t IntAt(const testbed::Bytes& b, size_t offset) {
  int32_t v = 0;
  if (b.size() >= offset + 4) std::memcpy(&v, b.data() + offset, 4);
  return v;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What went between the server and its clients, in the order it happened: requests with the
// sender's user id (the identity words may name another chair's player), and notifications, each
// with the server's clock when the server took or sent it.
struct Traffic {
  struct Item {
    bool request = false;
    int session = 0;
    DWORD code = 0;
    testbed::Bytes body;
    DWORD result = 0;
    int64_t serverMs = 0;
  };
  void AddRequest(const testbed::Request& r, const testbed::Reply& reply, int64_t serverMs) {
    std::lock_guard<std::mutex> g(lock);
    items.push_back(Item{true, r.session, r.code, r.data, reply.result, serverMs});
  }
  void AddNotice(int session, DWORD code, int64_t serverMs) {
    std::lock_guard<std::mutex> g(lock);
    items.push_back(Item{false, session, code, {}, 0, serverMs});
  }
  std::vector<Item> All() const {
    std::lock_guard<std::mutex> g(lock);
    return items;
  }
  mutable std::mutex lock;
  std::vector<Item> items;
};

class TableFlowProcessTest : public testsupport::ClientTableFixture {
 protected:
  // A server whose clock is the test's (moved by the test) or runs `scale` times as fast; its
  // tables give `claimTimeS` seconds to claim a discard (0: the table's own time).
  void StartTableServer(int scale, int minHands = 0, int claimTimeS = 0) {
    testbed::ServerConfig config;
    if (scale > 0) {
      auto clock = std::make_shared<testbed::ScaledClock>(scale);
      config.clock = [clock] { return clock->Now(); };
      config.tickGivenClock = true;
    } else {
      config.clock = [this] { return m_now.load(); };
    }
    const std::function<int64_t()> serverNow = config.clock;
    // The ticket-exchange activity runs, its tickets and prizes kept in memory.
    auto exchange = std::make_shared<testbed::ExchangeActivity>(std::make_shared<testbed::MemoryLedger>());
    config.tableGames = [minHands, claimTimeS, exchange](int32_t room, int32_t table) {
      testbed::TableConfig tableConfig;
      tableConfig.seed = 11;
      tableConfig.minHands = minHands;
      if (claimTimeS > 0) tableConfig.claimTimeS = claimTimeS;
      tableConfig.botReadyMs = 100;
      auto game = std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig);
      game->SetExchange(exchange);
      return game;
    };
    ASSERT_TRUE(StartServer(std::move(config), [this, serverNow](testbed::GameServer& server) {
      server.SetRequestObserver([this, serverNow](const testbed::Request& r, const testbed::Reply& reply) {
        m_traffic.AddRequest(r, reply, serverNow());
      });
      server.SetNoticeCopies([this, serverNow](int session, DWORD code) {
        m_traffic.AddNotice(session, code, serverNow());
        return 1;
      });
    }));
  }

  // Launches a client for the player with its automation socket; the hall has sent the session.
  // A player started again takes a socket of another name. A player who comes to a computer
  // player's chair while a hand runs (`chairKept`) has entered once his client asked to; the
  // computer player keeps the chair for the rest of that hand.
  testbed::HallStandIn* LaunchPlayer(const Player& p, int roomOptions = 0, const std::string& again = "",
                                     bool chairKept = false) {
    testbed::HallOptions options =
        ClientOptions("pxqd", ROOM, TABLE, p.chair, p.userId, "hall" + std::to_string(p.userId));
    options.playerName = p.name;
    options.playerNickname = p.nickname;
    options.room.options = roomOptions;
    options.accountsPath = m_dir.File("accounts.db");
    const std::string socket = m_dir.File("ui" + std::to_string(p.userId) + again + ".sock");
    m_env.Set("PXQD_AUTOMATION", socket);
    testbed::HallStandIn* hall = ClientTableFixture::Launch(options);
    m_env.Unset("PXQD_AUTOMATION");
    EXPECT_TRUE(hall != nullptr && hall->WaitForEvent("session-sent", WAIT_MS));
    m_uis.push_back(std::make_unique<AutomationClient>(socket));
    EXPECT_TRUE(m_uis.back()->Connect(WAIT_MS)) << "the client serves no automation socket";
    if (chairKept) {
      EXPECT_GT(SessionOf(p.userId), 0) << "the client did not enter";
    } else {
      EXPECT_TRUE(WaitForSeat(ROOM, TABLE, p.chair, p.userId)) << "the client did not sit down";
    }
    return hall;
  }

  // Launches the player's client to play `hands` hands by itself and exit; a clock scale above 0
  // runs its countdown and time-outs that many times as fast.
  testbed::HallStandIn* LaunchHeadlessPlayer(const Player& p, int hands, int clockScale = 0, bool chairKept = false) {
    m_env.Set("PXQD_HEADLESS_HANDS", std::to_string(hands));
    if (clockScale > 0) m_env.Set("PXQD_CLOCK_SCALE", std::to_string(clockScale));
    testbed::HallStandIn* hall = LaunchPlayer(p, 0, "", chairKept);
    m_env.Unset("PXQD_HEADLESS_HANDS");
    if (clockScale > 0) m_env.Unset("PXQD_CLOCK_SCALE");
    return hall;
  }

  // Moves the test's server clock on until the condition holds.
  bool RunServerUntil(const std::function<bool()>& condition, int stepMs = 200) {
    return testsupport::WaitFor([&] {
      if (condition()) return true;
      m_now += stepMs;
      Server().Core().RunDueTimers();
      return condition();
    });
  }

  static std::string ChatText(AutomationClient& ui) {
    for (const ShownWindow& w : ui.Windows()) {
      std::string cls = w.className;
      for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (cls.find("RICHEDIT") != std::string::npos && w.visible) return ui.Text(w.handle);
    }
    return {};
  }

  // A visible window whose text holds the part, and the button of the same parent that reads
  // `button`.
  static std::optional<ShownWindow> BoxButton(AutomationClient& ui, const std::string& part, const std::string& button,
                                              std::string* text, int waitMs = WAIT_MS) {
    std::optional<ShownWindow> found;
    AutomationClient::WaitUntil(
        [&] {
          const std::vector<ShownWindow> windows = ui.Windows();
          for (const ShownWindow& w : windows) {
            if (!w.visible || !Contains(w.text, part)) continue;
            for (const ShownWindow& b : windows) {
              if (b.visible && b.parent == w.parent && b.text == button) {
                found = b;
                if (text != nullptr) *text = w.text;
                return true;
              }
            }
          }
          return false;
        },
        waitMs);
    return found;
  }

  // What the server of a test whose table is closed behind a refused draw did.
  struct ClosedBehindARefusedDraw {
    std::atomic<int> cutSession{0};
    std::atomic<bool> closedSent{false};
  };
  // The server tells the client of a draw it cannot read (a 0-byte 229160), which has the client
  // ask for the table's data; as the first ask comes, the server closes the table (211000, with
  // the departure), and it answers every ask of that session with the code `answer`, or not at
  // all when `answer` is 0, as a server may that has closed the table.
  std::shared_ptr<ClosedBehindARefusedDraw> CloseTheTableBehindARefusedDraw(DWORD answer,
                                                                            const testbed::TableDeparture& departure) {
    // Shared with the server's threads, which may outlive the test's body until the fixture stops it.
    auto state = std::make_shared<ClosedBehindARefusedDraw>();
    Server().SetNoticeEditor([state](int session, DWORD code, testbed::Bytes* body) {
      int none = 0;
      if (code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN) && state->cutSession.compare_exchange_strong(none, session))
        body->clear();
    });
    testbed::GameServer& server = Server();
    Server().SetReplyFilter([state, &server, answer, departure](const testbed::Request& r, testbed::Reply* reply) {
      if (r.code != testbed::REQ_GAME_DATA || r.session != state->cutSession.load()) return;
      if (!state->closedSent.exchange(true))
        server.Wire().Notify(r.session, testbed::NTF_TABLE_CLOSED, testbed::WriteTableClosed(TABLE, departure));
      if (answer == 0) {
        reply->send = false;
      } else {
        reply->result = answer;
        reply->data.clear();
      }
    });
    return state;
  }
  // The closed table was sent, the table's data asked for three times, and the client's log says
  // that the server closed the table after it says that the data did not come.
  void ExpectTheClosedTableEndedTheGameAfterTheAsks(const ClosedBehindARefusedDraw& state) const {
    EXPECT_TRUE(state.closedSent.load());
    // The reply to the table's data goes out in its place among the notifications, before the
    // server has recorded the request it answers: the last ask's record is waited for.
    testsupport::WaitFor([&] { return RequestsOf(testbed::REQ_GAME_DATA).size() >= 3; });
    EXPECT_EQ(3u, RequestsOf(testbed::REQ_GAME_DATA).size());
    const std::string log = ClientLog();
    const size_t gaveUp = log.find("the table's data did not come: the game ends");
    ASSERT_NE(std::string::npos, gaveUp) << log;
    EXPECT_NE(std::string::npos, log.find("the server closed the table: the game ends", gaveUp)) << log;
  }

  // The requests of a code that a user's own session sent (his first request names him).
  std::vector<Traffic::Item> RequestsOf(DWORD code) const {
    std::vector<Traffic::Item> out;
    for (const Traffic::Item& i : m_traffic.All()) {
      if (i.request && i.code == code) out.push_back(i);
    }
    return out;
  }
  // The session of a player's connection. The hall hands the client its session data before
  // the client enters, so the entry may still be on its way: wait for it.
  int SessionOf(int userId) const {
    int session = -1;
    testsupport::WaitFor([&] {
      for (const Traffic::Item& i : m_traffic.All()) {
        if (i.request && i.code == testbed::REQ_ENTER && IntAt(i.body, 0) == userId) {
          session = i.session;
          return true;
        }
      }
      return false;
    });
    return session;
  }

  std::atomic<int64_t> m_now{1'700'000'000'000};
  Traffic m_traffic;
  std::vector<std::unique_ptr<AutomationClient>> m_uis;
};

// A player who must play more hands is made ready again as the settlement closes, and the
// automatic ready follows 15 seconds later unless the next hand has begun. Two hands in a row:
// the second hand's deal stops it, so no automatic ready comes in the middle of that hand.
TEST_F(TableFlowProcessTest, TheSecondHandOfTwoGetsNoAutomaticReady) {
  constexpr int SCALE = 20;
  StartTableServer(SCALE, 4);
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 2, SCALE);
  ASSERT_NE(nullptr, hall);
  ASSERT_EQ(0, WaitForExit(*hall, 180000)) << "the client did not play its two hands";

  int deals = 0, results = 0;
  std::vector<std::string> inSecondHand;
  for (const Traffic::Item& i : m_traffic.All()) {
    if (!i.request && i.code == testbed::NTF_NEW_HAND) ++deals;
    if (!i.request && i.code == testbed::NTF_HAND_RESULT) ++results;
    if (deals >= 2 && i.request && i.code == testbed::REQ_AUTO_READY)
      inSecondHand.push_back("229610 after " + std::to_string(results) + " results");
  }
  ASSERT_GE(deals, 2) << "two hands were dealt";
  EXPECT_TRUE(inSecondHand.empty()) << inSecondHand.front();
}

// A player cut off in the middle of a hand: the other player's chat says so, and his client
// plays the absent chair's turns in its name, the discard and later the draw, each after its
// wait: 3 seconds, and 3 more for every present chair between the absent one and the own one,
// counted from the clock tick after the turn came to him, well before the countdown of the turn
// would have run out (a chair that was not marked absent is played only after that).
TEST_F(TableFlowProcessTest, AChairCutOffMidHandIsPlayedByTheNextClient) {
  // The server's and the clients' clocks run five times as fast, and a discard may be claimed
  // for 60 seconds: the countdown of the absent chair's draw is far longer than its wait, by
  // eleven seconds of real time, which a loaded machine does not lose between a notification and
  // the request it starts.
  constexpr int SCALE = 5;
  constexpr int CLAIM_S = 60;
  StartTableServer(SCALE, 0, CLAIM_S);
  m_env.Set("PXQD_CLOCK_SCALE", std::to_string(SCALE));
  testbed::HallStandIn* first = LaunchPlayer(FIRST);
  LaunchPlayer(SECOND);
  m_env.Unset("PXQD_CLOCK_SCALE");
  ASSERT_NE(nullptr, first);
  AutomationClient& second = *m_uis[1];
  ASSERT_TRUE(Server().Core().MakeReady(FIRST.userId));
  ASSERT_TRUE(Server().Core().MakeReady(SECOND.userId));
  ASSERT_TRUE(testsupport::WaitFor([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << "no hand was dealt";

  // The banker (chair 0, the first player) holds fourteen tiles when his connection goes.
  const int secondSession = SessionOf(SECOND.userId);
  ASSERT_GT(secondSession, 0);
  ASSERT_TRUE(TerminateProcess(first->ClientProcess(), 1));
  const std::string dropped = std::string(FIRST.name) + "断线了!";
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(second), dropped); }, WAIT_MS))
      << ChatText(second);
  EXPECT_FALSE(Contains(ChatText(second), std::string(FIRST.name) + "离开了游戏!"));

  // The second player's client plays the banker's discard in his name (+16 1: for the chair in
  // turn; no tile), long before the table's own deadline for it.
  auto inFirstsName = [&](DWORD code) {
    for (const Traffic::Item& i : RequestsOf(code)) {
      if (i.session == secondSession && IntAt(i.body, 0) == FIRST.userId && IntAt(i.body, 12) == FIRST.chair) return true;
    }
    return false;
  };
  ASSERT_TRUE(testsupport::WaitFor([&] { return inFirstsName(testbed::REQ_DISCARD); }))
      << "no discard came in the absent banker's name";
  for (const Traffic::Item& i : RequestsOf(testbed::REQ_DISCARD)) {
    if (i.session != secondSession || IntAt(i.body, 0) != FIRST.userId) continue;
    EXPECT_EQ(1, IntAt(i.body, 16));
    EXPECT_EQ(0, IntAt(i.body, 100)) << "the server picks the tile";
    EXPECT_EQ(static_cast<DWORD>(testbed::RESULT_SUCCESS), i.result);
  }

  // The computer players take their turns, the second player his own on his countdown; then the
  // banker is to draw, right after the second player's discard.
  ASSERT_TRUE(testsupport::WaitFor([&] { return inFirstsName(testbed::REQ_DRAW); }))
      << "no draw came in the absent banker's name";
  int64_t discardedAt = -1;
  bool checked = false;
  for (const Traffic::Item& i : m_traffic.All()) {
    if (!i.request && i.session == secondSession && i.code == testbed::NTF_TILE_DISCARDED) discardedAt = i.serverMs;
    if (!i.request || i.code != testbed::REQ_DRAW || i.session != secondSession || IntAt(i.body, 0) != FIRST.userId)
      continue;
    ASSERT_GE(discardedAt, 0) << "the draw came before any discard";
    // The second player sits right after the banker: no present chair lies between them, so the
    // wait is 3 seconds (on both clocks, which run alike) after the next clock tick.
    const int64_t waited = i.serverMs - discardedAt;
    EXPECT_GE(waited, 3000 - 200) << "the draw came before its wait";
    EXPECT_LT(waited, CLAIM_S * 1000) << "the draw waited for the countdown: the absent chair was not marked";
    EXPECT_EQ(0, IntAt(i.body, 16));
    EXPECT_EQ(SECOND.chair, IntAt(i.body, 24)) << "the sender's own chair follows the identity";
    EXPECT_EQ(static_cast<DWORD>(testbed::RESULT_SUCCESS), i.result);
    checked = true;
    break;
  }
  EXPECT_TRUE(checked);
}

// A player cut off in the middle of a hand starts the game again: the other player's chat
// welcomes him back by name.
TEST_F(TableFlowProcessTest, AChairThatComesBackIsWelcomedByTheOthers) {
  StartTableServer(0);
  testbed::HallStandIn* first = LaunchPlayer(FIRST);
  LaunchPlayer(SECOND);
  ASSERT_NE(nullptr, first);
  AutomationClient& second = *m_uis[1];
  ASSERT_TRUE(Server().Core().MakeReady(FIRST.userId));
  ASSERT_TRUE(Server().Core().MakeReady(SECOND.userId));
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << "no hand was dealt";

  ASSERT_TRUE(TerminateProcess(first->ClientProcess(), 1));
  ASSERT_NE(-1, WaitForExit(*first));
  first->Stop();
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] { return Contains(ChatText(second), std::string(FIRST.name) + "断线了!"); }, WAIT_MS))
      << ChatText(second);

  // The hand is still running: the player enters it again in his kept chair.
  ASSERT_NE(nullptr, LaunchPlayer(FIRST, 0, "-again"));
  const std::string back = std::string(FIRST.name) + "重新回到了游戏!";
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(second), back); }, WAIT_MS))
      << ChatText(second);
}

// The server tells the table that the banker was followed: the chat names the banker with his
// three stakes paid and every other player with the stake he gets, from the hand's own stake.
TEST_F(TableFlowProcessTest, AFollowedBankerIsToldWithWhatEachPlayerGets) {
  StartTableServer(0);
  LaunchPlayer(SECOND);
  AutomationClient& ui = *m_uis[0];
  ASSERT_TRUE(Server().Core().MakeReady(SECOND.userId));
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << "no hand was dealt";
  // The hand's stake is the table's, 100 两; the banker is the computer player in chair 0. The
  // notice follows the new hand on the same connection.
  testbed::Identity banker;
  banker.userId = Server().Core().TableUsers(ROOM, TABLE)[0];
  banker.roomId = ROOM;
  banker.table = TABLE;
  banker.chair = 0;
  const testbed::BodyData notice = testbed::ChairNote{banker, testbed::BANKER_FOLLOWED}.Write();
  ASSERT_EQ(1, Server().Core().NotifyTable(ROOM, TABLE, testbed::NTF_PLAYER_BACK_OR_LEFT,
                                            testbed::Bytes(notice.begin(), notice.end())));
  const std::string paid = std::string(SECOND.name) + ": 100两";
  ASSERT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(ui), paid); }, WAIT_MS)) << ChatText(ui);
  const std::string chat = ChatText(ui);
  const size_t followed = chat.find("被跟庄");
  ASSERT_NE(std::string::npos, followed) << chat;
  const std::string lines = chat.substr(followed);
  EXPECT_NE(std::string::npos, lines.find(": -300两")) << lines;
  int gets = 0;
  for (size_t at = lines.find(": 100两"); at != std::string::npos; at = lines.find(": 100两", at + 1)) ++gets;
  EXPECT_EQ(3, gets) << lines;
  EXPECT_FALSE(Contains(chat, "断线了!")) << "nobody dropped out";
}

// The table asks the server whether the ticket-exchange activity runs once it is built; the
// activity runs, so its button shows at the table's top right corner, and a click on it asks
// for the prize page that the exchange panel opens on.
TEST_F(TableFlowProcessTest, TheActivityIsAskedForWithTheTableAndItsButtonAsksForThePrizes) {
  StartTableServer(0);
  LaunchPlayer(SECOND);
  AutomationClient& ui = *m_uis[0];
  const int session = SessionOf(SECOND.userId);
  ASSERT_GT(session, 0);
  auto sent = [&](int code) {
    for (const Traffic::Item& i : RequestsOf(static_cast<DWORD>(code)))
      if (i.session == session) return true;
    return false;
  };
  EXPECT_TRUE(testsupport::WaitFor([&] { return sent(testbed::REQ_ACTIVITY_STATE); })) << "the activity was not asked for";
  EXPECT_FALSE(sent(testbed::REQ_PRIZE_LIST)) << "nobody opened the activity";
  const std::optional<ShownWindow> table =
      ui.WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, WAIT_MS);
  ASSERT_TRUE(table);
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        ui.Click(table->right - 40, table->top + 40);
        return AutomationClient::WaitUntil([&] { return sent(testbed::REQ_PRIZE_LIST); }, 500);
      },
      WAIT_MS))
      << "the activity button asked for nothing";
}

// The server closes the table because a player left by force: the box names him and what he
// lost, and dismissing it ends the client, which reports to the hall.
TEST_F(TableFlowProcessTest, TheServerClosingTheTableEndsTheClient) {
  StartTableServer(0);
  testbed::HallStandIn* hall = LaunchPlayer(SECOND);
  ASSERT_NE(nullptr, hall);
  AutomationClient& ui = *m_uis[0];
  testbed::TableDeparture departure;
  departure.chair = SECOND.chair;
  departure.forced = true;
  departure.scoreChange = -30;
  departure.silverChange = -500;
  ASSERT_TRUE(Server().Core().CloseTable(ROOM, TABLE, departure));
  std::string text;
  std::optional<ShownWindow> ok = BoxButton(ui, "已经强行退出，游戏结束。", "确定", &text);
  ASSERT_TRUE(ok) << "no departure box";
  EXPECT_EQ(std::string(SECOND.name) + " 已经强行退出，游戏结束。(扣除500两,30分)", text);
  ASSERT_TRUE(ui.Click(*ok));
  testbed::HallEvent report;
  EXPECT_TRUE(hall->WaitForEvent("exit-report", WAIT_MS, &report)) << "the hall heard nothing";
  EXPECT_EQ(SECOND.userId, report.exit.userId);
  EXPECT_EQ(0, WaitForExit(*hall)) << "the client did not end";
}

// The server says the connection is broken: the hall hears of the exit first, the player reads
// why in a box that waits for him (no count-down: with the client's clock forty times as fast a
// box of ten seconds would be gone in a quarter of a second), and closing the box ends the client.
TEST_F(TableFlowProcessTest, ABrokenConnectionNoticeEndsTheClient) {
  StartTableServer(0);
  m_env.Set("PXQD_CLOCK_SCALE", "40");
  testbed::HallStandIn* hall = LaunchPlayer(SECOND);
  m_env.Unset("PXQD_CLOCK_SCALE");
  ASSERT_NE(nullptr, hall);
  AutomationClient& ui = *m_uis[0];
  ASSERT_EQ(1, Server().Core().NotifyTable(ROOM, TABLE, testbed::NTF_CONNECTION_BROKEN, testbed::Bytes{}));
  std::optional<ShownWindow> ok = BoxButton(ui, "网络连接中断，请重新登录大厅", "确定", nullptr);
  ASSERT_TRUE(ok) << "no box";
  testbed::HallEvent report;
  ASSERT_TRUE(hall->WaitForEvent("exit-report", WAIT_MS, &report)) << "the hall heard nothing before the box";
  EXPECT_EQ(SECOND.userId, report.exit.userId);
  EXPECT_NE(0u, report.exit.frameWindow) << "the report names the main window";
  // The box shows no seconds: nothing beside its text and its button counts down.
  for (const ShownWindow& w : ui.Windows()) {
    if (!w.visible || w.parent != ok->parent) continue;
    const bool digits = !w.text.empty() && std::all_of(w.text.begin(), w.text.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    EXPECT_FALSE(digits) << "a count-down of " << w.text;
  }
  ASSERT_TRUE(ui.Click(*ok));
  EXPECT_EQ(0, WaitForExit(*hall)) << "the client did not end";
}

// The client's new hand comes one byte short and is refused: the client asks the server for the
// table's data at once, rebuilds the table from it and plays its chair itself for the rest of the
// hand, instead of watching the server play it by its time-outs.
TEST_F(TableFlowProcessTest, ARefusedNewHandHasTheTableAskedForAgain) {
  constexpr int SCALE = 20;
  StartTableServer(SCALE);
  std::atomic<bool> cut{false};
  Server().SetNoticeEditor([&cut](int, DWORD code, testbed::Bytes* body) {
    if (code == static_cast<DWORD>(testbed::NTF_NEW_HAND) && !body->empty() && !cut.exchange(true)) body->pop_back();
  });
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 1, SCALE);
  ASSERT_NE(nullptr, hall);
  const int session = SessionOf(SECOND.userId);
  ASSERT_GT(session, 0);
  ASSERT_EQ(0, WaitForExit(*hall, 180000)) << "the client did not finish its hand";
  ASSERT_TRUE(cut) << "no hand was dealt";

  // After the cut new hand: the table's data asked for and given, the server told that the
  // player is back in the hand he plays, then the player's own discards, sent by his client and
  // accepted.
  bool dealt = false, asked = false, back = false;
  int ownDiscards = 0;
  for (const Traffic::Item& i : m_traffic.All()) {
    if (i.session != session) continue;
    if (!i.request && i.code == static_cast<DWORD>(testbed::NTF_NEW_HAND)) dealt = true;
    if (!dealt || !i.request) continue;
    if (i.code == testbed::REQ_GAME_DATA && i.result == testbed::RESULT_SUCCESS) asked = true;
    if (asked && i.code == testbed::REQ_RETURN_TO_GAME && i.result == testbed::RESULT_SUCCESS) back = true;
    if (asked && i.code == static_cast<DWORD>(testbed::REQ_DISCARD) && IntAt(i.body, 0) == SECOND.userId &&
        i.result == testbed::RESULT_SUCCESS)
      ++ownDiscards;
  }
  EXPECT_TRUE(asked) << "the table's data was not asked for after the refused new hand";
  EXPECT_TRUE(back) << "the server was not told that the player is back in his hand";
  EXPECT_GT(ownDiscards, 0) << "the client did not play its own chair after the new hand";
  const std::string log = ClientLog();
  EXPECT_TRUE(Contains(log, "a table notification 211040 was refused: the table's data is asked for again")) << log;
  EXPECT_TRUE(Contains(log, "the table was rebuilt from the server's data")) << log;
}

// A player who sits down in a computer player's chair while a hand runs sits that hand out: the
// computer player plays it to its end. A draw that his client cannot read (a 0-byte 229160) has
// his table rebuilt from the server's data in the middle of it, and that is all the server hears
// of it: he is not back in a hand he never played, and the server, which keeps that hand for the
// computer player, refuses a return from him. He plays the next hand as his own.
TEST_F(TableFlowProcessTest, APlayerWhoSitsOutAHandIsNotAnnouncedBackWhenHisTableIsRebuilt) {
  StartTableServer(0);
  // Shared with the server's threads, which may outlive the test's body until the fixture stops it.
  auto cutSession = std::make_shared<std::atomic<int>>(-1);
  auto cut = std::make_shared<std::atomic<bool>>(false);
  Server().SetNoticeEditor([cutSession, cut](int session, DWORD code, testbed::Bytes* body) {
    if (session == cutSession->load() && code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN) && !cut->exchange(true))
      body->clear();
  });
  m_env.Set("PXQD_HEADLESS_TICK_MS", "50");
  testbed::HallStandIn* first = LaunchHeadlessPlayer(FIRST, 2);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << "no hand was dealt";

  // The server's clock stands while the second player comes: the hand is still running.
  testbed::HallStandIn* second = LaunchHeadlessPlayer(SECOND, 1, 0, true);
  m_env.Unset("PXQD_HEADLESS_TICK_MS");
  ASSERT_NE(nullptr, second);
  ASSERT_TRUE(Server().Core().TablePlaying(ROOM, TABLE)) << "he came between hands";
  ASSERT_EQ(testbed::MahjongTableGame::BOT_USER_BASE - SECOND.chair, Server().Core().TableUsers(ROOM, TABLE)[SECOND.chair])
      << "the computer player plays the running hand on";
  ASSERT_TRUE(testsupport::WaitFor([&] { return Contains(ClientLog(), "the hand under way is another player's"); }))
      << "his client did not take the running hand up as another player's";
  const int session = SessionOf(SECOND.userId);
  ASSERT_GT(session, 0);
  cutSession->store(session);

  // The next draw comes to him cut: his table is rebuilt from the server's data, the hand still
  // under way.
  ASSERT_TRUE(RunServerUntil([&] { return Contains(ClientLog(), "the table was rebuilt from the server's data"); }))
      << "his table was not rebuilt";
  ASSERT_TRUE(cut->load());
  EXPECT_TRUE(Contains(ClientLog(), "a table notification 229160 was refused: the table's data is asked for again"));
  // Both play on to their ends: the first player his two hands, the second the one he sits in for.
  ASSERT_TRUE(RunServerUntil([&] { return WaitForExit(*first, 0) != -1 && WaitForExit(*second, 0) != -1; }))
      << "the players did not finish their hands";
  EXPECT_EQ(0, WaitForExit(*second, 0));

  // From the rebuild to his own hand's deal, nothing he sent is refused, and no return is sent.
  bool rebuilt = false, dealt = false;
  std::vector<std::string> wrong;
  for (const Traffic::Item& i : m_traffic.All()) {
    if (i.session != session) continue;
    if (i.request && i.code == testbed::REQ_GAME_DATA) rebuilt = true;
    if (!i.request && i.code == static_cast<DWORD>(testbed::NTF_NEW_HAND)) dealt = rebuilt;
    if (!i.request || !rebuilt || dealt) continue;
    if (i.code == testbed::REQ_RETURN_TO_GAME) wrong.push_back("a return to the hand he sat out");
    if (i.result == testbed::RESULT_REFUSED) wrong.push_back("request " + std::to_string(i.code) + " refused");
  }
  EXPECT_TRUE(rebuilt);
  EXPECT_TRUE(dealt) << "his own hand was not dealt";
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

// The server sends the client a draw it cannot read (a 0-byte 229160) and closes the table (211000)
// right behind it, before the table's data that the client then asks for comes back. The data
// holds the play, not the closed table: the client acts on the notice it read before the data,
// says so in its log and ends, instead of playing the hand on at a closed table.
TEST_F(TableFlowProcessTest, ATableClosedBehindARefusedDrawEndsTheGame) {
  constexpr int SCALE = 20;
  StartTableServer(SCALE);
  // Shared with the server's threads, which may outlive the test's body until the fixture stops it.
  auto cutSession = std::make_shared<std::atomic<int>>(0);
  auto closedSent = std::make_shared<std::atomic<bool>>(false);
  Server().SetNoticeEditor([cutSession](int session, DWORD code, testbed::Bytes* body) {
    int none = 0;
    if (code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN) && cutSession->compare_exchange_strong(none, session))
      body->clear();
  });
  testbed::GameServer& server = Server();
  Server().SetReplyFilter([cutSession, closedSent, &server](const testbed::Request& r, testbed::Reply*) {
    // The table data's reply is written right after this: the closed table goes out first.
    if (r.code == testbed::REQ_GAME_DATA && r.session == cutSession->load() && !closedSent->exchange(true)) {
      testbed::TableDeparture departure;
      departure.chair = 0;
      server.Wire().Notify(r.session, testbed::NTF_TABLE_CLOSED, testbed::WriteTableClosed(TABLE, departure));
    }
  });
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 1, SCALE);
  ASSERT_NE(nullptr, hall);
  ASSERT_EQ(0, WaitForExit(*hall, 180000)) << "the client did not end";
  ASSERT_NE(0, cutSession->load()) << "no tile was drawn";
  ASSERT_TRUE(closedSent->load()) << "the table's data was not asked for after the refused draw";
  testbed::HallEvent report;
  EXPECT_TRUE(hall->WaitForEvent("exit-report", 0, &report)) << "the hall heard nothing";
  const std::string log = ClientLog();
  EXPECT_TRUE(Contains(log, "the server closed the table: the game ends")) << log;
  EXPECT_FALSE(Contains(log, "notification 211000 skipped")) << log;
  // The draw that was read before the data was refused, not skipped: it is what asked for it.
  EXPECT_TRUE(Contains(log, "a table notification 229160 was refused: the table's data is asked for again")) << log;
}

// As above, but the server has closed the table for good: it refuses every ask for the table's
// data (1010). The client gives up after its three asks, and the closed table it read before
// them still ends the game: its box names who left and what he lost, instead of the box that
// blames the player's network, and the client's log says that the server closed the table. The
// client's clock runs as the player's, so that the box stays until the player dismisses it.
TEST_F(TableFlowProcessTest, ATableClosedBehindARefusedDrawIsShownWhenItsDataIsRefused) {
  StartTableServer(20);
  testbed::TableDeparture departure;
  departure.chair = SECOND.chair;
  departure.forced = true;
  departure.scoreChange = -30;
  departure.silverChange = -500;
  auto state = CloseTheTableBehindARefusedDraw(testbed::RESULT_FAILED, departure);
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 1);
  ASSERT_NE(nullptr, hall);
  AutomationClient& ui = *m_uis[0];
  // The deal, the draw, three asks and the two pauses of three seconds between them.
  std::string text;
  std::optional<ShownWindow> ok = BoxButton(ui, "已经强行退出，游戏结束。", "确定", &text, 120000);
  ASSERT_TRUE(ok) << "no departure box; the client's log:\n" << ClientLog();
  EXPECT_EQ(std::string(SECOND.name) + " 已经强行退出，游戏结束。(扣除500两,30分)", text);
  for (const ShownWindow& w : ui.Windows())
    EXPECT_FALSE(w.visible && Contains(w.text, "您的网络出现了异常")) << "the network box is up as well";
  ASSERT_TRUE(ui.Click(*ok));
  testbed::HallEvent report;
  EXPECT_TRUE(hall->WaitForEvent("exit-report", WAIT_MS, &report)) << "the hall heard nothing";
  EXPECT_EQ(0, WaitForExit(*hall)) << "the client did not end";

  ExpectTheClosedTableEndedTheGameAfterTheAsks(*state);
}

// The same closed table behind a refused draw, with a server that answers no ask for the data:
// after the three asks have timed out the closed table ends the game all the same, and the log
// says so after it says that the data did not come.
TEST_F(TableFlowProcessTest, ATableClosedBehindARefusedDrawEndsTheGameWhenItsDataNeverComes) {
  constexpr int SCALE = 20;
  StartTableServer(SCALE);
  testbed::TableDeparture departure;
  departure.chair = SECOND.chair;
  auto state = CloseTheTableBehindARefusedDraw(0, departure);
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 1, SCALE);
  ASSERT_NE(nullptr, hall);
  // Three time-outs of ten seconds, the pauses and the box of thirty on the client's fast clock.
  ASSERT_EQ(0, WaitForExit(*hall, 180000)) << "the client did not end";
  ExpectTheClosedTableEndedTheGameAfterTheAsks(*state);
}

// The server freezes in the middle of a hand (its connection stays open, but it neither answers
// nor tells anything, as a stopped process): the client's own discard gets no reply, so the client
// asks for the table's data three times, three seconds apart, then tells the player to log in again
// and ends. Nothing else is asked of the table meanwhile: no timer, managed play or click sends a
// table request from inside the resync's waits or its box, each of which would wait its own time-out.
TEST_F(TableFlowProcessTest, AFrozenServerEndsTheGameWithinTheResyncsBound) {
  constexpr int SCALE = 20;
  StartTableServer(SCALE);
  // The server freezes as it tells the player of his own draw: that notice still goes out, and
  // then nothing more. Every request it leaves unanswered is kept in order.
  struct Frozen {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::vector<std::pair<DWORD, DWORD>> withheld;  // (request serial, code)
  };
  auto frozen = std::make_shared<Frozen>();
  Server().SetNoticeEditor([frozen](int, DWORD code, testbed::Bytes* body) {
    if (code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN) && IntAt(*body, 0) == SECOND.chair) frozen->on = true;
  });
  Server().SetNoticeCopies([this, frozen](int session, DWORD code) {
    if (frozen->on) return 0;
    m_traffic.AddNotice(session, code, 0);
    return 1;
  });
  Server().SetReplyFilter([frozen](const testbed::Request& r, testbed::Reply* reply) {
    if (!frozen->on) return;
    reply->send = false;
    std::lock_guard<std::mutex> g(frozen->lock);
    // A reply written in order passes the filter twice.
    const std::pair<DWORD, DWORD> request{r.requestSerial, r.code};
    if (std::find(frozen->withheld.begin(), frozen->withheld.end(), request) == frozen->withheld.end())
      frozen->withheld.push_back(request);
  });
  testbed::HallStandIn* hall = LaunchHeadlessPlayer(SECOND, 1, SCALE);
  ASSERT_NE(nullptr, hall);
  // Four request time-outs (the table's request and three asks for the data) of ten seconds
  // each, the pauses and the box on the client's fast clock: far less than this.
  EXPECT_NE(-1, WaitForExit(*hall, 180000)) << "the client did not end";

  // The first request left unanswered is the table's own; after it the client asks for the
  // table's data three times and asks nothing else of the table.
  std::vector<std::pair<DWORD, DWORD>> withheld;
  {
    std::lock_guard<std::mutex> g(frozen->lock);
    withheld = frozen->withheld;
  }
  ASSERT_FALSE(withheld.empty()) << "the server froze before the client asked anything";
  EXPECT_GT(withheld[0].second, 220000u) << "the first unanswered request was " << withheld[0].second;
  int asks = 0;
  std::vector<DWORD> tableRequests;
  for (size_t i = 1; i < withheld.size(); ++i) {
    if (withheld[i].second == testbed::REQ_GAME_DATA) ++asks;
    if (withheld[i].second > 220000) tableRequests.push_back(withheld[i].second);
  }
  EXPECT_EQ(3, asks);
  EXPECT_TRUE(tableRequests.empty()) << tableRequests.size() << " table requests, the first " << tableRequests.front();
  const std::string log = ClientLog();
  EXPECT_TRUE(Contains(log, "the table's data did not come: the game ends")) << log;
}

// The server's round results end the game in the middle of a hand: the client closes its own
// connection and shows them in a box that ends the game. The banker's client, whose turn comes
// once the hand is dealt, makes no request of the table into the closed connection: its countdown
// and managed play stop, and its log says why once.
TEST_F(TableFlowProcessTest, RoundResultsMidHandStopTheTablesRequests) {
  // The box's minute goes by in six seconds on the client's clock.
  constexpr int SCALE = 10;
  StartTableServer(0);
  m_env.Set("PXQD_CLOCK_SCALE", std::to_string(SCALE));
  testbed::HallStandIn* hall = LaunchPlayer(FIRST);
  m_env.Unset("PXQD_CLOCK_SCALE");
  ASSERT_NE(nullptr, hall);
  ASSERT_TRUE(Server().Core().MakeReady(FIRST.userId));
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(ROOM, TABLE); })) << "no hand was dealt";
  // The text at +32: the message, '|', the results page.
  const std::string text = "本局比赛结束|http://127.0.0.1:1/results";
  testbed::Bytes results(32 + text.size() + 1, 0);
  std::memcpy(results.data() + 32, text.data(), text.size());
  ASSERT_EQ(1, Server().Core().NotifyTable(ROOM, TABLE, testbed::NTF_ROUND_RESULTS, results));
  // The box's count-down closes the game.
  EXPECT_EQ(0, WaitForExit(*hall)) << "the client did not end";
  const std::string log = ClientLog();
  EXPECT_TRUE(Contains(log, "the connection to the game server is gone: the table makes no more requests")) << log;
  EXPECT_FALSE(Contains(log, "a table request was refused")) << log;
  EXPECT_FALSE(Contains(log, "a table request was not sent")) << log;
}

// A player who has started is named in the chat as the player list names him, with his nickname.
TEST_F(TableFlowProcessTest, APlayerWhoStartedIsNamedWithHisNickname) {
  const Player nicknamed{4003, 2, "王小二", "二哥"};
  StartTableServer(0);
  ASSERT_NE(nullptr, LaunchPlayer(nicknamed));
  AutomationClient& ui = *m_uis[0];
  testbed::PlayerStartedNote started;
  started.id = testbed::Identity{nicknamed.userId, ROOM, TABLE, nicknamed.chair};
  const testbed::BodyData body = started.Write();
  ASSERT_EQ(1, Server().Core().NotifyTable(ROOM, TABLE, testbed::NTF_PLAYER_STARTED, testbed::Bytes(body.begin(), body.end())));
  const std::string line = std::string(nicknamed.name) + "[" + nicknamed.nickname + "] 已经开始";
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(ui), line); }, WAIT_MS)) << ChatText(ui);
}

// In a room whose options have bits 6 and 7 a player who never presses start is asked to leave
// when the count-down of his entry runs out, and the game ends; he never got ready.
TEST_F(TableFlowProcessTest, APlayerWhoNeverStartsIsSentAwayInAKickRoom) {
  // The 120 seconds go by in three on the client's clock.
  constexpr int SCALE = 40;
  StartTableServer(0);
  testbed::RoomRules kickRoom;
  kickRoom.kicksIdlePlayers = true;
  Server().Core().SetRoomRules(ROOM, kickRoom);
  m_env.Set("PXQD_CLOCK_SCALE", std::to_string(SCALE));
  testbed::HallStandIn* hall = LaunchPlayer(SECOND, (1 << 6) | (1 << 7));
  m_env.Unset("PXQD_CLOCK_SCALE");
  ASSERT_NE(nullptr, hall);
  EXPECT_EQ(0, WaitForExit(*hall)) << "the client was not sent away";
  testbed::HallEvent report;
  EXPECT_TRUE(hall->WaitForEvent("exit-report", 0, &report)) << "the hall heard nothing";
  EXPECT_TRUE(RequestsOf(testbed::REQ_READY).empty());
  EXPECT_TRUE(RequestsOf(testbed::REQ_READY_CHECKED).empty());
  EXPECT_TRUE(Contains(ClientLog(), "did not start in time")) << ClientLog();
  EXPECT_EQ(0, Server().Core().TableUsers(ROOM, TABLE)[SECOND.chair]) << "the player left his chair";
}

// The start button, clicked where it stands (in the middle of the table, six sevenths down),
// gets the player ready in his room's way: with the silver test where the room's options have
// bits 6 and 7, with the plain request elsewhere. The server tells only the others; the
// player's own chat says that he has started.
struct StartCase {
  const char* name;
  int roomOptions;
  DWORD request;
  DWORD notSent;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartButtonProcessTest : public TableFlowProcessTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartButtonProcessTest, TheStartButtonSendsTheRoomsReadyRequest) {
  const StartCase& c = GetParam();
  StartTableServer(0);
  LaunchPlayer(SECOND, c.roomOptions);
  AutomationClient& ui = *m_uis[0];
  const std::optional<ShownWindow> table =
      ui.WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, WAIT_MS);
  ASSERT_TRUE(table);
  const int x = table->CenterX(), y = table->top + 6 * (table->bottom - table->top) / 7;
  const int session = SessionOf(SECOND.userId);
  auto sent = [&](DWORD code) {
    int n = 0;
    for (const Traffic::Item& i : RequestsOf(code)) n += i.session == session ? 1 : 0;
    return n;
  };
  // The button shows once the table has started; until then a click there does nothing.
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] {
        ui.Click(x, y);
        return AutomationClient::WaitUntil([&] { return sent(c.request) > 0; }, 500);
      },
      WAIT_MS))
      << "no ready request";
  const std::string started = std::string(SECOND.name) + " 已经开始";
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(ui), started); }, WAIT_MS)) << ChatText(ui);
  EXPECT_EQ(0, sent(c.notSent));
}

INSTANTIATE_TEST_SUITE_P(Rooms, StartButtonProcessTest,
                         ::testing::Values(StartCase{"Plain", 0, testbed::REQ_READY, testbed::REQ_READY_CHECKED},
                                           StartCase{"OnlyBitSix", 1 << 6, testbed::REQ_READY, testbed::REQ_READY_CHECKED},
                                           StartCase{"SilverChecked", (1 << 6) | (1 << 7), testbed::REQ_READY_CHECKED,
                                                     testbed::REQ_READY}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Two players, each launched as the play command launches him (a hall stand-in program of his own
// given only his name and chair, headless), at one server: the second sits down in a computer
// player's chair while the first one's first hand runs. Each is the user his name makes. The
// second follows that hand as an onlooker of his chair (the wall, the hands face down, the clock,
// no system bar) and is charged nothing for it; the computer player plays it to its end on its
// own account. He is no onlooker all the same: no see-hand button, and a click where an
// onlooker's stands asks nobody to show him his own tiles. The hand's end stays on his table
// before the start button comes, never under it. Then both play the next hand, the second with a
// player's table (the system bar, no see-hand button), and the first player's chat names the
// second when he starts. The server's hand log books each hand to the players who played it, and
// each account holds just the silver of its player's own hands.
TEST_F(TableFlowProcessTest, TwoPlayersLaunchedAsThePlayCommandDoesEachPlayAndPayOnlyTheirOwnHands) {
  constexpr int PLAY_ROOM = 1;  // the hall's own room and table
  constexpr int PLAY_TABLE = 0;
  std::mutex logLock;
  std::vector<json> handLog;
  std::vector<std::string> tableEvents;
  testbed::ServerConfig config;
  config.clock = [this] { return m_now.load(); };
  config.tableGames = [&](int32_t room, int32_t table) {
    testbed::TableConfig tableConfig;
    tableConfig.seed = 5;
    auto game = std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, [&](const std::string& line) {
      std::lock_guard<std::mutex> g(logLock);
      handLog.push_back(json::parse(line));
    });
    game->SetEventLog([&](const std::string& line) {
      std::lock_guard<std::mutex> g(logLock);
      tableEvents.push_back(line);
    });
    return game;
  };
  // The accounts where a server that the play command started keeps them, so that the halls
  // write the players' names there as they do on the player's machine.
  const std::string accounts = m_dir.File("data/pxqd-server/accounts.db");
  ASSERT_TRUE(StartServer(
      std::move(config),
      [this](testbed::GameServer& server) {
        server.SetRequestObserver(
            [this](const testbed::Request& r, const testbed::Reply& reply) { m_traffic.AddRequest(r, reply, m_now.load()); });
      },
      accounts));
  const std::string port = std::to_string(Server().Port());

  // The clients count their turns down twenty times as fast; the server's clock moves as the test
  // lets it, ten times as fast while the hands are played.
  const int first = testbed::UserIdForName("alice");
  const int second = testbed::UserIdForName("friend");
  ASSERT_NE(first, second);
  auto launch = [&](const std::string& name, int chair, int hands, const std::string& automation,
                    const std::string& steps) {
    const std::string hall = m_dir.File("hall-" + name);
    testsupport::Program::Options options;
    options.outputPath = hall + ".out";
    options.errorPath = hall + ".err";
    options.environment = {{"PXQD_HEADLESS_HANDS", std::to_string(hands)},
                           {"PXQD_HEADLESS_TICK_MS", "50"},
                           {"PXQD_AUTOMATION", automation.empty() ? std::nullopt : std::optional(automation)},
                           {"PXQD_TABLE_STEPS", steps.empty() ? std::nullopt : std::optional(steps)},
                           {"PXQD_TABLE_STEPS_PICTURES", "0"}};
    // The play command's hall arguments: no user id, the name and the chair.
    return std::make_unique<testsupport::Program>(
        std::vector<std::string>{PXQD_HALL_PROGRAM, "--hall-dir", hall, "--server", "127.0.0.1", "--port", port,
                                 "--player", name, "--chair", std::to_string(chair), "--log", hall + ".log", "--client",
                                 std::string(PXQD_BIN_DIR) + "/pxqd"},
        options);
  };
  auto results = [&] {
    std::lock_guard<std::mutex> g(logLock);
    std::vector<json> out;
    for (const json& e : handLog)
      if (e.value("ev", "") == "result") out.push_back(e);
    return out;
  };
  auto showHalls = [&] {
    std::string text;
    for (const char* name : {"alice", "friend"}) {
      text += std::string("--- hall of ") + name + " ---\n" + testsupport::TempDir::Read(m_dir.File(std::string("hall-") + name + ".err"));
    }
    return text;
  };

  const std::string firstUi = m_dir.File("ui-alice.sock");
  std::unique_ptr<testsupport::Program> alice = launch("alice", 0, 2, firstUi, "");
  ASSERT_TRUE(alice->Started());
  // The first player gets ready by himself; the computer players join him and the hand is dealt.
  ASSERT_TRUE(RunServerUntil([&] { return Server().Core().TablePlaying(PLAY_ROOM, PLAY_TABLE); })) << showHalls();
  EXPECT_EQ(first, Server().Core().TableUsers(PLAY_ROOM, PLAY_TABLE)[0]) << "the first player is the user of his name";

  // The server's clock stands while the second player comes, so that the hand is still running
  // when he sits down.
  const std::string joinerUi = m_dir.File("ui-friend.sock");
  const std::string joinerSteps = m_dir.File("steps-friend");
  std::unique_ptr<testsupport::Program> joiner = launch("friend", 2, 1, joinerUi, joinerSteps);
  ASSERT_TRUE(joiner->Started());
  ASSERT_TRUE(testsupport::WaitFor([&] { return Server().Core().PlayersAtTables() == 2; })) << showHalls();
  ASSERT_TRUE(Server().Core().TablePlaying(PLAY_ROOM, PLAY_TABLE)) << "he came between hands";
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(testbed::MahjongTableGame::BOT_USER_BASE - 2, Server().Core().TableUsers(PLAY_ROOM, PLAY_TABLE)[2])
      << "the computer player plays the running hand on";

  // While he watches the running hand, a click where an onlooker's see-hand button stands (50
  // pixels in, 16 up from the table's bottom) asks nothing: the hand's chair is his own.
  AutomationClient watcher(joinerUi);
  ASSERT_TRUE(watcher.Connect(WAIT_MS));
  ASSERT_TRUE(testsupport::WaitFor([&] {
    std::ifstream in(joinerSteps + "/steps.txt");
    for (std::string line; std::getline(in, line);)
      if (Contains(line, " playing=1 ") && Contains(line, " tiles3=200.")) return true;
    return false;
  })) << "his table never showed the running hand";
  const std::optional<ShownWindow> joinerTable =
      watcher.WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, WAIT_MS);
  ASSERT_TRUE(joinerTable);
  const int joinerSession = SessionOf(second);
  ASSERT_GE(joinerSession, 0);
  auto askedToSee = [&] {
    for (const Traffic::Item& i : RequestsOf(testbed::REQ_SEE_HAND))
      if (i.session == joinerSession) return true;
    return false;
  };
  ASSERT_TRUE(watcher.Click(joinerTable->left + 50, joinerTable->bottom - 16));
  // The server's clock stands, so the hand still runs while the click is taken: an onlooker's
  // button would send its request at once.
  EXPECT_FALSE(AutomationClient::WaitUntil(askedToSee, 1500)) << "the player who sat out asked to see his own hand";
  ASSERT_TRUE(Server().Core().TablePlaying(PLAY_ROOM, PLAY_TABLE));

  // The first hand ends and the second is dealt to both players: the first player's chat names
  // the second as he starts.
  ASSERT_TRUE(RunServerUntil([&] { return results().size() == 1 && Server().Core().TablePlaying(PLAY_ROOM, PLAY_TABLE); }))
      << showHalls();
  EXPECT_EQ((std::array<int32_t, 4>{first, testbed::MahjongTableGame::BOT_USER_BASE - 1, second,
                                     testbed::MahjongTableGame::BOT_USER_BASE - 3}),
            Server().Core().TableUsers(PLAY_ROOM, PLAY_TABLE));
  AutomationClient ui(firstUi);
  ASSERT_TRUE(ui.Connect(WAIT_MS));
  const std::string started = "friend 已经开始";
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return Contains(ChatText(ui), started); }, WAIT_MS)) << ChatText(ui);
  EXPECT_FALSE(Contains(ChatText(ui), "> 已经开始")) << "a start without a name: " << ChatText(ui);

  // Both play on to the end: the first player his two hands, the second the one he sat in for.
  ASSERT_TRUE(RunServerUntil([&] { return alice->Ended() && joiner->Ended(); }, 200)) << showHalls();
  EXPECT_EQ(0, alice->WaitForExit(0));
  EXPECT_EQ(0, joiner->WaitForExit(0));
  // Two players may claim one discard at once: the one whose claim loses the race is refused, and
  // the table says so. Every refusal a player counts must be such a lost claim of his chair in a
  // hand he played; anything else is a request the client should not have made.
  auto claimsLost = [&](int chair, int fromHand) {
    std::lock_guard<std::mutex> g(logLock);
    int lost = 0;
    for (const std::string& line : tableEvents) {
      int hand = 0;
      const bool inHand = std::sscanf(line.c_str(), "table %*d-%*d hand %d:", &hand) == 1 && hand >= fromHand;
      lost += inHand && Contains(line, ": chair " + std::to_string(chair) + "'s ") && Contains(line, " is refused: ") ? 1 : 0;
    }
    return lost;
  };
  auto tableEventText = [&] {
    std::lock_guard<std::mutex> g(logLock);
    std::string text = "--- the table's events ---\n";
    for (const std::string& line : tableEvents) text += line + "\n";
    return text;
  };
  EXPECT_TRUE(Contains(alice->Output(), "hands 2 refused " + std::to_string(claimsLost(0, 1)) + "\n"))
      << alice->Output() << tableEventText();
  EXPECT_TRUE(Contains(joiner->Output(), "hands 1 refused " + std::to_string(claimsLost(2, 2)) + "\n"))
      << joiner->Output() << "\n(a hand sat out is not his)\n" << tableEventText();

  // Nor did he ask later.
  EXPECT_FALSE(askedToSee());

  // While he waited the second player's table showed the running hand: the wall and the hands,
  // his own chair's face down, without the system bar and without a see-hand button; the first
  // settlement he saw was of his own hand. The hand he sat out ended on his table with the hands
  // laid open (the one in his chair too), never under the start button, and the table was
  // cleared, as a closed settlement clears it, before his own hand was dealt. In his own hand he
  // had a player's table: the system bar, no see-hand button. (Playing by himself he presses the
  // start button in the frame it comes up, so no picture shows it.)
  const std::string stepsText = testsupport::TempDir::Read(joinerSteps + "/steps.txt");
  std::istringstream stepsFile(stepsText);
  // Each picture's line in turn: 0 the hand he sat out, 1 between the hands, 2 his own hand.
  int phase = 0;
  bool waitingTableShown = false;
  int settlements = 0;
  int satOutLines = 0, ownLines = 0;
  std::vector<std::string> between;
  // The first picture of each phase whose controls are not as they should be.
  std::string satOutWrong, betweenWrong, ownWrong;
  auto note = [](std::string& first, const std::string& line) {
    if (first.empty()) first = line;
  };
  for (std::string line; std::getline(stepsFile, line);) {
    if (Contains(line, "dialog settlement open")) ++settlements;
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    const std::string state = line + " ";
    const bool playing = Contains(state, " playing=1 ");
    if (phase == 0 && !playing) phase = 1;
    if (phase == 1 && playing) phase = 2;
    if (phase == 0) {
      ++satOutLines;
      waitingTableShown = waitingTableShown || (!Contains(state, " wall=0 ") && Contains(state, " tiles3=200."));
      if (!Contains(state, " system=0 ") || !Contains(state, " seehand=0 ") || !Contains(state, " start=0 "))
        note(satOutWrong, line);
    } else if (phase == 1) {
      between.push_back(state);
      if (Contains(state, " start=1 ") && Contains(state, " mark=1 ")) note(betweenWrong, line);
    } else if (settlements == 0) {
      ++ownLines;
      if (!Contains(state, " system=1 ") || !Contains(state, " seehand=0 ")) note(ownWrong, line);
    }
  }
  EXPECT_TRUE(waitingTableShown) << stepsText;
  EXPECT_GT(satOutLines, 0) << stepsText;
  EXPECT_GT(ownLines, 0) << stepsText;
  EXPECT_EQ("", satOutWrong) << "the hand he sat out: a system bar, a see-hand or a start button";
  EXPECT_EQ("", betweenWrong) << "the start button over the winner's mark";
  EXPECT_EQ("", ownWrong) << "his own hand without a player's bars";
  ASSERT_FALSE(between.empty()) << stepsText;
  EXPECT_FALSE(Contains(between.front(), " hand3=0 ") || Contains(between.front(), " tiles3=200"))
      << "the hand's end is not laid open: " << between.front();
  EXPECT_TRUE(Contains(between.back(), " mark=0 ") && Contains(between.back(), " hand3=0 ") &&
              Contains(between.back(), " river0=- "))
      << "the table was not cleared before his own hand: " << between.back();
  EXPECT_EQ(1, settlements) << "only the hand he played has a settlement for him";

  // The hand log books the first hand to the computer player in the second player's chair and
  // the second hand to him; each account holds only its own hands' silver.
  const std::vector<json> booked = results();
  ASSERT_GE(booked.size(), 2u);
  const std::vector<int> firstHand = booked[0].at("users").get<std::vector<int>>();
  const std::vector<int> secondHand = booked[1].at("users").get<std::vector<int>>();
  EXPECT_EQ((std::vector<int>{first, testbed::MahjongTableGame::BOT_USER_BASE - 1,
                              testbed::MahjongTableGame::BOT_USER_BASE - 2, testbed::MahjongTableGame::BOT_USER_BASE - 3}),
            firstHand);
  EXPECT_EQ((std::vector<int>{first, testbed::MahjongTableGame::BOT_USER_BASE - 1, second,
                              testbed::MahjongTableGame::BOT_USER_BASE - 3}),
            secondHand);
  int64_t firstOwes = 0, secondOwes = 0;
  for (const json& r : booked) {
    const std::vector<int> users = r.at("users").get<std::vector<int>>();
    const std::vector<int> silver = r.at("silver").get<std::vector<int>>();
    for (size_t c = 0; c < 4 && c < users.size() && c < silver.size(); ++c) {
      firstOwes += users[c] == first ? silver[c] : 0;
      secondOwes += users[c] == second ? silver[c] : 0;
    }
  }
  testbed::Account a, b;
  ASSERT_TRUE(Server().Core().FindAccount(first, &a));
  ASSERT_TRUE(Server().Core().FindAccount(second, &b));
  EXPECT_EQ(10000 + firstOwes, a.silver);
  EXPECT_EQ(10000 + secondOwes, b.silver);
  // Both named as the play command named them, on the machine of the server.
  EXPECT_EQ("alice", a.name);
  EXPECT_EQ("friend", b.name);
}

}  // namespace
