// A script that answers the program's modal dialogs and message boxes from inside their modal
// loops: a window on the UI thread runs one step of the script every time a helper thread pokes
// it. With helpers to find the visible windows and press their buttons.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/User.h"

namespace uiscript {

// A window on the UI thread that runs one step of a script every time a helper thread pokes it,
// so that the script acts inside the modal loops of the dialogs and message boxes it answers.
class UiScript {
 public:
  explicit UiScript(std::function<void()> step) : m_step(std::move(step)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &UiScript::Proc;
    wc.lpszClassName = "PxqdUiScript";
    RegisterClassA(&wc);
    m_window = CreateWindowExA(0, "PxqdUiScript", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_thread = std::thread([this] {
      while (!m_stop) {
        PostMessageA(m_window, WM_USER, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~UiScript() {
    m_stop = true;
    m_thread.join();
    DestroyWindow(m_window);
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<UiScript*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_USER && self != nullptr && !self->m_running) {
      self->m_running = true;
      self->m_step();
      self->m_running = false;
      return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  std::function<void()> m_step;
  HWND m_window = nullptr;
  std::atomic<bool> m_stop{false};
  bool m_running = false;
  std::thread m_thread;
};

inline std::vector<HWND> VisibleTopWindows() {
  std::vector<HWND> out;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

inline std::string TextOf(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// A message box: its text (0xFFFF) and OK, and none of the fields of the bank's own dialogs,
// whose labels carry the same id.
inline bool IsMessageBox(HWND w) {
  return GetDlgItem(w, 0xFFFF) != nullptr && GetDlgItem(w, IDOK) != nullptr && GetDlgItem(w, 209) == nullptr &&
         GetDlgItem(w, 210) == nullptr && GetDlgItem(w, 207) == nullptr;
}

inline void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace uiscript
