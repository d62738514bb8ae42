// What the screen shows under a layered window after the windows beneath it change, as a table
// of cases that each way of reading the screen runs: the headless captures and a real X server's
// screen under the SDL display.
//
// The scene: a green floor window, a red window on it, and wholly over the red one a layered window
// (per-pixel alpha from UpdateLayeredWindow, a constant opacity, a colour key, or a colour-keyed
// window over a per-pixel one, as the prize pop-up's contact form lies over its picture). Each
// case first sees the layered window over the red, then changes what lies beneath (the red window
// repainted, moved away, hidden, destroyed or lowered under the floor, another window moved in
// under the layered one, or the layered window moved) and sees the layered window over what lies
// there now.
#pragma once

#include <functional>
#include <string>

#include "platform/base/WinTypes.h"

namespace layeredcases {

// The colour the screen shows at a screen point. `expected` is what the case waits for: a reader
// of a screen that shows changes later (a real display) reads until it shows that or its wait
// ends, and returns what it saw last.
using ScreenReader = std::function<COLORREF(POINT at, COLORREF expected)>;

// A reader of the screen by the layered window at the top of the point (for the capture of that
// window alone) gets the window too.
using WindowScreenReader = std::function<COLORREF(HWND topLayered, POINT at, COLORREF expected)>;

// Runs every case; failures name the look and the change. `pump` lets the windows paint.
void RunAll(const WindowScreenReader& read, const std::function<void()>& pump);

inline WindowScreenReader Anywhere(const ScreenReader& read) {
  return [read](HWND, POINT at, COLORREF expected) { return read(at, expected); };
}

std::string ColourText(COLORREF c);

}  // namespace layeredcases
