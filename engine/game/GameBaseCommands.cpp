// The event pump, the engine's core commands and the pending-id list.
#include <cstdio>

#include "engine/controls/ButtonFrame.h"
#include "engine/base/EngineUtil.h"
#include "engine/game/GameBase.h"
#include "engine/game/GameHost.h"
#include "engine/world/InputDispatcher.h"
#include "engine/screen/Screen.h"
#include "platform/user/Input.h"

namespace {

// Returns the input state embedded in an InputStateObject, or null when the object is null or of
// any other type; the pointer lives only as long as that object.
const InputState* StateOf(EventObject* object) {
  auto* copy = dynamic_cast<InputStateObject*>(object);
  return copy ? &copy->state : nullptr;
}

}  // namespace

// Drains the world's queue until an event with code 0 comes back, then polls music once. Events
// with a target key go to the world dispatcher, codes in the system range go to
// DispatchCoreCommand, and all others go to OnCommand.
void GameBase::PumpEvents() {
  for (Event event = m_world.PopEvent(); event.code != 0; event = m_world.PopEvent()) {
    if (event.key != 0) {
      // For the world dispatcher a 0 return means no one kept the object, so the pump deletes it.
      if (m_world.DispatchEvent(event, 0) == 0) delete event.object;
    } else if (event.code >= SYSTEM_COMMAND_MIN && event.code <= SYSTEM_COMMAND_MAX) {
      // For the two command handlers the sense is reversed: a nonzero return tells the pump to
      // delete the object.
      if (DispatchCoreCommand(event) != 0) delete event.object;
    } else {
      if (OnCommand(event) != 0) delete event.object;
    }
  }
  m_world.GetSound().PollMusic();
}

int GameBase::DispatchCoreCommand(Event event) {
  const uint32_t code = event.code;
  // Codes 35 to 65 act on the entity of the control under the mouse. If the state, the control or
  // its entity is missing, the command does nothing and still returns 1, and so do codes in this
  // range that have no case.
  if (code >= 35 && code <= 65) {
    const InputState* state = StateOf(event.object);
    ControlRecord* control = state ? m_world.FindControl(state->hoverControlKey) : nullptr;
    Entity* e = control ? control->entity : nullptr;
    if (e == nullptr) return 1;
    switch (code) {
      // Cases 37 to 40 set an absolute alpha, so repeated events do not add up the way
      // SetControlHighlight's plus or minus 0.2 does.
      case 37:
        e->SetAlpha(1.0)->Refresh();
        break;
      case 38:
        e->SetAlpha(0.8)->Refresh();
        break;
      case 39:
        e->SetAlpha(0.3)->Refresh();
        break;
      case 40:
        e->SetAlpha(1.0)->Refresh();
        break;
      case 43:
        // The bound object is cloned so the binding keeps its own copy; the clone is freed here
        // only when the dispatcher does not take it.
        if (const EventBinding* b = control->GetBinding(CTRL_EVENT_DEFERRED_CLICK)) {
          Event deferred{b->code, b->object ? b->object->Clone() : nullptr, b->targetKey};
          if (m_world.DispatchEvent(deferred, 0) == 0) delete deferred.object;
        }
        break;
      case 45:
        // The state is non-null here because the entity could only be found through it.
        e->MoveBy(state->dx, state->dy)->Refresh();
        break;
      default:
        break;
    }
    return 1;
  }
  // Every case in 81 to 87 only reads the object and returns 1, so the pump frees it after the
  // helper returns.
  if (code >= 81 && code <= 87) {
    switch (code) {
      case 82:
        DebugMousePoint(event.object);
        return 1;
      case 83:
        DragToMouse(event.object);
        return 1;
      case 84:
        if (m_input) m_input->Refresh();
        return 1;
      case 85:
        SetCursorResource(event.object);
        return 1;
      case 86:
        EdgeScroll(event.object);
        return 1;
      default:
        // Nothing keeps the object of a command that uses none, so the pump frees it.
        return 1;
    }
  }
  if (code >= 66 && code <= 68) {
    // The button frame that 'C' resets is not the event's to free; any other object is.
    if (code == 67 && event.object != nullptr) {
      ResetButtonFrame(event.object);
      return 0;
    }
    return 1;
  }
  // The remaining codes are handled one by one, and each case decides on its own whether the pump
  // frees the object.
  switch (code) {
    case 91:
      // The hook's return value is passed straight back, so the hook decides who owns the object.
      return OnCoreHookA(event.object);
    case 92:
      return OnCoreHookB();
    case 88: {
      auto* text = dynamic_cast<TextObject*>(event.object);
      // A missing or non-text object still shows a toast, with an empty string.
      ShowToast(text ? text->Text().c_str() : "", 1, 1000, -1000, -1000, 100, 80, 0, 0, 0);
      return 1;
    }
    case 93:
      // The object detaches itself (and is deleted with its control), so the pump leaves it.
      if (auto* object = dynamic_cast<WorldObject*>(event.object)) {
        object->Detach();
        return 0;
      }
      return 1;
    case 94:
      // The entity to remove is named by its id, so a stale command finds nothing.
      if (auto* id = dynamic_cast<ValueObject*>(event.object)) m_world.DestroyEntityById(id->Value());
      return 1;
    case 95:
      // The key is passed straight to DeleteControl, so a key with no control is handled there.
      if (auto* key = dynamic_cast<ValueObject*>(event.object)) m_world.DeleteControl(key->Value());
      return 1;
    default:
      // An unknown code is logged and its object is freed.
      Log("警告：一个未响应的系统回调命令:%d", static_cast<int>(code));
      return 1;
  }
}

// Writes two lines to the host's chat: the mouse position and the hovered control key. It does
// nothing without an input state or without the addChatText callback, and snprintf cuts each line
// to 127 characters.
void GameBase::DebugMousePoint(EventObject* object) {
  const InputState* state = StateOf(object);
  if (state == nullptr) return;
  const GameHostServices& services = GetGameHostServices();
  if (services.addChatText == nullptr) return;
  char line[128];
  std::snprintf(line, sizeof line, "MousePoint:(%d,%d)\r\n", state->x, state->y);
  services.addChatText(line);
  std::snprintf(line, sizeof line, "GetObject:%u\r\n", state->hoverControlKey);
  services.addChatText(line);
}

void GameBase::DragToMouse(EventObject* object) {
  const InputState* state = StateOf(object);
  if (state == nullptr) return;
  ControlRecord* control = m_world.FindControl(state->hoverControlKey);
  if (control == nullptr || control->entity == nullptr) return;
  POINT p{state->x, state->y};
  // The point starts at the screen position and ScreenToLayer overwrites it with the position in
  // the entity's layer, so the move uses layer coordinates.
  control->entity->ScreenToLayer(&p, state->x, state->y);
  control->entity->MoveTo(p.x, p.y)->Refresh();
}

// Scrolls the view when the mouse is inside a 10-pixel band at any edge, but only while a control
// is hovered. For example, with a view width of 800 and x = 795, 790 < 795 <= 800 holds, so the
// cursor is put back at window x 790 and the view scrolls right by m_mouseMoveSpeed. The four
// checks are independent, so a corner scrolls on both axes.
void GameBase::EdgeScroll(EventObject* object) {
  const InputState* state = StateOf(object);
  if (state == nullptr || m_world.FindControl(state->hoverControlKey) == nullptr) return;
  Screen* screen = GetScreen();
  if (screen == nullptr) return;
  ViewInfo view{};
  screen->GetViewInfo(&view);
  const int32_t x = state->x;
  const int32_t y = state->y;
  const int32_t s = m_mouseMoveSpeed;
  if (view.width - 10 < x && x <= view.width) {
    // Mouse coordinates are relative to the window, so the window origin is added before
    // SetCursorPos, which takes screen coordinates.
    SetCursorPos(m_windowLeft + view.width - 10, m_windowTop + y);
    screen->ScrollBy(s, 0);
  }
  if (0 <= x && x < 10) {
    SetCursorPos(m_windowLeft + 10, m_windowTop + y);
    screen->ScrollBy(-s, 0);
  }
  if (0 <= y && y < 10) {
    SetCursorPos(m_windowLeft + x, m_windowTop + 10);
    screen->ScrollBy(0, -s);
  }
  if (view.height - 10 < y && y <= view.height) {
    SetCursorPos(m_windowLeft + x, m_windowTop + view.height - 10);
    screen->ScrollBy(0, s);
  }
}

// Switching on adds 0.2 to the alpha and binds click, left-down and left-up through
// BindEventRelative with CORE_COMMAND_BASE. Switching off rebinds the same three slots with code 0
// and subtracts 0.2 from the alpha, first capped at 1.0.
void GameBase::SetControlHighlight(ControlRecord* control, int on) {
  if (control == nullptr || control->entity == nullptr) return;
  Entity* e = control->entity;
  if (on) {
    e->SetAlpha(e->GetAlpha() + 0.2)->Refresh();
    control->BindEventRelative(CTRL_EVENT_CLICK, CORE_COMMAND_BASE, 0, nullptr);
    control->BindEventRelative(CTRL_EVENT_LDOWN, CORE_COMMAND_BASE, 0, nullptr);
    control->BindEventRelative(CTRL_EVENT_LUP, CORE_COMMAND_BASE, 0, nullptr);
  } else {
    control->BindEvent(CTRL_EVENT_CLICK, 0, 0, nullptr);
    control->BindEvent(CTRL_EVENT_LDOWN, 0, 0, nullptr);
    control->BindEvent(CTRL_EVENT_LUP, 0, 0, nullptr);
    // The cap means an alpha raised from 1.0 to 1.2 is read back as 1.0 and ends at 0.8.
    const double a = e->GetAlpha() > 1.0 ? 1.0 : e->GetAlpha();
    e->SetAlpha(a - 0.2)->Refresh();
  }
}

// Each pending id gets a raw apply queued even when its entity is gone; an entity that still
// exists is also scheduled for later destruction. The list is cleared once, after the whole loop.
void GameBase::ProcessPendingIds() {
  for (uint32_t id : m_pendingIds) {
    QueueRawApply(id, 3, 1);
    if (Entity* e = m_world.FindEntity(id)) DestroyEntityLater(e, 0, 0, 0, nullptr);
  }
  m_pendingIds.clear();
}

// Objects that are not a BUTTONFRAME are ignored. Only buttons whose entity is BIT_SINGLE are
// reset: back colour 0, a refresh, enabled again, and then their leave binding is dispatched as
// though the pointer had left them.
void GameBase::ResetButtonFrame(EventObject* object) {
  auto* frame = dynamic_cast<BUTTONFRAME*>(object);
  if (frame == nullptr) return;
  for (int32_t i = 0; i < frame->GetSlotCount(); ++i) {
    ControlRecord* c = frame->GetButton(static_cast<uint32_t>(i));
    if (c == nullptr || c->entity == nullptr || c->entity->GetKind() != BIT_SINGLE) continue;
    PictureEntity::SetBackColor(c->entity, 0);
    c->entity->Refresh();
    c->Enable(1);
    if (const EventBinding* b = c->GetBinding(CTRL_EVENT_LEAVE)) {
      // The binding's object is cloned as in the deferred click, so the binding keeps its copy.
      Event leave{b->code, b->object ? b->object->Clone() : nullptr, b->targetKey};
      if (m_world.DispatchEvent(leave, 0) == 0) delete leave.object;
    }
  }
}
