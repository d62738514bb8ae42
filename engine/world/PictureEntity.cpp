/*
 * Picture entities keep a PictureState inside a PictureKindState owned by the entity, and the
 * entity data's state pointer is set to that PictureState so the screen reads it directly.
 * SetPicture creates or rewrites the state; the other methods reach it through StateOf, which
 * yields null for anything else, and look the image up again by resource id on every call. The
 * frame methods turn a frame index into a vertical source offset, refresh the entity and return
 * the new frame's duration so the caller can time the next change.
 */
#include "engine/world/PictureEntity.h"

#include <memory>

#include "engine/resources/ResourceManager.h"
#include "engine/screen/Screen.h"
#include "engine/world/World.h"

// Resource id 0 stands for no image, so it returns null without searching anywhere.
const ImageRecord* LookupImage(const Entity* e, uint32_t resourceId) {
  if (resourceId == 0) return nullptr;
  if (e != nullptr && e->GetScreen() != nullptr) return e->GetScreen()->FindImage(resourceId);
  return ResourceManager::Instance()->GetImage(resourceId);
}

namespace {

// Both checks are needed: the kind must be a picture, and the held state must really be a
// PictureKindState, otherwise the result is null.
PictureState* StateOf(Entity* e) {
  if (e == nullptr || e->GetKind() != BIT_SINGLE) return nullptr;
  auto* holder = dynamic_cast<PictureKindState*>(e->GetKindState());
  return holder ? &holder->state : nullptr;
}

// Frames count as one while an image has none to offer.
uint32_t FrameCountOf(const ImageRecord* image) {
  return image && image->frameCount > 0 ? image->frameCount : 1;
}

// A still image or one without a duration table gives 0 here. The frame is wrapped by the frame
// count, so frame 5 of a 3-frame image reads durations[2].
uint32_t DurationOf(const ImageRecord* image, uint32_t frame) {
  if (image == nullptr || !(image->flags & IMGFLAG_ANIMATED) || image->durations == nullptr) {
    return 0;
  }
  return static_cast<uint32_t>(image->durations[frame % FrameCountOf(image)]);
}

// image->height is taken as one frame's height, so frame 2 of an image 40 high starts at source y
// 80. sourceX goes back to 0, dropping any x offset SetPicture stored.
void ShowFrame(PictureState* s, const ImageRecord* image, uint32_t frame) {
  s->currentFrame = static_cast<uint16_t>(frame);
  s->sourceX = 0;
  s->sourceY = static_cast<int32_t>(frame * image->height);
}

}  // namespace

void PictureEntity::SetPicture(Entity* e, uint32_t resourceId, int32_t sourceX, int32_t sourceY,
                               int32_t width, int32_t height, uint32_t backColor) {
  // An existing holder is rewritten in place and only the entity data is replaced; a new holder is
  // handed to the entity together with the data, so the data's state pointer always names the
  // state the entity now owns.
  if (e == nullptr || e->GetKind() != BIT_SINGLE) return;
  auto* holder = dynamic_cast<PictureKindState*>(e->GetKindState());
  std::unique_ptr<PictureKindState> fresh;
  if (holder == nullptr) {
    fresh = std::make_unique<PictureKindState>();
    holder = fresh.get();
  }
  PictureState& s = holder->state;
  s.resourceId = static_cast<int32_t>(resourceId);
  s.sourceX = sourceX;
  s.sourceY = sourceY;
  s.width = width;
  s.height = height;
  s.backColor = backColor;
  s.currentFrame = 0;
  EntityData data{BIT_SINGLE, static_cast<int32_t>(resourceId), sizeof(PictureState), width, height,
                  &s, static_cast<int32_t>(backColor)};
  if (fresh) {
    e->SetKindState(std::move(fresh), data);
  } else {
    *e->GetData() = data;
  }
}

void PictureEntity::SetPictureFromFrame(Entity* e, const ResourceFrame& frame,
                                        uint32_t backColor) {
  SetPicture(e, frame.resourceId, frame.sourceX, frame.sourceY, frame.width, frame.height,
             backColor);
}

void PictureEntity::SetBackColor(Entity* e, uint32_t color) {
  if (PictureState* s = StateOf(e)) {
    s->backColor = color;
    // The colour lives both in the state and in the entity data's extra word, so both are written
    // together.
    e->GetData()->extra = static_cast<int32_t>(color);
  }
}

uint32_t PictureEntity::GetBackColor(Entity* e) {
  PictureState* s = StateOf(e);
  return s ? s->backColor : 0;
}

PictureState* PictureEntity::GetState(Entity* e) { return StateOf(e); }

const ImageRecord* PictureEntity::GetImage(Entity* e) {
  PictureState* s = StateOf(e);
  return s ? LookupImage(e, static_cast<uint32_t>(s->resourceId)) : nullptr;
}

uint32_t PictureEntity::GetCurrentFrame(Entity* e) {
  PictureState* s = StateOf(e);
  return s ? s->currentFrame : 0;
}

uint32_t PictureEntity::GetFrameCount(Entity* e) {
  const ImageRecord* image = GetImage(e);
  return image ? FrameCountOf(image) : 0;
}

uint32_t PictureEntity::SetFrame(Entity* e, uint32_t frame) {
  PictureState* s = StateOf(e);
  const ImageRecord* image = GetImage(e);
  if (s == nullptr || image == nullptr) return 0;
  // Only the low 16 bits count, matching the 16-bit currentFrame, and the result wraps: frame
  // 0x10003 on a 4-frame image becomes 3.
  const uint32_t f = (frame & 0xffff) % FrameCountOf(image);
  ShowFrame(s, image, f);
  e->Refresh();
  return DurationOf(image, f);
}

uint32_t PictureEntity::NextFrame(Entity* e) {
  PictureState* s = StateOf(e);
  const ImageRecord* image = GetImage(e);
  if (s == nullptr || image == nullptr) return 0;
  // After the last frame it wraps to 0. Unlike SetFrame, it refreshes only an entity that is both
  // in view and visible.
  const uint32_t f = (static_cast<uint32_t>(s->currentFrame) + 1) % FrameCountOf(image);
  ShowFrame(s, image, f);
  if (e->IsInView() && e->IsVisible()) e->Refresh();
  return DurationOf(image, f);
}

uint32_t PictureEntity::GetFrameDuration(Entity* e, uint32_t frame) {
  const ImageRecord* image = GetImage(e);
  if (image == nullptr) return 0;
  // A still image, or one without durations, reports 100 for every frame, where DurationOf alone
  // would give 0.
  if (!(image->flags & IMGFLAG_ANIMATED) || image->durations == nullptr) return 100;
  return DurationOf(image, frame);
}

uint32_t PictureEntity::GetTotalDuration(Entity* e) {
  const ImageRecord* image = GetImage(e);
  if (image == nullptr || FrameCountOf(image) <= 1) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < FrameCountOf(image); ++i) total += GetFrameDuration(e, i);
  return total;
}

uint32_t PictureEntity::GetDurationRange(Entity* e, uint32_t first, uint32_t end) {
  const ImageRecord* image = GetImage(e);
  // Frames first up to end - 1 are summed; end must be below the frame count, else 0, and a first
  // at or past end also sums to 0.
  if (image == nullptr || FrameCountOf(image) <= 1 || end >= FrameCountOf(image)) return 0;
  uint32_t total = 0;
  for (uint32_t i = first; i < end; ++i) total += GetFrameDuration(e, i);
  return total;
}

// Picks a frame with odds in proportion to its duration. With durations 100 and 300 and r = 250:
// total 400, r stays 250, running sums 100 then 400, so frame 1 is chosen. Returns 0 with nothing
// changed when r is 0 or the chosen frame is already shown, otherwise SetFrame's duration.
uint32_t PictureEntity::SetRandomFrame(Entity* e, uint32_t r) {
  PictureState* s = StateOf(e);
  const ImageRecord* image = GetImage(e);
  if (r == 0 || s == nullptr || image == nullptr || FrameCountOf(image) <= 1) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < FrameCountOf(image); ++i) total += GetFrameDuration(e, i);
  if (total == 0) return 0;
  r %= total;
  uint32_t sum = 0;
  uint32_t chosen = 0;
  for (uint32_t i = 0; i < FrameCountOf(image); ++i) {
    sum += GetFrameDuration(e, i);
    if (sum > r) {
      chosen = i;
      break;
    }
  }
  if (chosen == s->currentFrame) return 0;
  return SetFrame(e, chosen);
}

Entity* PictureEntity::CreateOnLayer(World& world, int layer, int32_t x, int32_t y,
                                     uint32_t resourceId, int32_t sourceX, int32_t sourceY,
                                     int32_t width, int32_t height, const char* name,
                                     uint32_t backColor) {
  // A size of 0 or less is filled from the image, which is looked up only on the world's screen;
  // when it is not found there the size stays as given.
  if (resourceId != 0 && (width <= 0 || height <= 0)) {
    const ImageRecord* image = world.GetScreen() ? world.GetScreen()->FindImage(resourceId) : nullptr;
    if (image != nullptr) {
      if (width <= 0) width = image->width;
      if (height <= 0) height = image->height;
    }
  }
  // The entity is made first, then its picture state is set, then it is attached to the layer.
  Entity* e = world.CreateEntity(BIT_SINGLE, name, x, y, width, height, 0.0, 1, 0, 1.0);
  if (e == nullptr) return nullptr;
  SetPicture(e, resourceId, sourceX, sourceY, width, height, backColor);
  e->AttachToLayer(world.GetScreen(), layer);
  return e;
}
