#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/panes/GameTableView.h"
#include "framework/panes/GameToolView.h"
#include "framework/dialogs/ProtectDialogs.h"
#include "framework/dialogs/SafeBoxDialogs.h"
#include "platform/base/Gbk.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Profile.h"
#include "net/SocketConnection.h"
#include "platform/winsock/WinSock.h"
#include "resources/ProgramResources.h"
#include "testbed/server/GameServer.h"
#include "tests/platform/MfcWindowTestSupport.h"
#include "tests/support/FrameworkDoubles.h"
#include "tests/support/TempDir.h"
#include "tests/framework/dialogs/UiScript.h"

namespace {

using testsupport::CTestGameApp;

TEST(ProtectAnswer, GroupsOfTheTypedDigits) {
  struct Case {
    const char* digits;
    int challenge;
    int answer;
  } cases[] = {
      {"", 12345678, 1234 + 5678},
      {"7", 0, 7},
      {"1234", 0, 1234},
      {"12345", 0, 1234 + 5},
      {"12345678", 10000001, 1234 + 5678 + 1000 + 1},
      {"1234567890123", 0, 1234 + 5678 + 9012 + 3},
      {"1234567890123456", 0, 1234 + 5678 + 9012 + 3456},
      {"9999999999999999", 99999999, 4 * 9999 + 9999 + 9999},
      {"00001", 123, 1 + 123},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeProtectAnswer(c.digits, c.challenge), c.answer) << c.digits;
}

TEST(ProtectAnswer, TypedAnswersAreReadAsNumbers) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"4321", 4321}, {"  4321", 4321}, {"", 0},       {"abc", 0}, {"12ab", 12}, {"-7", -7},
      // Fifteen digits, the most the dialog reads, stop at the int's bounds instead of wrapping.
      {"999999999999999", INT_MAX}, {"-99999999999999", INT_MIN}, {"2147483648", INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTypedNumber(c.text), c.value) << c.text;
  EXPECT_EQ(ParseTypedNumber(nullptr), 0);
}

using uiscript::IsMessageBox;
using uiscript::Press;
using uiscript::TextOf;
using uiscript::UiScript;
using uiscript::VisibleTopWindows;

// Types the password on the keypad by the labels its keys show, confirms, and answers every
// message box with OK, keeping its text.
struct Teller {
  std::string password;
  std::vector<std::string> messages;
  std::set<HWND> handled;
  int keypads = 0;
  void Step() {
    for (HWND w : VisibleTopWindows()) {
      if (handled.count(w)) continue;
      if (GetDlgItem(w, 242) != nullptr && GetDlgItem(w, 241) != nullptr) {
        handled.insert(w);
        ++keypads;
        for (char digit : password) {
          for (int k = 0; k < 10; ++k) {
            if (TextOf(GetDlgItem(w, 230 + k)) == std::string(1, digit)) Press(w, 230 + k);
          }
        }
        Press(w, 241);
      } else if (IsMessageBox(w)) {
        handled.insert(w);
        messages.push_back(TextOf(GetDlgItem(w, 0xFFFF)));
        Press(w, IDOK);
      }
    }
  }
};

class BankTest : public mfcwin::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(resources::RegisterProgramResources());
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    RegisterSocketWindowClass();
    setenv("PXQD_SYSTEM_DIR", m_dir.Path().c_str(), 1);
    // The game's ini file (the deposit history) beside a program of this test's own: ctest runs
    // the other bank tests at the same time, and the test programs share their folder.
    platform::SetModuleFileNameOverride(m_dir.File("pxqd"));
    // The hall's folder, where the per-user file lives.
    m_dir.Write("kmvt.ini", "[SYSTEM]\r\nExePath=" + m_dir.Path() + "/hall/hall.exe\r\n");
    std::filesystem::create_directories(m_dir.Path() + "/hall/users");
    std::string error;
    ASSERT_TRUE(m_server.Start(m_dir.File("accounts.db"), 0, &error)) << error;
    LaunchLine& launch = m_app.Launch();
    launch.userId = 1001;
    launch.gameId = 7;
    launch.roomId = 12;
    launch.tableNo = 5;
    launch.chair = 2;
    std::strcpy(launch.gameName, "麻将");
    PlayerRecord* own = m_app.Tables().Seat(2);
    own->userId = 1001;
    own->chair = 2;
    own->tableNo = 5;
    std::strcpy(own->name, "me");
    m_app.Tables().Room().flags = 1 << 2;
    m_app.Tables().Room().options = 1 << 24;
    CGameConnection& c = m_app.m_connection;
    c.InitPacketOptions();
    int errorKind = 0;
    ASSERT_EQ(1, c.ConnectToServer("", "127.0.0.1", m_server.Port(), &errorKind)) << errorKind << " port " << m_server.Port();
    CString text;
    int major = 0, minor = 0;
    ASSERT_EQ(1, c.CheckVersion(text, &major, &minor));
    ASSERT_EQ(1, c.EnterGame(text)) << text;
    c.QueryGameRunning();
    ASSERT_TRUE(m_server.Core().SetSilver(1001, 10000, 5000));
    own->silver = 10000;
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "bank", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30, nullptr,
                                  nullptr));
    m_tool = new CGameToolView();
    ASSERT_TRUE(m_tool->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &m_parent, 100));
    m_tool->OnInitialUpdate();
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    m_app.m_connection.Disconnect();
    m_server.Stop();
    unsetenv("PXQD_SYSTEM_DIR");
    platform::SetModuleFileNameOverride("");
    WindowTest::TearDown();
  }
  testbed::Account Account() {
    testbed::Account a;
    EXPECT_TRUE(m_server.Core().FindAccount(1001, &a));
    return a;
  }

  testsupport::TempDir m_dir;
  static testbed::ServerConfig BankRoom() {
    testbed::ServerConfig config;
    config.rules.roomFlags = 1 << 2;  // rooms with the bank
    // Allowances while the player holds less than this, so that the day's claims run out first.
    config.allowanceThreshold = 100000;
    return config;
  }
  testbed::GameServer m_server{BankRoom()};
  CTestGameApp m_app;
  CWnd m_parent;
  CGameToolView* m_tool = nullptr;
};

TEST_F(BankTest, SilverInHandThroughTheBoxWithTheProtectionStep) {
  ASSERT_TRUE(m_server.Core().SetProtectPassword(1001, "12345678"));
  Teller teller;
  teller.password = "12345678";
  {
    UiScript script([&] { teller.Step(); });
    // Down to 8000: 2000 go into the box.
    m_tool->SetSilverInHand(8000);
    // Up to 12000 with the password typed on the keypad: 4000 come out.
    m_app.Tables().Seat(2)->silver = 8000;
    m_tool->SetSilverInHand(12000);
    m_app.Tables().Seat(2)->silver = 12000;
    m_tool->SetSilverInHand(12000);
  }
  ASSERT_EQ(teller.messages.size(), 3u);
  EXPECT_NE(teller.messages[0].find("已经存入保险箱 2000 两"), std::string::npos) << teller.messages[0];
  EXPECT_NE(teller.messages[1].find("已经从保险箱中取出 4000 两"), std::string::npos) << teller.messages[1];
  EXPECT_EQ(teller.messages[2], "当前银子等于设定值。");
  EXPECT_EQ(teller.keypads, 1);
  const testbed::Account a = Account();
  EXPECT_EQ(a.silver, 12000);
  EXPECT_EQ(a.bank, 5000 + 2000 - 4000);
}

TEST_F(BankTest, AWrongPasswordMovesNothing) {
  ASSERT_TRUE(m_server.Core().SetProtectPassword(1001, "4321"));
  Teller teller;
  teller.password = "1111";
  {
    UiScript script([&] { teller.Step(); });
    m_tool->SetSilverInHand(11000);
  }
  ASSERT_EQ(teller.messages.size(), 1u);
  EXPECT_EQ(teller.messages[0].find("设定成功"), std::string::npos) << teller.messages[0];
  const testbed::Account a = Account();
  EXPECT_EQ(a.silver, 10000);
  EXPECT_EQ(a.bank, 5000);
}

TEST_F(BankTest, WithoutAPasswordTheWithdrawalGoesStraightOn) {
  Teller teller;
  {
    UiScript script([&] { teller.Step(); });
    m_tool->SetSilverInHand(10500);
  }
  EXPECT_EQ(teller.keypads, 0);
  ASSERT_EQ(teller.messages.size(), 1u);
  EXPECT_NE(teller.messages[0].find("已经从保险箱中取出 500 两"), std::string::npos) << teller.messages[0];
  EXPECT_EQ(Account().silver, 10500);
}

// The answer dialog draws the challenge as eight glyphs, two groups of four with a plus sign
// between them, ink on the dialog's own background; its edit gives its text to no one but the
// dialog, which reads the answer as a number.
TEST_F(BankTest, TheAnswerDialogShowsTheChallengeAndKeepsItsAnswerToItself) {
  CProtectPasswordDlg dialog(&m_parent);
  dialog.m_challenge = 1234567;
  struct Seen {
    bool checked = false;
    LRESULT readByOthers = -1;
    LRESULT lineByOthers = -1;
    std::vector<std::string> glyphFaults;
  } seen;
  auto checkGlyphs = [&](HWND hwnd) {
    UpdateWindow(hwnd);
    RECT window, anchor;
    GetWindowRect(hwnd, &window);
    GetWindowRect(GetDlgItem(hwnd, 211), &anchor);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    // The glyphs stand 28 pixels above the anchor; the capture is of the whole window.
    const int ox = anchor.left - window.left;
    const int oy = anchor.top - window.top - 28;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::CaptureWindow(hwnd, px, w, h));
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
    const uint32_t background = at(client.x - window.left + 2, client.y - window.top + 2);
    ASSERT_NE(background, 0xFFFFFFu) << "the test needs a background that is not the key colour";
    auto expectGlyph = [&](int glyph, int x0, const std::string& what) {
      const uint16_t* rows = ProtectGlyphRows(glyph);
      for (int y = 0; y < PROTECT_GLYPH_HEIGHT; ++y) {
        for (int x = 0; x < PROTECT_GLYPH_WIDTH; ++x) {
          const bool ink = ((rows[y] >> (15 - x)) & 1) == 0;
          const uint32_t pixel = at(x0 + x, oy + y);
          if (ink ? pixel != 0 : pixel != background) {
            seen.glyphFaults.push_back(what + " at " + std::to_string(x) + "," + std::to_string(y));
            return;
          }
        }
      }
    };
    const char* digits = "01234567";
    for (int p = 0; p < 8; ++p) {
      expectGlyph(digits[p] - '0' + 1, ox + 15 * p + (p >= 4 ? 20 : 0), std::string("digit ") + digits[p]);
    }
    expectGlyph(0, ox + 64, "plus");
  };
  {
    UiScript script([&] {
      if (seen.checked) return;
      for (HWND w : VisibleTopWindows()) {
        if (GetDlgItem(w, 211) == nullptr || GetDlgItem(w, 207) == nullptr) continue;
        seen.checked = true;
        checkGlyphs(w);
        HWND edit = GetDlgItem(w, 207);
        SetWindowTextA(edit, "98765");
        char buffer[32] = "unchanged";
        seen.readByOthers = SendMessageA(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        EXPECT_STREQ(buffer, "unchanged");
        *reinterpret_cast<WORD*>(buffer) = sizeof buffer;
        seen.lineByOthers = SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer));
        Press(w, IDOK);
      }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ASSERT_TRUE(seen.checked);
  EXPECT_TRUE(seen.glyphFaults.empty()) << seen.glyphFaults.front();
  EXPECT_EQ(seen.readByOthers, 0);
  EXPECT_EQ(seen.lineByOthers, 0);
  EXPECT_EQ(dialog.m_answer, 98765);
}

// The deposit dialog: an empty amount is asked for again; an amount, once confirmed, goes into
// the box and into the history.
TEST_F(BankTest, TheDepositDialogMovesTheAmountIntoTheBox) {
  std::vector<std::string> messages;
  std::set<HWND> answered;
  int stage = 0;
  CSafeSaveDlg save(&m_parent);
  save.SetGameName("麻将");
  {
    UiScript script([&] {
      for (HWND w : VisibleTopWindows()) {
        if (IsMessageBox(w)) {
          if (!answered.insert(w).second) return;
          messages.push_back(TextOf(GetDlgItem(w, 0xFFFF)));
          Press(w, IDOK);
          return;
        }
      }
      HWND dialog = save.GetSafeHwnd();
      if (dialog == nullptr || !IsWindowVisible(dialog)) return;
      if (stage == 0) {
        ++stage;
        Press(dialog, IDOK);
      } else if (stage == 1 && messages.size() == 1) {
        ++stage;
        SetDlgItemTextA(dialog, IDC_SAFE_SAVE_AMOUNT, "300");
        Press(dialog, IDOK);
      }
    });
    EXPECT_EQ(save.DoModal(), IDOK);
  }
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "请输入银子数额。");
  EXPECT_EQ(messages[1], "确定要从【麻将】划出【300两】银子到保险箱?");
  EXPECT_EQ(messages[2], "银子已经存入保险箱！");
  const testbed::Account a = Account();
  EXPECT_EQ(a.silver, 9700);
  EXPECT_EQ(a.bank, 5300);
  char history[256] = {};
  GetPrivateProfileStringA("DEPOSIT", "Save", "", history, sizeof history, m_app.GetGameIniPath());
  EXPECT_NE(std::string(history).find("300"), std::string::npos) << history;
}

// The withdraw dialog runs the protection step: with the password typed on the keypad the amount
// comes out of the box. When the question for the password cannot be asked, the box that says
// so belongs to the withdraw dialog, and nothing moves.
TEST_F(BankTest, TheWithdrawDialogAsksForThePasswordFirst) {
  ASSERT_TRUE(m_server.Core().SetProtectPassword(1001, "2468"));
  Teller teller;
  teller.password = "2468";
  CSafeTakeDlg take(&m_parent);
  take.SetGameName("麻将");
  bool typed = false;
  {
    UiScript script([&] {
      teller.Step();
      if (!typed && take.GetSafeHwnd() != nullptr && IsWindowVisible(take.GetSafeHwnd())) {
        typed = true;
        SetDlgItemTextA(take.GetSafeHwnd(), IDC_SAFE_TAKE_AMOUNT, "700");
        Press(take.GetSafeHwnd(), IDOK);
      }
    });
    EXPECT_EQ(take.DoModal(), IDOK);
  }
  EXPECT_EQ(teller.keypads, 1);
  ASSERT_EQ(teller.messages.size(), 1u);
  EXPECT_EQ(teller.messages[0], "银子已经成功划入 麻将");
  EXPECT_EQ(Account().silver, 10700);
  EXPECT_EQ(Account().bank, 4300);

  // Without the connection the question fails: its text is shown over the withdraw dialog.
  m_app.m_connection.Disconnect();
  CSafeTakeDlg again(&m_parent);
  again.SetGameName("麻将");
  std::string shown;
  std::set<HWND> answered;
  HWND owner = nullptr;
  HWND asking = nullptr;
  typed = false;
  {
    UiScript script([&] {
      HWND dialog = again.GetSafeHwnd();
      if (dialog != nullptr) asking = dialog;
      for (HWND w : VisibleTopWindows()) {
        if (IsMessageBox(w)) {
          if (!answered.insert(w).second) return;
          shown = TextOf(GetDlgItem(w, 0xFFFF));
          owner = GetWindow(w, GW_OWNER);
          Press(w, IDOK);
          return;
        }
      }
      if (dialog == nullptr || !IsWindowVisible(dialog)) return;
      if (!typed) {
        typed = true;
        SetDlgItemTextA(dialog, IDC_SAFE_TAKE_AMOUNT, "100");
        Press(dialog, IDOK);
      } else if (!shown.empty()) {
        Press(dialog, IDCANCEL);
      }
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(shown, "与服务器连接断开。");
  EXPECT_NE(owner, nullptr);
  EXPECT_EQ(owner, asking);
  EXPECT_EQ(Account().silver, 10700);
}

TEST_F(BankTest, PresetsAndHistoriesInTheIniFiles) {
  // Fix0 to Fix4 without Fix5: the defaults for all six.
  const CString user = m_app.GetUserDataPath();
  for (int i = 0; i < 5; ++i) {
    CString key;
    key.Format("Fix%d", i);
    WritePrivateProfileStringA("FIXDEPOSIT", key, "7", user);
  }
  m_tool->LoadPresets();
  EXPECT_EQ(m_tool->GetPresets()[0], 100);
  EXPECT_EQ(m_tool->GetPresets()[5], 30000);
  WritePrivateProfileStringA("FIXDEPOSIT", "Fix5", "abc", user);
  m_tool->LoadPresets();
  EXPECT_EQ(m_tool->GetPresets()[0], 7);
  EXPECT_EQ(m_tool->GetPresets()[5], 0);

  // The deposit history keeps distinct amounts, at most 16, oldest dropped first.
  std::string stored;
  for (int i = 1; i <= 16; ++i) stored += std::to_string(i * 10) + "|";
  WritePrivateProfileStringA("DEPOSIT", "Save", stored.c_str(), m_app.GetGameIniPath());
  CSafeSaveDlg save(&m_parent);
  save.SetGameName("麻将");
  ASSERT_TRUE(save.Create(IDD_SAFE_SAVE, &m_parent));
  save.ShowWindow(SW_SHOW);
  ASSERT_EQ(save.GetHistory().size(), 16u);
  save.GetDlgItem(IDC_SAFE_SAVE_AMOUNT)->SetWindowText("50");
  save.AddToHistory();
  EXPECT_EQ(save.GetHistory().size(), 16u);
  save.GetDlgItem(IDC_SAFE_SAVE_AMOUNT)->SetWindowText("999");
  save.AddToHistory();
  char text[1024] = {};
  GetPrivateProfileStringA("DEPOSIT", "Save", "", text, sizeof text, m_app.GetGameIniPath());
  EXPECT_EQ(std::string(text).rfind("20|", 0), 0u) << text;
  EXPECT_NE(std::string(text).find("|999|"), std::string::npos) << text;
  mfcwin::Pump();
  EXPECT_TRUE(mfcwin::SavePng(save.GetSafeHwnd(), "bank-deposit"));
  save.DestroyWindow();
}

}  // namespace

namespace {

// The table pane's requests against the testbed server, and the application's handlers of their
// results. The main frame's chat pane is a window that keeps the lines it is sent.
class TablePane : public CGameTableView {
 public:
  TablePane() : CGameTableView(177) {}
};

std::vector<std::string>* g_chatLines = nullptr;

LRESULT CALLBACK ChatLinesProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAT_APPEND && g_chatLines != nullptr && wParam != 0) {
    g_chatLines->push_back(reinterpret_cast<const char*>(wParam));
    return 1;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class TableRequestsTest : public BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    if (HasFatalFailure()) return;
    // The frame's check that the hall is there finds this window.
    m_app.Launch().hallWindow = m_parent.GetSafeHwnd();
    ASSERT_TRUE(m_app.CreateMainFrame());
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChatLinesProc;
    wc.lpszClassName = "PxqdChatLines";
    RegisterClassA(&wc);
    m_chatWindow = CreateWindowExA(0, "PxqdChatLines", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    m_app.m_frame->m_chat.m_window = m_chatWindow;
    g_chatLines = &m_chat;
    m_table = new TablePane();
    ASSERT_TRUE(m_table->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &m_parent, 101));
    m_table->OnInitialUpdate();
  }
  void TearDown() override {
    g_chatLines = nullptr;
    if (m_chatWindow != nullptr) DestroyWindow(m_chatWindow);
    if (m_app.m_frame != nullptr) m_app.m_frame->DestroyWindow();
    m_app.m_frame = nullptr;
    m_app.m_pMainWnd = nullptr;
    BankTest::TearDown();
  }
  bool ChatHas(const std::string& part) const {
    for (const std::string& line : m_chat) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Chat() const {
    std::string all;
    for (const std::string& line : m_chat) all += "[" + line + "]";
    return all;
  }

  std::vector<std::string> m_chat;
  HWND m_chatWindow = nullptr;
  TablePane* m_table = nullptr;
};

// In a room that sends players away who do not start, the change of tables moves the player and
// starts the kick count-down again; a second change at once is refused as too frequent.
TEST_F(TableRequestsTest, ChangingTablesMovesThePlayerAndRestartsTheKickTimer) {
  m_app.Tables().Room().options = (1 << 6) | (1 << 7);
  m_table->InitKickCountdown();
  EXPECT_EQ(m_table->RequestChangeTable(), 1);
  EXPECT_NE(m_table->GetKickTimerId(), 0u);
  EXPECT_NE(m_server.Core().TableUsers(12, 5)[2], 1001) << "the player still sits at his old table";
  const UINT timer = m_table->GetKickTimerId();
  EXPECT_EQ(m_table->RequestChangeTable(), 0);
  EXPECT_TRUE(ChatHas("您的换桌操作过于频繁，请稍等片刻!")) << Chat();
  EXPECT_EQ(m_table->GetKickTimerId(), timer);
  m_table->KillKickTimer();
}

// Ready with a random seat goes out only in rooms with option bits 1 and 7; the server takes it
// as the player's ready.
TEST_F(TableRequestsTest, ReadyRandomOnlyWhereTheRoomOffersIt) {
  std::vector<DWORD> codes;
  std::mutex lock;
  m_server.SetRequestObserver([&](const testbed::Request& r, const testbed::Reply&) {
    std::lock_guard<std::mutex> g(lock);
    codes.push_back(r.code);
  });
  m_app.Tables().Room().options = 1 << 7;
  EXPECT_EQ(m_table->RequestReadyRandom(), 0);
  m_app.Tables().Room().options = (1 << 1) | (1 << 7);
  EXPECT_NE(m_table->RequestReadyRandom(), 0);
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 201302u), 1);
}

// The allowance: its configuration, claims into the hand and into the box until the day's claims
// are used up, each result handed to the application, which shows a granted claim in a box and a
// refusal in the chat.
TEST_F(TableRequestsTest, AllowanceAndRewardRequestsReachTheirHandlers) {
  ASSERT_TRUE(m_server.Core().SetSilver(1001, 100, 0));
  EXPECT_EQ(m_table->RequestAllowanceConfig(5), 1);
  EXPECT_TRUE(m_chat.empty()) << Chat();

  std::vector<std::string> boxes;
  std::set<HWND> answered;
  {
    UiScript script([&] {
      for (HWND w : VisibleTopWindows()) {
        if (GetDlgItem(w, 1010) == nullptr || GetDlgItem(w, 1011) == nullptr) continue;
        if (!answered.insert(w).second) continue;
        boxes.push_back(TextOf(GetDlgItem(w, 1010)));
        Press(w, IDOK);
      }
    });
    EXPECT_EQ(m_table->RequestAllowance(4, 0), 1);
    EXPECT_EQ(m_table->RequestAllowance2(4, 1), 1);
    // The third claim of the day is the last the server grants; the fourth is refused.
    EXPECT_EQ(m_table->RequestAllowance(4, 0), 1);
    EXPECT_EQ(m_table->RequestAllowance(4, 0), 0);
  }
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "已赠送银子2000两到游戏中!");
  EXPECT_TRUE(ChatHas("您今天已经领取了3次低保，明天再来吧。")) << Chat();
  testbed::Account a = Account();
  EXPECT_EQ(a.silver, 100 + 2 * 2000);
  EXPECT_EQ(a.bank, 2000);

  // The silver reward: granted while the account holds it, else refused in a box over the pane.
  ASSERT_TRUE(m_server.Core().AwardReward(1001, 300));
  EXPECT_EQ(m_table->RequestSilverReward(200), 1);
  EXPECT_EQ(Account().silver, 100 + 2 * 2000 + 200);
  std::string refused;
  HWND owner = nullptr;
  {
    UiScript script([&] {
      for (HWND w : VisibleTopWindows()) {
        if (!IsMessageBox(w) || !answered.insert(w).second) continue;
        refused = TextOf(GetDlgItem(w, 0xFFFF));
        owner = GetWindow(w, GW_OWNER);
        Press(w, IDOK);
      }
    });
    EXPECT_EQ(m_table->RequestSilverReward(500), 0);
  }
  EXPECT_FALSE(refused.empty());
  // A box belongs to a top-level window: the pane's own.
  EXPECT_EQ(owner, GetAncestor(m_table->GetSafeHwnd(), GA_ROOT));
  EXPECT_EQ(Account().silver, 100 + 2 * 2000 + 200);

  // Without the connection the configuration fails, and the chat says why.
  m_app.m_connection.Disconnect();
  EXPECT_EQ(m_table->RequestAllowanceConfig(5), 0);
  EXPECT_TRUE(ChatHas(" <z=kv系统通知> <c=255>与服务器连接断开。")) << Chat();
}

// A refusal's text from the server goes into a chat notice of at most 255 bytes: a long text is
// cut on a whole character, whatever the byte its cut falls on.
TEST_F(TableRequestsTest, ALongRefusalIsCutToTheNoticeOnAWholeCharacter) {
  std::string silver;
  for (int i = 0; i < 300; ++i) silver += "银";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"even", silver}, {"odd", "a" + silver}};
  for (const auto& c : cases) {
    for (int handler = 0; handler < 2; ++handler) {
      m_chat.clear();
      if (handler == 0) {
        m_app.OnAllowanceResult(0, c.text.c_str(), 0, 0);
      } else {
        m_app.OnSilverGiftResult(0, c.text.c_str(), 0, 0, 0);
      }
      ASSERT_EQ(1u, m_chat.size()) << c.name << handler;
      const std::string& line = m_chat[0];
      EXPECT_LE(line.size(), 255u) << c.name << handler;
      EXPECT_GE(line.size(), 254u) << c.name << handler;
      EXPECT_EQ(0u, line.find(" <z=kv系统通知> <c=255>" + c.text.substr(0, 20))) << c.name << handler;
      EXPECT_EQ(line, Utf8ToGbk(GbkToUtf8(line))) << "a character was cut in half: " << c.name << handler;
    }
  }
}

// The application's chat line is sent to the frame's chat pane, and the pane's answer is its
// result; without a chat pane nothing is sent and the result is 0.
TEST_F(TableRequestsTest, ChatTextAnswersWhatThePaneAnswered) {
  EXPECT_EQ(1, m_app.AddChatText("one"));
  m_app.m_frame->m_chat.m_window = nullptr;
  EXPECT_EQ(0, m_app.AddChatText("two"));
  EXPECT_EQ((std::vector<std::string>{"one"}), m_chat);
}

}  // namespace

namespace {

// Each dialog of the bank drawn once, for a look at the renderings.
TEST_F(BankTest, Renderings) {
  const int presets[6] = {100, 200, 500, 1000, 10000, 30000};
  CSafeBoxDlg box(&m_parent);
  box.SetGameName("麻将");
  box.m_balance = 123456;
  CDepositPresetDlg editor(&m_parent);
  editor.SetAmounts(presets);
  CProtectPasswordDlg answer(&m_parent);
  answer.m_challenge = 1234567;
  CProtectKeypadDlg keypad(&m_parent);
  struct Item {
    CDialog* dialog;
    UINT id;
    const char* name;
  } items[] = {{&box, IDD_SAFE_BOX, "bank-box"},
               {&editor, IDD_DEPOSIT_PRESET, "bank-presets"},
               {&answer, IDD_PROTECT_ANSWER, "bank-protect-answer"},
               {&keypad, IDD_PROTECT_KEYPAD, "bank-protect-keypad"}};
  for (const Item& item : items) {
    ASSERT_TRUE(item.dialog->Create(item.id, &m_parent)) << item.name;
    item.dialog->ShowWindow(SW_SHOW);
    item.dialog->Invalidate(TRUE);
    item.dialog->UpdateWindow();
    mfcwin::Pump();
    EXPECT_TRUE(mfcwin::SavePng(item.dialog->GetSafeHwnd(), item.name));
    item.dialog->DestroyWindow();
  }
  EXPECT_TRUE(mfcwin::SavePng(m_parent.GetSafeHwnd(), "bank-bar"));
}

}  // namespace
