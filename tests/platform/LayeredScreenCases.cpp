#include "tests/platform/LayeredScreenCases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/base/RectUtil.h"
#include "tests/platform/PaintTestSupport.h"

namespace layeredcases {
namespace {

using painttest::Make;
using painttest::Picture;

const COLORREF FLOOR = RGB(0, 160, 0);
const COLORREF RED = RGB(200, 0, 0);
const COLORREF YELLOW = RGB(200, 200, 0);
const COLORREF KEY = RGB(255, 0, 255);
// The red window lies wholly under the layered window: on a screen of windows of their own (an X
// server) nothing of what changes beneath is then uncovered, and only the composition shows it.
const RECT LAYERED{60, 60, 180, 140};
const RECT RED_PLACE{80, 80, 140, 120};
// Where the screen is read: inside the layered window and the red window.
const POINT AT{100, 100};

enum class Look { PER_PIXEL, CONSTANT, KEY_ONLY, KEY_OVER_PER_PIXEL };

struct LookCase {
  const char* what;
  Look look;
  // What the screen shows at a point of the layered window over red, yellow and the floor.
  COLORREF overRed, overYellow, overFloor;
};

// A picture of white at half opacity (premultiplied) shows 128 + beneath * 127 / 255; blue
// (0, 0, 200) at an opacity of 128 shows (blue * 128 + beneath * 127) / 255; a colour key shows
// what lies beneath as it is.
const LookCase LOOKS[] = {
    {"per-pixel alpha", Look::PER_PIXEL, RGB(228, 128, 128), RGB(228, 228, 128), RGB(128, 208, 128)},
    {"constant alpha", Look::CONSTANT, RGB(100, 0, 100), RGB(100, 100, 100), RGB(0, 80, 100)},
    {"colour key", Look::KEY_ONLY, RED, YELLOW, FLOOR},
    {"colour key over per-pixel alpha", Look::KEY_OVER_PER_PIXEL, RGB(228, 128, 128), RGB(228, 228, 128),
     RGB(128, 208, 128)},
};

struct Scene {
  HWND floor = nullptr;
  HWND beneath = nullptr;
  HWND visitor = nullptr;  // a yellow window beside the layered one, above the red one
  HWND layered = nullptr;
  HWND over = nullptr;     // a keyed window over the layered one

  HWND Top() const { return over ? over : layered; }
  void Destroy() {
    for (HWND w : {over, layered, visitor, beneath, floor}) {
      if (w && IsWindow(w)) DestroyWindow(w);
    }
  }
};

enum class Under { RED, YELLOW, FLOOR };

struct ChangeCase {
  const char* what;
  std::function<void(Scene&)> change;
  POINT at;  // where the screen is read afterwards
  Under under;
};

void MoveLayered(Scene& s, int x, int y) {
  for (HWND w : {s.layered, s.over}) {
    if (w) MoveWindow(w, x, y, RectWidth(LAYERED), RectHeight(LAYERED), TRUE);
  }
}

const ChangeCase CHANGES[] = {
    {"the window beneath painted again",
     [](Scene& s) {
       SetWindowLongPtrA(s.beneath, GWLP_USERDATA, static_cast<LONG_PTR>(YELLOW | 0x01000000));
       InvalidateRect(s.beneath, nullptr, TRUE);
     },
     AT, Under::YELLOW},
    {"the window beneath moved away", [](Scene& s) { MoveWindow(s.beneath, 200, 170, 60, 40, TRUE); }, AT,
     Under::FLOOR},
    {"the window beneath hidden", [](Scene& s) { ShowWindow(s.beneath, SW_HIDE); }, AT, Under::FLOOR},
    {"the window beneath destroyed", [](Scene& s) { DestroyWindow(s.beneath); }, AT, Under::FLOOR},
    {"the window beneath lowered under the floor",
     [](Scene& s) {
       SetWindowPos(s.beneath, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
     },
     AT, Under::FLOOR},
    {"another window moved in beneath", [](Scene& s) { MoveWindow(s.visitor, 90, 90, 40, 40, TRUE); }, AT,
     Under::YELLOW},
    {"the layered window moved over the floor", [](Scene& s) { MoveLayered(s, 180, 150); }, POINT{200, 170},
     Under::FLOOR},
};

COLORREF Expected(const LookCase& look, Under under) {
  switch (under) {
    case Under::RED: return look.overRed;
    case Under::YELLOW: return look.overYellow;
    default: return look.overFloor;
  }
}

// A layered window that shows a picture of white at half opacity. Its class paints nothing, so
// that a repaint the display asks for leaves the picture as it is.
HWND PerPixelWindow(const std::function<void()>& pump) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, LAYERED.left, LAYERED.top, RectWidth(LAYERED), RectHeight(LAYERED), nullptr, 0,
                WS_EX_LAYERED, "PaintedBare");
  pump();
  Picture picture(RectWidth(LAYERED), RectHeight(LAYERED), 0x80808080u);
  POINT at{LAYERED.left, LAYERED.top};
  SIZE size{RectWidth(LAYERED), RectHeight(LAYERED)};
  POINT from{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(UpdateLayeredWindow(w, nullptr, &at, &size, picture.dc, &from, 0, &blend, ULW_ALPHA));
  return w;
}

HWND AttributedWindow(COLORREF colour, COLORREF key, BYTE alpha, DWORD flags, const std::function<void()>& pump) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, LAYERED.left, LAYERED.top, RectWidth(LAYERED), RectHeight(LAYERED), nullptr,
                colour, WS_EX_LAYERED);
  pump();
  EXPECT_TRUE(SetLayeredWindowAttributes(w, key, alpha, flags));
  return w;
}

Scene MakeScene(Look look, const std::function<void()>& pump) {
  Scene s;
  s.floor = Make(WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, FLOOR);
  s.beneath = Make(WS_POPUP | WS_VISIBLE, RED_PLACE.left, RED_PLACE.top, RectWidth(RED_PLACE), RectHeight(RED_PLACE),
                   nullptr, RED);
  s.visitor = Make(WS_POPUP | WS_VISIBLE, 240, 20, 40, 40, nullptr, YELLOW);
  pump();
  switch (look) {
    case Look::PER_PIXEL:
      s.layered = PerPixelWindow(pump);
      break;
    case Look::CONSTANT:
      s.layered = AttributedWindow(RGB(0, 0, 200), 0, 128, LWA_ALPHA, pump);
      break;
    case Look::KEY_ONLY:
      s.layered = AttributedWindow(KEY, KEY, 255, LWA_COLORKEY, pump);
      break;
    case Look::KEY_OVER_PER_PIXEL:
      s.layered = PerPixelWindow(pump);
      s.over = AttributedWindow(KEY, KEY, 255, LWA_COLORKEY, pump);
      break;
  }
  pump();
  return s;
}

}  // namespace

std::string ColourText(COLORREF c) {
  char text[32];
  snprintf(text, sizeof text, "(%u, %u, %u)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

void RunAll(const WindowScreenReader& read, const std::function<void()>& pump) {
  for (const LookCase& look : LOOKS) {
    for (const ChangeCase& change : CHANGES) {
      SCOPED_TRACE(std::string(look.what) + ", " + change.what);
      Scene scene = MakeScene(look.look, pump);
      const COLORREF before = read(scene.Top(), AT, look.overRed);
      EXPECT_EQ(ColourText(look.overRed), ColourText(before)) << "before the change";
      change.change(scene);
      pump();
      const COLORREF expected = Expected(look, change.under);
      const COLORREF after = read(scene.Top(), change.at, expected);
      EXPECT_EQ(ColourText(expected), ColourText(after)) << "after the change";
      scene.Destroy();
      pump();
    }
  }
}

}  // namespace layeredcases
