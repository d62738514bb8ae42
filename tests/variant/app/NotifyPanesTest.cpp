// The game's notifications reaching the main frame's panes: the look-on line in the chat, the
// advert address on the record board, a see-hand request's pop-up from the player list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/EngineUtil.h"
#include "image/RasterScreenshot.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "platform/base/Gbk.h"
#include "platform/mfc/AfxThreadState.h"
#include "resources/ProgramResources.h"
#include "tests/platform/MfcWindowTestSupport.h"
#include "tests/support/WaitFor.h"
#include "variant/panes/AdHistoryView.h"
#include "variant/panes/GameChatViewEx.h"
#include "variant/app/MainFrame.h"
#include "variant/app/VariantApp.h"

namespace {

HWND FindRequestPopup() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (GetDlgItem(hwnd, 1017) != nullptr && GetDlgItem(hwnd, 1018) != nullptr) {
          *reinterpret_cast<HWND*>(param) = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class NotifyPanesTest : public mfcwin::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(resources::RegisterProgramResources());
    platform::SetScreenSize(1024, 768);
    m_app = std::make_unique<CVariantApp>();
    m_app->Launch().userId = 1001;
    m_app->Launch().chair = 0;
    AfxGetThreadState().pCurrentThread = m_app.get();
    Seat(0, 1001, "东家");
    Seat(1, 1002, "南家");
    PlayerRecord* onlooker = m_app->Tables().Onlooker(0);
    onlooker->userId = 2002;
    onlooker->chair = 0;
    onlooker->lookOn = 1;
    std::snprintf(onlooker->name, sizeof onlooker->name, "看客");
    m_frame = new CMainFrame();
    ASSERT_TRUE(m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    m_app->m_pMainWnd = m_frame;
    m_frame->InitialUpdateFrame(nullptr, FALSE);
    m_frame->SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER | SWP_SHOWWINDOW);
    mfcwin::Pump();
  }
  void TearDown() override {
    if (m_frame != nullptr) {
      testsupport::PumpUntil([this] { return m_frame->GetDownloadJobCount() == 0; }, 20000);
      m_frame->DestroyWindow();
    }
    m_app->m_pMainWnd = nullptr;
    mfcwin::Pump();
    AfxGetThreadState().pCurrentThread = nullptr;
    m_app.reset();
    WindowTest::TearDown();
  }
  void Seat(int chair, int userId, const char* name) {
    PlayerRecord* r = m_app->Tables().Seat(chair);
    r->userId = userId;
    r->chair = chair;
    std::snprintf(r->name, sizeof r->name, "%s", name);
  }
  std::string ChatText() {
    auto* chat = dynamic_cast<CGameChatView*>(m_frame->GetChatPane());
    CString text;
    if (chat != nullptr) chat->GetDisplay().GetWindowText(text);
    return static_cast<LPCSTR>(text);
  }
  std::unique_ptr<CVariantApp> m_app;
  CMainFrame* m_frame = nullptr;
};

TEST_F(NotifyPanesTest, LookLineAdvertAddressAndSeeHandPopUp) {
  const int32_t shown[6] = {1001, 0, 0, 0, 2002, 1};
  m_app->GetNotifySink()->OnNotify(NTF_HAND_SHOWN, reinterpret_cast<const BYTE*>(shown), sizeof shown);
  EXPECT_NE(std::string::npos, ChatText().find("东家允许看客看牌"));

  std::vector<BYTE> advert(32 + 64, 0);
  const char* url = "http://127.0.0.2:1/advert.htm";
  std::memcpy(advert.data() + 32, url, std::strlen(url));
  CAdHistoryView* board = m_frame->GetHistoryView();
  ASSERT_NE(nullptr, board);
  board->GetWeb().SetFilterOn(FALSE);
  m_app->GetNotifySink()->OnNotify(NTF_ADVERT_URL, advert.data(), advert.size());
  mfcwin::Pump();
  EXPECT_STREQ(url, board->GetWeb().GetLocationURL());

  const int32_t ask[6] = {2002, 0, 0, 0, 0, 0};
  m_app->SetSettings(0, 0, 1);
  m_app->GetNotifySink()->OnNotify(NTF_SEE_HAND_REQUEST, reinterpret_cast<const BYTE*>(ask), sizeof ask);
  HWND popup = FindRequestPopup();
  ASSERT_NE(nullptr, popup);
  DestroyWindow(popup);
  mfcwin::Pump();
  // A player who refuses such requests sees none.
  m_app->SetSettings(0, 1, 1);
  m_app->GetNotifySink()->OnNotify(NTF_SEE_HAND_REQUEST, reinterpret_cast<const BYTE*>(ask), sizeof ask);
  EXPECT_EQ(nullptr, FindRequestPopup());
}

TEST_F(NotifyPanesTest, AHandsSilverGoesOntoTheRecordBoard) {
  CAdHistoryView* board = m_frame->GetHistoryView();
  ASSERT_NE(nullptr, board);
  board->Refill(1);
  m_app->SetSettings(1, 0, 1);  // the hand's sounds stay quiet
  for (int hand = 0; hand < 2; ++hand) {
    std::vector<BYTE> result(RoundResultLayout::BLOCK_SIZE, 0);
    const int32_t silver[4] = {300, -100, 0, 0};
    std::memcpy(result.data() + RoundResultLayout::SILVER, silver, sizeof silver);
    EXPECT_EQ(1, m_app->GetNotifySink()->OnNotify(NTF_HAND_RESULT, result.data(), result.size()));
  }
  std::vector<std::string> rows;
  for (int i = 0; i < board->GetList().GetItemCount(); ++i) {
    rows.push_back(std::string(board->GetList().GetItemText(i, 0)) + "/" +
                   std::string(board->GetList().GetItemText(i, 1)) + "/" +
                   std::string(board->GetList().GetItemText(i, 2)));
  }
  EXPECT_EQ((std::vector<std::string>{"东家/300/600", "南家/-100/-200"}), rows);
}

// Once the server has given the advert address, every hand's result has the record board's page
// refresh its ranking: the first element whose text is "刷新排名" is clicked, and only that one.
TEST_F(NotifyPanesTest, AHandsResultRefreshesTheRankingOnTheRecordBoard) {
  CAdHistoryView* board = m_frame->GetHistoryView();
  ASSERT_NE(nullptr, board);
  board->GetWeb().SetFilterOn(FALSE);
  std::vector<BYTE> advert(32 + 64, 0);
  const char* url = "http://127.0.0.2:1/advert.htm";
  std::memcpy(advert.data() + 32, url, std::strlen(url));
  m_app->GetNotifySink()->OnNotify(NTF_ADVERT_URL, advert.data(), advert.size());
  mfcwin::Pump();
  ASSERT_STREQ(url, board->GetWeb().GetLocationURL());
  // The page the address brought: two links with the text (neither server answers, so the
  // address clicked is the one the board shows).
  const std::string refresh = GbkToUtf8("刷新排名");
  board->GetWeb().GetBrowser()->LoadHtml(url, "<p><a href=\"http://127.0.0.2:1/first.htm\">" + refresh +
                                                  "</a></p><p><a href=\"http://127.0.0.2:1/second.htm\">" + refresh +
                                                  "</a></p>");
  m_app->SetSettings(1, 0, 1);  // the hand's sounds stay quiet
  std::vector<BYTE> result(RoundResultLayout::BLOCK_SIZE, 0);
  EXPECT_EQ(1, m_app->GetNotifySink()->OnNotify(NTF_HAND_RESULT, result.data(), result.size()));
  EXPECT_STREQ("http://127.0.0.2:1/first.htm", board->GetWeb().GetLocationURL());
}

// The engine's error box, with the game's main window open: the system's box titled "错误",
// owned by no window, not the game's count-down box.
TEST_F(NotifyPanesTest, TheEnginesErrorBoxHasNoOwnerAndItsOwnTitle) {
  CVariantApp::ConnectLowerLayers();
  std::string caption;
  HWND owner = reinterpret_cast<HWND>(1);
  bool countdown = true;
  std::atomic<bool> found{false};
  std::thread closer([&] {
    testsupport::WaitFor([&] {
      HWND box = nullptr;
      EnumWindows(
          [](HWND hwnd, LPARAM param) -> BOOL {
            if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, IDOK) != nullptr) {
              *reinterpret_cast<HWND*>(param) = hwnd;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&box));
      if (box == nullptr) return false;
      char text[64] = {};
      GetWindowTextA(box, text, sizeof text);
      caption = text;
      owner = GetWindow(box, GW_OWNER);
      countdown = GetDlgItem(box, 1011) != nullptr;
      found = true;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return true;
    });
  });
  SetLastError(5);
  ShowLastErrorBox("字体创建");
  closer.join();
  SetEngineMainWindowHook(nullptr);
  SetJpegFileMessageHook(nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ("错误", caption);
  EXPECT_EQ(nullptr, owner);
  EXPECT_FALSE(countdown);
}

// The server moves the player to another table between hands: the record board lists the
// players of the new table, and the chat says where he now sits.
TEST_F(NotifyPanesTest, AMoveToAnotherTableListsItsPlayersOnTheRecordBoard) {
  CAdHistoryView* board = m_frame->GetHistoryView();
  ASSERT_NE(nullptr, board);
  board->Refill(1);
  auto names = [board] {
    std::vector<std::string> out;
    for (int i = 0; i < board->GetList().GetItemCount(); ++i) out.push_back(std::string(board->GetList().GetItemText(i, 0)));
    return out;
  };
  ASSERT_EQ((std::vector<std::string>{"东家", "南家"}), names());
  // Table 7: the player in chair 2, a newcomer in chair 0 (136-byte records from byte 68).
  constexpr size_t RECORD = 136;
  std::vector<BYTE> moved(68 + 2 * RECORD, 0);
  auto put = [&moved](size_t at, int32_t value) { std::memcpy(moved.data() + at, &value, 4); };
  put(8, 7);
  put(12, 2);
  put(16, 2);
  const struct {
    int32_t userId;
    int32_t chair;
    const char* name;
  } players[] = {{1001, 2, "东家"}, {3003, 0, "西客"}};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = 68 + i * RECORD;
    put(at, players[i].userId);
    put(at + 12, 7);
    put(at + 16, players[i].chair);
    std::memcpy(moved.data() + at + 36, players[i].name, std::strlen(players[i].name));
  }
  EXPECT_EQ(1, m_app->GetNotifySink()->OnNotify(211700, moved.data(), moved.size()));
  EXPECT_EQ((std::vector<std::string>{"西客", "东家"}), names());
  EXPECT_NE(std::string::npos, ChatText().find("您已经被换到第8桌")) << ChatText();
}

}  // namespace
