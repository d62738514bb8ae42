#include "platform/display/SdlDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/base/RectUtil.h"
#include "platform/display/LayeredComposer.h"
#include "platform/gdi/DcInternal.h"
#include "platform/user/Input.h"
#include "platform/user/UserState.h"

namespace platform {

namespace {

// Where the pixels the program finished drawing go to be put on the screen. On an X display whose
// window format is ours (24-bit colour in 32-bit pixels, blue in the lowest byte) the drawing
// thread sends the changed rows of its own surface to the X window through a connection of ours,
// so that SDL makes no pixels of its own for the window and the window's picture is held once.
// Otherwise the drawing thread writes them under the shared lock straight into the SDL window's
// own pixels when their format is ours (32 bits, blue in the lowest byte, alpha or nothing in
// the highest); a layered window's picture, composed over other windows, and a window of another
// format are kept in `pixels` and blitted by the display thread.
struct Staged {
  // The X window and the graphics context the drawing threads put the pixels with; 0 while
  // the window takes SDL's path. Only the display thread sets or clears them, under the lock.
  uint32_t xwindow = 0;
  uint32_t xgc = 0;
  uint8_t xdepth = 0;
  // The SDL window's pixels while the display thread has them ready, `pitch` pixels a row; only
  // the display thread sets or clears them, under the lock, before SDL could free or move them.
  uint32_t* target = nullptr;
  int pitch = 0;
  int targetWidth = 0;
  int targetHeight = 0;
  // The display thread has made the window's pixels and knows their format.
  bool ready = false;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  RECT dirty{};
};

// What the display thread keeps per SDL window.
struct Shown {
  SDL_Window* window = nullptr;
  HWND hwnd = nullptr;
  RECT rect{};
  bool exposed = false;  // the window's first exposure has come
};

UINT VirtualKeyFor(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(VK_F1 + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + 1 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

SDL_SystemCursor SystemCursorFor(HCURSOR c) {
  switch (static_cast<int>(reinterpret_cast<intptr_t>(c) & 0xFFFF)) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

struct SdlDisplay::Shared {
  std::mutex lock;
  // Our own connection to the X server SDL shows on, or null (another kind of display, or a
  // server whose pixel format is not ours).
  xcb_connection_t* xcb = nullptr;
  // The largest request the server takes, in bytes.
  size_t xcbRequestBytes = 0;
  std::unordered_map<HWND, Staged> staged;
  bool windowsChanged = true;
  bool cursorChanged = false;
  HCURSOR cursor = nullptr;
  bool cursorShown = true;
  std::optional<POINT> warp;
  Uint32 wakeEvent = 0;
  std::atomic<bool> running{false};
  std::atomic<bool> wakePending{false};
  std::atomic<uint64_t> presents{0};
  // Held while an event is pushed: the display thread takes it once it has left its loop and
  // before SDL_Quit, so that no push is still inside SDL's event queue when SDL tears it down.
  std::mutex wakeLock;

  void Wake() {
    std::lock_guard<std::mutex> g(wakeLock);
    if (!running || wakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = wakeEvent;
    SDL_PushEvent(&e);
  }
};

namespace {

class Sink : public DisplaySink {
 public:
  explicit Sink(std::shared_ptr<SdlDisplay::Shared> shared) : m_shared(std::move(shared)) {}

  void TopLevelChanged() override {
    {
      // A layered window shows what lies beneath it now: a window beneath that moved, went or
      // came, or the layered window's own move, changes its picture.
      std::lock_guard<std::mutex> c(m_composeLock);
      std::vector<LayeredComposer::Part> parts = m_composer.TopLevelChanged();
      std::lock_guard<std::mutex> g(m_shared->lock);
      StageLocked(parts);
      m_shared->windowsChanged = true;
    }
    m_shared->Wake();
  }

  void SurfaceChanged(HWND root, const RECT* rects, size_t count) override {
    auto surface = TopLevelSurface(root);
    if (!surface) return;
    // A layered window is shown composed over the program's windows beneath it, SDL windows
    // having no per-pixel transparency of their own; the layered windows above a window whose
    // pixels changed show them through, and are composed again where they changed.
    bool layered = false, staged = false;
    {
      std::lock_guard<std::mutex> c(m_composeLock);
      std::vector<LayeredComposer::Part> parts = m_composer.SurfaceChanged(root, rects, count, &layered);
      if (!parts.empty()) {
        std::lock_guard<std::mutex> g(m_shared->lock);
        StageLocked(parts);
        staged = true;
      }
    }
    if (staged) m_shared->Wake();
    if (layered) return;
    {
      // The copy is made here, on the thread that drew, so that the display thread never reads
      // a surface while the program draws into it.
      std::lock_guard<std::mutex> g(m_shared->lock);
      Staged& s = m_shared->staged[root];
      // Until the display thread has made the window there is nowhere to put the pixels: it asks
      // for the whole window to be painted again once it has.
      if (!s.ready) return;
      if (s.xwindow != 0) {
        s.pixels = std::vector<uint32_t>();
        const RECT bounds{0, 0, surface->Width(), surface->Height()};
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
          RECT r;
          if (!IntersectRect(&r, &rects[i], &bounds)) continue;
          PutRows(s, *surface, r);
          any = true;
        }
        if (!any) return;
        xcb_connection_t* c = m_shared->xcb;
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
        ++m_shared->presents;
        return;
      }
      for (size_t i = 0; i < count; ++i) {
        RECT r = rects[i];
        if (s.target != nullptr) {
          s.pixels = std::vector<uint32_t>();
          RECT bounds{0, 0, std::min(surface->Width(), s.targetWidth), std::min(surface->Height(), s.targetHeight)};
          if (!IntersectRect(&r, &r, &bounds)) continue;
          for (int y = r.top; y < r.bottom; ++y) {
            memcpy(s.target + static_cast<size_t>(y) * static_cast<size_t>(s.pitch) + static_cast<size_t>(r.left),
                   surface->Row32(y) + r.left, static_cast<size_t>(RectWidth(r)) * 4);
          }
        } else {
          if (s.width != surface->Width() || s.height != surface->Height()) {
            s.width = surface->Width();
            s.height = surface->Height();
            s.pixels.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
            r = RECT{0, 0, s.width, s.height};
            s.dirty = RECT{};
          }
          RECT bounds{0, 0, s.width, s.height};
          if (!IntersectRect(&r, &r, &bounds)) continue;
          for (int y = r.top; y < r.bottom; ++y) {
            memcpy(&s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(r.left)],
                   surface->Row32(y) + r.left, static_cast<size_t>(RectWidth(r)) * 4);
          }
        }
        UnionRect(&s.dirty, &s.dirty, &r);
      }
    }
    m_shared->Wake();
  }

  // Puts composed parts of layered windows where the display thread blits them from; under the
  // compose lock and the shared lock. A part of a window whose staged picture has another size
  // (the window was resized, or its picture was dropped) comes with the rest of the window.
  void StageLocked(std::vector<LayeredComposer::Part>& parts) {
    for (LayeredComposer::Part& part : parts) {
      Staged& s = m_shared->staged[part.hwnd];
      const size_t size = static_cast<size_t>(part.width) * static_cast<size_t>(part.height);
      if (s.width != part.width || s.height != part.height || s.pixels.size() != size) {
        const RECT whole{0, 0, part.width, part.height};
        if (!EqualRect(&part.area, &whole) && !m_composer.Whole(part.hwnd, part)) continue;
        s.width = part.width;
        s.height = part.height;
        s.pixels.assign(size, 0);
        s.dirty = RECT{};
      }
      const size_t width = static_cast<size_t>(RectWidth(part.area));
      for (int y = part.area.top; y < part.area.bottom; ++y) {
        memcpy(&s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(part.area.left)],
               &part.pixels[static_cast<size_t>(y - part.area.top) * width], width * 4);
      }
      UnionRect(&s.dirty, &s.dirty, &part.area);
    }
  }

  // Sends the rows of `r` to the X window, as few requests as the server's request size allows;
  // the server cuts them to the window. The caller flushes them, and reads and drops the error
  // events of requests that met a window SDL has just destroyed.
  void PutRows(const Staged& s, const gdi::Surface& surface, const RECT& r) {
    xcb_connection_t* c = m_shared->xcb;
    const size_t width = static_cast<size_t>(RectWidth(r));
    const size_t rowBytes = width * 4;
    // A request of whole rows needs them side by side in memory.
    const bool contiguous = r.left == 0 && width == static_cast<size_t>(surface.Width()) &&
                            static_cast<size_t>(surface.Stride()) == rowBytes;
    const size_t fit = std::max<size_t>(1, (m_shared->xcbRequestBytes - 64) / rowBytes);
    const size_t perRequest = contiguous ? fit : 1;
    for (int y = r.top; y < r.bottom;) {
      const size_t rows = std::min<size_t>(perRequest, static_cast<size_t>(r.bottom - y));
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.xwindow, s.xgc, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(rows), static_cast<int16_t>(r.left), static_cast<int16_t>(y), 0,
                    s.xdepth, static_cast<uint32_t>(rows * rowBytes),
                    reinterpret_cast<const uint8_t*>(surface.Row32(y) + r.left));
      y += static_cast<int>(rows);
    }
  }

  void CursorChanged(HCURSOR cursor, bool shown) override {
    {
      std::lock_guard<std::mutex> g(m_shared->lock);
      m_shared->cursor = cursor;
      m_shared->cursorShown = shown;
      m_shared->cursorChanged = true;
    }
    m_shared->Wake();
  }

  void WarpPointer(POINT screen) override {
    {
      std::lock_guard<std::mutex> g(m_shared->lock);
      m_shared->warp = screen;
    }
    m_shared->Wake();
  }

 private:
  std::shared_ptr<SdlDisplay::Shared> m_shared;
  // Taken before the shared lock, and held from a composition until its parts are staged.
  std::mutex m_composeLock;
  LayeredComposer m_composer;
};

// The display thread's own state.
struct Screen {
  std::vector<Shown> shown;  // in z-order, topmost first
  std::unordered_map<int, SDL_Cursor*> cursors;
  int buttonsDown = 0;
  // The SDL window last given the keyboard; null when it is to be given again.
  SDL_Window* keyboard = nullptr;

  Shown* ById(Uint32 id) {
    for (Shown& s : shown) {
      if (SDL_GetWindowID(s.window) == id) return &s;
    }
    return nullptr;
  }
  Shown* ByHwnd(HWND h) {
    for (Shown& s : shown) {
      if (s.hwnd == h) return &s;
    }
    return nullptr;
  }
};

POINT ScreenPoint(Screen& screen, Uint32 windowId, int x, int y) {
  if (Shown* s = screen.ById(windowId)) return POINT{s->rect.left + x, s->rect.top + y};
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  return POINT{gx, gy};
}

// Lets go of the X graphics context the drawing threads put a window's pixels with; under the lock.
void ForgetX(SdlDisplay::Shared& shared, Staged& st) {
  if (st.xgc != 0 && shared.xcb != nullptr) xcb_free_gc(shared.xcb, st.xgc);
  st.xwindow = 0;
  st.xgc = 0;
}

// The drawing threads stop writing into the SDL window's pixels of `hwnd`: SDL is about to free
// or replace them (the window is resized or destroyed). Pixels put into the X window need no
// withdrawal on a resize, since the server cuts them to the window; once the window is
// destroyed none are sent.
void Withdraw(SdlDisplay::Shared& shared, HWND hwnd, bool destroyed) {
  std::lock_guard<std::mutex> g(shared.lock);
  auto it = shared.staged.find(hwnd);
  if (it == shared.staged.end()) return;
  if (it->second.xwindow != 0) {
    if (!destroyed) return;
    ForgetX(shared, it->second);
    if (shared.xcb != nullptr) xcb_flush(shared.xcb);
  }
  it->second.target = nullptr;
  it->second.ready = false;
}

// Opens our connection to the X server when its images are laid out as our pixels (blue in the
// lowest byte, 32 bits a pixel at depth 24); null otherwise.
xcb_connection_t* ConnectX(size_t* requestBytes) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (c == nullptr) return nullptr;
  bool usable = xcb_connection_has_error(c) == 0;
  if (usable) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
      format |= it.data->depth == 24 && it.data->bits_per_pixel == 32;
    }
    usable = format && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  }
  if (!usable) {
    xcb_disconnect(c);
    return nullptr;
  }
  *requestBytes = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4;
  return c;
}

// Whether the X window shows 24-bit colour as our pixels hold it (red, green and blue masks
// 0xff0000, 0xff00 and 0xff); its depth is 24.
bool WindowFormatIsOurs(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  bool ours = false;
  if (attributes != nullptr && geometry != nullptr && geometry->depth == 24) {
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem > 0 && !ours; xcb_screen_next(&screen)) {
      for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0 && !ours; xcb_depth_next(&depth)) {
        if (depth.data->depth != 24) continue;
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem > 0; xcb_visualtype_next(&v)) {
          if (v.data->visual_id != attributes->visual) continue;
          ours = (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                 v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
          break;
        }
      }
    }
  }
  free(attributes);
  free(geometry);
  return ours;
}

// Hands a new SDL window to the drawing threads' X path when it can take it; true when it did,
// and the window is then to be painted again in whole.
bool AttachX(SdlDisplay::Shared& shared, SDL_Window* window, HWND hwnd) {
  if (shared.xcb == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  const auto xwindow = static_cast<xcb_window_t>(info.info.x11.window);
  if (!WindowFormatIsOurs(shared.xcb, xwindow)) return false;
  const xcb_gcontext_t gc = xcb_generate_id(shared.xcb);
  xcb_create_gc(shared.xcb, gc, xwindow, 0, nullptr);
  std::lock_guard<std::mutex> g(shared.lock);
  Staged& st = shared.staged[hwnd];
  ForgetX(shared, st);
  st.xwindow = xwindow;
  st.xgc = gc;
  st.xdepth = 24;
  st.target = nullptr;
  st.ready = true;
  st.dirty = RECT{};
  return true;
}

// Windows the display thread asks to be painted again in whole, outside the lock.
void Repaint(const std::vector<HWND>& windows) {
  // The owner threads make them invalid between their messages and paint them; their painting
  // reaches the sink.
  for (HWND hwnd : windows) RequestRepaint(hwnd);
}

void SyncWindows(Screen& screen, SdlDisplay::Shared& shared) {
  std::vector<HWND> repaint;
  std::vector<TopLevelView> views = TopLevelViews();
  {
    // Pixels of windows that are gone are not kept.
    std::lock_guard<std::mutex> g(shared.lock);
    for (auto it = shared.staged.begin(); it != shared.staged.end();) {
      bool exists = std::any_of(views.begin(), views.end(), [&](const TopLevelView& v) { return v.hwnd == it->first; });
      if (!exists) ForgetX(shared, it->second);
      it = exists ? std::next(it) : shared.staged.erase(it);
    }
  }
  std::vector<Shown> next;
  bool orderChanged = false;
  for (const TopLevelView& v : views) {
    if (!v.visible || RectWidth(v.screenRect) <= 0 || RectHeight(v.screenRect) <= 0) continue;
    Shown* old = screen.ByHwnd(v.hwnd);
    Shown s;
    if (old) {
      s = *old;
      old->window = nullptr;  // moved to `next`
      if (!EqualRect(&s.rect, &v.screenRect)) {
        SDL_SetWindowPosition(s.window, v.screenRect.left, v.screenRect.top);
        if (RectWidth(s.rect) != RectWidth(v.screenRect) || RectHeight(s.rect) != RectHeight(v.screenRect)) {
          Withdraw(shared, s.hwnd, false);
          SDL_SetWindowSize(s.window, RectWidth(v.screenRect), RectHeight(v.screenRect));
          // On X a window of a fixed size that SDL resizes is raised as well: the windows are
          // put in their order again.
          orderChanged = true;
        }
        s.rect = v.screenRect;
      }
    } else {
      s.hwnd = v.hwnd;
      s.rect = v.screenRect;
      s.window = SDL_CreateWindow("", v.screenRect.left, v.screenRect.top, RectWidth(v.screenRect),
                                  RectHeight(v.screenRect), SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
      if (!s.window) continue;
      orderChanged = true;
      if (AttachX(shared, s.window, s.hwnd)) {
        repaint.push_back(s.hwnd);
      } else {
        std::lock_guard<std::mutex> g(shared.lock);
        auto it = shared.staged.find(v.hwnd);
        if (it != shared.staged.end()) it->second.dirty = RECT{0, 0, it->second.width, it->second.height};
      }
    }
    next.push_back(s);
  }
  for (Shown& s : screen.shown) {
    if (!s.window) continue;
    Withdraw(shared, s.hwnd, true);
    SDL_DestroyWindow(s.window);
  }
  if (!orderChanged && next.size() == screen.shown.size()) {
    for (size_t i = 0; i < next.size(); ++i) orderChanged |= next[i].hwnd != screen.shown[i].hwnd;
  } else {
    orderChanged = true;
  }
  screen.shown = std::move(next);
  if (orderChanged) {
    // Raising bottom first leaves the topmost window on top.
    for (auto it = screen.shown.rbegin(); it != screen.shown.rend(); ++it) SDL_RaiseWindow(it->window);
    // A window made or gone may have taken the X input focus with it (the focus of a destroyed
    // window goes to no window at all): the keyboard is given again.
    screen.keyboard = nullptr;
  }
  // The keyboard belongs to the program's foreground window, as the window layer decides it
  // (a closed dialog hands it back to its owner), whether or not a window manager runs.
  if (Shown* f = screen.ByHwnd(GetForegroundWindow())) {
    if (f->window != screen.keyboard && SDL_SetWindowInputFocus(f->window) == 0) screen.keyboard = f->window;
  }
  Repaint(repaint);
}

// Whether the drawing threads may write our pixels straight into a window surface of `format`.
bool DirectFormat(const SDL_Surface* surface) {
  return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

bool Present(Screen& screen, SdlDisplay::Shared& shared) {
  bool any = false;
  std::vector<HWND> repaint;
  for (Shown& s : screen.shown) {
    std::lock_guard<std::mutex> g(shared.lock);
    Staged& st = shared.staged[s.hwnd];
    // The drawing threads put such a window's pixels themselves; SDL makes none for it.
    if (st.xwindow != 0 && st.pixels.empty()) continue;
    // Under the lock: SDL makes the window's pixels anew here after a resize, freeing the old.
    SDL_Surface* target = SDL_GetWindowSurface(s.window);
    if (!target) {
      st.target = nullptr;
      st.ready = false;
      continue;
    }
    uint32_t* direct = DirectFormat(target) ? static_cast<uint32_t*>(target->pixels) : nullptr;
    if (!st.ready || direct != st.target || target->w != st.targetWidth || target->h != st.targetHeight) {
      // New pixels: what the drawing threads copied so far went elsewhere, so the window is
      // painted again in whole. A layered window's staged picture is blitted in whole instead.
      st.ready = true;
      st.target = direct;
      st.pitch = target->pitch / 4;
      st.targetWidth = target->w;
      st.targetHeight = target->h;
      if (st.pixels.empty()) {
        st.dirty = RECT{};
        repaint.push_back(s.hwnd);
        continue;
      }
      st.dirty = RECT{0, 0, st.width, st.height};
    }
    if (IsRectEmpty(&st.dirty)) continue;
    if (st.pixels.empty()) {
      RECT bounds{0, 0, target->w, target->h};
      RECT dirty{};
      if (IntersectRect(&dirty, &st.dirty, &bounds)) {
        SDL_Rect r{dirty.left, dirty.top, RectWidth(dirty), RectHeight(dirty)};
        SDL_UpdateWindowSurfaceRects(s.window, &r, 1);
        any = true;
      }
      st.dirty = RECT{};
      continue;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(st.pixels.data(), st.width, st.height, 32, st.width * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (!source) continue;
    SDL_Rect r{st.dirty.left, st.dirty.top, RectWidth(st.dirty), RectHeight(st.dirty)};
    SDL_Rect d = r;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, &r, target, &d);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(s.window, &r, 1);
    st.dirty = RECT{};
    any = true;
  }
  Repaint(repaint);
  return any;
}

void HandleEvent(Screen& screen, const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      InjectMouseMove(ScreenPoint(screen, e.motion.windowID, e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE                                      ? 2
                                                                                               : -1;
      if (button < 0) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // While a button is held the pointer stays with us outside the windows too.
      screen.buttonsDown = std::max(0, screen.buttonsDown + (down ? 1 : -1));
      SDL_CaptureMouse(screen.buttonsDown > 0 ? SDL_TRUE : SDL_FALSE);
      InjectMouseButton(button, down, ScreenPoint(screen, e.button.windowID, e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int gx = 0, gy = 0;
      SDL_GetGlobalMouseState(&gx, &gy);
      int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (dy) InjectMouseWheel(dy * WHEEL_DELTA, POINT{gx, gy});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT vk = VirtualKeyFor(e.key.keysym.sym)) {
        InjectKey(vk, e.type == SDL_KEYDOWN, static_cast<UINT>(e.key.keysym.scancode));
      }
      break;
    case SDL_TEXTINPUT:
      InjectText(e.text.text);
      break;
    default:
      break;
  }
}

}  // namespace

SdlDisplay::SdlDisplay() : m_shared(std::make_shared<Shared>()) {}

SdlDisplay::~SdlDisplay() { Stop(); }

std::shared_ptr<DisplaySink> SdlDisplay::Sink() const { return std::make_shared<platform::Sink>(m_shared); }

uint64_t SdlDisplay::PresentCount() const { return m_shared->presents.load(); }

bool SdlDisplay::Start(SIZE* screen) {
  std::promise<bool> started;
  auto ready = started.get_future();
  m_thread = std::thread([this, screen, &started]() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Our pixels are ready-made: the window system's own image transfer shows them, without
    // loading a GL driver for a renderer the windows do not need.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      started.set_value(false);
      return;
    }
    // Without a display SDL falls back to drivers that show nothing; headless serves better then.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)) {
      SDL_Quit();
      started.set_value(false);
      return;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) *screen = SIZE{mode.w, mode.h};
    if (strcmp(driver, "x11") == 0) m_shared->xcb = ConnectX(&m_shared->xcbRequestBytes);
    m_shared->wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    m_shared->running = true;
    started.set_value(true);
    Run(screen);
  });
  if (!ready.get()) {
    m_thread.join();
    return false;
  }
  return true;
}

void SdlDisplay::Run(SIZE*) {
  Screen screen;
  while (m_shared->running) {
    SDL_Event e;
    std::vector<HWND> exposed;
    // Everything the loop acts on comes as an event: the window system's, or the wake that the
    // program's threads push after they changed what is shown, and the stop's. An idle table
    // leaves this thread asleep.
    if (SDL_WaitEvent(&e)) {
      do {
        if (e.type == m_shared->wakeEvent) {
          m_shared->wakePending = false;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // SDL makes the window's pixels anew at their next use, blank.
          if (Shown* s = screen.ById(e.window.windowID)) Withdraw(*m_shared, s->hwnd, false);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          if (Shown* s = screen.ById(e.window.windowID)) {
#ifdef PXQD_TEST_HOOKS
            // Tests hold the display thread at a window's first exposure, so that the repaint it
            // asks for comes while the window's first painting is under way.
            static const int exposeDelayMs = [] {
              const char* v = std::getenv("PXQD_TEST_EXPOSE_DELAY_MS");
              return v != nullptr ? std::atoi(v) : 0;
            }();
            if (exposeDelayMs > 0 && !s->exposed) SDL_Delay(static_cast<Uint32>(exposeDelayMs));
#endif
            s->exposed = true;
            std::lock_guard<std::mutex> g(m_shared->lock);
            auto it = m_shared->staged.find(s->hwnd);
            if (it != m_shared->staged.end()) {
              Staged& st = it->second;
              if (st.xwindow != 0 && st.pixels.empty()) {
                // Only the program's surface holds the window's picture: the window paints it again.
                exposed.push_back(s->hwnd);
              } else {
                // The window's own pixels still hold what it shows; a staged picture has its size.
                st.dirty = st.pixels.empty() ? RECT{0, 0, st.targetWidth, st.targetHeight} : RECT{0, 0, st.width, st.height};
              }
            }
          }
        } else {
          HandleEvent(screen, e);
        }
      } while (SDL_PollEvent(&e));
    }
    Repaint(exposed);
    bool windowsChanged = false, cursorChanged = false, shownCursor = true;
    HCURSOR cursor = nullptr;
    std::optional<POINT> warp;
    {
      std::lock_guard<std::mutex> g(m_shared->lock);
      windowsChanged = m_shared->windowsChanged;
      m_shared->windowsChanged = false;
      cursorChanged = m_shared->cursorChanged;
      m_shared->cursorChanged = false;
      cursor = m_shared->cursor;
      shownCursor = m_shared->cursorShown;
      warp = m_shared->warp;
      m_shared->warp.reset();
    }
    if (windowsChanged) SyncWindows(screen, *m_shared);
    if (Present(screen, *m_shared)) ++m_shared->presents;
    if (cursorChanged) {
      int kind = static_cast<int>(SystemCursorFor(cursor));
      SDL_Cursor*& c = screen.cursors[kind];
      if (!c) c = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kind));
      if (c) SDL_SetCursor(c);
      SDL_ShowCursor(shownCursor && cursor ? SDL_ENABLE : SDL_DISABLE);
    }
    if (warp) SDL_WarpMouseGlobal(warp->x, warp->y);
  }
  for (Shown& s : screen.shown) {
    Withdraw(*m_shared, s.hwnd, true);
    SDL_DestroyWindow(s.window);
  }
  {
    std::lock_guard<std::mutex> g(m_shared->lock);
    for (auto& [hwnd, st] : m_shared->staged) ForgetX(*m_shared, st);
    if (m_shared->xcb != nullptr) xcb_disconnect(m_shared->xcb);
    m_shared->xcb = nullptr;
  }
  for (auto& [kind, c] : screen.cursors) SDL_FreeCursor(c);
  SDL_StopTextInput();
  // `running` is false: no thread pushes an event after this.
  { std::lock_guard<std::mutex> g(m_shared->wakeLock); }
  SDL_Quit();
}

void SdlDisplay::Stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> g(m_shared->wakeLock);
    m_shared->running = false;
    SDL_Event e{};
    e.type = m_shared->wakeEvent;
    SDL_PushEvent(&e);
  }
  m_thread.join();
}

}  // namespace platform
