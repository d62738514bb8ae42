// The engine core: attaching, the frame buffers, drawing and presenting a frame, input forwarding
// and teardown.
#include "engine/game/GameBase.h"

#include <cstdarg>
#include <cstdio>

#include "engine/pictures/DrawDispatcher.h"
#include "engine/base/EngineUtil.h"
#include "engine/game/GameHost.h"
#include "engine/world/InputDispatcher.h"
#include "engine/resources/ResourceManager.h"
#include "engine/game/ScriptInterpreter.h"
#include "engine/screen/Screen.h"
#include "engine/text/TextFont.h"
#include "platform/gdi/Text.h"
#include "platform/mfc/WinApp.h"

namespace {

// Pen and text colours of the debug overlay, selected into its DC when the overlay is made.
constexpr COLORREF OVERLAY_PEN_COLOR = 0x2dfe27;
constexpr COLORREF OVERLAY_TEXT_COLOR = 0x0000ff;

// Which buffer Present copies. Render sets it each frame, and releasing a buffer moves it off that
// buffer.
enum PresentSource { PRESENT_NONE = 0, PRESENT_BACK = 1, PRESENT_OVERLAY = 2, PRESENT_DEVICE = 3 };

}  // namespace

GameBase::GameBase() = default;

// The pen is deselected before it is deleted, because a GDI object still selected into a DC must
// not be deleted.
GameBase::~GameBase() {
  m_pendingIds.clear();
  m_keyMap.clear();
  ReleaseBuffer(m_deviceDc, m_deviceBitmap, m_deviceOld);
  if (m_overlayDc && m_overlayOldPen) SelectObject(m_overlayDc, m_overlayOldPen);
  m_overlayOldPen = nullptr;
  if (m_overlayPen) DeleteObject(m_overlayPen);
  m_overlayPen = nullptr;
  ReleaseBuffer(m_overlayDc, m_overlayBitmap, m_overlayOld);
  ReleaseBuffer(m_backDc, m_backBitmap, m_backOld);
}

// Puts the DC's original bitmap back before deleting the DC, then deletes the bitmap and nulls all
// three handles. A second call, or a call on a buffer never made, therefore does nothing.
void GameBase::ReleaseBuffer(HDC& dc, HBITMAP& bitmap, HGDIOBJ& old) {
  if (dc) {
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (bitmap) DeleteObject(bitmap);
  dc = nullptr;
  bitmap = nullptr;
  old = nullptr;
}

void GameBase::ResetSettings() {
  m_mouseMoveSpeed = 5;
  m_fixedLogicalSize = 0;
  m_logicalWidth = 0;
  m_logicalHeight = 0;
  m_deviceWidth = 0;
  m_deviceHeight = 0;
}

// Wires the World and registers the input dispatcher, whose record becomes the root control. It
// then creates the script interpreter, sets a 30 ms frame interval and a colour background, and
// makes the default font through OnInitEnd. It also takes a reference on the shared
// ResourceManager, which Cleanup releases.
void GameBase::SystemInit() {
  Log("GameBase系统初始化开始...");
  SetWorld(&m_world);
  m_input = new InputDispatcher();
  ControlRecord* root = m_world.RegisterControlObject(m_input);
  m_world.SetRootControlKey(root->key);
  CreateScriptInterpreter();
  SetFrameInterval(30);
  if (Screen* screen = GetScreen()) screen->SetBackgroundMode(BG_MODE_COLOR);
  m_pendingIds.clear();
  OnInitEnd();
  ResourceManager::Instance()->AddRef();
  m_showFps = 0;
}

namespace {

// The text is copied by length, so it need not end in a zero byte.
int LoadScriptText(ScriptInterpreter* interpreter, const char* text, DWORD length) {
  return interpreter->LoadScript(ScriptValue(std::string(text, length)), 0);
}

}  // namespace

void GameBase::CreateScriptInterpreter() {
  auto* interpreter = new ScriptInterpreter(this);
  m_world.RegisterControlObject(interpreter);
  ResourceManager::SetScriptLoader(LoadScriptText);
  ResourceManager::Instance()->SetScriptInterpreter(interpreter);
  interpreter->EnableHostSet(SCRIPT_HOST_CREATE);
  interpreter->EnableHostSet(SCRIPT_HOST_ENTITY);
  interpreter->EnableHostSet(SCRIPT_HOST_RESOURCE);
}

// Without a text font nothing is set up, yet 1 is returned as on success.
int GameBase::OnInitEnd() {
  TextFont* font = GetTextFont();
  if (font == nullptr) return 1;
  font->CreateFont(20, 400, "宋体", 0, 0);
  TextFontInfo info;
  font->GetFontInfo(&info);
  // Text wraps at the right margin.
  info.wrap = 1;
  font->SelectFont(info);
  return 1;
}

// With a fixed logical size, the logical screen keeps the size given to SetFixedLogicalSize and
// only the device size follows the window. Otherwise both sizes equal the window. A zero fixed
// size is only logged and still used. m_ready is set last, so Present copies nothing until the
// buffers exist.
void GameBase::InitScreen(HDC dc, int32_t width, int32_t height) {
  Log("GameBase初始化屏幕...");
  m_deviceWidth = width;
  m_deviceHeight = height;
  if (m_fixedLogicalSize == 0) {
    m_logicalWidth = width;
    m_logicalHeight = height;
  } else if (m_logicalWidth == 0 || m_logicalHeight == 0) {
    Log("警告，0值初始化逻辑屏幕!");
  }
  if (Screen* screen = GetScreen()) screen->Init(dc, m_logicalWidth, m_logicalHeight);
  CreateBackBuffers(dc, m_logicalWidth, m_logicalHeight);
  CreateDeviceBuffer(dc, width, height);
  m_ready = 1;
  Log("GameBase图形引擎初始化完毕...!");
}

// Any old back buffer is freed first. The buffer falls back to a device-compatible bitmap when the
// display is not 32 bits per pixel, a size is 0, or the DIB cannot be made.
void GameBase::CreateBackBuffers(HDC dc, int32_t width, int32_t height) {
  ReleaseBuffer(m_backDc, m_backBitmap, m_backOld);
  m_backDc = CreateCompatibleDC(dc);
  m_backBitmap = nullptr;
  if (GetDeviceCaps(dc, BITSPIXEL) == 32 && width > 0 && height > 0) {
    // On a 32-bit device the frame buffer is a top-down DIB section: the screen draws each
    // frame's changed areas straight into its pixels and keeps no picture of its own.
    void* bits = nullptr;
    m_backBitmap = CreateTopDownDib32(m_backDc, width, height, &bits);
  }
  if (m_backBitmap == nullptr) m_backBitmap = CreateCompatibleBitmap(dc, width, height);
  m_backOld = SelectObject(m_backDc, m_backBitmap);

  // The overlay buffer is made at the new size when a debug display first needs it.
  ReleaseOverlayBuffer();

  // The whole screen is invalidated and drawn into the new buffer at once, so Present has a
  // complete picture before the next Render.
  if (Screen* screen = GetScreen()) {
    screen->InvalidateRect(0, 0, m_deviceWidth, m_deviceHeight);
    if (m_world.DrawScreen(m_backDc) >= 0) m_presentSource = PRESENT_BACK;
  }
}

// Returns at once when the overlay exists. The pen is made once and survives overlay rebuilds,
// because ReleaseOverlayBuffer only deselects it. The bitmap is at the logical size, like the back
// buffer, so the back buffer can be copied into it unscaled.
bool GameBase::EnsureOverlayBuffer() {
  if (m_overlayDc != nullptr) return true;
  if (m_backDc == nullptr) return false;
  if (m_overlayPen == nullptr) m_overlayPen = CreatePen(PS_SOLID, 1, OVERLAY_PEN_COLOR);
  m_overlayDc = CreateCompatibleDC(m_backDc);
  if (m_overlayDc == nullptr) return false;
  m_overlayBitmap = CreateCompatibleBitmap(m_backDc, m_logicalWidth, m_logicalHeight);
  m_overlayOld = SelectObject(m_overlayDc, m_overlayBitmap);
  SetBkMode(m_overlayDc, TRANSPARENT);
  ::SetTextColor(m_overlayDc, OVERLAY_TEXT_COLOR);
  m_overlayOldPen = SelectObject(m_overlayDc, m_overlayPen);
  return true;
}

void GameBase::ReleaseOverlayBuffer() {
  if (m_overlayDc && m_overlayOldPen) SelectObject(m_overlayDc, m_overlayOldPen);
  m_overlayOldPen = nullptr;
  ReleaseBuffer(m_overlayDc, m_overlayBitmap, m_overlayOld);
  // A frame presented from the overlay shows the back buffer until the overlay is drawn again.
  if (m_presentSource == PRESENT_OVERLAY) m_presentSource = PRESENT_BACK;
}

// The size is recorded even without a DC, so mouse scaling and Present use it. The buffer itself
// is only rebuilt when a DC is given. HALFTONE smooths the StretchBlt in Render, and Win32
// requires the brush origin to be reset after choosing it.
void GameBase::CreateDeviceBuffer(HDC dc, int32_t width, int32_t height) {
  m_deviceWidth = width;
  m_deviceHeight = height;
  if (dc == nullptr) return;
  ReleaseBuffer(m_deviceDc, m_deviceBitmap, m_deviceOld);
  m_deviceDc = CreateCompatibleDC(dc);
  SetStretchBltMode(m_deviceDc, HALFTONE);
  SetBrushOrgEx(m_deviceDc, 0, 0, nullptr);
  m_deviceBitmap = CreateCompatibleBitmap(dc, width, height);
  m_deviceOld = SelectObject(m_deviceDc, m_deviceBitmap);
}

// With a fixed logical size only the device buffer changes, and Render stretches the same logical
// frame into it. Otherwise the logical size follows the window and the back buffer is rebuilt and
// redrawn.
void GameBase::OnResize(HDC dc, int32_t width, int32_t height) {
  CreateDeviceBuffer(dc, width, height);
  if (m_fixedLogicalSize == 0) {
    m_logicalWidth = width;
    m_logicalHeight = height;
    CreateBackBuffers(dc, width, height);
  }
}

// Returns the World's draw result; a negative result leaves the previous picture and source
// untouched. When device and logical sizes match, the back or overlay buffer is presented as it
// is. Otherwise it is stretched into the device buffer: logical 800x600 in a 1024x768 window is
// scaled by 1.28 both ways, and Present copies the device buffer.
int GameBase::Render() {
  if (!IsMainWindowVisible()) return 0;
  const int r = m_world.DrawScreen(m_backDc);
  if (r < 0) return r;
  m_pictureChanged = 1;
  m_presentSource = PRESENT_BACK;
  HDC source = m_backDc;
  if (DrawDebugOverlay()) {
    m_presentSource = PRESENT_OVERLAY;
    source = m_overlayDc;
  }
  if (m_deviceWidth == m_logicalWidth && m_deviceHeight == m_logicalHeight) return r;
  StretchBlt(m_deviceDc, 0, 0, m_deviceWidth, m_deviceHeight, source, 0, 0, m_logicalWidth,
             m_logicalHeight, SRCCOPY);
  m_presentSource = PRESENT_DEVICE;
  return r;
}

// Copies the chosen source at device size to 0,0. Before InitScreen, or with no source left, it
// copies nothing.
int GameBase::Present(HDC dc) {
  if (!m_ready || m_presentSource == PRESENT_NONE) return 0;
  HDC source = m_presentSource == PRESENT_BACK      ? m_backDc
               : m_presentSource == PRESENT_OVERLAY ? m_overlayDc
                                                    : m_deviceDc;
  if (source) BitBlt(dc, 0, 0, m_deviceWidth, m_deviceHeight, source, 0, 0, SRCCOPY);
  return 0;
}

int GameBase::TakeRedrawFlag() {
  Screen* screen = GetScreen();
  return screen ? screen->TakeDrewFlag() : 0;
}

void GameBase::Cleanup() {
  // OnShutdown runs first, while the World and its entities still exist.
  OnShutdown();
  // During teardown the main frame or its table view may already be gone.
  if (EngineHostView* view = GetHostView()) view->KillTimers();
  m_world.Clear();
  // The dispatcher is only forgotten here, not deleted. Every input handler below stops forwarding
  // once this is null.
  m_input = nullptr;
  ResourceManager::Instance()->Release();
  ReleaseBuffer(m_backDc, m_backBitmap, m_backOld);
  ReleaseOverlayBuffer();
  // The device buffer is kept until the destructor, so a frame already stretched into it can still
  // be presented. Any other source now names a freed buffer and is dropped.
  if (m_presentSource != PRESENT_DEVICE) m_presentSource = PRESENT_NONE;
  Log("GameBase系统清理完毕...!");
}

// Does nothing unless logging is on. Output too long for the buffer is cut by vsnprintf to 1023
// bytes; the walk below steps two bytes at a lead byte of 0x80 or more and cuts before a lead byte
// that lost its trail byte. If byte 1022 is a lead byte, text[1023] is 0, so the text ends after
// 1022 bytes. Passing it through "%s" keeps any percent signs in it from being read as format
// again.
void GameBase::Log(const char* format, ...) {
  if (!m_logging) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // A text cut by the buffer must not end in the first byte of a GBK character.
  if (static_cast<size_t>(n) >= sizeof text) {
    size_t i = 0;
    while (text[i] != 0) {
      const size_t step = static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
      if (step == 2 && text[i + 1] == 0) break;
      i += step;
    }
    text[i] = 0;
  }
  WriteLog("%s", text);
}

// Stored here and also given to the World for its frame timing.
void GameBase::SetFrameInterval(uint32_t ms) {
  m_frameInterval = ms;
  m_world.SetInterval(ms);
}

Screen* GameBase::GetScreen() const { return m_world.GetScreen(); }

ResourceManager* GameBase::GetResourceManager() const { return ResourceManager::Instance(); }

ScriptInterpreter* GameBase::GetScriptInterpreter() const {
  return ResourceManager::Instance()->GetScriptInterpreter();
}

CWinApp* GameBase::GetApp() const { return AfxGetApp(); }

// Null when the host has no table-view getter or the getter returns null, which Cleanup allows
// for.
EngineHostView* GameBase::GetHostView() const {
  const GameHostServices& services = GetGameHostServices();
  return services.getTableView ? services.getTableView() : nullptr;
}

// Maps window coordinates to logical ones when the sizes differ, in 64 bits so the product cannot
// overflow. With logical width 800 and device width 1024, x 512 becomes 512*800/1024 = 400. The
// button and wheel handlers below pass their points on unscaled.
void GameBase::OnMouseMove(uint32_t flags, int32_t x, int32_t y) {
  if (m_input == nullptr) return;
  // A minimised window reports a size of 0; the point then stays as it is.
  if (m_logicalWidth != m_deviceWidth && m_deviceWidth != 0) {
    x = static_cast<int32_t>(static_cast<int64_t>(x) * m_logicalWidth / m_deviceWidth);
  }
  if (m_logicalHeight != m_deviceHeight && m_deviceHeight != 0) {
    y = static_cast<int32_t>(static_cast<int64_t>(y) * m_logicalHeight / m_deviceHeight);
  }
  m_input->OnMouseMove(x, y, flags);
}

void GameBase::OnMouseWheel(uint32_t flags, int32_t delta, int32_t x, int32_t y) {
  if (m_input) m_input->OnWheel(x, y, delta, flags);
}
void GameBase::OnMButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnMButtonUp(x, y, flags);
}
void GameBase::OnMButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnMButtonDown(x, y, flags);
}
void GameBase::OnLButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnLButtonUp(x, y, flags);
}
void GameBase::OnLButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnLButtonDown(x, y, flags);
}
void GameBase::OnRButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnRButtonUp(x, y, flags);
}
void GameBase::OnRButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_input) m_input->OnRButtonDown(x, y, flags);
}

// A key mapped with MapKey is translated before dispatch; other keys pass through. Key-up uses the
// same map, so a press and its release carry the same code.
void GameBase::OnKeyDown(uint32_t key, uint32_t count, uint32_t flags) {
  auto it = m_keyMap.find(key);
  if (it != m_keyMap.end()) key = it->second;
  if (m_input) m_input->OnKeyDown(key, count, flags);
}

void GameBase::OnKeyUp(uint32_t key, uint32_t count, uint32_t flags) {
  auto it = m_keyMap.find(key);
  if (it != m_keyMap.end()) key = it->second;
  if (m_input) m_input->OnKeyUp(key, count, flags);
}

int GameBase::OnMouseLeave() {
  if (m_input) m_input->OnMouseLeave();
  return 0;
}

void GameBase::OnHoverTick(uintptr_t timerId) {
  if (m_input) m_input->OnHoverTick(timerId);
}
