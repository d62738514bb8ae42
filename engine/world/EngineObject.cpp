/*
 * The control key lookup, and a WorldObject's exit and cursor changes, each routed through the
 * object's World and doing nothing without one.
 */
#include "engine/world/EngineObject.h"

#include "engine/world/ControlRecord.h"
#include "engine/world/InputDispatcher.h"
#include "engine/world/World.h"

uint32_t EngineObject::GetControlKey() const { return m_record ? m_record->key : 0; }

void WorldObject::Detach() {
  if (m_world == nullptr) return;
  if (m_record != nullptr) {
    m_world->DeleteControl(m_record->key);
  } else {
    m_world->RemoveObject(this);
  }
}

void WorldObject::SetCursor(LPCSTR name) {
  if (m_world == nullptr) return;
  // Only a root handler that is an InputDispatcher changes the cursor.
  if (auto* dispatcher = dynamic_cast<InputDispatcher*>(m_world->GetRootHandler())) {
    dispatcher->SetSystemCursor(name);
  }
}

void WorldObject::SetCursorResource(EventObject* data) {
  if (m_world == nullptr) return;
  if (auto* dispatcher = dynamic_cast<InputDispatcher*>(m_world->GetRootHandler())) {
    // Data that is not text passes a null name.
    auto* name = dynamic_cast<TextObject*>(data);
    dispatcher->SetResourceCursor(name ? name->Text().c_str() : nullptr);
  }
}
