// Message boxes and toasts drawn inside the game screen, and the console's statistics toasts.
#include <cstdio>
#include <cstdlib>

#include "engine/game/GameBase.h"
#include "engine/controls/MessageBoxButton.h"
#include "engine/world/PlaneEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/game/ScriptInterpreter.h"
#include "engine/screen/Screen.h"
#include "engine/text/TextFont.h"

namespace {

// The box's buttons follow it in moves, level, refresh, alpha, visibility and angle, and go with
// it.
constexpr uint32_t BOX_BUTTON_LINK_FLAGS = 0x1802f;
// Sentinel for x or y: ShowToast replaces a coordinate equal to it with half the view width or
// height.
constexpr int32_t CENTRED = -1000;

}  // namespace

// Lays out an existing plane as a box, returning early when spec.planeId names no plane. The box
// is fitted to its text and drawn with text and border. It is made draggable, and then gets zero,
// one or two buttons as linked children. The level is random in 10000–19999, so boxes sit above
// lower-level entities and several boxes stack in no fixed order.
void GameBase::ShowMessageBox(const MessageBoxSpec& spec) {
  Entity* p = m_world.FindEntity(spec.planeId);
  if (PlaneEntity::GetState(p) == nullptr) return;
  p->SetLevel(10000 + std::rand() % 10000);
  PlaneEntity::SetFillColor(p, 0x0000ff);
  PlaneEntity::SetTextFont(p, GetTextFont(), 1);
  const int32_t fh = GetFontHeight();
  PlaneEntity::FitToText(p, spec.text);
  // w and h are the text-fitted size, read before any growth; the button x positions below use
  // this w.
  const PlaneData* d = PlaneEntity::GetData(p);
  const int32_t w = d->width;
  const int32_t h = d->height;
  // Room for a button row: a 200x40 text box with a 16-pixel font becomes 200x72.
  if (spec.flags & (MSGBOX_FLAG_OK | MSGBOX_FLAG_CANCEL)) PlaneEntity::Resize(p, w, h + 2 * fh);
  p->SetSize(d->width, d->height + fh);
  PlaneEntity::SetFillColor(p, 0x3fc069);
  PlaneEntity::SetTextColor(p, 0xffffff);
  PlaneEntity::DrawText(p, 0, 0, spec.text);
  PlaneEntity::DrawBorder(p, 0);
  p->Refresh();
  // The left-drag binding is made only when a control record is obtained; otherwise the box still
  // shows but is not bound.
  ControlRecord* control = AcquireControl(spec.planeId, CTRL_FLAGS_CONTROL);
  if (control) control->BindEventRelative(CTRL_EVENT_LDRAG, CORE_COMMAND_BASE, 0, nullptr);

  // Button row y, traced: GetY 100, height 73, font 16 gives 100 + 37 - 16 = 121.
  const int32_t y = p->GetY() + (p->GetHeight() + 1) / 2 - fh;
  // Each button is 3 by 2 font heights with a white fill, one level above the box, released
  // automatically. It is linked with BOX_BUTTON_LINK_FLAGS so that it follows the box.
  auto addButton = [&](const char* caption, uint32_t code, int32_t x) {
    MessageBoxButton* b = CreateMessageBoxButton(code, spec.commandKey, x, y, 3 * fh, 2 * fh, 1);
    b->SetFillColor(0xffffff, 0);
    b->SetBorderColor(0, 0);
    b->SetText(caption, 0, 0, 1, 0);
    if (Entity* plane = b->GetPlane()) {
      plane->SetLevel(p->GetLevel() + 1)->Refresh();
      b->SetAutoRelease(1);
      AddChildEntity(p, plane, BOX_BUTTON_LINK_FLAGS);
    }
  };
  // OK with Cancel puts the buttons at a third and two thirds of w from the left edge; OK alone
  // sits at the box's x. Cancel without OK gets no button at all.
  if ((spec.flags & MSGBOX_FLAG_OK) && (spec.flags & MSGBOX_FLAG_CANCEL)) {
    addButton("确定", spec.firstCode, p->GetLeft() + w / 3);
    addButton("取消", spec.secondCode, p->GetLeft() + 2 * w / 3);
  } else if (spec.flags & MSGBOX_FLAG_OK) {
    addButton("确定", spec.firstCode, p->GetX());
  }
}

// The new button is registered with the world before its plane is created; show is passed on to
// CreateOnPlane.
MessageBoxButton* GameBase::CreateMessageBoxButton(uint32_t code, uint32_t key, int32_t x,
                                                   int32_t y, int32_t width, int32_t height,
                                                   int show) {
  auto* button = new MessageBoxButton();
  m_world.RegisterControlObject(button);
  button->CreateOnPlane(key, code, nullptr, x, y, width, height, show);
  return button;
}

// Creates a kind-4 plane, lays it out through ShowMessageBox and then fades it in and out. The
// spec is only read during that call and is released right after it; when plane creation fails,
// the unique_ptr frees it on return.
void GameBase::ShowToast(const char* text, uint32_t mode, uint32_t duration, int32_t x, int32_t y,
                         int32_t width, int32_t height, uint32_t firstCode, uint32_t secondCode,
                         uint32_t key) {
  auto spec = std::make_unique<MessageBoxSpec>();
  spec->flags = mode;
  // A text that does not fit the box's 1024 bytes is cut before its last whole character.
  CopyCaption(spec->text, sizeof spec->text, text);
  spec->firstCode = firstCode;
  spec->secondCode = secondCode;
  spec->commandKey = key;
  spec->width = width;
  spec->height = height;
  spec->duration = duration;
  if (x == CENTRED) x = GetViewWidth() / 2;
  if (y == CENTRED) y = GetViewHeight() / 2;
  Entity* p = CreatePlane(4, x, y, width, height, DEFAULT_KEY_COLOR, "");
  if (p == nullptr) return;
  spec->planeId = static_cast<uint32_t>(p->GetId());
  ShowMessageBox(*spec);
  spec.reset();
  // The toast starts at alpha 0.1 and is shown, then fades up by 0.1 per step to 1.0 before fading
  // down to 0.
  p->SetAlpha(0.1);
  ShowEntity(p, 1);
  // Fade-out step per tick: under 1000 gives -0.1, over 10000 gives -0.01, otherwise
  // -100/duration, e.g. 2000 gives -0.05.
  const double step = duration < 1000 ? -0.1 : duration > 10000 ? -0.01 : -100.0 / duration;
  // Mode 0 puts both fades under one fresh event id and sets destroy on the fade-out. Other modes
  // use no key and queue a hold record that names the fade-out's id.
  if (mode == 0) {
    const uint32_t k = NewEventId();
    StartFade(p, 0.1, 1.0, k, 0, 0, nullptr, 0, 0);
    StartFade(p, step, 0.0, k, 0, 0, nullptr, 1, 0);
  } else {
    StartFade(p, 0.1, 1.0, 0, 0, 0, nullptr, 0, 0);
    const uint32_t out = StartFade(p, step, 0.0, 0, 0, 0, nullptr, 0, 0);
    QueueRawApply8192(out, 0);
  }
}

// Gathers eleven counters; the apply count adds the pending applies, and both script counts are 0
// when there is no interpreter.
void GameBase::ShowSystemInfo() {
  ResourceManager* rm = ResourceManager::Instance();
  const ScriptInterpreter* scripts = GetScriptInterpreter();
  const uint32_t values[] = {m_world.GetEntityCount(),
                             m_world.GetControlCount(),
                             m_world.GetApplyCount() + m_world.GetPendingApplyCount(),
                             rm->GetResourceCount(),
                             rm->GetPaletteCount(),
                             m_world.GetObjectCount(),
                             rm->GetMemResBytes(),
                             m_world.GetEventCount(),
                             rm->GetSoundCount(),
                             scripts ? static_cast<uint32_t>(scripts->GetScriptCount()) : 0u,
                             scripts ? static_cast<uint32_t>(scripts->GetRunCount()) : 0u};
  char text[1024];
  // Each value is wrapped in colour 255 and then set back to white; snprintf cuts the text at 1023
  // bytes if needed.
  std::snprintf(text, sizeof text,
                "<rightmargin=20;leftmargin=20> 实体：<color=%d>%d<color=%d;break> 控件：<color=%d>%d<color=%d;break> 动画申请：<color=%d>%d<color=%d;break> 资源：<color=%d>%d<color=%d;break> 调色板：<color=%d>%d<color=%d;break> 核心类：<color=%d>%d<color=%d;break> 系统内存：<color=%d>%d<color=%d;break> 消息：<color=%d>%d<color=%d;break> 音效：<color=%d>%d<color=%d;break> 加载脚本：<color=%d>%d<color=%d;break> 运行脚本：<color=%d>%d<color=%d;break>",
                255, values[0], 0xffffff, 255, values[1], 0xffffff, 255, values[2], 0xffffff, 255,
                values[3], 0xffffff, 255, values[4], 0xffffff, 255, values[5], 0xffffff, 255,
                values[6], 0xffffff, 255, values[7], 0xffffff, 255, values[8], 0xffffff, 255,
                values[9], 0xffffff, 255, values[10], 0xffffff);
  // Duration 1000 falls in the middle band, so the fade-out step is -100/1000 = -0.1.
  ShowToast(text, 1, 1000, CENTRED, CENTRED, 100, 80, 0, 0, 0);
}

// Same toast as ShowSystemInfo, but with the /c() colour markup and the view's logical size,
// device size and mouse speed.
void GameBase::ShowScreenInfo() {
  char text[1024];
  std::snprintf(text, sizeof text,
                "屏幕逻辑宽度:/c(%d)%d/c(%d)/n 屏幕逻辑高度:/c(%d)%d/c(%d)/n\t屏幕设备宽度:/c(%d)%d/c(%d)/n 屏幕设备高度:/c(%d)%d/c(%d)/n 鼠标移动速度:/c(%d)%d/c(%d)/n",
                255, m_logicalWidth, 0xffffff, 255, m_logicalHeight, 0xffffff, 255, m_deviceWidth,
                0xffffff, 255, m_deviceHeight, 0xffffff, 255, m_mouseMoveSpeed, 0xffffff);
  ShowToast(text, 1, 1000, CENTRED, CENTRED, 100, 80, 0, 0, 0);
}

// May return null, which is why the font setters and GetFontHeight check it.
TextFont* GameBase::GetTextFont() const { return ResourceManager::Instance()->GetTextFont(); }

void GameBase::SetFont(int32_t height, int32_t weight, const char* face) {
  if (TextFont* font = GetTextFont()) font->CreateFont(height, weight, face, 0, 0);
}

void GameBase::SetTextColor(uint32_t colour) {
  if (TextFont* font = GetTextFont()) font->SetColor(colour);
}

// 0 with no font, in which case ShowMessageBox adds no button-row height and sizes buttons at 0.
int32_t GameBase::GetFontHeight() const {
  TextFont* font = GetTextFont();
  return font ? font->Current().height : 0;
}

// Draws straight into the plane's pixel buffer at the plane's own width and height, with the
// shared font when none is given. A missing plane is logged and returns 0. No font or null text
// still returns ENGINE_OK with nothing drawn, and the plane is not refreshed here.
int GameBase::WritePlane(uint32_t planeId, int32_t x, int32_t y, const char* text,
                         TextFont* font) {
  PlaneKindState* s = PlaneEntity::GetState(m_world.FindEntity(planeId));
  if (s == nullptr) {
    WriteLog("写平面错误,目标不存在!");
    return 0;
  }
  if (font == nullptr) font = GetTextFont();
  if (font != nullptr && text != nullptr) {
    font->DrawText(reinterpret_cast<BYTE*>(s->Pixels().data()), s->data.width, s->data.height, x, y,
                   text);
  }
  return ENGINE_OK;
}
