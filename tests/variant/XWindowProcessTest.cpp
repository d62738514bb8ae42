// The game client in a real X window: a pxqd process launched by a hall stand-in against a game
// server of the test's own, shown through SDL on an Xvfb of the test's own at a player's screen
// size, with no window manager. The test reads the screen back with xwd, finds the windows
// through the client's automation socket, and types with xdotool's real X key events, as a
// player meets the table: the panes drawn at the first paint, the keyboard after a dialog, and
// the prize pop-up's shadow over the table after the activity panel beneath it has closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testbed/hall/HallStandIn.h"
#include "testbed/server/BodyReader.h"
#include "testbed/server/FrameworkRecords.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ProtocolCodes.h"
#include "testbed/table/ExchangeActivity.h"
#include "testbed/table/MahjongTableGame.h"
#include "tests/support/AutomationClient.h"
#include "tests/support/ClientTableFixture.h"
#include "tests/support/XServer.h"

namespace {

using testsupport::AutomationClient;
using testsupport::ShownWindow;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;
constexpr int ROOM = 12;
constexpr int TABLE = 3;
constexpr int USER = 4001;

struct ScreenSize {
  int width;
  int height;
};

void PrintTo(const ScreenSize& size, std::ostream* out) { *out << size.width << "x" << size.height; }

class XWindowProcessTest : public testsupport::ClientTableFixture {
 protected:
  // Starts the X server at the size and the client on it; false (with the test skipped or
  // failed) when either cannot run. With an exchange activity the server's tables run it.
  bool LaunchOnScreen(ScreenSize size, std::shared_ptr<testbed::ExchangeActivity> exchange = nullptr) {
    if (!testsupport::OnPath("Xvfb") || !testsupport::OnPath("xwd")) {
      m_skip = "Xvfb or xwd is not installed (scripts/packages.txt)";
      return false;
    }
    if (!m_x.Start(size.width, size.height)) {
      ADD_FAILURE() << "Xvfb did not start";
      return false;
    }
    testbed::ServerConfig config;
    config.tableGames = [exchange](int32_t room, int32_t table) {
      testbed::TableConfig tableConfig;
      tableConfig.seed = 11;
      auto game = std::make_unique<testbed::MahjongTableGame>(room, table, tableConfig);
      if (exchange) game->SetExchange(exchange);
      return game;
    };
    auto observe = [this](testbed::GameServer& server) {
      if (m_prepare) {
        m_prepare(server);
        return;
      }
      server.SetRequestObserver([this](const testbed::Request& r, const testbed::Reply&) {
        if (r.code == static_cast<DWORD>(testbed::REQ_PRIZE_LIST)) m_prizesAsked = true;
      });
    };
    if (!StartServer(std::move(config), observe)) return false;
    testbed::HallOptions options = ClientOptions("pxqd", ROOM, TABLE, 0, USER);
    options.playerName = "张三丰";
    options.accountsPath = m_dir.File("accounts.db");
    // The hall's pictures (the chat faces among them), as the game data made them.
    std::error_code error;
    std::filesystem::create_directories(options.hallDir, error);
    std::filesystem::copy(std::string(PXQD_BIN_DIR) + "/../hall/Share", options.hallDir + "/Share",
                          std::filesystem::copy_options::recursive, error);
    const std::string socket = m_dir.File("ui.sock");
    m_env.Set("PXQD_DISPLAY", "sdl");
    m_env.Set("DISPLAY", m_x.Name());
    m_env.Set("PXQD_AUTOMATION", socket);
    // The display waits at the window's first exposure and each paint waits a little before it
    // takes its update region, so that the repaint the display asks for after the exposure is
    // likely to come while a child's paint is on its way (that child must still end on top of
    // its parent, which paints again after it).
    m_env.Set("PXQD_TEST_EXPOSE_DELAY_MS", "150");
    m_env.Set("PXQD_TEST_PAINT_DELAY_MS", "15");
    testbed::HallStandIn* hall = Launch(options);
    m_env.Unset("PXQD_TEST_EXPOSE_DELAY_MS");
    m_env.Unset("PXQD_TEST_PAINT_DELAY_MS");
    m_env.Unset("PXQD_AUTOMATION");
    if (hall == nullptr) return false;
    m_ui = std::make_unique<AutomationClient>(socket);
    if (!m_ui->Connect(WAIT_MS)) {
      ADD_FAILURE() << "the client serves no automation socket";
      return false;
    }
    if (!WaitForSeat(ROOM, TABLE, 0, USER)) {
      ADD_FAILURE() << "the client did not sit down";
      return false;
    }
    return true;
  }

  std::optional<ShownWindow> Control(int id, const char* cls) {
    return m_ui->WaitForWindow([&](const ShownWindow& w) { return w.visible && w.id == id && w.className == cls; },
                               WAIT_MS);
  }

  // The chat pane's input: the edit inside the combo box beside the face button.
  std::optional<ShownWindow> ChatInput() {
    std::optional<ShownWindow> combo = Control(1, "ComboBox");
    if (!combo) return std::nullopt;
    return m_ui->WaitForWindow(
        [&](const ShownWindow& w) { return w.visible && w.parent == combo->handle && w.className == "Edit"; }, WAIT_MS);
  }

  testsupport::Xvfb m_x;
  std::unique_ptr<AutomationClient> m_ui;
  std::string m_skip;
  std::atomic<bool> m_prizesAsked{false};
  // What a test has the server watch instead of the prize list.
  std::function<void(testbed::GameServer&)> m_prepare;
  std::mutex m_chatLock;
  std::vector<std::string> m_chatLines;
};

class XWindowScreenTest : public XWindowProcessTest, public ::testing::WithParamInterface<ScreenSize> {};

// The panes that are drawn once and then left alone (the operate pane's buttons, the tab strip,
// the chat's face button) show their pictures on the screen after the first paint, without
// anything forcing them to be painted again; a window that never reached the screen there is
// one colour. The screen is kept as a picture for the README.
TEST_P(XWindowScreenTest, ThePanesShowOnTheScreenAfterTheFirstPaint) {
  const ScreenSize size = GetParam();
  if (!LaunchOnScreen(size)) {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    return;
  }
  struct Pane {
    const char* name;
    int id;
    const char* cls;
  };
  const Pane panes[] = {{"the rules button", 1001, "Button"},
                        {"the options button", 1002, "Button"},
                        {"the leave button", 1004, "Button"},
                        {"the tab strip", 1096, "CCustomTabCtrl"},
                        {"the face button", 2, "Button"}};
  for (const Pane& pane : panes) {
    SCOPED_TRACE(pane.name);
    std::optional<ShownWindow> w = Control(pane.id, pane.cls);
    ASSERT_TRUE(w) << "not shown";
    ASSERT_GT(w->right - w->left, 2);
    ASSERT_GT(w->bottom - w->top, 2);
    testsupport::ScreenDump screen;
    size_t colours = 0;
    const bool drawn = testsupport::WaitFor(
        [&] {
          if (!testsupport::ReadScreen(m_x.Name(), &screen)) return false;
          colours = screen.ColoursIn(w->left + 1, w->top + 1, w->right - 1, w->bottom - 1);
          return colours >= 3;
        },
        WAIT_MS, 200);
    EXPECT_TRUE(drawn) << "blank on the screen: " << colours << " colours in " << w->left << "," << w->top << "-"
                       << w->right << "," << w->bottom;
  }
  const std::string picture = std::string(PXQD_SCREENSHOT_DIR) + "/table-" + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + ".png";
  std::error_code error;
  std::filesystem::create_directories(PXQD_SCREENSHOT_DIR, error);
  EXPECT_TRUE(testsupport::SaveScreenPng(m_x.Name(), picture)) << picture;
}

INSTANTIATE_TEST_SUITE_P(PlayersScreens, XWindowScreenTest, ::testing::Values(ScreenSize{1280, 800}, ScreenSize{1024, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// After a dialog has closed (the options dialog, opened and closed with the mouse), the keyboard
// still reaches the client: the window that owned the dialog has the X input focus back, and text
// typed into the chat's input arrives there. Without a window manager nobody else gives it back.
TEST_F(XWindowProcessTest, TypingReachesTheChatAfterADialogClosed) {
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/packages.txt)";
  if (!LaunchOnScreen(ScreenSize{1024, 600})) {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    return;
  }
  std::optional<ShownWindow> options = Control(1002, "Button");
  ASSERT_TRUE(options) << "no options button";
  ASSERT_TRUE(m_ui->Click(*options));
  std::optional<ShownWindow> ok = m_ui->WaitForWindow(testsupport::VisibleWithText("确定"), WAIT_MS);
  ASSERT_TRUE(ok) << "the options dialog did not come up";
  ASSERT_TRUE(m_ui->Click(*ok));
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] { return !m_ui->WaitForWindow(testsupport::VisibleWithText("确定"), 0).has_value(); }, WAIT_MS))
      << "the options dialog stays open";

  std::optional<ShownWindow> input = ChatInput();
  ASSERT_TRUE(input) << "no chat input";
  ASSERT_TRUE(m_ui->Click(*input));
  // Real key events from the X server, typed once the click has given the input the focus.
  testsupport::Program typing({"xdotool", "type", "--delay", "30", "hello"},
                              testsupport::Program::Options{{{"DISPLAY", m_x.Name()}}, "", ""});
  ASSERT_TRUE(typing.Started());
  EXPECT_EQ(0, typing.WaitForExit(WAIT_MS));
  std::string text;
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        text = m_ui->Text(input->handle);
        return text == "hello";
      },
      WAIT_MS))
      << "the chat's input holds \"" << text << "\"";
}

// 规则 where no browser can start: the desktop's opener runs once for the click and fails, the
// wait dialog points to the chat, and the chat shows the failure with the whole address. The
// wait dialog (the communication thread's window) took the foreground meanwhile; a click into the
// chat's input gives the keyboard back to it, so that a line typed there with real X key events
// and sent with Enter reaches the server.
TEST_F(XWindowProcessTest, AfterTheRulesButtonFailedTypingInTheChatReachesTheServer) {
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/packages.txt)";
  namespace fs = std::filesystem;
  // An opener that fails as xdg-open does without a browser, and writes down each time it runs;
  // the programs the test runs itself are found behind it.
  const fs::path tools = m_dir.File("tools");
  const fs::path runs = m_dir.File("opener-runs.txt");
  fs::create_directories(tools);
  {
    std::ofstream opener(tools / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << runs.string()
           << "'\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  }
  fs::permissions(tools / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  m_env.Set("PATH", tools.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  const std::string base = "http://127.0.0.1:9/";
  const std::string rules = base + "rules/Pxqd.html";
  m_env.Set("PXQD_WEB_BASE", base);
  // The server keeps the chat lines it is sent (it may still be sent requests while the test
  // ends, so the lines are the fixture's).
  m_prepare = [this](testbed::GameServer& server) {
    server.SetRequestObserver([this](const testbed::Request& r, const testbed::Reply&) {
      if (r.code != testbed::REQ_CHAT && r.code != testbed::REQ_CHAT_QUIET) return;
      testbed::BodyReader in(r.data);
      testbed::ChatLine line;
      if (!line.Read(in)) return;
      std::lock_guard<std::mutex> g(m_chatLock);
      m_chatLines.push_back(line.text);
    });
  };
  if (!LaunchOnScreen(ScreenSize{1280, 800})) {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    return;
  }
  std::optional<ShownWindow> rulesButton = Control(1001, "Button");
  ASSERT_TRUE(rulesButton) << "no rules button";
  std::optional<ShownWindow> input = ChatInput();
  ASSERT_TRUE(input) << "no chat input";
  std::optional<ShownWindow> display = Control(1005, "RICHEDIT");
  ASSERT_TRUE(display) << "no chat display";
  ASSERT_TRUE(m_ui->Click(*rulesButton));
  std::optional<ShownWindow> pointer = m_ui->WaitForWindow(testsupport::VisibleWithText("无法启动浏览器，网址见聊天窗口。"), WAIT_MS);
  EXPECT_TRUE(pointer) << "the wait dialog does not tell of the failure";
  std::string chat;
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        chat = m_ui->Text(display->handle);
        return chat.find("无法启动浏览器打开" + rules + "\r\n") != std::string::npos;
      },
      WAIT_MS))
      << "the chat shows " << chat;
  EXPECT_EQ(rules + "\n", testsupport::TempDir::Read(runs.string())) << "the opener ran once for the click";

  ASSERT_TRUE(m_ui->Click(*input));
  auto x = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::Program program(argv, testsupport::Program::Options{{{"DISPLAY", m_x.Name()}}, "", ""});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(0, program.WaitForExit(WAIT_MS));
  };
  x({"type", "--delay", "30", "hello"});
  std::string typed;
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        typed = m_ui->Text(input->handle);
        return typed == "hello";
      },
      WAIT_MS))
      << "the chat's input holds \"" << typed << "\"";
  x({"key", "Return"});
  EXPECT_TRUE(AutomationClient::WaitUntil(
      [&] {
        std::lock_guard<std::mutex> g(m_chatLock);
        return std::find(m_chatLines.begin(), m_chatLines.end(), "hello") != m_chatLines.end();
      },
      WAIT_MS))
      << "the line did not reach the server";
}

// The prize pop-up is a layered window whose picture has a translucent shadow; it opens over
// the activity panel, which closes at once. What the screen shows under the shadow is the table
// as it is now: the panel's last lines (its ticket count among them) are gone from it as they
// are gone from the table, and the screen shows exactly what the client composes for it.
TEST_F(XWindowProcessTest, ThePrizePopupsShadowShowsTheTableAfterThePanelClosed) {
  constexpr int USER_TICKETS = 9000;
  auto exchange = std::make_shared<testbed::ExchangeActivity>(std::make_shared<testbed::MemoryLedger>());
  exchange->Ledger().AddTickets(USER, USER_TICKETS, nullptr);
  if (!LaunchOnScreen(ScreenSize{1280, 800}, exchange)) {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    return;
  }
  const std::optional<ShownWindow> table =
      m_ui->WaitForWindow([](const ShownWindow& w) { return w.visible && w.className == "PxqdTableView"; }, WAIT_MS);
  ASSERT_TRUE(table);
  // The activity button at the table's top right corner shows once the server has said that the
  // activity runs; the panel opens on the prize page it asks for.
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] {
        m_ui->Click(table->right - 40, table->top + 40);
        return AutomationClient::WaitUntil([&] { return m_prizesAsked.load(); }, 500);
      },
      WAIT_MS))
      << "the activity panel did not open";
  // The first prize's exchange button, on the panel in the middle of the table.
  const int exchangeX = table->CenterX() - 189, exchangeY = table->CenterY() + 21;
  auto popupShown = [&] {
    return m_ui->WaitForWindow(
        [](const ShownWindow& w) { return w.visible && w.right - w.left == 598 && w.bottom - w.top == 419; }, 0);
  };
  std::optional<ShownWindow> popup;
  ASSERT_TRUE(AutomationClient::WaitUntil(
      [&] {
        m_ui->Click(exchangeX, exchangeY);
        return AutomationClient::WaitUntil([&] { return (popup = popupShown()).has_value(); }, 1000);
      },
      WAIT_MS))
      << "the prize pop-up did not open";
  const std::optional<ShownWindow> form = m_ui->WaitForWindow(
      [&](const ShownWindow& w) {
        return w.visible && w.left == popup->left && w.top == popup->top && w.right - w.left == 578 &&
               w.bottom - w.top == 399;
      },
      WAIT_MS);
  ASSERT_TRUE(form) << "no contact form over the pop-up";
  // The pop-up's picture outside the form: its shadow along the bottom and the right side, where
  // the panel's ticket count lay.
  struct Strip {
    const char* what;
    int left, top, right, bottom;
  } const strips[] = {
      {"bottom", popup->left, form->bottom, popup->right, popup->bottom},
      {"right", form->right, popup->top, popup->right, form->bottom},
  };
  for (const Strip& strip : strips) {
    SCOPED_TRACE(strip.what);
    ASSERT_LT(strip.left, strip.right);
    ASSERT_LT(strip.top, strip.bottom);
    size_t differing = 0;
    const bool same = AutomationClient::WaitUntil(
        [&] {
          const std::vector<uint32_t> composed = m_ui->Screen(strip.left, strip.top, strip.right, strip.bottom);
          testsupport::ScreenDump screen;
          if (composed.empty() || !testsupport::ReadScreen(m_x.Name(), &screen)) return false;
          differing = 0;
          size_t i = 0;
          for (int y = strip.top; y < strip.bottom; ++y) {
            for (int x = strip.left; x < strip.right; ++x) differing += screen.At(x, y) != composed[i++];
          }
          return differing == 0;
        },
        WAIT_MS);
    EXPECT_TRUE(same) << differing << " pixels of the screen under the pop-up's shadow show something else than the "
                      << "table as it is now";
  }
  const std::string picture = std::string(PXQD_SCREENSHOT_DIR) + "/prize-popup-over-table.png";
  std::error_code error;
  std::filesystem::create_directories(PXQD_SCREENSHOT_DIR, error);
  EXPECT_TRUE(testsupport::SaveScreenPng(m_x.Name(), picture)) << picture;
}

}  // namespace
