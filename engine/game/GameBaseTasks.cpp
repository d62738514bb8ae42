// The facade's timed tasks: each start operation fills the parameters, picks a callback and adds
// the task to the World.
#include "engine/world/ApplyCallbacks.h"
#include "engine/base/EngineUtil.h"
#include "engine/game/GameBase.h"
#include "engine/world/ParticleEntity.h"

// A positive interval is used as given; 0 or a negative value falls back to the world's frame
// interval.
uint32_t GameBase::FrameInterval(int32_t interval) const {
  return interval > 0 ? static_cast<uint32_t>(interval) : m_world.GetInterval();
}

// Target id 0 stands for no entity. A nonzero key goes through AddApplyWithParams with that key;
// key 0 goes through AddApply.
uint32_t GameBase::AddTask(Entity* target, const ApplyParams& params, ApplyCallback callback,
                           uint32_t key, uint32_t flags) {
  const uint32_t targetId = target ? static_cast<uint32_t>(target->GetId()) : 0;
  uint32_t id;
  if (key != 0) {
    id = m_world.AddApplyWithParams(targetId, &params, callback, key, flags, 0, APPLY_MODE_DEFAULT);
  } else {
    id = m_world.AddApply(targetId, params, callback, 0, flags, 0, APPLY_MODE_DEFAULT);
  }
  // A refused task never owns its completion object; nobody else will free it.
  if (id == 0) delete params.completion.object;
  return id;
}

// Forwards to QueueCancelEntity for the given entity, level and drop.
void GameBase::QueueRawApply(uint32_t entityId, uint32_t level, uint8_t drop) {
  QueueCancelEntity(m_world, entityId, level, drop);
}

// Queues a hold record whose follower is applyId; always returns ENGINE_OK.
int GameBase::QueueRawApply8192(uint32_t applyId, uint32_t value) {
  Apply record;
  record.flags = APPLY_CMD_HOLD;
  record.follower = applyId;
  record.holdValue = value;
  m_world.QueueRawApply(record);
  return ENGINE_OK;
}

// With no entity there is no task to own the completion object, so it is deleted here and 0
// returned. The speed is stored times 100 in p1.
uint32_t GameBase::StartMove(Entity* entity, uint32_t key, int32_t x, int32_t y, int32_t speed,
                             int32_t interval, uint32_t code, EventObject* object,
                             uint32_t eventKey) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  ApplyParams p;
  ApplyParams::Init(&p, FrameInterval(interval), code, object, eventKey);
  p.targetX = x;
  p.targetY = y;
  p.p1 = speed * 100;
  return AddTask(entity, p, ApplyMoveTo, key, 0);
}

uint32_t GameBase::StartMoveEx(Entity* entity, uint32_t key, int32_t x, int32_t y, int32_t speed,
                               int32_t speedLimit, int32_t speedChange, double speedFactor,
                               int32_t interval, uint32_t code, EventObject* object,
                               uint32_t eventKey, int destroy) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  // With key 0, a cancel for this entity at level 3 is queued before the new move is added.
  if (key == 0) QueueRawApply(static_cast<uint32_t>(entity->GetId()), 3, 1);
  ApplyParams p;
  ApplyParams::Init(&p, FrameInterval(interval), code, object, eventKey);
  p.targetX = x;
  p.targetY = y;
  p.p1 = speed * 100;
  p.p2 = speedLimit;
  p.p3 = speedChange;
  // The speed factor is kept in thousandths, truncated toward zero: 1.5 becomes 1500.
  p.p4 = static_cast<int32_t>(speedFactor * 1000);
  return AddTask(entity, p, ApplyMoveTo, key, destroy ? APPLY_FLAG_DESTROY_TARGET : 0);
}

// Has no target; the wait length goes in valueA and ticks at the world interval.
uint32_t GameBase::StartWait(uint32_t duration, uint32_t code, EventObject* object,
                             uint32_t eventKey, uint32_t key) {
  ApplyParams p;
  ApplyParams::Init(&p, m_world.GetInterval(), code, object, eventKey);
  p.valueA = duration;
  return AddTask(nullptr, p, ApplyWait, key, 0);
}

// The interval is used as given, without the FrameInterval fallback, so 0 stays 0.
uint32_t GameBase::StartTimer(uint32_t interval, uint32_t code, EventObject* object,
                              uint32_t eventKey, uint32_t key) {
  ApplyParams p;
  ApplyParams::Init(&p, interval, code, object, eventKey);
  return AddTask(nullptr, p, ApplyOnce, key, 0);
}

// Adds a one-shot task flagged to destroy its target.
uint32_t GameBase::DestroyEntityLater(Entity* entity, uint32_t key, uint32_t eventKey,
                                      uint32_t code, EventObject* object) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  ApplyParams p;
  ApplyParams::Init(&p, m_world.GetInterval(), code, object, eventKey);
  return AddTask(entity, p, ApplyDestroyOnce, key, APPLY_FLAG_DESTROY_TARGET);
}

// p1 carries the show value; no event key is passed.
uint32_t GameBase::StartDelayedShow(Entity* entity, int show, uint32_t key, int32_t interval,
                                    uint32_t code, EventObject* object, int destroy) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  ApplyParams p;
  ApplyParams::Init(&p, FrameInterval(interval), code, object, 0);
  p.p1 = show;
  return AddTask(entity, p, ApplyShowHide, key, destroy ? APPLY_FLAG_DESTROY_TARGET : 0);
}

uint32_t GameBase::StartFade(Entity* entity, double step, double target, uint32_t key,
                             int32_t interval, uint32_t code, EventObject* object, int destroy,
                             uint32_t eventKey) {
  return AddFade(m_world, entity, step, target, key, interval, code, object, destroy, eventKey);
}

// The start size is applied and refreshed at once; the task then steps toward the target size by
// the given steps.
uint32_t GameBase::StartResize(Entity* entity, int32_t startWidth, int32_t startHeight,
                               int32_t targetWidth, int32_t targetHeight, int32_t widthStep,
                               int32_t heightStep, uint32_t key, int32_t interval, uint32_t code,
                               EventObject* object, uint32_t eventKey) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  entity->SetSize(startWidth, startHeight)->Refresh();
  ApplyParams p;
  ApplyParams::Init(&p, FrameInterval(interval), code, object, eventKey);
  p.p1 = targetWidth;
  p.p2 = targetHeight;
  p.p3 = widthStep;
  p.p4 = heightStep;
  return AddTask(entity, p, ApplyResize, key, 0);
}

// A mode outside 0–3 or a null picture deletes the object and returns 0. The start frame is set
// first, and the first tick waits that frame's duration.
uint32_t GameBase::PlayAnimation(Entity* picture, int32_t mode, int32_t count, uint32_t start,
                                 uint32_t key, uint32_t code, EventObject* object,
                                 uint32_t eventKey) {
  if (mode < 0 || mode > 3 || picture == nullptr) {
    delete object;
    return 0;
  }
  PictureEntity::SetFrame(picture, start);
  ApplyParams p;
  ApplyParams::Init(&p, PictureEntity::GetFrameDuration(picture, start), code, object, eventKey);
  p.p1 = mode;
  p.p2 = count;
  // Mode 0 with a count other than -1 stores in valueA a value built from count, the total
  // duration and the duration before start.
  if (mode == 0 && count != -1) {
    const int64_t total = PictureEntity::GetTotalDuration(picture);
    const int64_t before = PictureEntity::GetDurationRange(picture, 0, start);
    p.valueA = static_cast<uint32_t>(static_cast<int64_t>(count) * count * total - before);
  }
  return AddTask(picture, p, ApplyPlayFrames, key, 0);
}

uint32_t GameBase::StartParticles(Entity* emitter, uint32_t key, uint32_t code,
                                  EventObject* object, uint32_t flags) {
  // The entity must carry emitter state; emission starts before the task is added, and the
  // caller's flags go to the task unchanged.
  if (emitter == nullptr || ParticleEntity::GetEmitter(emitter) == nullptr) {
    delete object;
    return 0;
  }
  ParticleEntity::Start(emitter, 1);
  ApplyParams p;
  ApplyParams::Init(&p, m_world.GetInterval(), code, object, 0);
  return AddTask(emitter, p, ApplyEmitParticles, key, flags);
}
