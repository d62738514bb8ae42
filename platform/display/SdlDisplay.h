// The SDL2 backend (Display.h). Every SDL call happens on the backend's own thread; the program's
// threads only leave work for it (pixels copied into the SDL window's own under a short lock, a
// note that the windows changed, a cursor) and wake it with an SDL user event, so that they never
// wait for it. On an X server the program's threads put their windows' pixels into the X windows
// through a connection of the backend's own (XCB), under the same lock, instead.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/base/WinTypes.h"
#include "platform/user/Paint.h"

namespace platform {

class SdlDisplay {
 public:
  SdlDisplay();
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Starts the thread and SDL's video; false when SDL cannot open the display.
  bool Start(SIZE* screen);
  void Stop();
  std::shared_ptr<DisplaySink> Sink() const;
  uint64_t PresentCount() const;

  struct Shared;

 private:
  void Run(SIZE* screen);

  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
};

}  // namespace platform
