// Two players at one table, each in a pxqd process of his own launched by a hall stand-in
// against a game server of the test's own, headless. The test looks at the clients' windows and
// clicks in them through their automation sockets, as a player would: the names of the other
// player, the leave request and its answer, the pace of a player's turns once the others let him
// go, what a hand left at a table of computer players costs, a player who left as a client that
// comes back into the hand shows him, a peng offer that outlasts the draw a client sends for the
// absent next chair, a chat face, and an onlooker's request to see the tiles. The
// server's clock is the test's: a hand, once dealt, stays in its first turns until the test is
// done with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Process.h"
#include "platform/user/User.h"
#include "testbed/hall/HallStandIn.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ProtocolCodes.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableCodes.h"
#include "testbed/table/WallScript.h"
#include "tests/support/AutomationClient.h"
#include "tests/support/ClientTableFixture.h"
#include "tests/support/ScriptedClient.h"
#include "tests/support/WaitFor.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using testsupport::AutomationClient;
using testsupport::ShownWindow;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;
constexpr int SEEN_MS = testsupport::PROCESS_WAIT_MS;
constexpr int ROOM = 12;
constexpr int TABLE = 3;

struct Player {
  int userId;
  int chair;
  const char* name;  // GBK
};

const Player ASKER{3001, 0, "张三丰"};
const Player ANSWERER{3002, 1, "李四娘"};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TableProcessTest : public testsupport::ClientTableFixture {
 protected:
  void SetUp() override {
    ClientTableFixture::SetUp();
    testbed::ServerConfig config;
    config.clock = [this] { return m_now.load(); };
    testbed::TableConfig tableConfig;
    tableConfig.seed = 11;
    tableConfig.botReadyMs = 100;
    Configure(tableConfig);
    config.tableGames = [tableConfig, log = m_handLog](int32_t room, int32_t table) {
      return std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig, [log](const std::string& line) {
        std::lock_guard<std::mutex> g(log->lock);
        log->lines.push_back(line);
      });
    };
    ASSERT_TRUE(StartServer(std::move(config)));
  }
  // A fixture's changes to the server's tables.
  virtual void Configure(testbed::TableConfig&) {}

  // Launches a client for the player and waits until it sits at the table (or watches his chair,
  // for an onlooker); its automation socket is connected.
  AutomationClient& Launch(const Player& p, bool lookOn = false) {
    testbed::HallOptions options =
        ClientOptions("pxqd", ROOM, TABLE, p.chair, p.userId, "hall" + std::to_string(p.userId));
    if (!m_clientPath.empty()) options.clientPath = m_clientPath;
    options.playerName = p.name;
    options.lookOn = lookOn ? 1 : 0;
    options.room.options = m_roomOptions;
    if (m_hallSharesNames) options.accountsPath = m_dir.File("accounts.db");
    // The hall's pictures (the chat faces among them), as the game data made them.
    std::error_code error;
    std::filesystem::create_directories(options.hallDir, error);
    std::filesystem::copy(std::string(PXQD_BIN_DIR) + "/../hall/Share", options.hallDir + "/Share",
                          std::filesystem::copy_options::recursive, error);
    const std::string socket = m_dir.File("ui" + std::to_string(p.userId) + ".sock");
    m_env.Set("PXQD_AUTOMATION", socket);
    testbed::HallStandIn* hall = ClientTableFixture::Launch(options);
    m_env.Unset("PXQD_AUTOMATION");
    EXPECT_TRUE(hall != nullptr && hall->WaitForEvent("session-sent", WAIT_MS));
    m_uis.push_back(std::make_unique<AutomationClient>(socket));
    EXPECT_TRUE(m_uis.back()->Connect(SEEN_MS)) << "the client serves no automation socket";
    EXPECT_TRUE(AutomationClient::WaitUntil(
        [&] {
          if (!lookOn) return Server().Core().TableUsers(ROOM, TABLE)[p.chair] == p.userId;
          const std::vector<int32_t> onlookers = Server().Core().TableOnlookers(ROOM, TABLE);
          return std::find(onlookers.begin(), onlookers.end(), p.userId) != onlookers.end();
        },
        SEEN_MS))
        << "the client did not sit down";
    return *m_uis.back();
  }

  // Both players get ready; the test's clock lets the computer players get ready too and the
  // hand be dealt, and then stands still.
  // `alone`: the asker is the one player at the table, with the computer players.
  void DealAHand(bool alone = false) {
    ASSERT_TRUE(Server().Core().MakeReady(ASKER.userId));
    if (!alone) {
      ASSERT_TRUE(Server().Core().MakeReady(ANSWERER.userId));
    }
    ASSERT_TRUE(AutomationClient::WaitUntil(
        [&] {
          m_now += 1000;
          Server().Core().RunDueTimers();
          return Server().Core().TablePlaying(ROOM, TABLE);
        },
        SEEN_MS))
        << "no hand was dealt";
  }

  // The texts of the client's chat display (the one rich-edit window).
  static std::string ChatText(AutomationClient& ui) {
    for (const ShownWindow& w : ui.Windows()) {
      std::string cls = w.className;
      for (char& c : cls) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (cls.find("RICHEDIT") != std::string::npos && w.visible) return ui.Text(w.handle);
    }
    return {};
  }
  static bool ChatShows(AutomationClient& ui, const std::string& part) {
    return AutomationClient::WaitUntil([&] { return Contains(ChatText(ui), part); }, SEEN_MS);
  }
  // The first column of the client's player list.
  static std::vector<std::string> PlayerRows(AutomationClient& ui) {
    for (const ShownWindow& w : ui.Windows()) {
      if (w.className == "SysListView32" && w.visible) {
        std::vector<std::string> rows = ui.Rows(w.handle, 0);
        if (!rows.empty()) return rows;
      }
    }
    return {};
  }

  // A label of a pop-up that slides up from the bottom, once the pop-up stands at its full
  // height (so that a click at the label's place still finds it there).
  static std::optional<ShownWindow> PopupLabel(AutomationClient& ui, const std::string& label, int fullHeight,
                                               int limitMs = SEEN_MS) {
    std::optional<ShownWindow> found;
    AutomationClient::WaitUntil(
        [&] {
          const std::vector<ShownWindow> windows = ui.Windows();
          for (const ShownWindow& w : windows) {
            if (!w.visible || w.text != label) continue;
            for (const ShownWindow& popup : windows) {
              if (popup.handle == w.parent && popup.bottom - popup.top == fullHeight) {
                found = w;
                return true;
              }
            }
          }
          return false;
        },
        limitMs);
    return found;
  }

  // The asker closes his window in the middle of the hand and asks to leave; the answerer agrees
  // in his pop-up, the two computer players after their pause on the server's clock, and the
  // asker, let go by everyone, closes his window without the box that would cost him silver.
  void LetTheAskerGo(AutomationClient& asker, AutomationClient& answerer) {
    ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
    std::optional<ShownWindow> ask = asker.WaitForWindow(testsupport::VisibleWithText("请求退出(2)"), SEEN_MS);
    ASSERT_TRUE(ask) << "the leave dialog did not come up";
    ASSERT_TRUE(asker.Click(*ask));
    std::optional<ShownWindow> agree = PopupLabel(answerer, "同意", 105);
    ASSERT_TRUE(agree) << "no answer pop-up";
    ASSERT_TRUE(answerer.Click(*agree));
    const std::string agreed = std::string("答应") + ASKER.name + "的退出请求";
    auto agreements = [&] {
      const std::string chat = ChatText(asker);
      int n = 0;
      for (size_t at = chat.find(agreed); at != std::string::npos; at = chat.find(agreed, at + 1)) ++n;
      return n;
    };
    ASSERT_TRUE(AutomationClient::WaitUntil(
        [&] {
          m_now += 100;
          Server().Core().RunDueTimers();
          return agreements() == 3;
        },
        SEEN_MS))
        << ChatText(asker);
    ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
    EXPECT_EQ(0, WaitForExit(*m_halls[0])) << "the window did not close";
    ASSERT_TRUE(Server().Core().TablePlaying(ROOM, TABLE));
  }

  // Both clients list both humans by name.
  static void ExpectBothNamesListed(AutomationClient& first, AutomationClient& second) {
    for (AutomationClient* ui : {&first, &second}) {
      std::vector<std::string> rows;
      const bool both = AutomationClient::WaitUntil(
          [&] {
            rows = PlayerRows(*ui);
            int found = 0;
            for (const std::string& row : rows) found += row == ASKER.name || row == ANSWERER.name ? 1 : 0;
            return found == 2;
          },
          SEEN_MS);
      std::string shown;
      for (const std::string& row : rows) shown += "[" + row + "]";
      EXPECT_TRUE(both) << (ui == &first ? "first" : "second") << " client lists " << shown;
    }
  }

  // A program folder of the client's own, as the long run gives each client: the game's ini is
  // written beside the executable, so the build's own must stay untouched. The executable is
  // linked (or copied) and the ini files copied; the rest are links to the build's program folder.
  // Answers the executable's path.
  std::string OwnProgramFolder() {
    namespace fs = std::filesystem;
    const fs::path folder = m_dir.File("program");
    std::error_code error;
    fs::create_directories(folder, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(PXQD_BIN_DIR)) {
      const fs::path target = folder / entry.path().filename();
      if (entry.path().filename() == "pxqd") {
        fs::create_hard_link(entry.path(), target, error);
        if (error) fs::copy_file(entry.path(), target, error);
      } else if (entry.path().extension() == ".ini") {
        fs::copy_file(entry.path(), target, error);
      } else {
        fs::create_directory_symlink(entry.path(), target, error);
      }
      EXPECT_FALSE(error) << target << ": " << error.message();
    }
    return (folder / "pxqd").string();
  }

  static testbed::Account AccountOf(TableProcessTest& test, int32_t userId) {
    testbed::Account account;
    EXPECT_TRUE(test.Server().Core().FindAccount(userId, &account)) << "user " << userId;
    return account;
  }
  // The hand is over and settled: the hand log's last line is its result, which books the player's
  // chair to him, and his silver and score moved by it from what they were before.
  void ExpectTheHandSettledFor(const Player& p, const testbed::Account& before) {
    EXPECT_FALSE(Server().Core().TablePlaying(ROOM, TABLE));
    std::string line;
    {
      std::lock_guard<std::mutex> g(m_handLog->lock);
      ASSERT_FALSE(m_handLog->lines.empty());
      line = m_handLog->lines.back();
    }
    const nlohmann::json last = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(last.is_object()) << line;
    ASSERT_EQ("result", last.value("ev", "")) << line;
    EXPECT_EQ(p.userId, last["users"][p.chair].get<int>()) << line;
    const testbed::Account after = AccountOf(*this, p.userId);
    EXPECT_EQ(before.silver + last["silver"][p.chair].get<int64_t>(), after.silver) << line;
    EXPECT_EQ(before.score + last["points"][p.chair].get<int64_t>(), after.score) << line;
  }

  // The tables' hand log, as JSON lines; the server writes to it until it stops.
  struct HandLog {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<HandLog> m_handLog = std::make_shared<HandLog>();
  // The path of the client program the next launch starts; the build's when empty.
  std::string m_clientPath;
  // The room's options as the hall gives them, and whether the hall tells the server its
  // player's name.
  int m_roomOptions = 0;
  bool m_hallSharesNames = true;
  std::atomic<int64_t> m_now{1'700'000'000'000};
  std::vector<std::unique_ptr<AutomationClient>> m_uis;
};

// Every client lists every human at the table by name, whoever sat down first.
TEST_F(TableProcessTest, EveryClientNamesTheOtherHuman) {
  AutomationClient& first = Launch(ASKER);
  AutomationClient& second = Launch(ANSWERER);
  ExpectBothNamesListed(first, second);
}

// In a room with option bit 6 the clients send their own player records when they enter, and the
// names come from those, without the hall's help.
TEST_F(TableProcessTest, InARoomWithOptionBitSixTheNamesComeFromTheClientsRecords) {
  m_roomOptions = 1 << 6;
  m_hallSharesNames = false;
  AutomationClient& first = Launch(ASKER);
  AutomationClient& second = Launch(ANSWERER);
  ExpectBothNamesListed(first, second);
}

// The answer clicked in the pop-up and the verb the chat lines give it.
struct LeaveAnswer {
  const char* label;
  const char* verb;
};

void PrintTo(const LeaveAnswer& answer, std::ostream* out) {
  *out << (answer.label == std::string("同意") ? "agree" : "refuse");
}

class TwoClientsLeaveTest : public TableProcessTest, public ::testing::WithParamInterface<LeaveAnswer> {};

// The asker closes his window in the middle of a hand and asks for leave with a reason; the
// other player's pop-up shows who asks and why, his answer goes back, and both chats tell the
// outcome while the asker keeps his chair.
TEST_P(TwoClientsLeaveTest, ALeaveRequestIsAnsweredInTheOtherPlayersPopup) {
  AutomationClient& asker = Launch(ASKER);
  AutomationClient& answerer = Launch(ANSWERER);
  DealAHand();
  ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
  std::optional<ShownWindow> ask = asker.WaitForWindow(testsupport::VisibleWithText("请求退出(2)"), SEEN_MS);
  ASSERT_TRUE(ask) << "the leave dialog did not come up";
  std::optional<ShownWindow> reason = asker.WaitForWindow(
      [&](const ShownWindow& w) { return w.visible && w.parent == ask->parent && w.className == "Edit"; }, SEEN_MS);
  ASSERT_TRUE(reason);
  ASSERT_TRUE(asker.Click(*reason));
  ASSERT_TRUE(asker.Type(reinterpret_cast<const char*>(u8"家里有事")));
  ASSERT_TRUE(AutomationClient::WaitUntil([&] { return asker.Text(reason->handle) == "家里有事"; }, SEEN_MS));
  ASSERT_TRUE(asker.Click(*ask));
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] { return !asker.WaitForWindow(testsupport::VisibleWithText("请求退出(2)"), 0); }, SEEN_MS))
      << "the leave dialog stayed";

  // The pop-up slides up: its labels are clicked once it stands at its full height.
  // The pop-up is 200 x 105 pixels at 96 pixels per inch.
  std::optional<ShownWindow> answer = PopupLabel(answerer, GetParam().label, 105);
  ASSERT_TRUE(answer) << "no answer pop-up";
  const std::vector<ShownWindow> windows = answerer.Windows();
  auto inPopup = [&](const std::string& text) {
    for (const ShownWindow& w : windows) {
      if (w.parent == answer->parent && w.text == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(inPopup(ASKER.name)) << "the pop-up does not name the asker";
  EXPECT_TRUE(inPopup("家里有事")) << "the pop-up does not show the reason";
  ASSERT_TRUE(answerer.Click(*answer));

  const std::string outcome = std::string(ANSWERER.name) + GetParam().verb + ASKER.name + "的退出请求";
  EXPECT_TRUE(ChatShows(answerer, std::string(ASKER.name) + "请求退出"));
  EXPECT_TRUE(ChatShows(answerer, outcome)) << ChatText(answerer);
  EXPECT_TRUE(ChatShows(asker, std::string(ASKER.name) + "请求退出"));
  EXPECT_TRUE(ChatShows(asker, outcome)) << ChatText(asker);
  EXPECT_EQ(ASKER.userId, Server().Core().TableUsers(ROOM, TABLE)[ASKER.chair]);
}

INSTANTIATE_TEST_SUITE_P(AgreeOrRefuse, TwoClientsLeaveTest,
                         ::testing::Values(LeaveAnswer{"同意", "答应"}, LeaveAnswer{"拒绝", "拒绝"}),
                         [](const ::testing::TestParamInfo<LeaveAnswer>& info) {
                           return info.index == 0 ? std::string("Agree") : std::string("Refuse");
                         });

// A player alone with three computer players asks for leave in the middle of a hand: each of
// them answers in his chat after its pause, and once all three agreed his window closes without
// the box that would cost him silver. Nobody is left at the table, and the hand is played to its
// end at once: he pays what his chair lost in it, as a player let go who has others with him.
TEST_F(TableProcessTest, AtATableOfComputersALeaveRequestLetsThePlayerGo) {
  Launch(ASKER);
  AutomationClient& asker = *m_uis.back();
  ASSERT_NO_FATAL_FAILURE(DealAHand(true));
  const testbed::Account before = AccountOf(*this, ASKER.userId);
  ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
  std::optional<ShownWindow> ask = asker.WaitForWindow(testsupport::VisibleWithText("请求退出(2)"), SEEN_MS);
  ASSERT_TRUE(ask) << "the leave dialog did not come up";
  ASSERT_TRUE(asker.Click(*ask));
  ASSERT_TRUE(ChatShows(asker, std::string(ASKER.name) + "请求退出"));
  // The computer players answer after their pause on the server's clock.
  const char* computers[3] = {"电脑阿南", "电脑阿西", "电脑阿北"};
  auto allAnswered = [&] {
    const std::string chat = ChatText(asker);
    for (const char* name : computers) {
      if (!Contains(chat, std::string(name) + "答应" + ASKER.name + "的退出请求")) return false;
    }
    return true;
  };
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        m_now += 100;
        Server().Core().RunDueTimers();
        return allAnswered();
      },
      SEEN_MS))
      << ChatText(asker);
  ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
  EXPECT_EQ(0, WaitForExit(*m_halls[0])) << "the window did not close";
  // The client sends its leave without waiting for the answer and may be gone before the server
  // has read it: the server's table is waited for.
  const int64_t leftAt = m_now;
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return Server().Core().TableUsers(ROOM, TABLE)[ASKER.chair] != ASKER.userId;
  })) << "he left the table";
  ExpectTheHandSettledFor(ASKER, before);
  EXPECT_EQ(leftAt, m_now.load());
}

// A player alone with three computer players leaves the hand by force, with the leave dialog's
// button. Nobody is left at the table, and the hand is played to its end at once: he pays what his
// chair lost in it.
TEST_F(TableProcessTest, AtATableOfComputersAPlayerWhoLeavesByForcePaysForTheHand) {
  Launch(ASKER);
  AutomationClient& asker = *m_uis.back();
  ASSERT_NO_FATAL_FAILURE(DealAHand(true));
  const testbed::Account before = AccountOf(*this, ASKER.userId);
  const int64_t leftAt = m_now;
  ASSERT_TRUE(PostMessageA(m_halls[0]->GameWindow(), WM_CLOSE, 0, 0));
  std::optional<ShownWindow> force = asker.WaitForWindow(testsupport::VisibleWithText("强行退出"), SEEN_MS);
  ASSERT_TRUE(force) << "the leave dialog did not come up";
  ASSERT_TRUE(asker.Click(*force));
  EXPECT_EQ(0, WaitForExit(*m_halls[0])) << "the window did not close";
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return Server().Core().TableUsers(ROOM, TABLE)[ASKER.chair] != ASKER.userId;
  })) << "he left the table";
  ExpectTheHandSettledFor(ASKER, before);
  EXPECT_EQ(leftAt, m_now.load());
}

// A table whose turns are short, so that the test's clock plays a hand to its end in few steps:
// three seconds to discard, two to claim, and half a second more before the table acts for a
// silent chair.
class QuickTableProcessTest : public TableProcessTest {
 protected:
  void Configure(testbed::TableConfig& table) override {
    table.discardTimeS = 3;
    table.claimTimeS = 2;
    table.turnGraceMs = 500;
    table.claimGraceMs = 500;
  }
};

// A player whom the others let go in the middle of a hand leaves as a player who left, not as one
// whose connection dropped: nobody's chat says that he dropped out, and once the hand is over the
// other player's chat says that he left the table. His onlooker's window says that he left and
// that looking on has ended, and closes when that box goes.
TEST_F(QuickTableProcessTest, ALeaveByAgreementReachesTheOthersAsALeave) {
  AutomationClient& asker = Launch(ASKER);
  AutomationClient& answerer = Launch(ANSWERER);
  DealAHand();
  const Player watcher{3003, ASKER.chair, "王五"};
  AutomationClient& onlooker = Launch(watcher, true);
  ASSERT_NO_FATAL_FAILURE(LetTheAskerGo(asker, answerer));

  // The table plays his chair to the hand's end; then the others learn that he left the table.
  const std::string left = std::string(ASKER.name) + "离开第" + std::to_string(TABLE + 1) + "桌";
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        m_now += 500;
        Server().Core().RunDueTimers();
        return Contains(ChatText(answerer), left);
      },
      120000))
      << ChatText(answerer);
  const std::string dropped = std::string(ASKER.name) + "断线了!";
  EXPECT_FALSE(Contains(ChatText(answerer), dropped)) << ChatText(answerer);

  // The onlooker reads why his window is about to close, and it closes when the box goes.
  const std::string why = std::string(ASKER.name) + " 已经离开，旁观结束。";
  std::optional<ShownWindow> box = onlooker.WaitForWindow(testsupport::VisibleWithText(why), SEEN_MS);
  ASSERT_TRUE(box) << "the onlooker's window does not say why it closes";
  EXPECT_FALSE(Contains(ChatText(onlooker), dropped)) << ChatText(onlooker);
  std::optional<ShownWindow> ok = onlooker.WaitForWindow(
      [&](const ShownWindow& w) { return w.visible && w.parent == box->parent && w.text == "确定"; }, SEEN_MS);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(onlooker.Click(*ok));
  EXPECT_EQ(0, WaitForExit(*m_halls[2])) << "the onlooker's window stayed";
}

// A table whose count-downs are long (twenty seconds to discard or to claim) beside the steps of
// the test's clock: while the test moves the server's clock through a turn, the clients' own
// count-downs, on their own clocks, are far from running out, so that no client plays a turn in
// another's name after its count-down.
class LongTurnsTableProcessTest : public TableProcessTest {
 protected:
  void Configure(testbed::TableConfig& table) override {
    table.discardTimeS = 20;
    table.claimTimeS = 20;
    table.turnGraceMs = 500;
    table.claimGraceMs = 500;
  }
};

// A player whom the others let go in the middle of a hand is gone, and his turns go on at the
// pace at which the clients play an absent chair: each draw and each discard of his chair reaches
// the other player the wait after his turn began, measured on the server's clock. For the other
// player in chair 1 that wait is 3 seconds and 3 more for each of the two computer players between
// the asker's chair 0 and his own. Nobody plays those turns in the asker's name, and nobody's chat
// says that he dropped out.
TEST_F(LongTurnsTableProcessTest, ThePlayerLetGoIsPlayedAtAnAbsentChairsPace) {
  // What the server sent to and heard from each connection, stamped with the server's clock; kept
  // apart from the test's body, which the server's threads may outlive.
  struct Seen {
    bool request = false;
    int session = 0;
    DWORD code = 0;
    int word0 = 0;  // a request's user id; a draw's or a discard's chair
    int64_t at = 0;
  };
  struct Record {
    std::mutex lock;
    std::vector<Seen> items;
    std::vector<Seen> All() {
      std::lock_guard<std::mutex> g(lock);
      return items;
    }
  };
  auto record = std::make_shared<Record>();
  std::atomic<int64_t>* now = &m_now;
  Server().SetRequestObserver([record, now](const testbed::Request& r, const testbed::Reply&) {
    Seen s{true, r.session, r.code, 0, now->load()};
    if (r.data.size() >= 4) std::memcpy(&s.word0, r.data.data(), 4);
    std::lock_guard<std::mutex> g(record->lock);
    record->items.push_back(s);
  });
  Server().SetNoticeEditor([record, now](int session, DWORD code, testbed::Bytes* body) {
    Seen s{false, session, code, -1, now->load()};
    if (code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN)) {
      if (const auto d = testbed::DrawRecord::Read(*body)) s.word0 = d->chair;
    } else if (code == static_cast<DWORD>(testbed::NTF_TILE_DISCARDED)) {
      if (const auto d = testbed::TileDiscardedNote::Read(*body)) s.word0 = d->chair;
    } else if (code != static_cast<DWORD>(testbed::NTF_TIME_UP)) {
      return;
    }
    std::lock_guard<std::mutex> g(record->lock);
    record->items.push_back(s);
  });

  AutomationClient& asker = Launch(ASKER);
  AutomationClient& answerer = Launch(ANSWERER);
  // The server sees a request after it answered it, so the entry may be seen after the client sat.
  int answererSession = -1;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    for (const Seen& s : record->All()) {
      if (s.request && s.code == testbed::REQ_ENTER && s.word0 == ANSWERER.userId) answererSession = s.session;
    }
    return answererSession > 0;
  })) << "the other player's entry was not seen";
  DealAHand();
  ASSERT_NO_FATAL_FAILURE(LetTheAskerGo(asker, answerer));
  const size_t leftAt = record->All().size();

  // The other player's view of the asker's turns: a draw's turn begins with the discard before it
  // (or the time-up that closed that discard's claims), a discard's with the draw.
  constexpr int64_t WAIT_MS = 9000;
  constexpr int STEP_MS = 100;
  std::vector<int64_t> drawWaits, discardWaits;
  auto measure = [&] {
    drawWaits.clear();
    discardWaits.clear();
    const std::vector<Seen> all = record->All();
    int64_t turnBegan = -1, drawnAt = -1;
    for (size_t i = leftAt; i < all.size(); ++i) {
      const Seen& s = all[i];
      if (s.request || s.session != answererSession) continue;
      const bool his = s.word0 == ASKER.chair;
      const bool drawn = s.code == static_cast<DWORD>(testbed::NTF_TILE_DRAWN);
      const bool discarded = s.code == static_cast<DWORD>(testbed::NTF_TILE_DISCARDED);
      if (drawn && his) {
        if (turnBegan >= 0) drawWaits.push_back(s.at - turnBegan);
        drawnAt = s.at;
      } else if (discarded && his && drawnAt >= 0) {
        discardWaits.push_back(s.at - drawnAt);
      }
      if (discarded || s.code == static_cast<DWORD>(testbed::NTF_TIME_UP)) turnBegan = s.at;
      if (discarded && his) drawnAt = -1;
    }
  };
  // Three of his turns, or as many as the hand has left.
  const bool played = testsupport::WaitFor(
      [&] {
        for (int k = 0; k < 10; ++k) {
          m_now += STEP_MS;
          Server().Core().RunDueTimers();
        }
        measure();
        return discardWaits.size() >= 3 || !Server().Core().TablePlaying(ROOM, TABLE);
      },
      120000, 1);
  ASSERT_TRUE(played);
  measure();
  ASSERT_FALSE(drawWaits.empty()) << "the hand ended before the asker drew again";
  ASSERT_FALSE(discardWaits.empty());
  // A turn that a client began is stamped when its notification went out, which may be a step of
  // the clock after the table started the turn.
  for (int64_t waited : drawWaits) EXPECT_NEAR(waited, WAIT_MS, STEP_MS) << "a draw";
  for (int64_t waited : discardWaits) EXPECT_NEAR(waited, WAIT_MS, STEP_MS) << "a discard";
  for (const Seen& s : record->All()) {
    const bool play =
        s.code == static_cast<DWORD>(testbed::REQ_DRAW) || s.code == static_cast<DWORD>(testbed::REQ_DISCARD);
    const bool inHisName = s.request && play && s.session == answererSession && s.word0 == ASKER.userId;
    EXPECT_FALSE(inHisName) << "the other client played request " << s.code << " in the asker's name";
  }
  EXPECT_FALSE(Contains(ChatText(answerer), std::string(ASKER.name) + "断线了!")) << ChatText(answerer);
}

// A player whom the others let go in the middle of a hand stays listed in his chair to the hand's
// end. The other player's game crashes and he starts it again, back in the running hand: the
// table's data his client gets names the player who left, so its player list shows him and its
// chat line of the hand names him as its banker.
TEST_F(TableProcessTest, AClientBackInAHandAfterALeaveStillNamesThePlayerWhoLeft) {
  AutomationClient& asker = Launch(ASKER);
  AutomationClient& answerer = Launch(ANSWERER);
  DealAHand();
  ASSERT_NO_FATAL_FAILURE(LetTheAskerGo(asker, answerer));
  ASSERT_TRUE(TerminateProcess(m_halls[1]->ClientProcess(), 9));
  ASSERT_TRUE(testsupport::WaitFor([&] { return Server().Core().PlayersAtTables() == 0; }))
      << "the asker's leave or the other player's lost connection was not seen";
  ASSERT_TRUE(Server().Core().TablePlaying(ROOM, TABLE));

  AutomationClient& back = Launch(ANSWERER);
  std::vector<std::string> rows;
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        rows = PlayerRows(back);
        return std::find(rows.begin(), rows.end(), ASKER.name) != rows.end();
      },
      SEEN_MS))
      << "the player list of the client back in the hand: " << rows.size() << " rows";
  EXPECT_TRUE(ChatShows(back, std::string("【第1局】庄：") + ASKER.name)) << ChatText(back);
  EXPECT_TRUE(Server().Core().TablePlaying(ROOM, TABLE));
}

// A table dealt from a scripted wall whose count-downs are long (a minute to discard or to claim)
// beside the steps of the test's clock and the clients' own waits. The computer player in chair 2
// deals and lets a 5 go first; the player in chair 1 plays next, and the asker in chair 0 holds
// two 5s, which nobody else may claim.
class ClaimBeforeAnAbsentChairTableProcessTest : public TableProcessTest {
 protected:
  void Configure(testbed::TableConfig& table) override {
    const char* text =
        "break 40\n"
        "dice 3 4 2 5\n"
        "banker 2\n"
        "hand 2 c5 c1 c9 c19 c29 c32 c33 c34 c35 c36 c26 c27 c28 c17\n"
        "hand 0 c5 c5 c31 c32 c33 c34 c35 c2 c8 c12 c18 c22 c28\n"
        "hand 1 c1 c9 c19 c3 c7 c17 c22 c31 c31 c36 c2 c8 c18\n"
        "hand 3 c11 c12 c13 c14 c15 c16 c23 c24 c25 c21 c21 c21 c27\n"
        "indicator c36\n"
        "play 2 discard c5\n";
    testbed::WallScript script;
    std::vector<int> wall;
    std::string error;
    if (!testbed::ParseWallScript(text, &script, &error) || !testbed::ArrangeWall(script, &wall, &error)) {
      ADD_FAILURE() << error;
      return;
    }
    table.fixedWalls = {wall};
    table.fixedBreak = script.breakPosition;
    table.fixedDice = script.dice;
    table.firstBanker = script.banker;
    table.botBrains = testbed::ScriptedBrains(script);
    table.discardTimeS = 60;
    table.claimTimeS = 60;
    table.turnGraceMs = 500;
    table.claimGraceMs = 500;
  }
  // Whether the hand log has an event of that kind for that chair.
  bool Logged(const std::string& event, int chair) {
    std::lock_guard<std::mutex> g(m_handLog->lock);
    for (const std::string& line : m_handLog->lines) {
      const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
      if (e.is_object() && e.value("ev", "") == event && e.value("chair", -1) == chair) return true;
    }
    return false;
  }
};

// The other player's game goes in the middle of the hand, and his chair is kept for him: the
// asker's client plays it, sending its draw in his name 3 s after the banker's 5, which turned its
// clock to that chair, while the asker may still peng the 5. That draw leaves the claim window
// open: the server keeps it (answers it as held) and draws nothing, the asker's offer stays, and
// his peng, clicked after the draw went out, is laid. The server's clock stands still from the
// discard on, far from the table's deadline for the claim.
TEST_F(ClaimBeforeAnAbsentChairTableProcessTest, APengOfferOutlastsTheDrawSentForTheAbsentNextChair) {
  // The draws the server took and what it answered, and when the asker's peng came; kept apart
  // from the test's body, which the server's threads may outlive.
  struct Record {
    std::mutex lock;
    std::vector<std::pair<int, DWORD>> draws;  // the user id the draw names, the answer's code
    size_t drawsBeforePeng = 0;
    bool peng = false;
  };
  auto record = std::make_shared<Record>();
  Server().SetRequestObserver([record](const testbed::Request& r, const testbed::Reply& reply) {
    std::lock_guard<std::mutex> g(record->lock);
    if (r.code == static_cast<DWORD>(testbed::REQ_DRAW)) {
      int seatUser = 0;
      if (r.data.size() >= 4) std::memcpy(&seatUser, r.data.data(), 4);
      record->draws.emplace_back(seatUser, reply.result);
    } else if (r.code == static_cast<DWORD>(testbed::REQ_PENG_MELD) && !record->peng) {
      record->peng = true;
      record->drawsBeforePeng = record->draws.size();
    }
  });
  auto draws = [record] {
    std::lock_guard<std::mutex> g(record->lock);
    return record->draws;
  };

  AutomationClient& asker = Launch(ASKER);
  Launch(ANSWERER);
  DealAHand();
  ASSERT_TRUE(TerminateProcess(m_halls[1]->ClientProcess(), 9));
  ASSERT_TRUE(ChatShows(asker, std::string(ANSWERER.name) + "断线了!")) << ChatText(asker);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    m_now += 100;
    Server().Core().RunDueTimers();
    return Logged("discard", 2);
  })) << "the banker did not let the 5 go";

  ASSERT_TRUE(testsupport::WaitFor([&] { return !draws().empty(); }))
      << "the asker's client sent no draw in the absent player's name";
  const std::vector<std::pair<int, DWORD>> sent = draws();
  EXPECT_EQ(ANSWERER.userId, sent[0].first);
  EXPECT_EQ(static_cast<DWORD>(testbed::RESULT_CLAIM_HELD), sent[0].second) << "the draw was not kept";
  EXPECT_FALSE(Logged("draw", ANSWERER.chair)) << "the draw closed the claim window";

  // The peng button is the fourth of the operation bar's five above the own hand, centred 151
  // pixels left of the table's right edge and 157 above its bottom.
  std::optional<ShownWindow> table =
      asker.WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, SEEN_MS);
  ASSERT_TRUE(table);
  ASSERT_TRUE(asker.Click(table->right - 151, table->bottom - 157));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Logged("peng", ASKER.chair); }))
      << "the asker's peng was not laid; the client's log:\n"
      << ClientLog();
  {
    std::lock_guard<std::mutex> g(record->lock);
    EXPECT_TRUE(record->peng);
    EXPECT_GE(record->drawsBeforePeng, 1u) << "the peng came before the draw in the absent player's name";
  }
  EXPECT_FALSE(Logged("draw", ANSWERER.chair)) << "the table drew for the absent player after the peng";
}

// The chat pane's face button opens the face picker with its bottom right corner on the
// button's top right corner; a face clicked there goes to the other client as a chat line.
TEST_F(TableProcessTest, AFaceClickedInThePickerReachesTheOtherClient) {
  AutomationClient& watcher = Launch(ASKER);
  AutomationClient& sender = Launch(ANSWERER);
  uint32_t pane = 0;
  for (const ShownWindow& w : sender.Windows()) {
    if (w.visible && w.id == 1005) pane = w.parent;  // the chat display
  }
  ASSERT_NE(0u, pane) << "no chat pane";
  std::optional<ShownWindow> button = sender.WaitForWindow(
      [&](const ShownWindow& w) { return w.parent == pane && w.id == 2 && w.visible; }, SEEN_MS);
  ASSERT_TRUE(button);
  EXPECT_GT(button->right - button->left, 0) << "the face button has no room";
  EXPECT_GT(button->bottom - button->top, 0) << "the face button has no room";
  ASSERT_TRUE(sender.Click(*button));
  std::optional<ShownWindow> picker = sender.WaitForWindow(
      [&](const ShownWindow& w) { return w.visible && w.right - w.left == 240 && w.bottom == button->top; }, SEEN_MS);
  ASSERT_TRUE(picker) << "the face picker did not open";
  EXPECT_EQ(button->right, picker->right);
  EXPECT_EQ(button->top, picker->bottom);
  std::optional<ShownWindow> face = sender.WaitForWindow(
      [&](const ShownWindow& w) { return w.parent == picker->handle && w.visible; }, SEEN_MS);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->handle, sender.At(face->CenterX(), face->CenterY())) << "the face is covered";
  ASSERT_TRUE(sender.Click(*face));
  EXPECT_TRUE(ChatShows(sender, "我说：")) << ChatText(sender);
  EXPECT_TRUE(ChatShows(watcher, std::string(ANSWERER.name) + "说：")) << ChatText(watcher);
  EXPECT_FALSE(sender.WaitForWindow([&](const ShownWindow& w) { return w.handle == picker->handle && w.visible; }, 0))
      << "the picker stayed open";
}

// An onlooker of the first player asks to see his tiles (the hall has told the player of the
// onlooker); the player agrees in his pop-up, and the answer and the tiles reach the onlooker.
TEST_F(TableProcessTest, AnOnlookersRequestToSeeTheTilesIsAnsweredInThePlayersPopup) {
  AutomationClient& player = Launch(ASKER);
  Launch(ANSWERER);
  DealAHand();
  constexpr int WATCHER = 3003;
  const requestbodies::Seat seat{WATCHER, ROOM, TABLE, ASKER.chair};
  testsupport::ScriptedClient onlooker;
  ASSERT_TRUE(onlooker.Connect(static_cast<uint16_t>(Server().Port())));
  ASSERT_EQ(testbed::RESULT_SUCCESS, onlooker.Ask(testbed::REQ_VERSION, {}).result);
  ASSERT_EQ(testbed::RESULT_ENTERED_WITH_PLAYERS,
            onlooker.Ask(testbed::REQ_ENTER, requestbodies::Enter(seat, true, "王五")).result);
  testbed::HallPlayer watcher;
  watcher.userId = WATCHER;
  watcher.name = "王五";
  watcher.table = TABLE;
  watcher.chair = ASKER.chair;
  watcher.lookOn = 1;
  ASSERT_TRUE(m_halls[0]->SendOnlooker(watcher));
  ASSERT_EQ(testbed::RESULT_SUCCESS, onlooker.Ask(testbed::REQ_SEE_HAND, requestbodies::Common(seat)).result);

  // The pop-up is 160 x 80 pixels at 96 pixels per inch.
  std::optional<ShownWindow> agree = PopupLabel(player, "同意", 80);
  ASSERT_TRUE(agree) << "no pop-up asks the player";
  bool named = false;
  for (const ShownWindow& w : player.Windows()) named = named || (w.parent == agree->parent && w.text == "王五");
  EXPECT_TRUE(named) << "the pop-up does not name the onlooker";
  ASSERT_TRUE(player.Click(*agree));

  testsupport::ScriptedClient::Bytes shown;
  ASSERT_TRUE(onlooker.NextOf(testbed::NTF_HAND_SHOWN, &shown, SEEN_MS)) << "the answer did not reach the onlooker";
  ASSERT_GE(shown.size(), 24u);
  EXPECT_EQ(WATCHER, static_cast<int>(shown[16] | shown[17] << 8 | shown[18] << 16 | shown[19] << 24));
  EXPECT_EQ(1, shown[20]);
  testsupport::ScriptedClient::Bytes tiles;
  EXPECT_TRUE(onlooker.NextOf(testbed::NTF_HAND_REFRESH, &tiles, SEEN_MS)) << "the tiles did not follow";
  EXPECT_TRUE(ChatShows(player, std::string(ASKER.name) + "允许王五看牌")) << ChatText(player);
}

// The same from an onlooker's own client: his see-tiles button at the bottom left of the table
// asks, and the player's agreement comes back to his chat.
TEST_F(TableProcessTest, AnOnlookersClientAsksToSeeTheTilesAndHearsTheAnswer) {
  AutomationClient& player = Launch(ASKER);
  Launch(ANSWERER);
  DealAHand();
  const Player watcher{3003, ASKER.chair, "王五"};
  AutomationClient& onlooker = Launch(watcher, true);
  testbed::HallPlayer record;
  record.userId = watcher.userId;
  record.name = watcher.name;
  record.table = TABLE;
  record.chair = watcher.chair;
  record.lookOn = 1;
  ASSERT_TRUE(m_halls[0]->SendOnlooker(record));
  std::optional<ShownWindow> table =
      onlooker.WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, SEEN_MS);
  ASSERT_TRUE(table);
  // The button is centred 50 pixels from the table's left edge and 16 above its bottom; it
  // shows once the onlooker's client knows that a hand runs, so it is clicked until the player
  // is asked.
  std::optional<ShownWindow> agree;
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] {
        onlooker.Click(table->left + 50, table->bottom - 16);
        return player.WaitForWindow(testsupport::VisibleWithText("同意"), 3000).has_value();
      },
      SEEN_MS))
      << "the player was not asked";
  agree = PopupLabel(player, "同意", 80);
  ASSERT_TRUE(agree);
  ASSERT_TRUE(player.Click(*agree));
  const std::string line = std::string(ASKER.name) + "允许" + watcher.name + "看牌";
  EXPECT_TRUE(ChatShows(onlooker, line)) << ChatText(onlooker);
  EXPECT_TRUE(ChatShows(player, line)) << ChatText(player);
}


// The options dialog's check boxes lie in the frame of its group box "打牌设置". A click on a box
// or on its label changes it, and the settings chosen are in the game's ini when the game ends.
TEST_F(TableProcessTest, TheOptionsDialogsCheckBoxesTakeClicksAndTheIniKeepsThem) {
  const std::string program = OwnProgramFolder();
  const std::string ini = std::filesystem::path(program).parent_path() / "Pxqd.ini";
  auto setting = [&](const char* key) { return GetPrivateProfileIntA("GAMESET", key, -1, ini.c_str()); };
  ASSERT_EQ(1, setting("QuickCatch"));
  ASSERT_EQ(0, setting("Silence"));
  ASSERT_EQ(0, setting("RejectKanPaiAsk"));
  m_clientPath = program;
  AutomationClient& ui = Launch(ASKER);
  auto control = [&](int id, const char* cls) {
    return ui.WaitForWindow(
        [&](const ShownWindow& w) { return w.visible && w.id == id && w.className == cls; }, SEEN_MS);
  };
  std::optional<ShownWindow> options = control(1002, "Button");
  ASSERT_TRUE(options) << "no options button";
  ASSERT_TRUE(ui.Click(*options));
  for (int box : {1088, 1067, 1032}) {
    std::optional<ShownWindow> check = control(box, "Button");
    ASSERT_TRUE(check) << "no check box " << box;
    // The box at the left end, the others on their labels.
    if (box == 1088) {
      ASSERT_TRUE(ui.Click(check->left + 6, check->CenterY()));
    } else {
      ASSERT_TRUE(ui.Click(*check));
    }
  }
  std::optional<ShownWindow> ok = ui.WaitForWindow(testsupport::VisibleWithText("确定"), SEEN_MS);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(ui.Click(*ok));
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] {
        for (const ShownWindow& w : ui.Windows()) {
          if (w.visible && w.id == 1067) return false;
        }
        return true;
      },
      SEEN_MS))
      << "the options dialog stays open";
  std::optional<ShownWindow> quit = control(1004, "Button");
  ASSERT_TRUE(quit);
  ASSERT_TRUE(ui.Click(*quit));
  EXPECT_EQ(0, WaitForExit(*m_halls.back()));
  EXPECT_EQ(0, setting("QuickCatch"));
  EXPECT_EQ(1, setting("Silence"));
  EXPECT_EQ(1, setting("RejectKanPaiAsk"));
}

}  // namespace

namespace {

// The rules button hands the rules page of the web site to the desktop's opener. Where an opener
// exists it gets the address; where none does, the client says so in its log (and in its wait
// dialog, for a few seconds) instead of the click doing nothing.
TEST_F(TableProcessTest, TheRulesButtonOpensTheRulesPageOrSaysWhyNot) {
  namespace fs = std::filesystem;
  const std::string base = "http://127.0.0.1:9/";
  const std::string rules = base + "rules/Pxqd.html";
  m_env.Set("PXQD_WEB_BASE", base);
  const fs::path tools = m_dir.File("tools");
  const fs::path opened = m_dir.File("opened.txt");
  fs::create_directories(tools);
  {
    std::ofstream opener(tools / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  auto clickRules = [&](AutomationClient& ui) {
    std::optional<ShownWindow> button = ui.WaitForWindow(
        [](const ShownWindow& w) { return w.visible && w.id == 1001 && w.className == "Button"; }, SEEN_MS);
    ASSERT_TRUE(button) << "no rules button";
    ASSERT_TRUE(ui.Click(*button));
  };

  m_env.Set("PATH", tools.string());
  AutomationClient& asker = Launch(ASKER);
  clickRules(asker);
  EXPECT_TRUE(AutomationClient::WaitUntil([&] { return testsupport::TempDir::Read(opened.string()) == rules + "\n"; },
                                          SEEN_MS))
      << testsupport::TempDir::Read(opened.string());

  m_env.Set("PATH", m_dir.File("nowhere"));
  AutomationClient& answerer = Launch(ANSWERER);
  clickRules(answerer);
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] { return Contains(ClientLog(), "no browser could be started for " + rules); }, SEEN_MS))
      << ClientLog();
  EXPECT_EQ(testsupport::TempDir::Read(opened.string()), rules + "\n");
}

// On a machine without a browser the opener starts but fails, saying why: the client judges it by
// how it ended and says that no browser could open the page; the opener's lines go to the log.
TEST_F(TableProcessTest, ARulesPageWhoseOpenerFailsIsReportedWithTheOpenersReasons) {
  namespace fs = std::filesystem;
  const std::string base = "http://127.0.0.1:9/";
  const std::string rules = base + "rules/Pxqd.html";
  m_env.Set("PXQD_WEB_BASE", base);
  const fs::path tools = m_dir.File("tools");
  fs::create_directories(tools);
  {
    std::ofstream opener(tools / "xdg-open");
    opener << "#!/bin/sh\necho 'xdg-open: no method available for opening' \"$1\" >&2\nexit 3\n";
  }
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  m_env.Set("PATH", tools.string());
  AutomationClient& ui = Launch(ASKER);
  std::optional<ShownWindow> button = ui.WaitForWindow(
      [](const ShownWindow& w) { return w.visible && w.id == 1001 && w.className == "Button"; }, SEEN_MS);
  ASSERT_TRUE(button) << "no rules button";
  ASSERT_TRUE(ui.Click(*button));
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] { return Contains(ClientLog(), "no browser could be started for " + rules); }, SEEN_MS))
      << ClientLog();
  EXPECT_TRUE(Contains(ClientLog(), "the browser opener: xdg-open: no method available for opening " + rules))
      << ClientLog();
}

}  // namespace
