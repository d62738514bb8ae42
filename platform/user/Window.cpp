/*
 * Implements the Win32 window functions for this process's own windows, each kept as a
 * WindowRecord in User() and guarded by UserLock(). Each public call reads or changes records
 * under the lock and releases it before any SendMessageA. It then looks the record up again,
 * because a handler may have destroyed the window. A window's windowRect and clientRect are both
 * kept in its parent's client coordinates, or in screen coordinates for a top-level window, so
 * screen positions come from summing client origins up the parent chain. Focus, activation and
 * capture live per thread in ThreadQueue. Handles with no local record are passed to a foreign
 * window router by IsWindow and FindWindowA.
 */
#include "platform/user/Window.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Gbk.h"
#include "platform/base/RectUtil.h"
#include "platform/base/WinError.h"
#include "platform/kernel/KernelObject.h"
#include "platform/user/Dialog.h"
#include "platform/user/ForeignWindows.h"
#include "platform/user/Hook.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/NonClient.h"
#include "platform/user/Paint.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/UserState.h"
#include "platform/user/WindowClass.h"
#include "platform/user/controls/Controls.h"

using namespace platform;

namespace {

// The size a top-level overlapped window gets from CW_USEDEFAULT.
constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 480;
// Where Win32 parks minimised top-level windows, and their size there.
constexpr LONG MINIMIZED_POS = -32000;
constexpr LONG MINIMIZED_WIDTH = 160;
constexpr LONG MINIMIZED_HEIGHT = 28;
constexpr UINT VK_F4_KEY = 0x73;

// Only WS_CHILD decides whether a window is a child throughout this file; WS_POPUP is tested on
// its own where it matters.
bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

// A client rectangle a procedure answered keeps inside the window rectangle.
RECT ClampClient(RECT c, const RECT& window) {
  c.left = std::clamp(c.left, window.left, window.right);
  // Right is clamped against the left that was already clamped, so the result never has a negative
  // width; e.g. c={-5,..,900,..} in window {0,..,640,..} gives left 0 and right 640.
  c.right = std::clamp(c.right, c.left, window.right);
  c.top = std::clamp(c.top, window.top, window.bottom);
  c.bottom = std::clamp(c.bottom, c.top, window.bottom);
  return c;
}

RECT ScreenRectLocked(const WindowRecord* w);

// The screen position of a window's client origin. Under the lock.
POINT ClientOriginLocked(const WindowRecord* w) {
  POINT pt{0, 0};
  // Each level's clientRect is in its parent's client coordinates, so summing the left/top values
  // up the chain gives screen coordinates; e.g. a top-level client at (8,30) and a child client at
  // (10,10) give (18,40). A parent handle with no record ends the walk.
  for (; w; w = FindWindowRecord(w->parent)) {
    pt.x += w->clientRect.left;
    pt.y += w->clientRect.top;
  }
  return pt;
}

// The offset that turns a windowRect, kept in parent client coordinates, into screen coordinates;
// a top-level window uses (0,0). Caller holds the lock.
POINT ParentOriginLocked(const WindowRecord* w) {
  return w->parent ? ClientOriginLocked(FindWindowRecord(w->parent)) : POINT{0, 0};
}

// Screen rectangle of the whole window, under the lock; SetWindowPos uses it to report where the
// window was before a change.
RECT ScreenRectLocked(const WindowRecord* w) {
  POINT o = ParentOriginLocked(w);
  RECT rc = w->windowRect;
  OffsetRect(&rc, o.x, o.y);
  return rc;
}

// Climbs parent links, not owner links, to the top-level window. A parent with no record stops the
// climb at the last window found; an unknown hwnd gives nullptr. Caller holds the lock.
HWND RootLocked(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  while (w && w->parent) {
    WindowRecord* p = FindWindowRecord(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

// The window that takes the activation when the active window `gone` is hidden or destroyed:
// the nearest of its owners that is visible, enabled and not going away, as Windows hands it
// back to the window that opened a dialog. A window without such an owner hands it to nobody.
HWND OwnerToActivateLocked(HWND gone) {
  WindowRecord* g = FindWindowRecord(gone);
  HWND o = g ? g->owner : nullptr;
  // The depth limit bounds the walk, so a loop in the owner links cannot hang it.
  for (int depth = 0; o && depth < 64; ++depth) {
    WindowRecord* r = FindWindowRecord(o);
    // An owner link to a handle with no record ends the search with no window.
    if (!r) return nullptr;
    // Only a window of the same thread qualifies, since SetActiveWindow refuses windows of other
    // threads.
    if (!r->destroying && (r->style & WS_VISIBLE) && !(r->style & WS_DISABLED) && r->threadId == g->threadId) return o;
    o = r->owner;
  }
  return nullptr;
}

// Places a window in its siblings' z-order. Top-level windows with WS_EX_TOPMOST stay in front
// of the others.
void PlaceInZOrder(WindowRecord* w, HWND after) {
  std::vector<HWND>& list = SiblingList(*w);
  // The window is taken out first, so the band search sees only its siblings and an insertAfter
  // equal to the window itself is not found.
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
  auto isTopmost = [](HWND h) {
    WindowRecord* r = FindWindowRecord(h);
    return r && !r->parent && (r->exStyle & WS_EX_TOPMOST);
  };
  // Only top-level windows gain or lose WS_EX_TOPMOST; for a child, HWND_TOPMOST and
  // HWND_NOTOPMOST just put it first.
  if (!w->parent) {
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
  }
  bool topmost = !w->parent && (w->exStyle & WS_EX_TOPMOST);
  // The band of the list the window may be in: topmost windows first, then the others.
  size_t bandBegin = 0;
  size_t bandEnd = list.size();
  if (!w->parent) {
    // Topmost windows are kept as a prefix of the top-level list; firstNormal is the length of
    // that prefix.
    size_t firstNormal = 0;
    while (firstNormal < list.size() && isTopmost(list[firstNormal])) ++firstNormal;
    if (topmost) {
      bandEnd = firstNormal;
    } else {
      bandBegin = firstNormal;
    }
  }
  // HWND_TOP, HWND_TOPMOST, HWND_NOTOPMOST and an insertAfter not in the list all put the window
  // at the front of its band.
  size_t pos = bandBegin;
  if (after == HWND_BOTTOM) {
    pos = bandEnd;
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(list.begin(), list.end(), after);
    // The window goes just behind insertAfter, clamped into its band; e.g. with [T1,T2,N1] (two
    // topmost) and a normal window placed after T1, index 1 is clamped up to 2, giving
    // [T1,T2,W,N1].
    if (it != list.end()) pos = std::clamp(static_cast<size_t>(it - list.begin()) + 1, bandBegin, bandEnd);
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), w->hwnd);
}

// Clears the handle from the focus, activation and capture slots of every thread's queue, not only
// the current one. Caller holds the lock.
void ClearThreadStateFor(HWND hwnd) {
  for (auto& [tid, q] : User().queues) {
    if (q->focus == hwnd) q->focus = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->capture == hwnd) q->capture = nullptr;
  }
}

// Removes a window whose WM_NCDESTROY has been sent. Under the lock.
void FreeWindowLocked(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (!w) return;
  // Messages still queued for the handle are dropped before the record goes.
  PurgeWindowMessages(hwnd);
  std::vector<HWND>& list = SiblingList(*w);
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  // Children that were added while the window was being destroyed lose their parent link.
  for (HWND c : w->children) {
    if (WindowRecord* cw = FindWindowRecord(c)) cw->parent = nullptr;
    // They are added to the top-level list, which matches their now null parent.
    User().topLevel.push_back(c);
  }
  // Owned windows lose the owner link instead of keeping a handle that no longer has a record.
  for (auto& [key, other] : User().windows) {
    if (other->owner == hwnd) other->owner = nullptr;
  }
  ClearThreadStateFor(hwnd);
  // Lowers the class's window count to undo the increment made in CreateWindowExA.
  if (w->cls) --w->cls->windowCount;
  // Erasing destroys the record; any WindowRecord* the caller still holds is invalid after this.
  User().windows.erase(HwndKey(hwnd));
}

// Sends WM_SIZE, then WM_MOVE, from the client rectangle read under the lock. The lock is released
// first so the handlers can call back in. WM_MOVE carries the client origin in parent client
// coordinates.
void SendWmSizeAndMove(HWND hwnd) {
  RECT client{};
  POINT origin{};
  DWORD style = 0;
  {
    auto lock = UserLock();
    WindowRecord* w = FindWindowRecord(hwnd);
    if (!w) return;
    client = w->clientRect;
    style = w->style;
    origin = {client.left, client.top};
  }
  WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessageA(hwnd, WM_SIZE, type, MAKELPARAM(RectWidth(client), RectHeight(client)));
  SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// Each pass sends WM_PARENTNOTIFY to the current window's parent and then continues from that
// parent. The event climbs until it reaches a window that is not WS_CHILD, has
// WS_EX_NOPARENTNOTIFY or has no parent. The wParam id and the lParam always name the original
// child.
void SendParentNotify(HWND child, WORD event) {
  HWND current = child;
  for (;;) {
    HWND parent = nullptr;
    UINT_PTR id = 0;
    {
      auto lock = UserLock();
      WindowRecord* w = FindWindowRecord(current);
      if (!w || !IsChildStyle(w->style) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent) return;
      parent = w->parent;
      // The id is read on each pass, so a child freed by an earlier handler reports 0.
      WindowRecord* c = FindWindowRecord(child);
      id = c ? c->id : 0;
    }
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(child));
    current = parent;
  }
}

// Sends WM_DESTROY to a window before its children. Each child is marked destroying before its own
// WM_DESTROY, so a DestroyWindow call from a handler returns TRUE at once instead of starting a
// second sequence. The children list is copied so the recursion runs without the lock.
void SendDestroyPreOrder(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    auto lock = UserLock();
    WindowRecord* w = FindWindowRecord(hwnd);
    if (!w) return;
    children = w->children;
    for (HWND c : children) {
      if (WindowRecord* cw = FindWindowRecord(c)) cw->destroying = true;
    }
  }
  for (HWND c : children) SendDestroyPreOrder(c);
}

// Children get WM_NCDESTROY and are freed before their parent. When the parent is freed, its
// children list holds only windows created during the destruction.
void SendNcDestroyPostOrder(HWND hwnd) {
  std::vector<HWND> children;
  {
    auto lock = UserLock();
    WindowRecord* w = FindWindowRecord(hwnd);
    if (!w) return;
    children = w->children;
  }
  for (HWND c : children) SendNcDestroyPostOrder(c);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  {
    auto lock = UserLock();
    FreeWindowLocked(hwnd);
  }
  // Paint and scroll bar state for the handle is dropped after the record is freed, outside the
  // lock.
  ForgetWindowPaint(hwnd);
  ForgetWindowScrollBars(hwnd);
}

// Looks up a record and sets ERROR_INVALID_WINDOW_HANDLE when there is none. Caller holds the
// lock.
WindowRecord* RecordOrError(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// True when the current thread's focus is root itself or a window below it.
bool FocusIsIn(HWND root) {
  auto lock = UserLock();
  ThreadQueue* q = CurrentQueueLocked();
  return q->focus && IsSelfOrDescendant(root, q->focus);
}

// The window that had the focus inside the top-level window when it was last deactivated, while
// it still lies in it and can take keys (shown and enabled, as are all its parents); the window
// itself otherwise.
HWND FocusToRestore(HWND root) {
  auto lock = UserLock();
  WindowRecord* r = FindWindowRecord(root);
  // An unset lastFocus, one equal to root, or one that has moved out of root all give root.
  if (!r || !r->lastFocus || r->lastFocus == root || !IsSelfOrDescendant(root, r->lastFocus)) return root;
  // Tests lastFocus and each parent up to root. The test comes before the break, so root's own
  // visible, enabled and destroying state is checked too.
  for (WindowRecord* w = FindWindowRecord(r->lastFocus); w; w = FindWindowRecord(w->parent)) {
    if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying) return root;
    if (w == r) break;
  }
  return r->lastFocus;
}

// Asks the window for its client area inside the window rectangle (WM_NCCALCSIZE) and keeps it.
void RecalcClientRect(HWND hwnd) {
  RECT rc{};
  {
    auto lock = UserLock();
    WindowRecord* w = FindWindowRecord(hwnd);
    if (!w) return;
    rc = w->windowRect;
  }
  // With wParam FALSE the procedure shrinks rc in place to the client rectangle. A procedure that
  // leaves rc alone gets a client area equal to the window rectangle.
  SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  // Looked up again because the handler may have destroyed the window.
  if (!w) return;
  w->clientRect = ClampClient(rc, w->windowRect);
}

}  // namespace

// Creates a window in three phases. Under the lock it resolves the class, parent and owner, fills
// in defaults and inserts the record. Without the lock it runs the CBT hook and sends WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE/WM_MOVE and WM_PARENTNOTIFY. Last, it shows the window when
// WS_VISIBLE was asked for. Any handler may destroy the window, so IsWindow is checked after the
// later steps and nullptr is returned once the window is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The standard controls' classes and the dialog class "#32770" exist from the first window on,
  // as if registered at start-up.
  RegisterStandardControls();
  platform::RegisterDialogClass();
  HWND hwnd = nullptr;
  CREATESTRUCTA cs{};
  {
    auto lock = UserLock();
    auto cls = FindClassRecord(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    HWND realParent = nullptr;
    HWND owner = nullptr;
    if (parent == HWND_MESSAGE) parent = nullptr;  // a message-only window is a hidden top-level here
    if (IsChildStyle(style)) {
      // WS_CHILD wins over WS_POPUP when both are given: such a window is a child of its parent.
      if (!parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      if (!RecordOrError(parent)) return nullptr;
      realParent = parent;
    } else if (parent) {
      if (!RecordOrError(parent)) return nullptr;
      owner = RootLocked(parent);
    }
    bool child = realParent != nullptr;
    if (!child && !(style & WS_POPUP)) {
      // Overlapped windows always have a caption and clip their siblings, as in Win32.
      style |= WS_CAPTION | WS_CLIPSIBLINGS;
      // CW_USEDEFAULT in x also resets y to 0. CW_USEDEFAULT in width gives DEFAULT_WIDTH by
      // DEFAULT_HEIGHT, whatever height was passed.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) {
        width = DEFAULT_WIDTH;
        height = DEFAULT_HEIGHT;
      }
    } else {
      if (!child) style |= WS_CLIPSIBLINGS;
      // Popups and children get 0 for a defaulted position and a defaulted size.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    }
    // Negative sizes become 0, so windowRect is never inverted.
    width = std::max(width, 0);
    height = std::max(height, 0);

    uint32_t key = AllocateWindowHandle();
    // A key of 0 is taken as failure to allocate a handle.
    if (key == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    ThreadQueue* q = CurrentQueueLocked();
    auto rec = std::make_unique<WindowRecord>();
    hwnd = KeyHwnd(key);
    rec->hwnd = hwnd;
    rec->cls = cls;
    // WS_VISIBLE is stripped here and applied later through ShowWindow, so the window stays hidden
    // while its create messages run.
    rec->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    rec->exStyle = exStyle;
    rec->parent = realParent;
    rec->owner = owner;
    rec->threadId = q->threadId;
    rec->instance = instance;
    // The HMENU argument is kept as the window's id for every window; no menu is attached here.
    rec->id = reinterpret_cast<UINT_PTR>(menu);
    rec->windowRect = RECT{x, y, x + width, y + height};
    // The client area starts equal to the window rectangle until WM_NCCALCSIZE narrows it.
    rec->clientRect = rec->windowRect;
    rec->restoreRect = rec->windowRect;
    rec->proc = cls->proc;
    // The class's wndExtra bytes, zeroed. Get/SetWindowLong calls with a non-negative index read
    // and write these bytes.
    rec->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    ++cls->windowCount;
    WindowRecord* w = rec.get();
    User().windows.emplace(HwndKey(hwnd), std::move(rec));
    // Children go to the bottom of their siblings, top-level windows to the top.
    PlaceInZOrder(w, child ? HWND_BOTTOM : HWND_TOP);

    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    // In CREATESTRUCT, hwndParent is the parent for a child and the owner for any other window.
    cs.hwndParent = child ? realParent : owner;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
  }

  // The hook gets the same CREATESTRUCT and the z-order choice made above.
  CBT_CREATEWNDA cbt{&cs, IsChildStyle(style) ? HWND_BOTTOM : HWND_TOP};
  // A non-zero hook result cancels creation: the record is freed and no message is sent.
  if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
    auto lock = UserLock();
    FreeWindowLocked(hwnd);
    return nullptr;
  }
  // When WM_NCCREATE returns FALSE, the window gets only WM_NCDESTROY, not WM_DESTROY, and is then
  // freed.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) {
      SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
      auto lock = UserLock();
      FreeWindowLocked(hwnd);
    }
    return nullptr;
  }
  RecalcClientRect(hwnd);
  // A result of -1 from WM_CREATE runs the full DestroyWindow sequence.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;  // destroyed by its own WM_CREATE handler
  SendWmSizeAndMove(hwnd);
  SendParentNotify(hwnd, WM_CREATE);
  // style is the caller's argument, so this tests the WS_VISIBLE that was asked for, not the
  // record's style, which was stored without it.
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Tears down a window of the current thread: CBT hook, parent notification, hiding, owned windows,
// focus, capture and activation, then WM_DESTROY top-down and WM_NCDESTROY bottom-up.
BOOL DestroyWindow(HWND hwnd) {
  bool visible = false;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    if (w->threadId != GetCurrentThreadId()) {
      // Only the thread that created a window may destroy it.
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;  // already on its way (called again from WM_DESTROY)
  }
  // A non-zero CBT hook result vetoes the destruction and leaves the record untouched.
  if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    // Checked again because the hook ran without the lock and may have started the destruction
    // itself.
    if (w->destroying) return TRUE;
    // Set before any message is sent, so nested calls from handlers return TRUE.
    w->destroying = true;
    visible = (w->style & WS_VISIBLE) != 0;
  }
  SendParentNotify(hwnd, WM_DESTROY);
  if (visible) {
    // Hiding goes through SetWindowPos, which also hands activation back to the owner and passes
    // on the foreground.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Owned windows go first, each with its whole sequence. One owned by another thread cannot be
  // destroyed from here; it loses its owner instead.
  std::vector<HWND> owned;
  {
    auto lock = UserLock();
    // A snapshot of the owned windows. Each entry is looked up again before use, since destroying
    // one window may free others.
    for (auto& [key, other] : User().windows) {
      if (other->owner == hwnd) owned.push_back(other->hwnd);
    }
  }
  for (HWND o : owned) {
    bool sameThread = false;
    {
      auto lock = UserLock();
      WindowRecord* ow = FindWindowRecord(o);
      if (!ow) continue;
      sameThread = ow->threadId == GetCurrentThreadId();
      if (!sameThread) ow->owner = nullptr;
    }
    // The recursion runs each owned window's whole sequence before this window gets WM_DESTROY.
    if (sameThread) DestroyWindow(o);
  }
  {
    // Focus, capture and activation leave the window and everything below it.
    auto lock = UserLock();
    for (auto& [tid, q] : User().queues) {
      if (q->focus && IsSelfOrDescendant(hwnd, q->focus)) q->focus = nullptr;
      if (q->capture && IsSelfOrDescendant(hwnd, q->capture)) q->capture = nullptr;
      // Activation is cleared only when it is this window itself; SetActiveWindow stores only
      // top-level windows, so no descendant can be active.
      if (q->active == hwnd) q->active = nullptr;
    }
  }
  SendDestroyPreOrder(hwnd);
  SendNcDestroyPostOrder(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  {
    auto lock = UserLock();
    // A null handle is FALSE without asking the router. A handle with no local record goes to the
    // foreign window router, if there is one.
    if (!hwnd || FindWindowRecord(hwnd)) return hwnd ? TRUE : FALSE;
  }
  const platform::ForeignWindowRouter* router = platform::GetForeignWindowRouter();
  return router ? router->isWindow(hwnd) : FALSE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure gives 0 instead of a call.
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

// Paint and input messages are offered to DefPaintProc and DefInputProc first, and a true result
// from either ends the call with their answer. The rest are handled in the switch, and messages it
// does not list return 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT handled = 0;
  if (DefPaintProc(hwnd, message, wParam, lParam, &handled)) return handled;
  if (DefInputProc(hwnd, message, wParam, lParam, &handled)) return handled;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // An IS_INTRESOURCE name is a small integer, not a string, so it is not copied.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        auto lock = UserLock();
        if (WindowRecord* w = FindWindowRecord(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      bool caption = false;
      {
        auto lock = UserLock();
        WindowRecord* w = FindWindowRecord(hwnd);
        if (!w) return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        // A null text pointer sets an empty title.
        w->text = text ? text : "";
        caption = (w->style & WS_CAPTION) == WS_CAPTION && (w->style & WS_VISIBLE);
      }
      // The caption shows the new title at once.
      if (caption) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      // wParam is the buffer size including the terminator; a size of 0 writes nothing.
      if (!buffer || wParam == 0) return 0;
      auto lock = UserLock();
      WindowRecord* w = FindWindowRecord(hwnd);
      if (!w) {
        buffer[0] = '\0';
        return 0;
      }
      // Never split a double-byte character at the end of a short buffer.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
      n = GbkSafeCut(w->text.data(), n);
      memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      // The returned length excludes the terminator.
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      auto lock = UserLock();
      WindowRecord* w = FindWindowRecord(hwnd);
      // The length is in bytes, not characters.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    // Turns a WINDOWPOS change into WM_MOVE and WM_SIZE. SetWindowPos sets SWP_NOCLIENTMOVE or
    // SWP_NOCLIENTSIZE when the client origin or size is unchanged, so only real changes are
    // reported.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return 0;
      RECT client{};
      DWORD style = 0;
      {
        auto lock = UserLock();
        WindowRecord* w = FindWindowRecord(hwnd);
        if (!w) return 0;
        client = w->clientRect;
        style = w->style;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        WPARAM type = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
        SendMessageA(hwnd, WM_SIZE, type, MAKELPARAM(RectWidth(client), RectHeight(client)));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // An activated window gets the focus back where it was when the window was deactivated (a
      // dialog or another window took it), else takes it itself.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && !FocusIsIn(hwnd)) SetFocus(FocusToRestore(hwnd));
      return 0;
    // These three are accepted by returning TRUE, with no other effect.
    case WM_NCACTIVATE:
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_MOUSEACTIVATE:
    case WM_CONTEXTMENU: {
      // A child passes these to its parent first.
      HWND parent = nullptr;
      {
        auto lock = UserLock();
        WindowRecord* w = FindWindowRecord(hwnd);
        if (w && IsChildStyle(w->style)) parent = w->parent;
      }
      if (parent) {
        // WM_MOUSEACTIVATE passes its own wParam on; WM_CONTEXTMENU passes this window as wParam,
        // naming where the menu was asked for.
        LRESULT r = SendMessageA(parent, message, message == WM_MOUSEACTIVATE ? wParam : reinterpret_cast<WPARAM>(hwnd),
                                 lParam);
        // A non-zero answer from the parent is final.
        if (r) return r;
      }
      // With no answer from the parent, a mouse click activates and a context menu request returns
      // 0.
      return message == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    }
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is the context code, set while Alt is held, so only Alt with this key
      // closes the window.
      if (wParam == VK_F4_KEY && (lParam & (1 << 29))) {
        // A window whose system menu has Close greyed is not closed by the key.
        HWND root = GetAncestor(hwnd, GA_ROOT);
        if (root && platform::IsSystemCloseEnabled(root)) SendMessageA(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before matching the SC_ codes.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_CANCELMODE:
      // Capture is released only when this very window holds it.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      return 0;
  }
}

// ---- The window record through Get/SetWindowLong ----

namespace {

// True when size bytes starting at index lie inside the extra bytes; e.g. with 8 extra bytes a
// LONG at index 4 fits (4+4<=8) and one at index 5 does not. The sum is taken in size_t only after
// the negative check.
bool ExtraRange(const WindowRecord* w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

// Sends WM_STYLECHANGING before the change and WM_STYLECHANGED after it. The procedure may edit
// ss.styleNew during WM_STYLECHANGING, and the edited value is the one stored. No repaint or frame
// recalculation follows. Returns the old value sign-extended through LONG, or 0 when the window is
// gone; 0 can also be a real old style.
LONG_PTR SetStyleField(HWND hwnd, int index, DWORD value) {
  DWORD old = 0;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return 0;
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT ss{old, value};
  SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) {
      w->style = ss.styleNew;
    } else {
      w->exStyle = ss.styleNew;
    }
  }
  SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

}  // namespace

LONG GetWindowLongA(HWND hwnd, int index) {
  // The pointer-sized fields are refused by the 32-bit call with ERROR_INVALID_INDEX.
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return 0;
    if (!ExtraRange(w, index, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    // memcpy allows offsets into the byte vector that are not aligned.
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  // Other negative indices are read through GetWindowLongPtrA and truncated to LONG.
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return 0;
    if (!ExtraRange(w, index, sizeof(LONG))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    memcpy(&old, w->extra.data() + index, sizeof old);
    memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    return static_cast<LONG>(SetStyleField(hwnd, index, static_cast<DWORD>(value)));
  }
  // The remaining negative indices go to SetWindowLongPtrA, and the old value is truncated to
  // LONG.
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    // A non-negative index here needs room for sizeof(LONG_PTR) bytes, which can be more than
    // GetWindowLongA needs at the same index.
    if (!ExtraRange(w, index, sizeof(LONG_PTR))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // A child reports its parent; a top-level window reports its owner.
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
      // Styles are sign-extended through LONG, matching what GetWindowLongA returns.
      return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_ID:
      return static_cast<LONG_PTR>(w->id);
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  // Style changes are handled before the lock is taken, because SetStyleField sends messages.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    return SetStyleField(hwnd, index, static_cast<DWORD>(value));
  }
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    if (!ExtraRange(w, index, sizeof(LONG_PTR))) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    memcpy(&old, w->extra.data() + index, sizeof old);
    memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      // Subclassing: the caller keeps the old procedure and passes on to it with CallWindowProc.
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT: {
      // For a top-level window this sets the owner, as in Win32.
      if (w->parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      HWND newOwner = reinterpret_cast<HWND>(value);
      // The new owner must exist, and its top-level window must not be this window, which would
      // make the window own itself or one of its children.
      if (newOwner && (!FindWindowRecord(newOwner) || RootLocked(newOwner) == hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // The stored owner is the given window's top-level window; the value returned is the owner
      // stored before.
      w->owner = newOwner ? RootLocked(newOwner) : nullptr;
      return old;
    }
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_ID:
      old = static_cast<LONG_PTR>(w->id);
      w->id = static_cast<UINT_PTR>(value);
      return old;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// ---- Position, size, z-order, visibility ----

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // Works in three locked steps around two messages. It resolves SWP_NOMOVE and SWP_NOSIZE and
  // drops show or hide flags that would change nothing. It then sends WM_WINDOWPOSCHANGING, in
  // which the procedure may edit wp, and asks WM_NCCALCSIZE for the new client area. Last, it
  // commits the geometry, z-order and visibility, then handles activation and sends
  // WM_WINDOWPOSCHANGED.
  WINDOWPOS wp{};
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    // insertAfter is checked only when the z-order changes. Null and HWND_BOTTOM pass the check;
    // HWND_TOP is null in Win32, so it passes too.
    if (!(flags & SWP_NOZORDER) && insertAfter && insertAfter != HWND_BOTTOM && insertAfter != HWND_TOPMOST &&
        insertAfter != HWND_NOTOPMOST && !FindWindowRecord(insertAfter)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (flags & SWP_NOMOVE) {
      x = w->windowRect.left;
      y = w->windowRect.top;
    }
    if (flags & SWP_NOSIZE) {
      cx = RectWidth(w->windowRect);
      cy = RectHeight(w->windowRect);
    }
    // Show or hide flags that match the current visibility are removed, so the visibility steps
    // below act only on a real change.
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
    // Negative sizes become 0.
    wp = WINDOWPOS{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) {
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  }
  // The new window rectangle, and the client area the window chooses inside it.
  RECT newWindow{};
  RECT oldWindow{};
  RECT oldClient{};
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    // Read again from wp because WM_WINDOWPOSCHANGING may have changed the position, size or
    // flags.
    LONG left = (wp.flags & SWP_NOMOVE) ? w->windowRect.left : wp.x;
    LONG top = (wp.flags & SWP_NOMOVE) ? w->windowRect.top : wp.y;
    LONG width = (wp.flags & SWP_NOSIZE) ? RectWidth(w->windowRect) : std::max(wp.cx, 0);
    LONG height = (wp.flags & SWP_NOSIZE) ? RectHeight(w->windowRect) : std::max(wp.cy, 0);
    newWindow = RECT{left, top, left + width, top + height};
    oldWindow = w->windowRect;
    oldClient = w->clientRect;
  }
  RECT newClient = oldClient;
  // With no change to the rectangle, the client area just moves with the window; e.g. a move by
  // (+10,0) shifts oldClient 10 to the right.
  OffsetRect(&newClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
  // WM_NCCALCSIZE is sent only on a real rectangle change or SWP_FRAMECHANGED. rgrc[0] comes back
  // as the client area and is clamped inside the new window.
  if (!EqualRect(&newWindow, &oldWindow) || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newWindow;
    params.rgrc[1] = oldWindow;
    params.rgrc[2] = oldClient;
    params.lppos = &wp;
    SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    newClient = ClampClient(params.rgrc[0], newWindow);
  }
  bool activate = false;
  HWND handBack = nullptr;
  RECT oldScreen{};
  bool wasVisible = false;
  bool changed = false;
  bool sizeChanged = false;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    oldScreen = ScreenRectLocked(w);
    wasVisible = (w->style & WS_VISIBLE) != 0;
    RECT previousClient = w->clientRect;
    w->windowRect = newWindow;
    w->clientRect = newClient;
    if (w->style & WS_MINIMIZE) {
      // A minimised window has no client area.
      w->clientRect.right = w->clientRect.left;
      w->clientRect.bottom = w->clientRect.top;
    }
    // A copy of the sibling order before the change, so a move in z-order alone still counts as a
    // change.
    std::vector<HWND> before = SiblingList(*w);
    if (!(wp.flags & SWP_NOZORDER)) PlaceInZOrder(w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    // These flags tell DefWindowProcA, on WM_WINDOWPOSCHANGED, which of WM_MOVE and WM_SIZE to
    // send.
    if (previousClient.left == w->clientRect.left && previousClient.top == w->clientRect.top) wp.flags |= SWP_NOCLIENTMOVE;
    if (RectWidth(previousClient) == RectWidth(w->clientRect) && RectHeight(previousClient) == RectHeight(w->clientRect)) {
      wp.flags |= SWP_NOCLIENTSIZE;
    }
    // sizeChanged also covers a client area resized inside an unchanged outer rectangle, and a
    // frame change.
    sizeChanged = RectWidth(oldWindow) != RectWidth(w->windowRect) || RectHeight(oldWindow) != RectHeight(w->windowRect) ||
                  !(wp.flags & SWP_NOCLIENTSIZE) || (wp.flags & SWP_FRAMECHANGED);
    changed = sizeChanged || !EqualRect(&oldWindow, &w->windowRect) || wasVisible != ((w->style & WS_VISIBLE) != 0) ||
              before != SiblingList(*w);
    // A visible top-level window of this thread is activated unless SWP_NOACTIVATE or
    // WS_EX_NOACTIVATE is set, or it is already active.
    activate = !(wp.flags & SWP_NOACTIVATE) && !IsChildStyle(w->style) && (w->style & WS_VISIBLE) &&
               !(w->exStyle & WS_EX_NOACTIVATE) && w->threadId == GetCurrentThreadId() &&
               CurrentQueueLocked()->active != hwnd;
    // Hiding the active window (as destroying it does) gives the activation back to its owner,
    // whose caption would otherwise stay inactive until the next click.
    if ((wp.flags & SWP_HIDEWINDOW) && w->threadId == GetCurrentThreadId() && CurrentQueueLocked()->active == hwnd) {
      handBack = OwnerToActivateLocked(hwnd);
    }
    // wp is rewritten with the committed geometry for WM_WINDOWPOSCHANGED.
    wp.x = w->windowRect.left;
    wp.y = w->windowRect.top;
    wp.cx = RectWidth(w->windowRect);
    wp.cy = RectHeight(w->windowRect);
  }
  // WindowGeometryChanged gets the old screen rectangle and visibility, whether the size changed,
  // and whether to redraw, which SWP_NOREDRAW turns off.
  if (changed) WindowGeometryChanged(hwnd, oldScreen, wasVisible, sizeChanged, !(wp.flags & SWP_NOREDRAW));
  if (activate) SetActiveWindow(hwnd);
  // The hand-back to the owner comes after any activation of this window, and only while the owner
  // still exists.
  if (handBack && IsWindow(handBack)) SetActiveWindow(handBack);
  // A hidden window that had the foreground passes it on.
  if (wp.flags & SWP_HIDEWINDOW) platform::PassOnForeground(hwnd);
  SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

// Moves and sizes without touching z-order or activation; a repaint of FALSE adds SWP_NOREDRAW.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Maps a SW_ command to a target state (keep, minimise, maximise or restore) and sends
// WM_SHOWWINDOW when visibility changes. It then updates the style and restore rectangle and
// applies the result through one SetWindowPos call. Returns whether the window was visible before,
// not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
  bool wasVisible = false;
  bool minimized = false;
  bool maximized = false;
  bool child = false;
  RECT restore{};
  RECT maxRect{};
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    child = IsChildStyle(w->style);
    restore = w->restoreRect;
    if (child) {
      WindowRecord* p = FindWindowRecord(w->parent);
      // A child maximises to its parent's client area in parent client coordinates; a top-level
      // window maximises to the whole screen rectangle.
      maxRect = p ? RECT{0, 0, RectWidth(p->clientRect), RectHeight(p->clientRect)} : RECT{};
    } else {
      maxRect = User().screenRect;
    }
  }
  bool show = command != SW_HIDE;
  // Children never activate here, nor do SW_HIDE and the commands that minimise or show without
  // activating.
  bool noActivate = child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE ||
                    command == SW_SHOWMINNOACTIVE || command == SW_MINIMIZE || command == SW_FORCEMINIMIZE ||
                    command == SW_HIDE;
  enum { KEEP, MINIMIZE, MAXIMIZE, RESTORE } state = KEEP;
  switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      // A command that would not change the state leaves KEEP, so e.g. SW_MAXIMIZE on a window
      // that is already maximised only shows it.
      if (!minimized) state = MINIMIZE;
      break;
    case SW_MAXIMIZE:
      if (!maximized) state = MAXIMIZE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
      // These commands restore only a window that is minimised or maximised.
      if (minimized || maximized) state = RESTORE;
      break;
    default:
      break;
  }
  if (show != wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  UINT flags = SWP_NOZORDER | (noActivate ? SWP_NOACTIVATE : 0);
  // SWP_HIDEWINDOW is added even when the window is already hidden; SetWindowPos then drops it.
  flags |= show ? (wasVisible ? 0 : SWP_SHOWWINDOW) : SWP_HIDEWINDOW;
  RECT target{};
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    switch (state) {
      case MINIMIZE:
        // restoreRect keeps the normal rectangle. It is not overwritten when going from maximised
        // to minimised or back, so restoring returns to the size before either.
        if (!maximized) w->restoreRect = w->windowRect;
        w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        target = RECT{MINIMIZED_POS, MINIMIZED_POS, MINIMIZED_POS + MINIMIZED_WIDTH, MINIMIZED_POS + MINIMIZED_HEIGHT};
        break;
      case MAXIMIZE:
        if (!minimized) w->restoreRect = w->windowRect;
        w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
        target = maxRect;
        break;
      case RESTORE:
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        target = restore;
        break;
      case KEEP:
        // KEEP changes only visibility, so position and size are left alone.
        flags |= SWP_NOMOVE | SWP_NOSIZE;
        break;
    }
  }
  // A state change makes SetWindowPos recompute the client area through WM_NCCALCSIZE even when
  // the rectangle is unchanged.
  if (state != KEEP) flags |= SWP_FRAMECHANGED;
  SetWindowPos(hwnd, nullptr, target.left, target.top, RectWidth(target), RectHeight(target), flags);
  if (!show) {
    // Hiding takes the focus and activation away from the window.
    if (FocusIsIn(hwnd)) SetFocus(nullptr);
    // Activation is cleared only if it is this window; an owner is not activated from here.
    if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  return (w && (w->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  // Visible only when the window and each parent carry WS_VISIBLE; a parent with no record ends
  // the walk as visible.
  for (; w; w = FindWindowRecord(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

// Returns the previous disabled state: TRUE when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
  }
  // When nothing changes, no messages are sent.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  // WM_CANCELMODE goes out before the window is disabled, so the window can release capture first,
  // as DefWindowProcA does.
  if (!enable) SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return wasDisabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
      w->style |= WS_DISABLED;
    }
  }
  // Focus is dropped only when it is the window itself, not one of its children.
  if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return FALSE;
  // windowRect is in parent client coordinates, so the parent's client origin turns it into screen
  // coordinates.
  POINT origin = ParentOriginLocked(w);
  *rect = w->windowRect;
  OffsetRect(rect, origin.x, origin.y);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return FALSE;
  *rect = RECT{0, 0, RectWidth(w->clientRect), RectHeight(w->clientRect)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return FALSE;
  // ScreenToClient subtracts this same origin, so each call undoes the other.
  POINT o = ClientOriginLocked(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginLocked(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null window stands for the screen. The result packs dx in the low word and dy in the high
// word; e.g. from a client at screen (100,50) to one at (20,10), dx=80 and dy=40, and the points
// shift by that.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  auto lock = UserLock();
  POINT a{0, 0}, b{0, 0};
  if (from) {
    WindowRecord* w = RecordOrError(from);
    if (!w) return 0;
    a = ClientOriginLocked(w);
  }
  if (to) {
    WindowRecord* w = RecordOrError(to);
    if (!w) return 0;
    b = ClientOriginLocked(w);
  }
  LONG dx = a.x - b.x;
  LONG dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The error is cleared, so a 0 result (no offset) can be told apart from failure through
  // GetLastError.
  SetLastError(0);
  return MAKELONG(dx, dy);
}

// ---- Parents, owners, siblings ----

HWND GetParent(HWND hwnd) {
  // Children report their parent, popups their owner, and overlapped top-level windows nullptr
  // even when they have an owner.
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return nullptr;
  if (IsChildStyle(w->style)) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Moves the window under newParent, or to the top level when it is null, in front of its new
// siblings. A window cannot be put under itself or under one of its own descendants. The WS_CHILD
// style is left unchanged and no messages are sent.
HWND SetParent(HWND hwnd, HWND newParent) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return nullptr;
  if (newParent && (!RecordOrError(newParent) || IsSelfOrDescendant(hwnd, newParent))) {
    // ERROR_INVALID_PARAMETER is set only in the descendant case; an unknown newParent has already
    // set ERROR_INVALID_WINDOW_HANDLE.
    if (newParent && FindWindowRecord(newParent)) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = w->parent;
  // Taken before the parent changes, so the window leaves its old sibling list; PlaceInZOrder then
  // works on the new one.
  std::vector<HWND>& list = SiblingList(*w);
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  w->parent = newParent;
  if (newParent) w->owner = nullptr;
  PlaceInZOrder(w, HWND_TOP);
  return old;
}

HWND GetWindow(HWND hwnd, UINT command) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return nullptr;
  // The front of the children list is the child on top of the z-order.
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  if (command == GW_ENABLEDPOPUP) {
    // Scans top-level windows in z-order for the first visible, enabled window owned by hwnd.
    for (HWND h : User().topLevel) {
      WindowRecord* o = FindWindowRecord(h);
      if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
    }
    return nullptr;
  }
  const std::vector<HWND>& list = SiblingList(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  // A window missing from its sibling list has no siblings to report.
  if (it == list.end()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST:
      return list.front();
    case GW_HWNDLAST:
      return list.back();
    case GW_HWNDNEXT:
      return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == list.begin() ? nullptr : *(it - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent;
    case GA_ROOT:
      return RootLocked(hwnd);
    // Climbs to the root, then again and again to the root of that window's owner, until a window
    // has no owner; e.g. a child of a dialog owned by the main window gives the main window.
    case GA_ROOTOWNER: {
      WindowRecord* r = FindWindowRecord(RootLocked(hwnd));
      while (r && r->owner) {
        WindowRecord* o = FindWindowRecord(r->owner);
        if (!o) break;
        r = FindWindowRecord(RootLocked(o->hwnd));
      }
      return r ? r->hwnd : nullptr;
    }
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  // A null handle gives the front of the top-level list; otherwise the first child in z-order.
  if (!hwnd) {
    auto lock = UserLock();
    return User().topLevel.empty() ? nullptr : User().topLevel.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = FindWindowRecord(hwnd);
  // A window is not its own child; any descendant counts, not only direct children.
  if (!w || !parent || parent == hwnd) return FALSE;
  return IsSelfOrDescendant(parent, hwnd) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(dialog);
  if (!w) return nullptr;
  // Only direct children are searched, in z-order, and the first with a matching id wins; ids are
  // compared after conversion to int.
  for (HWND c : w->children) {
    WindowRecord* cw = FindWindowRecord(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

namespace {

// Depth-first, each child followed by all of its descendants. Caller holds the lock.
void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    CollectDescendants(c, out);
  }
}

// Calls proc on each handle of the snapshot without the lock, so the callback may create or
// destroy windows; windows created meanwhile are not visited.
BOOL EnumerateSnapshot(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    if (!IsWindow(h)) continue;  // destroyed by an earlier call-back
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // A null parent enumerates the top-level windows instead.
  if (!parent) return EnumWindows(proc, lParam);
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    if (!RecordOrError(parent)) return FALSE;
    CollectDescendants(parent, list);
  }
  return EnumerateSnapshot(list, proc, lParam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    list = User().topLevel;
  }
  return EnumerateSnapshot(list, proc, lParam);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto lock = UserLock();
  WindowRecord* w = RecordOrError(hwnd);
  if (!w) return 0;
  // Every window in these records belongs to the current process.
  if (processId) *processId = GetCurrentProcessId();
  return w->threadId;
}

// Returns the first top-level window in z-order whose class and exact title match, with a null
// argument matching anything. An unknown class name matches no local window, but the router is
// still asked.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  {
    auto lock = UserLock();
    std::shared_ptr<ClassRecord> cls;
    bool classKnown = true;
    if (className) {
      cls = FindClassRecord(className);
      classKnown = cls != nullptr;
    }
    for (HWND h : classKnown ? User().topLevel : std::vector<HWND>()) {
      WindowRecord* w = FindWindowRecord(h);
      if (!w) continue;
      if (cls && w->cls != cls) continue;
      // The stored text is compared byte for byte, so the match is case-sensitive.
      if (windowName && w->text != windowName) continue;
      return h;
    }
  }
  // Not among this process's windows: another process may have published one.
  const platform::ForeignWindowRouter* router = platform::GetForeignWindowRouter();
  return router ? router->find(className, windowName) : nullptr;
}

// ---- Text ----

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through WM_SETTEXT, so a replaced procedure sees it first.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // The buffer is emptied first, so it holds a string even when the call fails.
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT n = SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer));
  // A procedure that answers with a wrong length cannot make the caller read past its buffer.
  if (n < 0) n = 0;
  // e.g. with maxCount 8, a procedure claiming 20 gives n=7.
  if (n > maxCount - 1) n = maxCount - 1;
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The procedure's answer is passed on unchanged.
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Focus, activation, capture ----

HWND SetFocus(HWND hwnd) {
  // Activates the target's top-level window first, then sends WM_KILLFOCUS to the old focus and
  // WM_SETFOCUS to the new one, storing the focus between the two. A null hwnd removes the focus.
  // Returns the previous focus.
  HWND root = nullptr;
  if (hwnd) {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    root = RootLocked(hwnd);
  }
  if (root && GetActiveWindow() != root) SetActiveWindow(root);
  HWND old = nullptr;
  {
    auto lock = UserLock();
    old = CurrentQueueLocked()->focus;
  }
  // Same window: no messages are sent.
  if (old == hwnd) return old;
  if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    auto lock = UserLock();
    // When the WM_KILLFOCUS handler destroyed the target, the focus slot is left as it was and old
    // is returned.
    if (hwnd && !FindWindowRecord(hwnd)) return old;
    CurrentQueueLocked()->focus = hwnd;
  }
  if (hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto lock = UserLock();
  return CurrentQueueLocked()->focus;
}

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd) {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // Activation always lands on a top-level window: a child handle is replaced by its root.
    hwnd = RootLocked(hwnd);
  }
  HWND old = nullptr;
  {
    auto lock = UserLock();
    ThreadQueue* q = CurrentQueueLocked();
    old = q->active;
    if (old == hwnd) return old;
    // The slot changes before any message, so GetActiveWindow inside the handlers already returns
    // the new window.
    q->active = hwnd;
    // The window being deactivated keeps where its focus was, for when it is activated again.
    if (WindowRecord* o = FindWindowRecord(old)) {
      if (q->focus && IsSelfOrDescendant(old, q->focus)) o->lastFocus = q->focus;
    }
  }
  // FollowActivation runs before WM_NCACTIVATE and WM_ACTIVATE are sent to either window.
  if (hwnd) FollowActivation(hwnd);
  if (old && IsWindow(old)) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    // The window losing activation hears first, with the new window in lParam.
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd) {
    SendMessageA(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else if (old && FocusIsIn(old)) {
    SetFocus(nullptr);
  }
  return old;
}

HWND GetActiveWindow() {
  auto lock = UserLock();
  return CurrentQueueLocked()->active;
}

HWND SetCapture(HWND hwnd) {
  HWND old = nullptr;
  {
    auto lock = UserLock();
    WindowRecord* w = RecordOrError(hwnd);
    // A null or unknown hwnd fails without touching the capture.
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    ThreadQueue* q = CurrentQueueLocked();
    old = q->capture;
    q->capture = hwnd;
  }
  // WM_CAPTURECHANGED goes to the window losing capture, with the new holder in lParam.
  if (old && old != hwnd) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

// Always returns TRUE, even when no window had the capture.
BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    auto lock = UserLock();
    ThreadQueue* q = CurrentQueueLocked();
    old = q->capture;
    q->capture = nullptr;
  }
  if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  auto lock = UserLock();
  return CurrentQueueLocked()->capture;
}
