/*
 * Turns the host window's pointer, button, wheel, key and timer callbacks into control events.
 * Each handler first updates the shared InputState, then fires a slot of the root control. Where
 * the pointer rests on an entity with a control, it also fires the same slot of that control; keys
 * go to the focus control and the wheel to the world's top control. OnMouseMove hit-tests the
 * screen to follow the hovered entity and sends leave and enter events when it changes.
 * OnHoverTick counts time in HOVER_TICK_MS steps for hover, double click and key repeat.
 */
#include "engine/world/InputDispatcher.h"

#include "engine/world/ControlRecord.h"
#include "engine/resources/ResourceManager.h"
#include "engine/screen/Screen.h"
#include "engine/world/World.h"
#include "platform/user/Input.h"

namespace {

// Writing this to m_doubleClickCount closes the double-click window: 5000 is far above the default
// m_doubleClickTime of 500, so the next press counts as single.
constexpr uint32_t DOUBLE_CLICK_RESET = 5000;
// Each OnHoverTick call adds this much to the hover, double-click and key-hold counters, whatever
// real time passed between calls.
constexpr uint32_t HOVER_TICK_MS = 100;
constexpr uintptr_t IDC_ARROW_ID = 32512;

}  // namespace

InputDispatcher::InputDispatcher() {
  // LoadCursorA with no module takes a system cursor identifier passed as a pointer-sized integer.
  SetSystemCursor(reinterpret_cast<LPCSTR>(IDC_ARROW_ID));
}

// Only m_state is cleared; the counters, the cursor and m_hoveredEntityId keep their values.
void InputDispatcher::OnAttached() { m_state = InputState{}; }

// With pressTest set, the event is refused while pressedEntityId names another entity than the
// hovered one. Without a binding object, the event carries a snapshot of m_state taken now. Only a
// zero dispatch result makes this method delete the object.
int InputDispatcher::Fire(const EventBinding* binding, bool pressTest) {
  if (binding == nullptr || m_world == nullptr) return 0;
  if (pressTest && m_state.pressedEntityId != 0 &&
      m_state.pressedEntityId != m_state.hoverEntityId) {
    return 0;
  }
  Event event{binding->code, nullptr, binding->targetKey};
  event.object = binding->object ? binding->object->Clone() : new InputStateObject(m_state);
  const int result = m_world->DispatchEvent(event, 0);
  if (result == 0) delete event.object;
  return result;
}

int InputDispatcher::PostBinding(const EventBinding* binding) { return Fire(binding, true); }

int InputDispatcher::PostToRoot(uint32_t slot) {
  if (m_world == nullptr) return 0;
  // The root control is found by the dispatcher's own control key. It is fired without the press
  // test, so it sees every event even during another entity's press.
  ControlRecord* root = m_world->FindControl(GetControlKey());
  return root ? Fire(root->GetBinding(slot), false) : 0;
}

int InputDispatcher::PostControl(uint32_t slot) {
  if (m_world == nullptr) return 0;
  ControlRecord* record = m_world->FindControl(m_state.hoverControlKey);
  return record ? Fire(record->GetBinding(slot), true) : 0;
}

int InputDispatcher::PostFocus(uint32_t slot) {
  if (m_world == nullptr) return 0;
  ControlRecord* record = m_world->FindControl(m_world->GetFocusControl());
  return record ? Fire(record->GetBinding(slot), true) : 0;
}

bool InputDispatcher::HoverHasControl() {
  // The control is looked up on every call, so a control removed from the world stops getting
  // events even while its entity stays hovered.
  return m_world != nullptr && m_state.hoverEntityId != 0 &&
         m_world->FindControl(m_state.hoverControlKey) != nullptr;
}

void InputDispatcher::OnMouseMove(int32_t x, int32_t y, uint32_t flags) {
  (void)flags;
  if (m_world == nullptr) return;
  // Any change of position closes the double-click window and sets INPUT_MOVED. The flag stays set
  // until a control consumes a move or a drag.
  if (x != m_state.x || y != m_state.y) {
    m_doubleClickCount = DOUBLE_CLICK_RESET;
    m_state.flags |= INPUT_MOVED;
  }
  // For example, going from (10,10) to (13,8) gives dx 3 and dy -2; an unchanged position gives 0
  // and 0.
  m_state.dx = x - m_state.x;
  m_state.dy = y - m_state.y;
  m_state.x = x;
  m_state.y = y;

  PostToRoot(CTRL_EVENT_MOVE);
  if (m_state.flags & INPUT_LEFT_DOWN) PostToRoot(CTRL_EVENT_LDRAG);
  if (m_state.flags & INPUT_RIGHT_DOWN) PostToRoot(CTRL_EVENT_RDRAG);
  // INPUT_HOVER_FIRED is not cleared here, so the root gets a hover end on every move until the
  // hover entity changes or a button is used.
  if (m_state.flags & INPUT_HOVER_FIRED) PostToRoot(CTRL_EVENT_HOVER_END);

  // A drag delivered to a control keeps the pointer on that control: no hit test is made.
  if ((m_state.flags & INPUT_RIGHT_DOWN) && (m_state.flags & INPUT_MOVED) && HoverHasControl() &&
      PostControl(CTRL_EVENT_RDRAG)) {
    m_state.flags &= ~INPUT_MOVED;
    return;
  }
  if ((m_state.flags & INPUT_LEFT_DOWN) && (m_state.flags & INPUT_MOVED) && HoverHasControl() &&
      PostControl(CTRL_EVENT_LDRAG)) {
    m_state.flags &= ~INPUT_MOVED;
    return;
  }

  Screen* screen = m_world->GetScreen();
  // A hit of 0 means nothing was found under the pointer, or there is no screen.
  const uint32_t hit = screen ? screen->HitTest(x, y) : 0;
  m_state.hitEntityId = hit;

  if (m_state.hoverEntityId != 0) {
    if (m_state.hoverEntityId == hit) {
      // The move stays pending until a control's slot 1 has been fired with it: moving over an
      // entity without a control delivers it to nobody, so a control that then comes under the
      // resting pointer still gets it after its enter event.
      if (HoverHasControl()) {
        PostControl(CTRL_EVENT_MOVE);
        m_state.flags &= ~INPUT_MOVED;
      }
      return;
    }
    // The old entity is left in this order: root leave, then the control's leave, then its hover
    // end if hover had fired. After that the hover timer restarts.
    PostToRoot(CTRL_EVENT_LEAVE);
    if (HoverHasControl()) {
      PostControl(CTRL_EVENT_LEAVE);
      if (m_state.flags & INPUT_HOVER_FIRED) PostControl(CTRL_EVENT_HOVER_END);
    }
    ResetHover();
    m_hoveredEntityId = 0;
    m_state.hoverControlKey = 0;
  }

  m_state.hoverEntityId = hit;
  if (hit == 0) return;
  Entity* entity = m_world->FindEntity(hit);
  m_hoveredEntityId = entity ? hit : 0;
  m_state.hoverControlKey = entity ? entity->GetControlKey() : 0;
  // The placement is copied once, on entering, so later events carry where the entity was at that
  // moment.
  if (entity) m_state.placement = entity->Placement();
  if (HoverHasControl()) {
    PostControl(CTRL_EVENT_ENTER);
    if (m_state.flags & INPUT_MOVED) {
      PostControl(CTRL_EVENT_MOVE);
      m_state.flags &= ~INPUT_MOVED;
    }
  }
}

void InputDispatcher::OnLButtonDown(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~INPUT_HOVER_FIRED;
  m_state.flags |= INPUT_LEFT_DOWN;
  // m_doubleClickCount is set to 0 only by a press on a control. For example, four ticks later it
  // reads 400, which is below 500, so the press is a double click. It is reset at once so a third
  // press is single again.
  const bool doubleClick = m_doubleClickCount < m_doubleClickTime;
  if (doubleClick) m_doubleClickCount = DOUBLE_CLICK_RESET;
  if (doubleClick) {
    // The root gets LDOWN only if it did not take the double click.
    if (!PostToRoot(CTRL_EVENT_DBLCLICK)) PostToRoot(CTRL_EVENT_LDOWN);
  } else {
    PostToRoot(CTRL_EVENT_LDOWN);
  }
  if (!HoverHasControl()) return;
  if (doubleClick && PostControl(CTRL_EVENT_DBLCLICK)) return;
  m_doubleClickCount = 0;
  // A press made while a move is still pending is neither delivered to the control nor recorded as
  // the press holder.
  if (!(m_state.flags & INPUT_MOVED)) {
    PostControl(CTRL_EVENT_LDOWN);
    m_state.pressedEntityId = m_state.hoverEntityId;
    m_middlePress = false;
  }
}

void InputDispatcher::OnLButtonUp(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~(INPUT_HOVER_FIRED | INPUT_LEFT_DOWN);
  PostToRoot(CTRL_EVENT_LUP);
  PostToRoot(CTRL_EVENT_CLICK);
  // A release over another entity than the press holder, or after an unrecorded press, clears the
  // hover. Refresh then hit-tests again, which sends enter events for whatever lies under the
  // pointer now.
  if (m_state.hoverEntityId != m_state.pressedEntityId) {
    ClearHover();
    Refresh();
    return;
  }
  m_state.pressedEntityId = 0;
  m_middlePress = false;
  if (HoverHasControl()) {
    PostControl(CTRL_EVENT_LUP);
    PostControl(CTRL_EVENT_CLICK);
  }
}

void InputDispatcher::OnRButtonDown(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~INPUT_HOVER_FIRED;
  m_state.flags |= INPUT_RIGHT_DOWN;
  PostToRoot(CTRL_EVENT_RDOWN);
  // Right presses record no press holder, so they never block other controls.
  if (HoverHasControl() && !(m_state.flags & INPUT_MOVED)) PostControl(CTRL_EVENT_RDOWN);
}

void InputDispatcher::OnRButtonUp(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~(INPUT_HOVER_FIRED | INPUT_RIGHT_DOWN);
  PostToRoot(CTRL_EVENT_RUP);
  if (HoverHasControl()) PostControl(CTRL_EVENT_RUP);
}

void InputDispatcher::OnMButtonDown(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~INPUT_HOVER_FIRED;
  m_state.flags |= INPUT_MIDDLE_DOWN;
  PostToRoot(CTRL_EVENT_MDOWN);
  if (HoverHasControl() && !(m_state.flags & INPUT_MOVED)) {
    PostControl(CTRL_EVENT_MDOWN);
    m_state.pressedEntityId = m_state.hoverEntityId;
    m_middlePress = true;
  }
}

void InputDispatcher::OnMButtonUp(int32_t, int32_t, uint32_t) {
  m_state.flags &= ~(INPUT_HOVER_FIRED | INPUT_MIDDLE_DOWN);
  PostToRoot(CTRL_EVENT_MUP);
  if (HoverHasControl()) PostControl(CTRL_EVENT_MUP);
  // A press that the middle button recorded ends with it; otherwise every other control would
  // stay deaf until some later left release.
  if (m_middlePress) {
    m_state.pressedEntityId = 0;
    m_middlePress = false;
  }
}

void InputDispatcher::OnWheel(int32_t, int32_t, int32_t delta, uint32_t) {
  // Only the low 16 bits are read, as a signed value. For example, 0xFF88 reads as -120 and picks
  // WHEELDOWN.
  const int16_t d = static_cast<int16_t>(delta & 0xffff);
  if (d == 0 || m_world == nullptr) return;
  const uint32_t slot = d < 0 ? CTRL_EVENT_WHEELDOWN : CTRL_EVENT_WHEELUP;
  PostToRoot(slot);
  const uint32_t top = m_world->GetTopControlKey();
  if (ControlRecord* record = m_world->FindControl(top)) Fire(record->GetBinding(slot), true);
}

void InputDispatcher::OnKeyDown(uint32_t key, uint32_t count, uint32_t flags) {
  m_state.keyFlags = flags;
  m_state.keyDown = key;
  // A key released earlier is forgotten once it is pressed again.
  if (m_state.keyUp == key) m_state.keyUp = 0;
  m_state.keyCount = count;
  PostToRoot(CTRL_EVENT_KEYDOWN);
  PostFocus(CTRL_EVENT_KEYDOWN);
  m_keyHoldTime = 0;
}

void InputDispatcher::OnKeyUp(uint32_t key, uint32_t count, uint32_t flags) {
  (void)count;
  m_state.keyFlags = flags;
  m_state.keyUp = key;
  if (m_state.keyDown == key) m_state.keyDown = 0;
  PostToRoot(CTRL_EVENT_KEYUP);
  PostFocus(CTRL_EVENT_KEYUP);
  m_keyHoldTime = 0;
}

void InputDispatcher::OnHoverTick(uintptr_t timerId) {
  (void)timerId;
  m_doubleClickCount += HOVER_TICK_MS;
  if (m_state.hoverEntityId != 0) {
    m_hoverTime += HOVER_TICK_MS;
    // With the default delay of 1500, hover fires on the 16th tick with the pointer over the same
    // entity (1600 > 1500), and only once until the flag is cleared.
    if (m_hoverTime > m_hoverDelay && !(m_state.flags & INPUT_HOVER_FIRED)) {
      m_state.flags |= INPUT_HOVER_FIRED;
      PostToRoot(CTRL_EVENT_HOVER);
      if (HoverHasControl()) PostControl(CTRL_EVENT_HOVER);
    }
  }
  if (m_state.keyDown != 0) {
    m_keyHoldTime += HOVER_TICK_MS;
    // Repeats begin after the 6th tick (600 > 500) and then fire every tick, because the hold time
    // is reset only by key events. INPUT_KEY_HELD stays set until the next key event overwrites
    // keyFlags.
    if (m_keyHoldTime > m_doubleClickTime) {
      m_state.keyFlags |= INPUT_KEY_HELD;
      PostToRoot(CTRL_EVENT_KEYREPEAT);
      PostFocus(CTRL_EVENT_KEYREPEAT);
    }
  }
}

void InputDispatcher::OnMouseLeave() {
  // Held left and right buttons are released first, so their controls get their up events before
  // the leave.
  if (m_state.flags & INPUT_RIGHT_DOWN) OnRButtonUp(0, 0, 0);
  if (m_state.flags & INPUT_LEFT_DOWN) OnLButtonUp(0, 0, 0);
  // The ordinary move path then runs at a far-off point.
  OnMouseMove(-10000, -10000, 0);
}

void InputDispatcher::Refresh() {
  if (m_world == nullptr || m_world->GetScreen() == nullptr) return;
  // A re-hit-test is skipped while the left or right button is down, so a drag keeps its target.
  if (m_state.flags & (INPUT_LEFT_DOWN | INPUT_RIGHT_DOWN)) return;
  OnMouseMove(m_state.x, m_state.y, 0);
}

void InputDispatcher::ClearHover() {
  // No leave events are sent, and the flags are left as they are.
  m_state.hoverEntityId = 0;
  m_state.hoverControlKey = 0;
  m_state.pressedEntityId = 0;
  m_hoveredEntityId = 0;
  m_middlePress = false;
}

void InputDispatcher::ResetHover() {
  m_hoverTime = 0;
  m_state.flags &= ~INPUT_HOVER_FIRED;
}

void InputDispatcher::SetSystemCursor(LPCSTR identifier) {
  m_cursor = LoadCursorA(nullptr, identifier);
  m_cursorSet = 1;
  ApplyCursor();
}

void InputDispatcher::SetResourceCursor(const char* name) {
  // A null name is looked up as an empty string.
  m_cursor = static_cast<HCURSOR>(ResourceManager::Instance()->GetCursor(name ? name : ""));
  m_cursorSet = 1;
  ApplyCursor();
}

void InputDispatcher::ApplyCursor() {
  // Does nothing until a cursor has been loaded once.
  if (m_cursorSet) ::SetCursor(m_cursor);
}
