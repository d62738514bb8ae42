// The step callbacks of the engine's timed tasks, and the two tasks that any engine object may
// start on its World.
#pragma once

#include "engine/world/Apply.h"

int ApplyMoveTo(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyShowHide(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyFade(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyWait(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyOnce(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyDestroyOnce(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyPlayFrames(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyRepeatEvent(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyResize(Entity* e, ApplyParams* p, World* w, uint32_t now);
int ApplyEmitParticles(Entity* e, ApplyParams* p, World* w, uint32_t now);

// Timed tasks that every engine object may start on its World: the cancel command for an
// entity's tasks, and a fade (both as GameBase::QueueRawApply and GameBase::StartFade).
void QueueCancelEntity(World& world, uint32_t entityId, uint32_t level, uint8_t drop);
uint32_t AddFade(World& world, Entity* entity, double step, double target, uint32_t key,
                 int32_t interval, uint32_t code, EventObject* object, int destroy,
                 uint32_t eventKey);
