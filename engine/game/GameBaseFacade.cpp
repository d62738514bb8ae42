// The facade the scenes call: entities, controls, the view and resources.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/controls/ButtonFrame.h"
#include "engine/pictures/ColorPalette.h"
#include "engine/pictures/DrawDispatcher.h"
#include "engine/base/EngineUtil.h"
#include "engine/game/GameBase.h"
#include "engine/world/InputDispatcher.h"
#include "engine/world/ParticleEntity.h"
#include "engine/world/PlaneEntity.h"
#include "engine/resources/ResourceManager.h"
#include "engine/screen/Screen.h"
#include "engine/world/StripEntity.h"

namespace {

// Factor for turning degrees into radians, to five decimals.
constexpr double ENGINE_PI = 3.14159;

// The strip flags the facade starts strips with: the strip owns its table, 0x4 kept as given.
constexpr uint32_t FACADE_STRIP_FLAGS = 20;

}  // namespace

// Returns 1 when the mouse is strictly inside the entity's box, which is centred on p.x and p.y;
// it returns 0 without an entity or input. For a rotated entity the mouse is first rotated by the
// angle around the centre into the entity's unrotated frame. The y difference is taken as p.y - y
// so the rotation works with y pointing up, and it is flipped back afterwards.
int GameBase::IsMouseOverEntity(Entity* entity) {
  if (entity == nullptr || m_input == nullptr) return 0;
  const InputState* state = m_input->GetInputState();
  const EntityPlacement& p = entity->Placement();
  int32_t x = state->x;
  int32_t y = state->y;
  if (p.angle != 0.0) {
    const double dx = static_cast<double>(x - p.x);
    const double dy = static_cast<double>(p.y - y);
    const double a = p.angle * ENGINE_PI / 180.0;
    const int32_t rx = RoundHalfAway(dx * std::cos(a) + dy * std::sin(a));
    const int32_t ry = RoundHalfAway(dy * std::cos(a) - dx * std::sin(a));
    x = rx + p.x;
    y = p.y - ry;
  }
  // Half sizes round up. With width 5, hw is 3 and p.x-3 < x < p.x+3 accepts 5 columns.
  const int32_t hw = (p.width + 1) / 2;
  const int32_t hh = (p.height + 1) / 2;
  return p.x - hw < x && x < p.x + hw && p.y - hh < y && y < p.y + hh ? 1 : 0;
}

// Refreshes input only when the change can alter what is under the pointer: showing a hit-testable
// entity that the mouse is over, or hiding the entity that is currently hovered.
void GameBase::ShowEntity(Entity* entity, int show) {
  if (entity == nullptr) {
    Log("物体隐藏错误，一个不存在的物体");
    return;
  }
  if (show) {
    entity->Show()->Refresh();
    if (entity->IsHitTestable() && IsMouseOverEntity(entity) && m_input) m_input->Refresh();
  } else {
    entity->Hide()->Refresh();
    if (entity->IsHitTestable() && m_input &&
        m_input->GetInputState()->hoverEntityId == static_cast<uint32_t>(entity->GetId())) {
      m_input->Refresh();
    }
  }
}

// Moves the entity and returns 1 when, afterwards, the hovered entity is this one. Input is
// refreshed when a hit-testable entity is no longer under the mouse, and the hover id is read
// after that refresh.
int GameBase::MoveEntity(Entity* entity, int32_t x, int32_t y) {
  if (entity == nullptr) {
    Log("物体移动错误，一个不存在的物体");
    return 0;
  }
  entity->MoveTo(x, y)->Refresh();
  if (entity->IsHitTestable() && !IsMouseOverEntity(entity) && m_input) m_input->Refresh();
  return m_input && m_input->GetInputState()->hoverEntityId ==
                        static_cast<uint32_t>(entity->GetId())
             ? 1
             : 0;
}

Entity* GameBase::CreatePicture(int layer, int32_t x, int32_t y, uint32_t resourceId,
                                int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                const char* name, uint32_t backColor) {
  return PictureEntity::CreateOnLayer(m_world, layer, x, y, resourceId, sourceX, sourceY, width,
                                      height, name, backColor);
}

Entity* GameBase::CreatePictureFromFrame(int layer, int32_t x, int32_t y, ResourceFrame frame,
                                         const char* name, uint32_t backColor) {
  // Unpacks the frame into the separate source-rectangle arguments of CreatePicture.
  return CreatePicture(layer, x, y, frame.resourceId, frame.sourceX, frame.sourceY, frame.width,
                       frame.height, name, backColor);
}

Entity* GameBase::CreatePlane(int layer, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t fillColor, const char* name) {
  return PlaneEntity::CreateOnLayer(m_world, layer, x, y, width, height, fillColor, name);
}

// The entity takes its size from the table's frame size, or 0 by 0 with no table. The strip is
// started before the entity is attached to a layer.
Entity* GameBase::CreateStripAnimation(int layer, int32_t x, int32_t y, StripTable* table,
                                       const char* name) {
  const int32_t w = table ? table->frameWidth : 0;
  const int32_t h = table ? table->frameHeight : 0;
  Entity* e = m_world.CreateEntity(ENTITY_KIND_STRIP, name, x, y, w, h, 0.0, 1, 0, 1.0);
  if (e == nullptr) return nullptr;
  StripEntity::Start(e, table, 1.0, FACADE_STRIP_FLAGS);
  e->AttachToLayer(GetScreen(), layer);
  return e;
}

// The unnamed int32 argument is ignored. Particle callbacks are set only when both are given.
Entity* GameBase::CreateParticleEmitter(int layer, int32_t x, int32_t y, uint32_t resourceId,
                                        int32_t sourceX, int32_t sourceY, int32_t width,
                                        int32_t height, int32_t,
                                        Particle* (*create)(const ParticleParams*),
                                        int (*update)(Particle*, const ParticleParams*),
                                        const char* name) {
  Entity* e = m_world.CreateEntity(ENTITY_KIND_PARTICLE, name, x, y, width, height, 0.0, 1, 0,
                                   1.0);
  if (e == nullptr) return nullptr;
  if (!ParticleEntity::Create(e, resourceId, sourceX, sourceY, width, height)) {
    // Without a picture to emit the entity would be an empty shell that no layer takes.
    m_world.DestroyEntity(e);
    return nullptr;
  }
  e->AttachToLayer(GetScreen(), layer);
  if (create && update) ParticleEntity::SetCallbacks(e, create, update);
  return e;
}

// Paints a frame of an image into a plane entity's own pixel buffer. It returns 0 when the plane
// or the image is missing or the box lies wholly outside the plane, and ENGINE_OK otherwise.
int GameBase::DrawPlane(uint32_t planeId, int32_t x, int32_t y, int32_t width, int32_t height,
                        ResourceFrame frame, double angle, double opacity, uint32_t colour) {
  Entity* plane = m_world.FindEntity(planeId);
  PlaneKindState* s = PlaneEntity::GetState(plane);
  if (s == nullptr) {
    WriteLog("画平面错误,目标不存在!");
    return 0;
  }
  const ImageRecord* image = LookupImage(plane, frame.resourceId);
  if (image == nullptr) return 0;
  // A width or height of 0 means the frame's own size.
  if (width == 0) width = frame.width;
  if (height == 0) height = frame.height;
  EntityPlacement placement{};
  placement.x = placement.viewX = x;
  placement.y = placement.viewY = y;
  placement.width = width;
  placement.height = height;
  placement.angle = angle;
  placement.radius = BoundingRadius(width, height);
  RECT b;
  // A rotated picture is culled by the square that encloses its bounding radius, since its corners
  // can lie outside width by height.
  if (angle != 0.0) {
    const int32_t r = placement.radius;
    b = RECT{x - r, y - r, x + r, y + r};
  } else {
    // The unrotated box is centred with half sizes rounded up. With x = 10 and width 5, left is 7
    // and right is 12.
    b.left = x - (width + 1) / 2;
    b.top = y - (height + 1) / 2;
    b.right = b.left + width;
    b.bottom = b.top + height;
  }
  if (b.right < 0 || b.left >= s->data.width || b.top >= s->data.height || b.bottom < 0) return 0;
  PixelSurface surface;
  surface.pixels = s->Pixels().data();
  surface.width = s->data.width;
  surface.height = s->data.height;
  DrawEntityToBuffer(surface, placement, *image, frame.sourceX, frame.sourceY, frame.width,
                     frame.height, opacity, colour);
  return ENGINE_OK;
}

// Only BIT_SINGLE picture entities take a back colour; any other entity is logged and left alone.
void GameBase::BT_SetBackColor(ControlRecord* control, uint32_t color) {
  if (control == nullptr) {
    Log("BT_SetBackColor::error，控件不存在");
    return;
  }
  if (control->entity == nullptr || control->entity->GetKind() != BIT_SINGLE) {
    Log("BT_SetBackColor::error,Object is not a BIT_SINGLE");
    return;
  }
  PictureEntity::SetBackColor(control->entity, color);
  control->entity->Refresh();
}

// Slots must be below 30. The binding is set on the world's root control, and nothing happens if
// there is none.
void GameBase::BindMouseEvent(uint32_t slot, uint32_t code, uint32_t targetKey) {
  if (slot >= 30) {
    Log("鼠标控件设置错误，不合理的状态值");
    return;
  }
  if (ControlRecord* root = m_world.FindControl(m_world.GetRootControlKey())) {
    root->BindEvent(slot, code, targetKey, nullptr);
  }
}

void GameBase::ShowControl(ControlRecord* control, int show) {
  if (control == nullptr) {
    Log("控件操作（显示）错误，控件不存在");
    return;
  }
  if (control->entity == nullptr) {
    Log("控件操作（显示）错误，控件未与实体绑定");
    return;
  }
  ShowEntity(control->entity, show);
}

// A control without an entity reaches MoveEntity with null, which logs and returns 0.
int GameBase::MoveControl(ControlRecord* control, int32_t x, int32_t y) {
  if (control == nullptr) {
    Log("控件移动错误，控件不存在");
    return 0;
  }
  return MoveEntity(control->entity, x, y);
}

void GameBase::SetHoverDelay(uint32_t ms) {
  if (m_input) m_input->SetHoverDelay(ms);
}

// out must be non-null; both coordinates are 0 when there is no input state.
POINT* GameBase::GetMousePos(POINT* out) {
  const InputState* state = GetInputState();
  out->x = state ? state->x : 0;
  out->y = state ? state->y : 0;
  return out;
}

// Returns the state only when the root handler is an InputDispatcher, and null otherwise.
InputState* GameBase::GetInputState() {
  auto* dispatcher = dynamic_cast<InputDispatcher*>(GetRootHandler());
  return dispatcher ? dispatcher->GetInputState() : nullptr;
}

void GameBase::SetViewCentre(int32_t x, int32_t y) {
  if (Screen* s = GetScreen()) s->SetScroll(x, y, 1);
}

// out is zeroed first, so without a screen the four size getters below return 0.
ViewInfo* GameBase::GetViewInfo(ViewInfo* out) {
  *out = ViewInfo{};
  if (Screen* s = GetScreen()) s->GetViewInfo(out);
  return out;
}

int32_t GameBase::GetViewWidth() {
  ViewInfo v;
  return GetViewInfo(&v)->width;
}
int32_t GameBase::GetViewHeight() {
  ViewInfo v;
  return GetViewInfo(&v)->height;
}
int32_t GameBase::GetSceneWidth() {
  ViewInfo v;
  return GetViewInfo(&v)->sceneWidth;
}
int32_t GameBase::GetSceneHeight() {
  ViewInfo v;
  return GetViewInfo(&v)->sceneHeight;
}

void GameBase::InvalidateAll() {
  if (Screen* s = GetScreen()) s->InvalidateAll();
}

void GameBase::SetFullInvalidate(int flag) {
  if (Screen* s = GetScreen()) s->SetFullInvalidate(flag != 0);
}

void GameBase::RedrawBackground() {
  if (Screen* s = GetScreen()) s->RestoreBackground();
}

int GameBase::SetBackgroundPicture(const BackgroundPicture& p) {
  Screen* s = GetScreen();
  return s ? s->SetBackground(p.resourceId, p.sourceX, p.sourceY, p.sourceWidth, p.sourceHeight, 1)
           : 0;
}

// Frames are stacked vertically, so the frame index wraps by frameCount and sets sourceY. For
// example, with 4 frames of height 32, frame 6 wraps to 2 and gives sourceY 64. A frameCount of 0
// counts as 1, so sourceY is always 0. An unknown id leaves a zeroed frame.
ResourceFrame* GameBase::GetResourceFrame(ResourceFrame* out, uint32_t resourceId,
                                          uint32_t frame) {
  *out = ResourceFrame{};
  const ImageRecord* image = ResourceManager::Instance()->GetImage(resourceId);
  if (image == nullptr) return out;
  const uint32_t count = image->frameCount ? image->frameCount : 1;
  *out = ResourceFrame{image->resourceId, 0, static_cast<int32_t>((frame % count) * image->height),
                       image->width, image->height, image->pixels};
  return out;
}

ResourceFrame* GameBase::GetResourceFrameByName(ResourceFrame* out, const char* name,
                                                uint32_t frame) {
  *out = ResourceFrame{};
  if (name == nullptr) return out;
  // The image resource of that name (the kind suffix is added by the lookup), loaded on demand.
  const uint32_t id = ResourceManager::Instance()->FindImageId(name);
  return id ? GetResourceFrame(out, id, frame) : out;
}

// Copies the record by value into out, or a zeroed record when the id is unknown.
ImageRecord* GameBase::GetImageRecord(ImageRecord* out, uint32_t resourceId) {
  const ImageRecord* image = ResourceManager::Instance()->GetImage(resourceId);
  *out = image ? *image : ImageRecord{};
  return out;
}

ImageRecord* GameBase::GetImageRecordPtr(uint32_t resourceId) {
  return ResourceManager::Instance()->GetImage(resourceId);
}

// Registers the file as an ".imge" resource and returns its id, or 0 if registration fails.
// DEFAULT_KEY_COLOR means no colour key; an image loaded now is keyed at once.
uint32_t GameBase::LoadImageResource(const char* path, int loadNow, const char* name,
                                     uint32_t keyColor, int relative) {
  ResourceManager* manager = ResourceManager::Instance();
  const uint32_t id = manager->RegisterFile(path, name, ".imge", loadNow, relative);
  if (id == 0 || keyColor == DEFAULT_KEY_COLOR) return id;
  if (loadNow == 0) {
    // A picture registered for later is keyed when it is first used, so that pictures a table may
    // never show (the dice of other throws) cost no memory until then.
    manager->SetImageKey(id, keyColor);
    return id;
  }
  if (ImageRecord* image = manager->GetImage(id)) ApplyImageKey(*image, keyColor);
  return id;
}

// With no name, the file title of the path is used as the name. An id already known under that
// name is reused; otherwise the file is registered and loaded now. The int32 argument is ignored.
uint32_t GameBase::FindOrLoadImage(const char* path, const char* name, int32_t, int relative) {
  char title[MAX_PATH];
  if (name == nullptr) {
    GetFileTitle(path ? path : "", title, sizeof title);
    name = title;
  }
  ResourceManager* manager = ResourceManager::Instance();
  const uint32_t id = manager->FindImageId(name);
  if (id != 0) return id;
  return manager->RegisterFile(path, name, ".imge", 1, relative);
}

int GameBase::SetResourceFolder(const char* folder) {
  char path[MAX_PATH];
  // The prefix is the module folder followed by the given folder and a backslash; a null folder
  // gives just the module folder.
  const int n = std::snprintf(path, sizeof path, "%s%s\\", GetModuleFolder(), folder ? folder : "");
  // A folder whose path does not fit is refused rather than cut to another folder's name.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return 0;
  return ResourceManager::Instance()->SetNamePrefix(path);
}

int GameBase::LoadPackage(const char* path, int loadNow, const char* extension) {
  // A null extension gives a filter of 0; otherwise the extension's RSHash is the filter.
  const uint32_t filter = extension ? RSHash(extension) : 0;
  return ResourceManager::Instance()->LoadPack(path, filter, loadNow);
}

// Forgets ids[first] to ids[end-1]; ids equal to 0 are skipped, and ids must hold at least end
// entries.
void GameBase::ReleaseResources(const uint32_t* ids, uint32_t first, uint32_t end) {
  if (ids == nullptr) return;
  for (uint32_t i = first; i < end; ++i) {
    if (ids[i] != 0) ResourceManager::Instance()->Forget(ids[i]);
  }
}

void* GameBase::NewMemRes(uint32_t size, void (*freeFn)(void*), uint32_t value) {
  (void)value;
  return ResourceManager::Instance()->NewMemRes(size, freeFn);
}

// Allocates a 16-byte block and stores value in its last 4 bytes. memcpy avoids any alignment
// assumption, and the first 12 bytes are not written here.
void* GameBase::NewMemBlock(uint32_t value) {
  void* block = ResourceManager::Instance()->NewMemRes(16, nullptr);
  if (block) std::memcpy(static_cast<uint8_t*>(block) + 12, &value, 4);
  return block;
}

BUTTONFRAME* GameBase::CreateButtonFrame(int32_t count, const ButtonFrameLayout* layout) {
  auto* frame = new BUTTONFRAME();
  // The frame is registered with the world before Init runs.
  m_world.RegisterControlObject(frame);
  frame->Init(count, layout, 0);
  return frame;
}
