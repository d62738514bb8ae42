#include "framework/app/TimedMessageBoxModeless.h"

#include "framework/app/GameApp.h"
#include "framework/shared/ProgramLauncher.h"

void CTimedMessageBoxModeless::OnOK() {
  if (m_timer != 0) {
    KillTimer(TIMED_BOX_TIMER);
    m_timer = 0;
  }
  if (!m_link.IsEmpty()) {
    CGameApp* app = GetGameApp();
    CString url = app != nullptr ? app->SignUrl(m_link, m_signLink) : m_link;
    // Only an http or https address is opened, in the user's browser; the opener's verdict is
    // waited for away from the window thread.
    if (app != nullptr) {
      app->StartBrowser(url);
    } else {
      OpenUrlInUserBrowser(url);
    }
  }
  DestroyWindow();
}

void CTimedMessageBoxModeless::OnCancel() {
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (cancel != nullptr && !cancel->IsWindowEnabled()) return;
  if (m_timer != 0) {
    KillTimer(TIMED_BOX_TIMER);
    m_timer = 0;
  }
  DestroyWindow();
}

void CTimedMessageBoxModeless::PostNcDestroy() {
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->GetSafeHwnd() != nullptr) main->PostMessage(WM_CLOSE);
  delete this;
}
