/*
 * Step callbacks of timed tasks and two helpers that queue work on a World. Each callback gets the
 * target looked up again by id (null once it is gone), parameters it may rewrite between steps,
 * and the time; 0 keeps the task stepping, non-zero finishes it. AddFade packs a fade into
 * ApplyParams and deletes the event object whenever no task takes it.
 */
#include "engine/world/ApplyCallbacks.h"

#include <cmath>
#include <cstdlib>

#include "engine/world/Entity.h"
#include "engine/world/ParticleEntity.h"
#include "engine/world/PictureEntity.h"
#include "engine/world/World.h"

// The step is s = p1 / 100, along an axis when one coordinate already matches, else toward the
// target: from (0,0) to (30,40) with p1 1000, s is 10 and the distance 50, so the move is (6,8).
// Within s it snaps onto the target, and the next step finishes.
int ApplyMoveTo(Entity* e, ApplyParams* p, World*, uint32_t) {
  if (e == nullptr) return 1;
  int32_t x = e->GetX();
  int32_t y = e->GetY();
  const int32_t tx = p->targetX;
  const int32_t ty = p->targetY;
  if (x == tx && y == ty) return 1;
  const int32_t s = p->p1 / 100;
  if (x == tx) {
    if (std::abs(ty - y) > s) {
      y += ty > y ? s : -s;
    } else {
      y = ty;
    }
  } else if (y == ty && std::abs(tx - x) > s) {
    x += tx > x ? s : -s;
  } else {
    const double ddx = static_cast<double>(x) - tx;
    const double ddy = static_cast<double>(y) - ty;
    const int32_t d = static_cast<int32_t>(std::sqrt(ddx * ddx + ddy * ddy));
    if (s < d) {
      const double nx = static_cast<double>(s) * (tx - x) / d;
      const double ny = static_cast<double>(s) * (ty - y) / d;
      x += RoundHalfAway(nx);
      y += RoundHalfAway(ny);
    } else {
      x = tx;
      y = ty;
    }
  }
  e->MoveTo(x, y);
  e->Refresh();
  // Speed changes act from the next step: p4 100 turns p1 1000 into 1100, and p2 1200 caps -1500
  // at -1200.
  if (p->p3 != 0) p->p1 += p->p3;
  if (p->p4 != 0) {
    p->p1 = static_cast<int32_t>((static_cast<int64_t>(p->p4) + 1000) * p->p1 / 1000);
  }
  if (p->p2 != 0 && std::abs(p->p1) > std::abs(p->p2)) {
    p->p1 = (p->p1 / std::abs(p->p1)) * std::abs(p->p2);
  }
  return 0;
}

int ApplyShowHide(Entity* e, ApplyParams* p, World*, uint32_t) {
  if (e == nullptr) return 1;
  if (p->p1) {
    e->Show();
  } else {
    e->Hide();
  }
  e->Refresh();
  return 1;
}

// p1 (step) and p2 (goal) are hundredths: alpha 0.5, p1 -10, p2 20 moves down by 0.1 a step,
// clamps to 0.2, and the step after the clamp finishes.
int ApplyFade(Entity* e, ApplyParams* p, World*, uint32_t) {
  if (e == nullptr) return 1;
  double a = e->GetAlpha();
  const double g = p->p2 / 100.0;
  if ((a <= g && p->p1 < 0) || (a >= g && p->p1 > 0)) {
    e->SetAlpha(g);
    e->Refresh();
    return 1;
  }
  if (p->p1 == 0) return 1;
  a += p->p1 / 100.0;
  if ((p->p1 < 0 && a <= g) || (p->p1 > 0 && a >= g)) a = g;
  e->SetAlpha(a);
  e->Refresh();
  return 0;
}

// The unsigned difference stays right across a wrap of the clock.
int ApplyWait(Entity*, ApplyParams* p, World*, uint32_t now) {
  if (p->runCount == 0) {
    p->p1 = static_cast<int32_t>(now);
    p->runCount = 1;
  }
  return now - static_cast<uint32_t>(p->p1) >= p->valueA ? 1 : 0;
}

int ApplyOnce(Entity*, ApplyParams*, World*, uint32_t) { return 1; }

int ApplyDestroyOnce(Entity*, ApplyParams*, World*, uint32_t) { return 1; }

// p1 picks the mode: 0 plays frames under the time limit valueA and loop count p2, 1 advances p2
// frames, 2 plays until more than p2 ms pass, 3 shows frame p2 and finishes.
int ApplyPlayFrames(Entity* e, ApplyParams* p, World* w, uint32_t now) {
  if (p->runCount == 0) p->latch = now;
  p->runCount++;
  switch (p->p1) {
    case 0: {
      const ImageRecord* image = PictureEntity::GetImage(e);
      if (image == nullptr) return 1;
      const uint32_t count = PictureEntity::GetFrameCount(e);
      if (p->valueA > 0 && now - p->latch > p->valueA) {
        PictureEntity::SetFrame(e, count - 1);
        return 1;
      }
      // A p2 of 2 finishes at the second pass over the last frame; 0 drops below zero and plays
      // on.
      if (PictureEntity::GetCurrentFrame(e) == count - 1 && p->p2 >= 0) {
        p->p2--;
        if (p->p2 == 0) return 1;
      }
      break;
    }
    case 1:
      if (p->p2 > 0) {
        p->p2--;
        p->interval = PictureEntity::NextFrame(e);
        return p->p2 == 0 ? 1 : 0;
      }
      return 1;
    case 2:
      p->valueA = now - p->latch;
      if (p->p2 >= 0 && p->valueA > static_cast<uint32_t>(p->p2)) return 1;
      break;
    case 3:
      PictureEntity::SetFrame(e, static_cast<uint16_t>(p->p2));
      return 1;
    default:
      return 1;
  }
  if (now == p->latch) return 0;
  p->interval = PictureEntity::SetRandomFrame(e, now - p->latch);
  if (p->interval == 0) p->interval = w->GetInterval();
  return 0;
}

// A valueA of 3 dispatches three copies and finishes at the fourth step; a copy the World does not
// take is deleted here.
int ApplyRepeatEvent(Entity*, ApplyParams* p, World* w, uint32_t) {
  if (p->valueA == 0) return 1;
  p->valueA--;
  // The task keeps its event object for the repeats; each delivery takes a copy of it.
  Event event = p->completion;
  event.object = event.object ? event.object->Clone() : nullptr;
  if (w->DispatchEvent(event, 0) == 0) delete event.object;
  if (p->valueA == 0) p->completion.code = 0;
  return 0;
}

// A step past the goal stops on it: width 100, goal 150, change 20 gives 120, 140, then 150.
int ApplyResize(Entity* e, ApplyParams* p, World*, uint32_t) {
  if (e == nullptr) return 1;
  int32_t w = e->GetWidth();
  int32_t h = e->GetHeight();
  if (w == p->p1 && h == p->p2) return 1;
  w += p->p3;
  if ((p->p3 <= 0 && w < p->p1) || (p->p3 > 0 && w > p->p1)) w = p->p1;
  h += p->p4;
  if ((p->p4 <= 0 && h < p->p2) || (p->p4 > 0 && h > p->p2)) h = p->p2;
  e->SetSize(w, h);
  e->Refresh();
  return 0;
}

// Finishing takes two steps: the one that finds nothing left only sets finishMark, and the next
// restarts with Start(e, 0) and finishes.
int ApplyEmitParticles(Entity* e, ApplyParams*, World*, uint32_t now) {
  ParticleEmitter* emitter = ParticleEntity::GetEmitter(e);
  if (emitter == nullptr) return 1;
  if (!emitter->running) return 0;
  if (emitter->finishMark) {
    ParticleEntity::Start(e, 0);
    emitter->finishMark = 0;
    return 1;
  }
  ParticleEntity::Step(e, now);
  if (emitter->leftToEmit == 0 && emitter->state.liveCount == 0) emitter->finishMark = 1;
  return 0;
}

void QueueCancelEntity(World& world, uint32_t entityId, uint32_t level, uint8_t drop) {
  Apply record;
  record.flags = APPLY_CMD_CANCEL_ENTITY;
  record.follower = entityId;
  record.mode = level;
  record.held = drop;
  world.QueueRawApply(record);
}

// The object is deleted when the entity is null or no task is added (id 0); an interval of 0 or
// less uses the World's interval.
uint32_t AddFade(World& world, Entity* entity, double step, double target, uint32_t key,
                 int32_t interval, uint32_t code, EventObject* object, int destroy,
                 uint32_t eventKey) {
  if (entity == nullptr) {
    delete object;
    return 0;
  }
  ApplyParams p;
  ApplyParams::Init(&p, interval > 0 ? static_cast<uint32_t>(interval) : world.GetInterval(), code,
                    object, eventKey);
  // Both are kept as hundredths, truncated toward zero.
  p.p1 = static_cast<int32_t>(step * 100);
  p.p2 = static_cast<int32_t>(target * 100);
  const uint32_t targetId = static_cast<uint32_t>(entity->GetId());
  const uint32_t flags = destroy ? APPLY_FLAG_DESTROY_TARGET : 0;
  const uint32_t id =
      key != 0 ? world.AddApplyWithParams(targetId, &p, ApplyFade, key, flags, 0, APPLY_MODE_DEFAULT)
               : world.AddApply(targetId, p, ApplyFade, 0, flags, 0, APPLY_MODE_DEFAULT);
  if (id == 0) delete object;
  return id;
}
