/*
 * Builds a live scene for each test on top of the resource fixture: a headless display, a popup
 * main window, and an engine clock read from g_clock, both injected through hooks. SetUp runs the
 * game's init steps in order and gives the scene a W×H screen on a TestTarget. TearDown removes
 * the hooks and frees everything in reverse order. Tick and Run stand in for the host's frame
 * timer, and Plane and Recorded build shown entities whose controls log into `received`.
 */
#include "tests/engine/EngineCoreFixture.h"

#include "engine/base/EngineClock.h"
#include "engine/screen/Screen.h"
#include "platform/display/Display.h"
#include "platform/user/User.h"

namespace enginetest {

// The engine reads this only through TestClock once the source is installed; only Tick advances
// it.
uint32_t g_clock = 0;

namespace {

uint32_t TestClock() { return g_clock; }
HWND g_main = nullptr;
HWND MainWindow() { return g_main; }

}  // namespace

void EngineCoreTest::SetUp() {
  EngineResTest::SetUp();
  platform::StartDisplay(platform::DisplayBackend::HEADLESS);
  window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr,
                           nullptr, nullptr);
  g_main = window;
  SetEngineMainWindowHook(MainWindow);
  // The clock is set before the source is installed and updated, so the engine starts at a known
  // 1000.
  g_clock = 1000;
  SetEngineClockSource(TestClock);
  UpdateEngineClock();
  target = new TestTarget(W, H);
  scene = new TestScene();
  ASSERT_EQ(scene->OnInitGame(), 1);
  scene->ResetSettings();
  scene->OnAfterInit();
  scene->SystemInit();
  scene->InitScreen(target->Dc(), W, H);
  // Cleared so that messages raised during init are not counted by the tests.
  received.clear();
}

void EngineCoreTest::TearDown() {
  // A test that already ran Cleanup sets cleanedUp so that Cleanup is not run twice.
  if (!cleanedUp) scene->Cleanup();
  delete scene;
  delete target;
  // The hooks are cleared before the window is destroyed and the engine's state is torn down.
  SetEngineClockSource(nullptr);
  SetEngineMainWindowHook(nullptr);
  g_main = nullptr;
  DestroyWindow(window);
  EngineResTest::TearDown();
}

// The pump runs on every tick, but the engine clock is updated and a frame drawn only when
// IsFrameDue says so.
void EngineCoreTest::Tick(uint32_t ms) {
  g_clock += ms;
  scene->PumpEvents();
  if (!scene->IsFrameDue()) return;
  UpdateEngineClock();
  scene->OnFrame();
  if (scene->GetWorldRef().IsBusy()) scene->GetWorldRef().RunApplies();
  scene->Render();
  scene->TakeRedrawFlag();
}

// Example: Run(400) makes 40 ticks of 10 ms. A total that is not a multiple of the step
// overshoots: Run(25) ticks 3 times, for 30 ms.
void EngineCoreTest::Run(uint32_t total, uint32_t step) {
  for (uint32_t t = 0; t < total; t += step) Tick(step);
}

std::vector<uint32_t> EngineCoreTest::BackPixels() {
  std::vector<uint32_t> out(static_cast<size_t>(W) * H);
  GetBitmapBits(scene->GetBackBitmap(), static_cast<LONG>(out.size() * 4), out.data());
  return out;
}

Entity* EngineCoreTest::Plane(int layer, int x, int y, int w, int h, uint32_t fill) {
  Entity* e = scene->CreatePlane(layer, x, y, w, h, fill, "");
  scene->ShowEntity(e, 1);
  return e;
}

// Each slot is bound to the event code of the same number, under the record's own key.
ControlRecord* EngineCoreTest::Recorded(Entity* entity, std::vector<uint32_t> slots) {
  auto* recorder = new Recorder(&received);
  ControlRecord* record = scene->GetWorldRef().RegisterControlObject(recorder);
  scene->BindControl(record, entity, CTRL_FLAGS_CONTROL);
  for (uint32_t slot : slots) record->BindEvent(slot, slot, record->key, nullptr);
  return record;
}

}  // namespace enginetest
