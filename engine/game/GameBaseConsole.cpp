// The debug console and the two overlay displays (frame time and dirty areas).
#include <cstdio>
#include <cstring>

#include "engine/base/EngineUtil.h"
#include "engine/game/GameBase.h"
#include "engine/screen/Screen.h"
#include "platform/gdi/Text.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WinUser.h"

// Returns 1 only when the whole line matched a table entry and that entry ran; it returns 0 for
// null or for no match. strcmp is exact and case-sensitive, so extra spaces or arguments match
// nothing.
int GameBase::OnConsoleCommand(const char* line) {
  if (line == nullptr) return 0;
  // The console's table: the first line equal to the whole of `line` runs.
  struct ConsoleCommand {
    const char* line;
    // The lambdas in the table capture nothing, which is why they convert to this plain function
    // pointer.
    void (*run)(GameBase& game);
  };
  // The table is static, so it is built once and shared by every call.
  static const ConsoleCommand COMMANDS[] = {
      {"/showsystem", [](GameBase& game) { game.ShowSystemInfo(); }},
      {"/logon", [](GameBase& game) { game.m_logging = 1; }},
      {"/logoff", [](GameBase& game) { game.m_logging = 0; }},
      {"/showfps", [](GameBase& game) { game.SetShowFps(1); }},
      {"/hidefps", [](GameBase& game) { game.SetShowFps(0); }},
      {"/invalidate need",
       [](GameBase& game) {
         // "need" passes 0 and "fullscreen" passes 1. Without a screen nothing changes, yet the
         // command still counts as run.
         if (Screen* screen = game.GetScreen()) screen->SetFullInvalidate(0);
       }},
      {"/invalidate fullscreen",
       [](GameBase& game) {
         if (Screen* screen = game.GetScreen()) screen->SetFullInvalidate(1);
       }},
      {"/show invalidatearea", [](GameBase& game) { game.SetShowInvalidArea(1); }},
      {"/hide invalidatearea", [](GameBase& game) { game.SetShowInvalidArea(0); }},
      {"/endgame",
       [](GameBase&) {
         // WM_QUIT is posted, not sent, so the game stops when its message loop next reads the
         // queue.
         if (HWND main = EngineMainWindow()) PostMessageA(main, WM_QUIT, 0, 0);
       }},
      {"/showgameset", [](GameBase& game) { game.ShowScreenInfo(); }},
      {"/glintmoth", [](GameBase& game) { game.OnConsoleHook(); }},
  };
  for (const ConsoleCommand& command : COMMANDS) {
    if (std::strcmp(line, command.line) == 0) {
      command.run(*this);
      return 1;
    }
  }
  return 0;
}

// Returns 0 when neither overlay is on or no buffer is available. Otherwise it copies the back
// buffer into the overlay DC, so the back buffer itself stays untouched. It then lets
// OnDrawDebugOverlay draw, and draws the frame-time text and the dirty-rect outlines on top.
int GameBase::DrawDebugOverlay() {
  if (!m_showFps && !m_showDirty) return 0;
  if (m_backDc == nullptr || !EnsureOverlayBuffer()) return 0;
  BitBlt(m_overlayDc, 0, 0, m_logicalWidth, m_logicalHeight, m_backDc, 0, 0, SRCCOPY);
  OnDrawDebugOverlay();
  if (m_showFps) {
    char text[32];
    // "FCT:" plus an int is at most 15 characters, so it fits in 32 and n is the exact length
    // TextOutA needs.
    const int n = std::snprintf(text, sizeof text, "FCT:%d", m_averageFrameTime);
    TextOutA(m_overlayDc, 0, 0, text, n);
  }
  if (m_showDirty) {
    if (Screen* screen = GetScreen()) {
      for (const RECT& r : screen->GetDirtyRects()) {
        // Each rectangle is outlined with the DC's current pen, from the top-left corner round and
        // back to it.
        MoveToEx(m_overlayDc, r.left, r.top, nullptr);
        LineTo(m_overlayDc, r.right, r.top);
        LineTo(m_overlayDc, r.right, r.bottom);
        LineTo(m_overlayDc, r.left, r.bottom);
        LineTo(m_overlayDc, r.left, r.top);
      }
    }
  }
  return 1;
}
