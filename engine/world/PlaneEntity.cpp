/*
 * Plane entities own a pixel buffer in a PlaneKindState, plus a PlaneData whose address becomes
 * the entity data's state so the screen draws the buffer. CreatePixels must run first; every other
 * method finds the state through GetState and does nothing on a non-plane or missing state. Each
 * write converts the caller's colour through PackColor against the key colour, so writing the key
 * gives a pixel with zero alpha. Image and text drawing end with MakeKeyTransparent, which clears
 * the alpha of every pixel matching the key. Resize swaps in a scaled buffer and updates both the
 * plane data and the entity data.
 */
#include "engine/world/PlaneEntity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/pictures/DrawDispatcher.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"

namespace {

// The largest side a plane may have: the renderer draws planes as pictures, whose sides are
// 16-bit.
constexpr int32_t MAX_PLANE_SIDE = 0xffff;

// The pixel a cleared plane holds: its fill colour, or transparent when that is the key.
uint32_t FillValue(const PlaneData& d) {
  // When the fill and the key share their low 24 bits the cleared value is 0, fully transparent,
  // rather than the key with zero alpha.
  return (d.fillColor & 0xffffff) == (d.keyColor & 0xffffff)
             ? 0
             : PlaneEntity::PackColor(d.fillColor, d.keyColor);
}

}  // namespace

PlaneKindState* PlaneEntity::GetState(Entity* e) {
  if (e == nullptr || e->GetKind() != ENTITY_KIND_PLANE) return nullptr;
  return dynamic_cast<PlaneKindState*>(e->GetKindState());
}

PlaneData* PlaneEntity::GetData(Entity* e) {
  PlaneKindState* s = GetState(e);
  return s ? &s->data : nullptr;
}

uint32_t* PlaneEntity::GetPixels(Entity* e) {
  PlaneData* d = GetData(e);
  return d ? d->pixels : nullptr;
}

// The unnamed int parameter is not used.
void PlaneEntity::CreatePixels(Entity* e, int32_t width, int32_t height, int32_t,
                               uint32_t fillColor) {
  if (e == nullptr || e->GetKind() != ENTITY_KIND_PLANE) return;
  if (width <= 0 || height <= 0 || width > MAX_PLANE_SIDE || height > MAX_PLANE_SIDE) return;
  // Any earlier state is deleted before the new one is built; if the store cannot be reserved
  // nothing more is done.
  if (e->IsDataReady()) e->DeleteEntityState();
  auto state = std::make_unique<PlaneKindState>();
  if (!state->store.Reset(static_cast<size_t>(width) * height * sizeof(uint32_t))) return;
  PlaneData& d = state->data;
  d.width = width;
  d.height = height;
  // d.pixels points into the store, so it must be set again whenever the store is replaced, as
  // Resize does.
  d.pixels = state->Pixels().data();
  d.bufferSize = static_cast<uint32_t>(state->store.Size());
  d.fillColor = fillColor;
  d.keyColor = DEFAULT_KEY_COLOR;
  d.backColor = DEFAULT_KEY_COLOR;
  TextFontInfo& info = state->fontInfo;
  // Default text settings: a fixed face, colour 0, a height half the plane's, weight 400 and
  // wrapping on.
  std::snprintf(info.face, sizeof info.face, "%s", "宋体");
  info.colour = 0;
  info.height = height / 2;
  info.weight = 400;
  info.wrap = 1;
  EntityData data{ENTITY_KIND_PLANE, 0, sizeof(PlaneData), width, height, &state->data, 0};
  e->SetKindState(std::move(state), data);
  e->SetSize(width, height);
  // The new pixels already read as transparent: a plane that starts so is not written, so that
  // its pages take no memory until something is drawn on them.
  if (FillValue(d) != 0) Clear(e);
}

// Swaps the red and blue bytes, turning 0x00BBGGRR into 0x00RRGGBB, and sets alpha 0xff unless the
// colour equals the key. With key 0xFF00FF, colour 0x0000FF packs to 0xFFFF0000, while colour
// 0xFF00FF packs to 0x00FF00FF.
uint32_t PlaneEntity::PackColor(uint32_t color, uint32_t key) {
  const uint32_t rgb = ((color & 0xff) << 16) | (color & 0xff00) | ((color >> 16) & 0xff);
  return (color & 0xffffff) == (key & 0xffffff) ? rgb : (rgb | 0xff000000u);
}

void PlaneEntity::Clear(Entity* e) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr) return;
  const std::span<uint32_t> pixels = s->Pixels();
  std::fill(pixels.begin(), pixels.end(), FillValue(s->data));
}

// Changing the fill clears the plane, wiping whatever was drawn.
void PlaneEntity::SetFillColor(Entity* e, uint32_t color) {
  PlaneData* d = GetData(e);
  if (d == nullptr) return;
  d->fillColor = color;
  Clear(e);
}

// The back colour is only stored; nothing here repaints.
void PlaneEntity::SetBackColor(Entity* e, uint32_t color) {
  if (PlaneData* d = GetData(e)) d->backColor = color;
}

// Both colours are packed against the current key, so a pixel matches only when it holds exactly
// the packed value of from. Returns how many pixels changed.
uint32_t PlaneEntity::ReplaceColor(Entity* e, uint32_t from, uint32_t to) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr) return 0;
  const uint32_t a = PackColor(from, s->data.keyColor);
  const uint32_t b = PackColor(to, s->data.keyColor);
  uint32_t count = 0;
  for (uint32_t& p : s->Pixels()) {
    if (p == a) {
      p = b;
      ++count;
    }
  }
  return count;
}

void PlaneEntity::SetPixel(Entity* e, int32_t x, int32_t y, uint32_t color) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr) return;
  const PlaneData& d = s->data;
  // Points outside the plane are dropped without notice.
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
  s->Pixels()[static_cast<size_t>(y) * d.width + x] = PackColor(color, d.keyColor);
}

void PlaneEntity::DrawBorder(Entity* e, uint32_t color) {
  PlaneData* d = GetData(e);
  if (d == nullptr) return;
  // Corners are written twice, which is harmless; on a 1-pixel-wide plane the left and right
  // columns coincide.
  for (int32_t x = 0; x < d->width; ++x) SetPixel(e, x, 0, color);
  for (int32_t y = 0; y < d->height; ++y) SetPixel(e, 0, y, color);
  for (int32_t y = 0; y < d->height; ++y) SetPixel(e, d->width - 1, y, color);
  for (int32_t x = 0; x < d->width; ++x) SetPixel(e, x, d->height - 1, color);
}

void PlaneEntity::MakeKeyTransparent(Entity* e) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr || !e->IsDataReady()) return;
  // Packing with an all-ones key and masking to 24 bits leaves just the byte-swapped key; any
  // pixel with that colour then loses its alpha. Nothing happens until the entity's data is ready.
  const uint32_t key = PackColor(s->data.keyColor, 0xffffffffu) & 0xffffff;
  for (uint32_t& p : s->Pixels()) {
    if ((p & 0xffffff) == key) p &= 0xffffff;
  }
  e->Refresh();
}

void PlaneEntity::Resize(Entity* e, int32_t width, int32_t height) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr || width <= 0 || height <= 0 || width > MAX_PLANE_SIDE ||
      height > MAX_PLANE_SIDE) {
    return;
  }
  PlaneData& d = s->data;
  // Same size returns early. The whole buffer is scaled to the new size, so the content stretches;
  // if scaling or reserving fails, the old pixels and size stay.
  if (width == d.width && height == d.height) return;
  std::unique_ptr<uint32_t[]> scaled =
      ScalePixels32(s->Pixels().data(), d.width, d.height, 0, 0, d.width, d.height, width, height);
  if (!scaled) return;
  gdi::PixelStore store;
  if (!store.Reset(static_cast<size_t>(width) * height * sizeof(uint32_t))) return;
  std::memcpy(store.Data(), scaled.get(), store.Size());
  s->store = std::move(store);
  // The old store was freed by the move, so the pointer must follow the new one before anything
  // draws.
  d.pixels = s->Pixels().data();
  d.width = width;
  d.height = height;
  d.bufferSize = static_cast<uint32_t>(s->store.Size());
  EntityData* data = e->GetData();
  data->width = width;
  data->height = height;
}

void PlaneEntity::DrawImage(Entity* e, int32_t x, int32_t y, const ResourceFrame& frame,
                            int32_t width, int32_t height, double angle, double opacity,
                            uint32_t colour) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr || frame.resourceId == 0) return;
  const ImageRecord* image = LookupImage(e, frame.resourceId);
  if (image == nullptr) return;
  const PlaneData& d = s->data;
  // A width or height of 0 means the plane's own size.
  if (width == 0) width = d.width;
  if (height == 0) height = d.height;
  EntityPlacement placement{};
  // The placement is centred on the rectangle: x 10 and width 5 give a centre of 13.
  placement.x = placement.viewX = x + (width + 1) / 2;
  placement.y = placement.viewY = y + (height + 1) / 2;
  placement.width = width;
  placement.height = height;
  placement.angle = angle;
  placement.radius = BoundingRadius(width, height);
  RECT bounds;
  // A rotated image is bounded by the square of its bounding radius around the centre; the
  // unrotated one by its own rectangle. Drawing is skipped only when these bounds lie wholly
  // outside the plane.
  if (angle != 0.0) {
    bounds = RECT{placement.x - placement.radius, placement.y - placement.radius,
                  placement.x + placement.radius, placement.y + placement.radius};
  } else {
    bounds = RECT{x, y, x + width, y + height};
  }
  if (bounds.right < 0 || bounds.left >= d.width || bounds.top >= d.height || bounds.bottom < 0) {
    return;
  }
  PixelSurface surface;
  surface.pixels = s->Pixels().data();
  surface.width = d.width;
  surface.height = d.height;
  DrawEntityToBuffer(surface, placement, *image, frame.sourceX, frame.sourceY, frame.width,
                     frame.height, opacity, colour);
  MakeKeyTransparent(e);
}

void PlaneEntity::SetTextFont(Entity* e, TextFont* font, int copy) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr) return;
  // The font is only pointed to; with copy non-zero its current settings also replace the plane's
  // own.
  s->font = font;
  if (copy && font) font->GetFontInfo(&s->fontInfo);
}

void PlaneEntity::SetTextColor(Entity* e, uint32_t colour) {
  if (PlaneKindState* s = GetState(e)) s->fontInfo.colour = colour;
}

void PlaneEntity::SetFont(Entity* e, int32_t height, int32_t weight, const char* face) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr) return;
  s->fontInfo.height = height;
  s->fontInfo.weight = weight;
  const char* f = face ? face : "";
  size_t n = 0;
  // A byte of 0x80 or more followed by a non-zero byte counts as a two-byte character, and the
  // loop stops before one that would cross the limit: 30 single bytes and then such a pair keep 30
  // bytes. A null face gives an empty name.
  const size_t limit = sizeof s->fontInfo.face - 1;
  while (f[n] != 0) {
    const size_t step = static_cast<unsigned char>(f[n]) >= 0x80 && f[n + 1] != 0 ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  std::memcpy(s->fontInfo.face, f, n);
  s->fontInfo.face[n] = 0;
}

TextFontInfo* PlaneEntity::GetFontInfo(Entity* e) {
  PlaneKindState* s = GetState(e);
  return s ? &s->fontInfo : nullptr;
}

void PlaneEntity::DrawText(Entity* e, int32_t x, int32_t y, const char* text) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr || text == nullptr) return;
  BYTE* pixels = reinterpret_cast<BYTE*>(s->Pixels().data());
  // With a shared font, its own selection is saved and restored around the drawing so its other
  // users keep their settings; otherwise a temporary font is made and released for this call. The
  // pixels go as bytes with the plane's size.
  if (s->font != nullptr) {
    TextFontInfo saved;
    s->font->GetFontInfo(&saved);
    s->font->SelectFont(s->fontInfo);
    s->font->DrawText(pixels, s->data.width, s->data.height, x, y, text);
    s->font->SelectFont(saved);
  } else {
    TextFont font;
    font.Init();
    font.SelectFont(s->fontInfo);
    font.DrawText(pixels, s->data.width, s->data.height, x, y, text);
    font.ReleaseDC();
  }
  MakeKeyTransparent(e);
}

void PlaneEntity::FitToText(Entity* e, const char* text) {
  PlaneKindState* s = GetState(e);
  if (s == nullptr || text == nullptr) return;
  int w = 0;
  int h = 0;
  if (s->font != nullptr) {
    TextFontInfo saved;
    s->font->GetFontInfo(&saved);
    s->font->SelectFont(s->fontInfo);
    s->font->MeasureText(0, 0, text, &w, &h);
    s->font->SelectFont(saved);
  } else {
    TextFont font;
    font.SelectFont(s->fontInfo);
    font.MeasureText(0, 0, text, &w, &h);
  }
  // The plane takes the measured text size; Resize scales the existing content and ignores a size
  // of 0.
  Resize(e, w, h);
  MakeKeyTransparent(e);
}

Entity* PlaneEntity::CreateOnLayer(World& world, int layer, int32_t x, int32_t y, int32_t width,
                                   int32_t height, uint32_t fillColor, const char* name) {
  Entity* e = world.CreateEntity(ENTITY_KIND_PLANE, name, x, y, width, height, 0.0, 1, 0, 1.0);
  if (e == nullptr) return nullptr;
  // The pixels come before the layer and the font; copy 0 keeps the default font settings
  // CreatePixels chose.
  CreatePixels(e, width, height, 0, fillColor);
  e->AttachToLayer(world.GetScreen(), layer);
  SetTextFont(e, ResourceManager::Instance()->GetTextFont(), 0);
  return e;
}
