#include "framework/panes/KickCountdown.h"

#include "framework/app/GameApp.h"
#include "framework/app/GameFrameWnd.h"

bool CKickCountdown::KickRoom() {
  CGameApp* app = ::GetGameApp();
  return app != nullptr && app->RoomOptionBit6() && app->RoomOptionBit7();
}

void CKickCountdown::Init() {
  if (KickRoom()) m_seconds = KICK_COUNTDOWN_SECONDS;
}

UINT CKickCountdown::Set() {
  Kill();
  CWnd* main = AfxGetMainWnd();
  if (!KickRoom() || m_seconds <= 0 || main == nullptr || main->GetSafeHwnd() == nullptr) return 0;
  m_timer = static_cast<UINT>(
      ::SetTimer(main->GetSafeHwnd(), TIMER_NOT_STARTED_KICK, static_cast<UINT>(m_seconds) * 1000, nullptr));
  return m_timer;
}

void CKickCountdown::Kill() {
  if (m_timer == 0) return;
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->GetSafeHwnd() != nullptr) ::KillTimer(main->GetSafeHwnd(), m_timer);
  m_timer = 0;
}
