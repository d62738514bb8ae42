// The game client: the hall starts it with a launch line; it connects to the game server,
// enters the table and shows it. Its start-up hands the main window and the framework's notice
// box to the lower layers before the application runs.
#include <malloc.h>

#include "net/NetLog.h"
#include "platform/display/Automation.h"
#include "platform/display/Display.h"
#include "platform/mfc/Afx.h"
#include "variant/app/VariantApp.h"

int main(int argc, char** argv) {
  // Blocks of 128 KiB and more (decoded pictures, sheets of frames) are mapped for themselves and
  // given back when freed. Left to itself the allocator raises this bound to the largest block
  // freed so far, after which pictures of that size pile up in the heap, which never shrinks.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The program's few threads (display, sound, network, downloads) take from one heap: they
  // allocate little and seldom at once, and a heap of its own per thread would keep its pages,
  // half a megabyte with the real window, for the few blocks each one holds.
  mallopt(M_ARENA_MAX, 1);
  // A real screen when there is one (SDL2 on X11 or Wayland), otherwise the headless one;
  // PXQD_DISPLAY=sdl or headless decides. It comes first: the application reads the screen's
  // size when it is made, and chooses the pane layout by it.
  platform::StartDisplay();
  // A test that runs the client as its own process looks at its windows and gives it input
  // through the socket that PXQD_AUTOMATION names; without the variable nothing is served.
  platform::StartAutomation();
  // The application is made here, not as a global, so that the platform's own statics (the
  // stock drawing objects its members take) exist before it does.
  static CVariantApp app;
  CVariantApp::ConnectLowerLayers();
  // The user's log, with the table's complaints and the connection's events, in the user's data
  // folder; it is capped, the older part kept beside it.
  LogSetUserFile(LogDefaultUserFile().c_str(), LOG_USER_FILE_MAX);
  std::string line = AfxMakeCommandLine(argc, argv);
  return AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
}
