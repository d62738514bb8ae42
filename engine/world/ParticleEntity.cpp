/*
 * Runs the particle emitter kind and also creates the dot-set and item-list kinds. Create copies a
 * rectangle of a picture into an owned 32-bit buffer and installs a ParticleEmitter as the
 * entity's kind state. SetCallbacks and SetEmission choose the functions, the count, the interval
 * and the parameters. Step, given a frame time, emits the particles now due, advances each one,
 * unlinks those whose update returns 0, and invalidates the area they cover. Particles form a
 * singly linked list from state.first to state.last, which DropParticles frees.
 */
#include "engine/world/ParticleEntity.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/EngineClock.h"
#include "engine/world/PictureEntity.h"
#include "engine/screen/Screen.h"

Particle* DefaultParticleCreate(const ParticleParams*) {
  Particle* p = new Particle{};
  p->alpha = 1.0;
  p->life = 100;
  // Each velocity falls in -5..4.
  p->velocityX = std::rand() % 10 - 5;
  p->velocityY = std::rand() % 10 - 5;
  return p;
}

int DefaultParticleUpdate(Particle* p, const ParticleParams*) {
  p->offsetX += p->velocityX;
  p->offsetY += p->velocityY;
  // Alpha fades with life: 1.0 at life 100 and 0.01 at life 1. The particle dies after 100
  // updates.
  p->alpha = p->life / 100.0;
  p->life -= 1;
  return p->life > 0 ? 1 : 0;
}

Particle* ParticleCreateRandom(const ParticleParams* params) {
  const ParticleParams defaults;
  // Null params fall back to a default-constructed block.
  const ParticleParams& k = params ? *params : defaults;
  Particle* p = new Particle{};
  p->alpha = 1.0;
  // A block whose life is not positive would divide by zero; such particles live one step.
  p->life = k.life > 0 ? static_cast<uint32_t>(std::rand() % k.life + 1) : 1;
  // For example, spreadX 10 gives an origin in -5..4, speed 3 gives velocityX 1..3, and life 50
  // gives life 1..50.
  if (k.spreadX > 0) p->originX = std::rand() % k.spreadX - k.spreadX / 2;
  if (k.spreadY > 0) p->originY = std::rand() % k.spreadY - k.spreadY / 2;
  if (k.speed > 0) p->velocityX = std::rand() % k.speed + 1;
  if (k.acceleration > 0) p->velocityY = std::rand() % k.acceleration + 1;
  return p;
}

int ParticleUpdateRise(Particle* p, const ParticleParams* params) {
  // velocityY acts as acceleration on the upward speed. For example, with velocityX 2 and
  // velocityY 1, offsetY goes to -3 and then to -7.
  p->velocityX += p->velocityY;
  p->offsetY -= p->velocityX;
  const double base = params && params->life > 0 ? params->life : 100;
  p->alpha = p->life / base;
  p->life -= 1;
  return p->life > 0 ? 1 : 0;
}

ParticleEmitter::~ParticleEmitter() { DropParticles(); }

void ParticleEmitter::DropParticles() {
  // Every particle is freed and the list is emptied, so old particles never outlive new settings.
  for (Particle* p = state.first; p != nullptr;) {
    Particle* next = p->next;
    delete p;
    p = next;
  }
  state.first = nullptr;
  state.last = nullptr;
  state.liveCount = 0;
}

ParticleEmitter* ParticleEntity::GetEmitter(Entity* e) {
  // Returns null for other kinds, or when no state has been installed.
  if (e == nullptr || e->GetKind() != ENTITY_KIND_PARTICLE) return nullptr;
  return dynamic_cast<ParticleEmitter*>(e->GetKindState());
}

namespace {

// One pixel of a picture as 32-bit B, G, R, A.
uint32_t PixelAt(const ImageRecord& image, uint32_t index) {
  const int bpp = BytesPerPixel(image);
  // A 4-byte pixel is taken as is. Otherwise the first byte is a palette index, and for 2-byte
  // pixels the second byte is the alpha.
  if (bpp == 4) {
    uint32_t v;
    std::memcpy(&v, image.pixels + static_cast<size_t>(index) * 4, 4);
    return v;
  }
  const uint8_t colour = image.pixels[static_cast<size_t>(index) * bpp];
  uint32_t alpha = bpp == 2 ? image.pixels[static_cast<size_t>(index) * 2 + 1] : 255;
  // The transparent index gets alpha 0. Without a palette, only the alpha is kept.
  if ((image.flags & IMGFLAG_TRANSPARENT) && colour == image.transparent) alpha = 0;
  const uint8_t* rgb = image.palette ? image.palette + colour * 3 : nullptr;
  if (rgb == nullptr) return alpha << 24;
  return (alpha << 24) | (static_cast<uint32_t>(rgb[0]) << 16) |
         (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
}

}  // namespace

int ParticleEntity::Create(Entity* e, uint32_t resourceId, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
  if (e == nullptr || e->GetKind() != ENTITY_KIND_PARTICLE) return 0;
  const ImageRecord* image = LookupImage(e, resourceId);
  if (image == nullptr || image->pixels == nullptr) return 0;
  const int32_t iw = image->width;
  // Frames are stacked vertically, so the usable height is the frame height times the frame count,
  // with at least one frame.
  const int32_t ih = static_cast<int32_t>(image->height) * std::max<int32_t>(image->frameCount, 1);
  if (x < 0 || y < 0 || x >= iw || y >= ih || width <= 0 || height <= 0) return 0;
  // The rectangle is clipped to the picture. For example, in a picture 64 wide, x 60 with width 10
  // keeps width 4.
  if (x + width > iw) width = iw - x;
  if (y + height > ih) height = ih - y;
  auto emitter = std::make_unique<ParticleEmitter>();
  emitter->pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t col = 0; col < width; ++col) {
      const uint32_t index = static_cast<uint32_t>((y + row) * iw + x + col);
      emitter->pixels[static_cast<size_t>(row) * width + col] = PixelAt(*image, index);
    }
  }
  emitter->state.width = width;
  emitter->state.height = height;
  emitter->state.pixels = emitter->pixels.data();
  emitter->state.layer = e->GetLayer();
  // The copy is 32-bit whatever the source was, so the alpha byte always says what to draw.
  emitter->state.imageFlags = image->flags | IMGFLAG_ALPHA;
  emitter->lastEmission = GetEngineTime();
  // The data points at emitter->state. The state's address does not change when the unique_ptr is
  // moved.
  EntityData data{ENTITY_KIND_PARTICLE, static_cast<int32_t>(resourceId),
                  sizeof(ParticleEmitterState), width, height, &emitter->state, 2};
  e->SetKindState(std::move(emitter), data);
  return 1;
}

void ParticleEntity::SetEmission(Entity* e, uint32_t count, int32_t interval,
                                 ParticleParams* params) {
  // params is owned from here on: it is deleted even when the entity is not an emitter, and a null
  // params keeps the previous one.
  ParticleEmitter* m = GetEmitter(e);
  if (m == nullptr) {
    delete params;
    return;
  }
  m->leftToEmit = count;
  // A non-positive interval becomes 1000000.
  m->interval = interval > 0 ? static_cast<uint32_t>(interval) : 1000000;
  m->DropParticles();
  if (params != nullptr) m->params.reset(params);
}

void ParticleEntity::SetCallbacks(Entity* e, ParticleCreateFn create, ParticleUpdateFn update) {
  ParticleEmitter* m = GetEmitter(e);
  if (m == nullptr) return;
  // Null functions choose the defaults. The emission count is zeroed, so SetEmission must be
  // called after this.
  m->create = create ? create : DefaultParticleCreate;
  m->update = update ? update : DefaultParticleUpdate;
  m->DropParticles();
  m->leftToEmit = 0;
  m->running = 0;
  m->finishMark = 0;
  m->lastEmission = GetEngineTime();
}

void ParticleEntity::Start(Entity* e, int32_t running) {
  ParticleEmitter* m = GetEmitter(e);
  if (m == nullptr) return;
  m->running = running;
  // The start time is taken from the screen's frame clock when the entity is on a layer, the same
  // clock Step falls back to.
  m->lastEmission = e->IsOnLayer() && e->GetScreen() ? e->GetScreen()->GetFrameTime()
                                                      : GetEngineTime();
}

void ParticleEntity::Step(Entity* e, uint32_t now) {
  ParticleEmitter* m = GetEmitter(e);
  if (m == nullptr) return;
  ParticleEmitterState& s = m->state;
  s.layer = e->GetLayer();
  Screen* screen = e->GetScreen();
  // A now of 0 means the screen's frame time is used.
  if (now == 0 && screen) now = screen->GetFrameTime();
  // Emission needs strictly more than one interval. For example, with an interval of 50 and 175 ms
  // elapsed, 3 particles are emitted, capped by leftToEmit. The leftover 25 ms is dropped, because
  // lastEmission becomes now.
  if (now - m->lastEmission > m->interval) {
    const uint32_t old = m->lastEmission;
    m->lastEmission = now;
    uint32_t k = (now - old) / m->interval;
    while (k-- > 0 && m->leftToEmit > 0) {
      Particle* p = m->create(m->params.get());
      if (p == nullptr) break;
      p->next = nullptr;
      // The entity's position is added only at emission, so particles do not follow later moves.
      p->originX += e->GetX();
      p->originY += e->GetY();
      if (s.last) {
        s.last->next = p;
      } else {
        s.first = p;
      }
      s.last = p;
      s.liveCount++;
      m->leftToEmit--;
    }
  }
  // The box is built from positions before each update. It is widened below by half the copied
  // picture on each side.
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  Particle* previous = nullptr;
  for (Particle* p = s.first; p != nullptr;) {
    const int32_t px = p->originX + p->offsetX;
    const int32_t py = p->originY + p->offsetY;
    box.left = std::min(box.left, px);
    box.top = std::min(box.top, py);
    box.right = std::max(box.right, px);
    box.bottom = std::max(box.bottom, py);
    Particle* next = p->next;
    if (m->update(p, m->params.get())) {
      previous = p;
    } else {
      if (previous) {
        previous->next = next;
      } else {
        s.first = next;
      }
      if (s.last == p) s.last = previous;
      delete p;
      s.liveCount--;
    }
    p = next;
  }
  if (s.first == nullptr || screen == nullptr || !e->IsOnLayer()) return;
  box.left -= s.width / 2;
  box.right += s.width / 2;
  box.top -= s.height / 2;
  box.bottom += s.height / 2;
  if (screen->ClipLayerRect(e->GetLayer(), &box, 0, 0)) {
    screen->InvalidateRect(box.left, box.top, box.right, box.bottom);
    screen->MarkItemForRedraw(e->GetLayer(), e->GetScreenItem());
  }
}

void GroupEntity::Create(Entity* e) {
  if (e == nullptr || e->GetKind() != ENTITY_KIND_GROUP) return;
  auto set = std::make_unique<DotSet>();
  // The pool is set up for DotPoint-sized blocks.
  set->pool.Init(sizeof(DotPoint), 32);
  EntityData data{ENTITY_KIND_GROUP, 0, sizeof(DotSetState), 0, 0, &set->state, 2};
  e->SetKindState(std::move(set), data);
}

ItemList::~ItemList() {
  for (ListItem& item : items) {
    // Each item's release function, if it has one, is called with that item's data.
    if (item.release) item.release(item.data);
  }
}

void ItemListEntity::SetItems(Entity* e, ListItem* items, uint32_t count, int take) {
  if (e == nullptr || e->GetKind() != ENTITY_KIND_ITEMLIST) return;
  auto list = std::make_unique<ItemList>();
  // The count items are copied into a new list that replaces any previous kind state.
  if (items != nullptr) list->items.assign(items, items + count);
  EntityData data{ENTITY_KIND_ITEMLIST, 0, sizeof(ListItem), 0, 0, &list->items, 2};
  e->SetKindState(std::move(list), data);
  // With take 1, the caller's array is freed with delete[], so it must come from new[].
  if (take == 1) delete[] items;
}
