// The advert pane as a game's frame runs it: a splitter cell made from its form, the window advert
// posted by the frame's pane update, later addresses by WM_ADVERT_URL, each a heap block the pane
// frees, and every navigation through the hall's whitelist against the testbed's web site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/StyledSplitterWnd.h"
#include "framework/app/GameApp.h"
#include "framework/app/GameFrameWnd.h"
#include "framework/panes/AdvertView.h"
#include "platform/kernel/Files.h"
#include "resources/ProgramResources.h"
#include "testbed/web/WebSite.h"
#include "tests/platform/MfcWindowTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

class AdvertApp : public CGameApp {
 public:
  AdvertApp() : CGameApp("Pxqd", 31380, 2, 0) {}
};

// Posts a heap copy of the address, which the pane frees; false when the post failed (the copy
// is then freed here).
bool PostAddress(CWnd* pane, UINT message, const std::string& address) {
  auto copy = std::make_unique<char[]>(address.size() + 1);
  std::memcpy(copy.get(), address.c_str(), address.size() + 1);
  if (!pane->PostMessage(message, reinterpret_cast<WPARAM>(copy.get()), 0)) return false;
  copy.release();
  return true;
}

// A game's main frame as far as the advert pane sees it: the table's cell on the left, the advert
// pane in the right cell of the game's splitter, and a pane update that posts the window advert's
// address to the advert pane as the game's frames do.
class CAdvertFrame : public CFrameWnd {
 public:
  CAdvertView* Pane() { return dynamic_cast<CAdvertView*>(m_splitter.GetPane(0, 1)); }

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
    return m_splitter.CreateStatic(this, 1, 2) &&
           m_splitter.CreateView(0, 0, RUNTIME_CLASS(CGameView), CSize(200, 0), context) &&
           m_splitter.CreateView(0, 1, RUNTIME_CLASS(CAdvertView), CSize(0, 0), context);
  }
  afx_msg LRESULT OnPaneUpdate(WPARAM, LPARAM) {
    PostAddress(Pane(), WM_PANE_UPDATE, static_cast<LPCSTR>(GetGameApp()->GetWindowAdvertUrl()));
    return 0;
  }
  DECLARE_MESSAGE_MAP()

  CStyledSplitterWnd m_splitter;
};

BEGIN_MESSAGE_MAP(CAdvertFrame, CFrameWnd)
  ON_MESSAGE(WM_PANE_UPDATE, OnPaneUpdate)
END_MESSAGE_MAP()

class AdvertPaneTest : public mfcwin::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(resources::RegisterProgramResources());
    // The hall is the one the build made, with its whitelist of the testbed's hosts.
    setenv("PXQD_SYSTEM_DIR", m_dir.Path().c_str(), 1);
    m_dir.Write("kmvt.ini", "[SYSTEM]\r\nExePath=" PXQD_HALL_DIR "/hall.exe\r\n");
    // The game's ini (no advert addresses of its own) beside a program of this test's own.
    platform::SetModuleFileNameOverride(m_dir.File("pxqd"));
    ASSERT_TRUE(m_site.Start(0));
    std::string base = m_site.BaseUrl();
    base.pop_back();
    std::snprintf(m_app.Tables().Room().advertBase, sizeof m_app.Tables().Room().advertBase, "%s", base.c_str());
    m_app.Launch().gameId = 7;
  }
  void TearDown() override {
    if (m_frame != nullptr && m_frame->GetSafeHwnd() != nullptr) m_frame->DestroyWindow();
    unsetenv("PXQD_SYSTEM_DIR");
    platform::SetModuleFileNameOverride("");
    WindowTest::TearDown();
  }
  // The frame with its panes made, before their first update.
  CAdvertView* MakeFrame() {
    m_frame = new CAdvertFrame();
    if (!m_frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, nullptr)) {
      // A frame that failed its creation has deleted itself.
      m_frame = nullptr;
      return nullptr;
    }
    m_frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_SHOWWINDOW);
    return m_frame->Pane();
  }
  std::string Location(CAdvertView* pane) { return static_cast<LPCSTR>(pane->GetHtml().GetLocationURL()); }
  // Rectangles as text, so that a failure shows them.
  static std::string Text(const CRect& rc) {
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.Width()) + "x" +
           std::to_string(rc.Height());
  }
  static std::string Client(CWnd* wnd) {
    CRect rc;
    wnd->GetClientRect(&rc);
    return Text(rc);
  }
  static std::string Place(CWnd* wnd) { return Text(mfcwin::RectInParent(wnd->GetSafeHwnd())); }

  testsupport::TempDir m_dir;
  AdvertApp m_app;
  testbed::WebSite m_site{PXQD_WEB_SITE_DIR};
  CAdvertFrame* m_frame = nullptr;
};

TEST_F(AdvertPaneTest, TheFramesAddressesGoThroughTheHallsWhitelist) {
  CAdvertView* pane = MakeFrame();
  ASSERT_NE(nullptr, pane);

  // Sized by its cell before its first update: there is no web control to move yet (no window
  // is asked to move) and none is made.
  const HWND placeholder = ::GetDlgItem(pane->GetSafeHwnd(), IDC_ADVERT_PLACEHOLDER);
  ASSERT_NE(nullptr, placeholder);
  EXPECT_NE(nullptr, ::GetDlgItem(pane->GetSafeHwnd(), 1096)) << "the form's tab strip";
  EXPECT_EQ(nullptr, pane->GetHtml().GetSafeHwnd());
  SetLastError(0);
  pane->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  EXPECT_EQ(0u, GetLastError());
  EXPECT_EQ(nullptr, pane->GetHtml().GetSafeHwnd());
  EXPECT_EQ(placeholder, ::GetDlgItem(pane->GetSafeHwnd(), IDC_ADVERT_PLACEHOLDER));

  // The first update puts the web control in the placeholder's place and over the whole pane,
  // though no resize follows.
  m_frame->InitialUpdateFrame(nullptr, FALSE);
  mfcwin::Pump();
  ASSERT_NE(nullptr, pane->GetHtml().GetSafeHwnd());
  EXPECT_FALSE(::IsWindow(placeholder));
  EXPECT_EQ(pane->GetHtml().GetSafeHwnd(), ::GetDlgItem(pane->GetSafeHwnd(), IDC_ADVERT_PLACEHOLDER));
  EXPECT_EQ(Client(pane), Place(&pane->GetHtml()));

  // The frame's pane update: the window advert of the room's site, fetched from it.
  const std::string window = m_site.BaseUrl() + "advert/window/7/xy.htm";
  m_frame->SendMessage(WM_PANE_UPDATE, 0, 0);
  mfcwin::Pump();
  EXPECT_EQ(window, Location(pane));
  EXPECT_EQ(std::vector<std::string>{"/advert/window/7/xy.htm"}, m_site.GetPaths());
  EXPECT_EQ(2u, pane->GetHtml().GetBrowser()->LinkTexts().size()) << "the advert's own links";

  // A later address of the game layers, on the whitelisted host under its other name.
  const std::string banner = "http://localhost:" + std::to_string(m_site.Port()) + "/advert/banner/7/xy.htm";
  ASSERT_TRUE(PostAddress(pane, WM_ADVERT_URL, banner));
  mfcwin::Pump();
  EXPECT_EQ(banner, Location(pane));
  EXPECT_EQ(2u, m_site.GetPaths().size());

  // Hosts the hall does not list are refused before anything is fetched, also one behind a user
  // name that looks like a listed host: the page stays.
  for (UINT message : {WM_PANE_UPDATE, WM_ADVERT_URL}) {
    for (const char* away : {"http://127.0.0.2:1/advert/window/7/xy.htm", "http://127.0.0.1@127.0.0.2:1/"}) {
      ASSERT_TRUE(PostAddress(pane, message, away));
      mfcwin::Pump();
      EXPECT_EQ(banner, Location(pane)) << away;
    }
  }
  EXPECT_EQ(2u, m_site.GetPaths().size());

  // The pane follows its cell.
  m_frame->SetWindowPos(nullptr, 0, 0, 800, 560, SWP_NOZORDER | SWP_NOMOVE);
  mfcwin::Pump();
  CRect grown;
  pane->GetClientRect(&grown);
  EXPECT_GT(grown.Width(), 500);
  EXPECT_EQ(Client(pane), Place(&pane->GetHtml()));
  EXPECT_TRUE(mfcwin::SavePng(m_frame->GetSafeHwnd(), "advert-pane"));
}

// No block: the pane goes to the empty address and frees nothing. The filter refuses that
// address, so the page stays; without the filter the control shows it.
TEST_F(AdvertPaneTest, NoAddressNavigatesToTheEmptyOne) {
  CAdvertView* pane = MakeFrame();
  ASSERT_NE(nullptr, pane);
  m_frame->InitialUpdateFrame(nullptr, FALSE);
  mfcwin::Pump();
  const std::string window = m_site.BaseUrl() + "advert/window/7/xy.htm";
  for (UINT message : {WM_PANE_UPDATE, WM_ADVERT_URL}) {
    SCOPED_TRACE(message);
    pane->GetHtml().SetFilterOn(TRUE);
    ASSERT_TRUE(PostAddress(pane, message, window));
    mfcwin::Pump();
    ASSERT_EQ(window, Location(pane));
    EXPECT_EQ(0, pane->SendMessage(message, 0, 0));
    EXPECT_EQ(window, Location(pane));
    pane->GetHtml().SetFilterOn(FALSE);
    EXPECT_EQ(0, pane->SendMessage(message, 0, 0));
    EXPECT_EQ("", Location(pane));
  }
  EXPECT_EQ(2u, m_site.GetPaths().size());
}

}  // namespace
