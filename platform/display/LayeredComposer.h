// What a display that shows every top-level window as a picture of its own (the SDL backend)
// shows of the layered windows. Such a display has no window system composing layered windows
// for it: a layered window's picture there is its own pixels composed over the program's windows
// beneath it, and that picture goes stale whenever anything beneath it changes: a window beneath
// is painted, moved, shown, hidden, restacked or destroyed, or the layered window moves.
//
// The composer is told of each change and answers with the parts of the layered windows that the
// change touched, composed again from the windows as they are now; the parts that nothing changed
// are left as the display holds them. It remembers, for each layered window it composed, where
// the window was and which windows lay beneath it where, so that a change of the windows' places
// is found by comparing them with what it remembers.
//
// Not thread-safe: the caller makes one call at a time and puts its parts on the screen before
// the next, so that a part composed from older windows never lands over one composed from newer.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/user/Paint.h"

namespace platform {

class LayeredComposer {
 public:
  struct Part {
    HWND hwnd = nullptr;
    int width = 0;   // the layered window's size
    int height = 0;
    RECT area{};     // window coordinates; the whole window when the composer saw it first
    std::vector<uint32_t> pixels;  // the area's pixels as the screen shows them, RectWidth(area) a row
  };

  // The pixels of the top-level window `window` changed inside `rects` (its surface coordinates).
  // `layered` tells whether the window is a shown layered window itself, whose pixels are then
  // shown only through its parts.
  std::vector<Part> SurfaceChanged(HWND window, const RECT* rects, size_t count, bool* layered);
  // Top-level windows were shown, hidden, moved, resized, restacked or destroyed.
  std::vector<Part> TopLevelChanged();
  // The whole of a layered window as the screen shows it; false when it is not a visible layered
  // window.
  bool Whole(HWND window, Part& part);

 private:
  struct Beneath {
    HWND hwnd = nullptr;
    RECT rect{};  // screen coordinates
  };
  struct Seen {
    RECT rect{};                   // the layered window's place on the screen
    std::vector<Beneath> beneath;  // the shown windows under it that reach into it, topmost first
  };

  Seen Look(const std::vector<TopLevelView>& views, size_t index) const;
  // The part `screenArea` (screen coordinates) of the layered window `views[index]`, cut to the
  // window; nothing when they do not meet.
  void AddPart(const std::vector<TopLevelView>& views, size_t index, const RECT& screenArea, std::vector<Part>& out);
  // The box around everything that lies beneath differently in `now` than in `before`.
  static RECT ChangedBeneath(const std::vector<Beneath>& before, const std::vector<Beneath>& now);

  std::unordered_map<HWND, Seen> m_seen;
};

}  // namespace platform
