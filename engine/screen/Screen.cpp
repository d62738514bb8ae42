/*
 * Composes each frame of the window from a background and the items of the screen layers,
 * redrawing only the areas the layers report as changed unless full redraw is on. RenderFrame
 * picks one of two paths: when the target holds a matching top-down 32-bit DIB section, the frame
 * is drawn straight into its pixels area by area; otherwise it is drawn into the screen's own
 * 32-bit back buffer, converted to the device depth and copied out. Pictures are looked up by
 * resource id through the image source at every use. Items are drawn from layer 1 upwards; layer 0
 * only gathers the areas InvalidateRect adds. Layers 3 and up keep a view fixed on the window,
 * while the lower layers scroll with the scene.
 */
#include "engine/screen/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/pictures/BlitFamily.h"
#include "engine/pictures/DrawDispatcher.h"
#include "engine/base/EngineUtil.h"
#include "engine/resources/ResourceManager.h"
#include "platform/base/RectUtil.h"

namespace {

// Pictures from the process-wide resource manager, looked up at every use.
class ResourceManagerImages : public ImageSource {
 public:
  // No manager means no picture is found.
  const ImageRecord* GetImage(uint32_t resourceId) override {
    ResourceManager* manager = ResourceManager::Instance();
    return manager != nullptr ? manager->GetImage(resourceId) : nullptr;
  }
};

PixelSurface SurfaceOf(uint32_t* pixels, int32_t width, int32_t height) {
  PixelSurface s;
  s.pixels = pixels;
  s.width = width;
  s.height = height;
  return s;
}

// Draws through the surface are cut to `area`, in buffer pixels; DrawFrameInPlace sets this for
// each area and turns it off once the frame is done.
void ClipSurface(PixelSurface& surface, const RECT& area) {
  surface.clipped = true;
  surface.clipLeft = area.left;
  surface.clipTop = area.top;
  surface.clipRight = area.right;
  surface.clipBottom = area.bottom;
}

// The pixels of a frame target the screen can draw into itself: a 32-bit DIB section laid out
// from the top row by row, as the back buffer is. Null for any other bitmap.
uint32_t* DirectPixels(HBITMAP bitmap, int32_t width, int32_t height) {
  DIBSECTION dib{};
  // GetObject fills a whole DIBSECTION only for DIB sections; for other bitmaps it returns a
  // smaller size, which is turned down here.
  if (bitmap == nullptr || GetObject(bitmap, sizeof(dib), &dib) != static_cast<int>(sizeof(dib))) {
    return nullptr;
  }
  // A negative biHeight marks rows stored from the top, and a stride of exactly four bytes per
  // pixel lets row y start at y * width, as the back buffer's indexing assumes.
  if (dib.dsBm.bmBits == nullptr || dib.dsBm.bmBitsPixel != 32 || dib.dsBmih.biHeight >= 0 ||
      dib.dsBm.bmWidth != width || dib.dsBm.bmHeight != height ||
      dib.dsBm.bmWidthBytes != static_cast<LONG>(width) * 4) {
    return nullptr;
  }
  return static_cast<uint32_t*>(dib.dsBm.bmBits);
}

// Adds the part of `rect` that no area in `areas` covers yet, as up to four rectangles per area
// it overlaps: a pixel drawn twice over the window's own picture would be blended twice.
void AddDisjoint(std::vector<RECT>& areas, const RECT& rect) {
  // Example: with {0, 0, 10, 10} already in `areas`, adding {5, 5, 15, 15} cuts out the overlap
  // {5, 5, 10, 10} and adds {5, 10, 15, 15} and {10, 5, 15, 10}; the top and left pieces are empty
  // and dropped.
  std::vector<RECT> parts{rect};
  std::vector<RECT> rest;
  for (const RECT& a : areas) {
    rest.clear();
    for (const RECT& q : parts) {
      RECT i;
      if (!IntersectRect(&i, &q, &a)) {
        rest.push_back(q);
        continue;
      }
      // Above and below the overlap across the full width, then left and right of it within its
      // rows, so the pieces never overlap one another.
      const RECT pieces[4] = {{q.left, q.top, q.right, i.top},
                              {q.left, i.bottom, q.right, q.bottom},
                              {q.left, i.top, i.left, i.bottom},
                              {i.right, i.top, q.right, i.bottom}};
      for (const RECT& p : pieces) {
        if (p.left < p.right && p.top < p.bottom) rest.push_back(p);
      }
    }
    parts.swap(rest);
    // Earlier areas cover the whole rectangle, so nothing is added.
    if (parts.empty()) return;
  }
  areas.insert(areas.end(), parts.begin(), parts.end());
}

// A box that holds every pixel a picture item's drawing can reach, whatever its angle, scale
// or silhouette: the screen skips such an item only for frame areas outside it.
RECT ReachOf(const EntityPlacement& p) {
  // The largest of width, height, radius and bounding radius, plus two pixels of margin, taken as
  // a half-size around the item's centre on the view: a reach of 50 at (100, 100) gives {50, 50,
  // 150, 150}.
  const int64_t reach = std::max<int64_t>({std::abs(static_cast<int64_t>(p.width)),
                                           std::abs(static_cast<int64_t>(p.height)),
                                           std::abs(static_cast<int64_t>(p.radius)),
                                           BoundingRadius(p.width, p.height)}) + 2;
  // Items far off the view would otherwise wrap around when the box is stored in 32-bit fields.
  auto clamp = [](int64_t v) {
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return RECT{clamp(p.viewX - reach), clamp(p.viewY - reach), clamp(p.viewX + reach),
              clamp(p.viewY + reach)};
}

}  // namespace

// The screen owns this image source, which asks the process-wide resource manager.
Screen::Screen() : m_ownImages(std::make_unique<ResourceManagerImages>()) {
  m_images = m_ownImages.get();
}

// The screen does not own `images`, which must outlive it; a null source means no picture is ever
// found.
Screen::Screen(ImageSource* images) : m_images(images) {}

Screen::~Screen() { ReleaseSurfaces(); }

// Id 0 is never looked up.
const ImageRecord* Screen::FindImage(uint32_t resourceId) const {
  if (resourceId == 0 || m_images == nullptr) {
    return nullptr;
  }
  return m_images->GetImage(resourceId);
}

ScreenLayer* Screen::GetLayer(int layer) { return ValidLayer(layer) ? &m_layers[layer] : nullptr; }

// A device that reports no depth counts as 32-bit; 16, 24 and 32 bits give 2, 3 and 4 bytes per
// pixel, which pick the conversion paths. The scene size is set before the surfaces so that Resize
// clamps the centre against it, and the scroll then centres the view: for a width of 800 the
// centre 401 is clamped back to 400.
void Screen::Init(HDC target, int32_t width, int32_t height) {
  const int bits = GetDeviceCaps(target, BITSPIXEL);
  m_bitsPerPixel = static_cast<uint8_t>(bits > 0 ? bits : 32);
  m_bytesPerPixel = static_cast<uint8_t>(m_bitsPerPixel / 8);
  m_slots = {};
  m_pictureCount = 0;
  m_tileWidth = m_tileHeight = m_tileColumns = m_tileRows = 0;
  m_backgroundFlags = 0;
  SetSceneSize(width, height);
  RecreateSurfaces(target, width, height);
  SetScroll(width / 2 + 1, height / 2 + 1, 1);
}

void Screen::RecreateSurfaces(HDC target, int32_t width, int32_t height) {
  ReleaseMemoryBitmap();
  m_memoryDc = CreateCompatibleDC(target);
  if (m_memoryDc != nullptr) {
    SetGraphicsMode(m_memoryDc, GM_ADVANCED);
    if (m_bytesPerPixel == 4 && width > 0 && height > 0) {
      // On a 32-bit device the memory bitmap's pixels are the back buffer itself, laid out row by
      // row from the top as the back buffer is: the frame's copy into it costs nothing and the
      // view's pixels are held once.
      void* bits = nullptr;
      m_bitmap = CreateTopDownDib32(m_memoryDc, width, height, &bits);
      if (m_bitmap != nullptr && bits != nullptr) {
        m_sharedBits = static_cast<uint32_t*>(bits);
        m_sharedCount = static_cast<size_t>(width) * static_cast<size_t>(height);
      }
    }
    // On other depths, or when the DIB cannot be made, the memory bitmap is device-dependent and
    // m_sharedBits stays null, so Resize gives the back buffer pixels of its own.
    if (m_bitmap == nullptr) m_bitmap = CreateCompatibleBitmap(target, width, height);
    // The bitmap that came with the DC is kept to be selected back before the DC is deleted.
    m_oldBitmap = SelectObject(m_memoryDc, m_bitmap);
    SetBkMode(m_memoryDc, TRANSPARENT);
  }
  Resize(width, height);
}

void Screen::ReleaseMemoryBitmap() {
  if (m_memoryDc != nullptr) {
    // Putting the first bitmap back frees m_bitmap from the DC, as GDI does not delete a bitmap
    // still selected into one.
    SelectObject(m_memoryDc, m_oldBitmap);
    DeleteDC(m_memoryDc);
    m_memoryDc = nullptr;
  }
  if (m_bitmap != nullptr) {
    DeleteObject(m_bitmap);
    m_bitmap = nullptr;
  }
  // After DrawIntoTarget these point at the target's pixels, which the screen does not free.
  m_sharedBits = nullptr;
  m_sharedCount = 0;
}

void Screen::ReleaseSurfaces() {
  ReleaseMemoryBitmap();
  m_backData = nullptr;
  m_backCount = 0;
  m_backPixels.clear();
  m_backPixels.shrink_to_fit();
  m_backgroundPixels.clear();
  m_backgroundPixels.shrink_to_fit();
  m_pixels16.clear();
  m_pixels16.shrink_to_fit();
  m_pixels24.clear();
  m_pixels24.shrink_to_fit();
  m_backBuffer.pixels = nullptr;
  m_backBuffer.width = 0;
  m_backBuffer.height = 0;
}

// Negative sizes count as 0. The centre is clamped before the layers take the view, so they see
// the clamped centre.
void Screen::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  m_view.width = width;
  m_view.height = height;
  m_view.halfWidth = width / 2;
  m_view.halfHeight = height / 2;
  ClampCentre();
  for (int i = 0; i < SCREEN_LAYER_COUNT; ++i) SetupLayerView(i);
  const size_t count = static_cast<size_t>(width) * height;
  if (m_sharedBits != nullptr && count == m_sharedCount) {
    // The memory bitmap was made for this size a moment ago, cleared.
    m_backPixels.clear();
    m_backPixels.shrink_to_fit();
    m_backData = m_sharedBits;
  } else {
    // Any other case gives the back buffer a zeroed vector of its own.
    m_backPixels.assign(count, 0);
    m_backData = m_backPixels.data();
  }
  m_backCount = count;
  m_backBuffer.pixels = m_backData;
  m_backBuffer.width = width;
  m_backBuffer.height = height;
  // The background copy is dropped and, when the background is buffered, drawn again at the new
  // size through BufferedBackground.
  m_backgroundPixels.clear();
  m_backgroundPixels.shrink_to_fit();
  // Conversion buffers exist only for 16- and 24-bit devices.
  if (m_bytesPerPixel == 2) {
    m_pixels16.assign(count, 0);
  } else if (m_bytesPerPixel == 3) {
    m_pixels24.assign(count * 3, 0);
  }
  if (BufferedBackground() != nullptr) DrawBackground(m_backgroundPixels.data());
}

uint32_t* Screen::BufferedBackground() {
  // The background buffer exists only while the background asks for it and the view has its
  // size; a screen drawn straight from its background picture never holds a copy of it.
  if ((m_backgroundFlags & BG_FLAG_BUFFERED) == 0 || m_backCount == 0) return nullptr;
  // A size change reallocates the buffer zeroed; its old contents are not kept.
  if (m_backgroundPixels.size() != m_backCount) m_backgroundPixels.assign(m_backCount, 0);
  return m_backgroundPixels.data();
}

void Screen::SetupLayerView(int layer) {
  // Layers 3 and up get a view centred on the window and the window as bounds, so scrolling leaves
  // them in place; the lower layers share the scrolling view and take their bounds from
  // SetSceneSize.
  if (layer >= 3) {
    ViewInfo fixed = m_view;
    fixed.centreX = m_view.halfWidth;
    fixed.centreY = m_view.halfHeight;
    m_layers[layer].SetView(fixed);
    m_layers[layer].SetBounds(0, 0, m_view.width, m_view.height);
  } else {
    m_layers[layer].SetView(m_view);
  }
}

// The lower-edge checks come last, so a scene smaller than the view puts the view's left or top
// edge at 0: with scene width 300 and half width 400 the centre first goes to -100 and then to
// 400.
void Screen::ClampCentre() {
  if (m_view.sceneWidth < m_view.centreX + m_view.halfWidth) {
    m_view.centreX = m_view.sceneWidth - m_view.halfWidth;
  }
  if (m_view.centreX - m_view.halfWidth < 0) {
    m_view.centreX = m_view.halfWidth;
  }
  if (m_view.sceneHeight < m_view.centreY + m_view.halfHeight) {
    m_view.centreY = m_view.sceneHeight - m_view.halfHeight;
  }
  if (m_view.centreY - m_view.halfHeight < 0) {
    m_view.centreY = m_view.halfHeight;
  }
}

void Screen::GetViewInfo(ViewInfo* out) const { *out = m_view; }

void Screen::SetSceneSize(int32_t width, int32_t height) {
  m_view.sceneWidth = width;
  m_view.sceneHeight = height;
  ClampCentre();
  // Only the scrolling layers 0 to 2 take the scene as their bounds.
  for (int i = 0; i < 3; ++i) {
    m_layers[i].SetBounds(0, 0, width, height);
  }
}

void Screen::SetScroll(int32_t x, int32_t y, int32_t redraw) {
  m_view.centreX = x;
  m_view.centreY = y;
  ClampCentre();
  // Only a nonzero `redraw` refreshes the buffered background; ScrollBy always does.
  if (redraw != 0) {
    if (uint32_t* background = BufferedBackground()) DrawBackground(background);
  }
  // Layers 3 and up keep their fixed view.
  for (int i = 0; i < 3; ++i) {
    m_layers[i].SetViewCentre(m_view);
  }
}

void Screen::ScrollBy(int32_t dx, int32_t dy) {
  m_view.centreX += dx;
  m_view.centreY += dy;
  ClampCentre();
  if (uint32_t* background = BufferedBackground()) DrawBackground(background);
  for (int i = 0; i < 3; ++i) {
    m_layers[i].SetViewCentre(m_view);
  }
}

void Screen::ScreenToLayer(POINT* out, int layer, int32_t x, int32_t y) const {
  // An invalid layer leaves the point as given.
  if (!ValidLayer(layer)) {
    *out = POINT{x, y};
    return;
  }
  m_layers[layer].ScreenToLayer(out, x, y);
}

void Screen::LayerToScreen(POINT* out, int layer, int32_t x, int32_t y) const {
  if (!ValidLayer(layer)) {
    *out = POINT{x, y};
    return;
  }
  m_layers[layer].LayerToScreen(out, x, y);
}

// The last two arguments are not used; an invalid layer gives 0.
int Screen::ClipLayerRect(int layer, RECT* rect, int32_t, int32_t) const {
  return ValidLayer(layer) ? m_layers[layer].LayerRectToScreen(rect) : 0;
}

int Screen::SetBackgroundMode(int32_t mode) {
  m_backgroundMode = mode;
  // 2 is the value CaptureWindow needs before it reads the captured window back into the back
  // buffer.
  m_captureFlag = 2;
  return ENGINE_OK;
}

int Screen::SetBackground(uint32_t resourceId, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t flags) {
  const ImageRecord* image = FindImage(resourceId);
  if (image == nullptr) {
    return 0;
  }
  const int32_t pictureWidth = image->width;
  const int32_t pictureHeight = image->height;
  // The rectangle is cut to the picture on all four sides.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (pictureHeight - y < h) h = pictureHeight - y;
  if (pictureWidth - x < w) w = pictureWidth - x;
  // A zero width or height is kept; a negative one, as from a start beyond the picture, fails.
  // Example: a picture 100 by 80 with x -10, y 5, w 50 and h 100 gives x 0, w 40 and h 75.
  if (h < 0 || w < 0) {
    return 0;
  }
  // A picture background does not scroll: the centre goes back to the middle of the window and the
  // scene shrinks to the window.
  m_view.centreX = m_view.halfWidth;
  m_view.centreY = m_view.halfHeight;
  SetSceneSize(m_view.width, m_view.height);
  m_backgroundMode = BG_MODE_PICTURE;
  m_pictureCount = 1;
  m_slots[0] = BackgroundSlot{resourceId, x, y, w, h};
  m_tileColumns = 1;
  m_tileRows = 1;
  // The tile size runs from (x, y) to the picture's edge, not the given w and h.
  m_tileWidth = pictureWidth - x;
  m_tileHeight = pictureHeight - y;
  m_backgroundFlags = flags;
  if (uint32_t* background = BufferedBackground()) DrawBackground(background);
  // The whole window is marked for the next frame.
  InvalidateRect(0, 0, m_view.width, m_view.height);
  return ENGINE_OK;
}

void Screen::RestoreBackground() {
  if (uint32_t* background = BufferedBackground()) DrawBackground(background);
}

void Screen::SetFullInvalidate(int32_t flag) {
  // Any nonzero flag means 1.
  const int32_t newFlag = flag != 0 ? 1 : 0;
  if (m_fullRedraw == 1 && newFlag == 0 && m_fullRedrawDirty) {
    // The areas that full-redraw mode kept as one marker are merged in the next frame.
    m_fullRedrawDirty = false;
    m_fullRedraw = 0;
    InvalidateAll();
    return;
  }
  m_fullRedraw = newFlag;
}

EntityPlacement Screen::ViewPlacement() const {
  EntityPlacement p{};
  p.width = m_view.width;
  p.height = m_view.height;
  // Halves round up to match FillSolid, which takes (width + 1) / 2 off viewX: for width 801 viewX
  // is 401 and the left edge comes back to 0.
  p.viewX = (m_view.width + 1) / 2;
  p.viewY = (m_view.height + 1) / 2;
  return p;
}

void Screen::InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EntityPlacement p{};
  p.width = right - left;
  p.height = bottom - top;
  // Example: left 10 and right 21 give width 11 and centre 16, from which taking off (11 + 1) / 2
  // gives back 10. The area goes to layer 0, whose items are never drawn.
  p.viewX = left + (p.width + 1) / 2;
  p.viewY = top + (p.height + 1) / 2;
  p.x = p.viewX;
  p.y = p.viewY;
  m_layers[0].AddDirtyPlacement(p);
  m_drew = 1;
}

// Before any surfaces exist the back buffer size is 0, so this marks an empty area.
void Screen::InvalidateAll() { InvalidateRect(0, 0, m_backBuffer.width, m_backBuffer.height); }

void Screen::MarkItemForRedraw(int layer, int32_t handle) {
  if (ValidLayer(layer)) m_layers[layer].MarkForRedraw(handle);
}

// Reads and clears in one call, so each drawn frame is reported once.
int Screen::TakeDrewFlag() {
  const int drew = m_drew;
  m_drew = 0;
  return drew;
}

int Screen::HasDirty() const {
  for (const ScreenLayer& layer : m_layers) {
    if (layer.HasDirty()) return 1;
  }
  // Full-redraw mode also counts the areas it has taken into its one marker.
  return (m_fullRedraw && m_fullRedrawDirty) ? 1 : 0;
}

void Screen::CollectDirtyRects() {
  m_dirtyRects.clear();
  if (m_fullRedraw) {
    m_dirtyRects.push_back(RECT{0, 0, m_view.width, m_view.height});
    // The layers' areas are not needed while every frame is drawn whole; one marker stands for
    // them so that the lists do not grow frame after frame.
    for (ScreenLayer& layer : m_layers) {
      if (layer.HasDirty()) {
        std::vector<RECT> dropped;
        layer.MergeDirtyRects(dropped);
        m_fullRedrawDirty = true;
      }
    }
    return;
  }
  for (ScreenLayer& layer : m_layers) {
    // The layers add their areas to the one list in order, layer 0 first.
    layer.MergeDirtyRects(m_dirtyRects);
  }
}

// An unrotated item covers its own width and height about its centre, a rotated one a square of
// its radius; a radius below 1 is computed and written back into the caller's placement.
void Screen::FillSolid(const PixelSurface& buffer, EntityPlacement& p, COLORREF color) {
  RECT r;
  if (p.angle == 0.0) {
    r.left = p.viewX - (p.width + 1) / 2;
    r.top = p.viewY - (p.height + 1) / 2;
    r.right = r.left + p.width;
    r.bottom = r.top + p.height;
  } else {
    if (p.radius < 1) {
      p.radius = BoundingRadius(p.width, p.height);
    }
    r = RECT{p.viewX - p.radius, p.viewY - p.radius, p.viewX + p.radius, p.viewY + p.radius};
  }
  const RECT area = SurfaceClip(buffer);
  r.left = std::max<LONG>(r.left, area.left);
  r.top = std::max<LONG>(r.top, area.top);
  r.right = std::min<LONG>(r.right, area.right);
  r.bottom = std::min<LONG>(r.bottom, area.bottom);
  if (buffer.pixels == nullptr || r.left >= r.right || r.top >= r.bottom) {
    return;
  }
  // COLORREF keeps red in the low byte and the pixel wants it in the third: RGB(255, 0, 0),
  // 0x0000FF, becomes 0xFFFF0000, fully opaque.
  const uint32_t pixel = 0xff000000u | ((color & 0xff) << 16) | (color & 0xff00) |
                         ((color >> 16) & 0xff);
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint32_t* row = buffer.pixels + static_cast<ptrdiff_t>(y) * buffer.width;
    std::fill(row + r.left, row + r.right, pixel);
  }
}

void Screen::DrawBackground(uint32_t* pixels, const RECT* area) {
  PixelSurface surface = SurfaceOf(pixels, m_view.width, m_view.height);
  if (area != nullptr) ClipSurface(surface, *area);
  const RECT cut = SurfaceClip(surface);
  // Clears to 0 only the rows and columns inside the cut.
  auto clear = [&] {
    for (LONG y = cut.top; y < cut.bottom; ++y) {
      std::memset(pixels + static_cast<size_t>(y) * static_cast<size_t>(m_view.width) + cut.left, 0,
                  static_cast<size_t>(cut.right - cut.left) * 4);
    }
  };
  // A missing picture leaves the area cleared; pictures draw at full alpha with the default key
  // colour.
  auto drawSlot = [&](const BackgroundSlot& slot, EntityPlacement placement) {
    const ImageRecord* image = FindImage(slot.resourceId);
    if (image == nullptr) {
      return;
    }
    DrawEntityToBuffer(surface, placement, *image, slot.sourceX, slot.sourceY, slot.sourceWidth,
                       slot.sourceHeight, 1.0, DEFAULT_KEY_COLOR);
  };
  switch (m_backgroundMode) {
    case BG_MODE_PICTURE: {
      clear();
      if (m_pictureCount != 0) {
        drawSlot(m_slots[0], ViewPlacement());
      }
      break;
    }
    // Colour mode does not clear first; the fill covers the whole window.
    case BG_MODE_COLOR: {
      EntityPlacement p = ViewPlacement();
      FillSolid(surface, p, m_backgroundColor);
      break;
    }
    case BG_MODE_TWO_PICTURES: {
      clear();
      // Both slots must be filled; the second picture is drawn over the first with the tile size
      // about the window's centre.
      if (m_pictureCount == 2) {
        drawSlot(m_slots[0], ViewPlacement());
        EntityPlacement tile = ViewPlacement();
        tile.width = m_tileWidth;
        tile.height = m_tileHeight;
        drawSlot(m_slots[1], tile);
      }
      break;
    }
    // Any other mode draws the tile grid.
    default:
      clear();
      if (m_pictureCount != 0) {
        DrawTiles(surface);
      }
      break;
  }
}

void Screen::DrawTiles(const PixelSurface& surface) {
  uint32_t* pixels = surface.pixels;
  const RECT area = SurfaceClip(surface);
  // A tile grid without size would divide by zero; it shows nothing.
  if (m_tileWidth <= 0 || m_tileHeight <= 0) {
    return;
  }
  // The view in scene coordinates; tiles are counted from the scene's origin.
  const RECT v{m_view.centreX - m_view.halfWidth, m_view.centreY - m_view.halfHeight,
               m_view.centreX + m_view.halfWidth, m_view.centreY + m_view.halfHeight};
  // From the tile holding the view's first pixel to the one holding its far edge, inclusive: with
  // tiles 64 wide and the view from 100 to 500, columns 1 to 7.
  for (int32_t i = v.left / m_tileWidth; i <= v.right / m_tileWidth; ++i) {
    for (int32_t j = v.top / m_tileHeight; j <= v.bottom / m_tileHeight; ++j) {
      // Slots run row by row, m_tileColumns to a row.
      const int64_t index = static_cast<int64_t>(m_tileColumns) * j + i;
      // Only filled slots are read; the rest of the grid stays clear.
      if (index < 0 || index >= BACKGROUND_SLOT_COUNT || index >= m_pictureCount) {
        continue;
      }
      const BackgroundSlot& slot = m_slots[static_cast<size_t>(index)];
      const ImageRecord* image = FindImage(slot.resourceId);
      // Only 32-bit pictures are copied straight; palettised ones are skipped.
      if (image == nullptr || image->pixels == nullptr || IsPalettised(*image) ||
          slot.sourceWidth <= 0) {
        continue;
      }
      const RECT t{i * m_tileWidth, j * m_tileHeight, i * m_tileWidth + m_tileWidth,
                   j * m_tileHeight + m_tileHeight};
      RECT cut;
      if (!IntersectRect(&cut, &t, &v)) {
        continue;
      }
      const uint64_t available = image->bufferSize / 4;
      const auto* src = reinterpret_cast<const uint32_t*>(image->pixels);
      for (LONG y = cut.top; y < cut.bottom; ++y) {
        const int64_t destY = y - v.top;
        if (destY < 0 || destY >= m_view.height || destY < area.top || destY >= area.bottom) continue;
        // The offset in the picture is the row within the tile times the slot's source width, plus
        // the column within the tile.
        const uint64_t from =
            static_cast<uint64_t>(y - t.top) * slot.sourceWidth + (cut.left - t.left);
        // The row stops at the view's right edge.
        int64_t n = std::min<int64_t>(cut.right - cut.left, m_view.width - (cut.left - v.left));
        // Rows are read only from inside the picture's pixel block.
        if (from >= available) continue;
        n = std::min<int64_t>(n, static_cast<int64_t>(available - from));
        if (n <= 0 || cut.left - v.left < 0) continue;
        // Only the columns inside the area being drawn are copied.
        const int64_t x0 = cut.left - v.left;
        const int64_t first = std::max<int64_t>(x0, area.left);
        const int64_t end = std::min<int64_t>(x0 + n, area.right);
        if (first >= end) continue;
        std::memcpy(pixels + destY * m_view.width + first, src + from + (first - x0),
                    static_cast<size_t>(end - first) * 4);
      }
    }
  }
}

// A buffered background is copied whole; otherwise it is drawn afresh into the back buffer.
void Screen::PrepareBackBuffer() {
  if (m_backCount == 0) {
    return;
  }
  if ((m_backgroundFlags & BG_FLAG_BUFFERED) != 0 && m_backgroundPixels.size() == m_backCount) {
    std::memcpy(m_backData, m_backgroundPixels.data(), m_backCount * 4);
  } else {
    DrawBackground(m_backData);
  }
}

// Five bits of blue, six of green and five of red: 0x00FF8040 becomes 0xFC08, which UnpackRgb565
// turns back into 0x00F88040, with the low bits lost and alpha 0.
uint16_t Screen::PackRgb565(uint32_t p) {
  return static_cast<uint16_t>(((p & 0xf8) >> 3) | (((p >> 8) & 0xfc) << 3) |
                               (((p >> 16) & 0xf8) << 8));
}

uint32_t Screen::UnpackRgb565(uint16_t v) {
  return (((v & 0xf800u) >> 8) << 16) | (((v & 0x7e0u) >> 3) << 8) | ((v & 0x1fu) << 3);
}

void Screen::CaptureWindow(HDC target) {
  m_backBuffer.bytesPerPixel = m_bytesPerPixel;
  // The window's current picture goes into the memory bitmap first; it reaches the back buffer
  // only in the cases below.
  BitBlt(m_memoryDc, 0, 0, m_view.width, m_view.height, target, 0, 0, SRCCOPY);
  if (m_captureFlag == 2 && m_bitmap != nullptr && m_backCount != 0) {
    const size_t count = m_backCount;
    if (m_bytesPerPixel == 2) {
      std::vector<uint16_t> words(count);
      GetBitmapBits(m_bitmap, static_cast<LONG>(count * 2), words.data());
      for (size_t i = 0; i < count; ++i) m_backData[i] = UnpackRgb565(words[i]);
    } else if (m_bytesPerPixel == 3) {
      // Packed B, G, R triples; the captured pixels get alpha 0 as the 16-bit ones do.
      std::vector<uint8_t> bytes(count * 3);
      GetBitmapBits(m_bitmap, static_cast<LONG>(count * 3), bytes.data());
      for (size_t i = 0; i < count; ++i) {
        m_backData[i] = bytes[3 * i] | (bytes[3 * i + 1] << 8) | (bytes[3 * i + 2] << 16);
      }
    } else if (m_backData != m_sharedBits) {
      GetBitmapBits(m_bitmap, static_cast<LONG>(count * 4), m_backData);
    }
  }
  // m_backBuffer.bytesPerPixel holds the device depth only while the capture runs.
  m_backBuffer.bytesPerPixel = 4;
}

void Screen::DrawIntoTarget(uint32_t* pixels, int32_t width, int32_t height) {
  // The target keeps the last frame's picture, so the screen draws each frame's changed areas
  // straight into it and holds no picture of its own.
  ReleaseMemoryBitmap();
  m_backPixels.clear();
  m_backPixels.shrink_to_fit();
  m_sharedBits = pixels;
  // Setting the count first makes Resize, which compares it with the view's pixel count, take the
  // target's pixels as the back buffer; with the memory DC released, a later frame on the other
  // path recreates its surfaces.
  m_sharedCount = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  if (width != m_view.width || height != m_view.height) {
    Resize(width, height);
    return;
  }
  // With the size unchanged only the pointers move; the background buffer stays.
  m_backData = pixels;
  m_backBuffer.pixels = pixels;
}

bool Screen::MayDrawIn(const LayerItem& item, const RECT& area) const {
  const EntityData* data = item.data;
  // A mirror is judged by the item it shows; a missing target leaves data null and the item is
  // then passed on, where DrawItem draws nothing for it.
  if (data != nullptr && data->kind == ENTITY_KIND_BOUNDPICTURE) {
    const auto* mirror = static_cast<const BoundPictureState*>(data->state);
    const LayerItem* target = mirror != nullptr && ValidLayer(mirror->targetLayer)
                                  ? m_layers[mirror->targetLayer].GetItem(mirror->targetHandle)
                                  : nullptr;
    data = target != nullptr ? target->data : nullptr;
  }
  // Dots and particles are placed by their own coordinates; they are cut to the area only.
  if (data == nullptr || (data->kind != BIT_SINGLE && data->kind != ENTITY_KIND_STRIP &&
                          data->kind != ENTITY_KIND_PLANE)) {
    return true;
  }
  // Pictures, strips and planes are skipped only when their reach misses the area.
  const RECT reach = ReachOf(*item.placement);
  RECT cut;
  return IntersectRect(&cut, &reach, &area) != 0;
}

void Screen::AdvanceForFrame(const LayerItem& item) {
  // The strips an item shows step on once for each time the whole-buffer drawing drew them.
  const EntityData* data = item.data;
  if (data == nullptr) return;
  // A mirror is followed one level to the item it shows.
  if (data->kind == ENTITY_KIND_BOUNDPICTURE) {
    const auto* mirror = static_cast<const BoundPictureState*>(data->state);
    if (mirror == nullptr || !ValidLayer(mirror->targetLayer)) return;
    const LayerItem* target = m_layers[mirror->targetLayer].GetItem(mirror->targetHandle);
    if (target == nullptr || target->data == nullptr) return;
    data = target->data;
  }
  if (data->kind != ENTITY_KIND_STRIP) return;
  auto* strip = static_cast<StripPlayState*>(data->state);
  if (strip != nullptr && (strip->flags & STRIP_FLAG_SCREEN_ADVANCES) != 0) strip->Advance(m_frameTime);
}

void Screen::DrawFrameInPlace() {
  const RECT view{0, 0, m_view.width, m_view.height};
  std::vector<RECT> areas;
  // Full redraw draws the whole view as one area; otherwise the dirty rectangles, cut to the view,
  // are made disjoint so that no pixel is drawn twice.
  if (m_fullRedraw != 0) {
    areas.push_back(view);
  } else {
    for (const RECT& r : m_dirtyRects) {
      RECT cut;
      if (IntersectRect(&cut, &r, &view)) AddDisjoint(areas, cut);
    }
  }
  std::array<std::vector<LayerItem>, SCREEN_LAYER_COUNT> items;
  // Items are collected once per layer for all areas, and the layer's frame list is cleared
  // straight away.
  for (int layer = 1; layer < SCREEN_LAYER_COUNT; ++layer) {
    ScreenLayer& l = m_layers[layer];
    if (m_fullRedraw) {
      l.CollectAllItems();
    } else {
      l.CollectDirtyItems(m_dirtyRects);
    }
    items[layer] = l.GetFrameList();
    l.ClearFrameList();
  }
  // Strips move on before anything is drawn, each as often as a frame drawn whole would move
  // it, so that an item drawn in several areas shows the same step in all of them.
  for (int layer = 1; layer < SCREEN_LAYER_COUNT; ++layer) {
    for (const LayerItem& item : items[layer]) AdvanceForFrame(item);
  }
  // Keeps DrawStrip from advancing strips again in each area; the flag is turned back on once
  // every area is drawn.
  m_advanceStrips = false;
  // Each area is drawn whole, background first and then the layers in order, with every draw
  // cut to it: the pixels outside the changed areas keep the picture already shown.
  for (const RECT& area : areas) {
    ClipSurface(m_backBuffer, area);
    // In window mode no background is drawn: the target's last picture stays under the layers.
    if (m_backgroundMode != BG_MODE_WINDOW) {
      if ((m_backgroundFlags & BG_FLAG_BUFFERED) != 0 && m_backgroundPixels.size() == m_backCount) {
        for (LONG y = area.top; y < area.bottom; ++y) {
          const size_t at = static_cast<size_t>(y) * static_cast<size_t>(m_view.width) + area.left;
          std::memcpy(m_backData + at, m_backgroundPixels.data() + at,
                      static_cast<size_t>(area.right - area.left) * 4);
        }
      } else {
        DrawBackground(m_backData, &area);
      }
    }
    for (int layer = 1; layer < SCREEN_LAYER_COUNT; ++layer) {
      for (const LayerItem& item : items[layer]) {
        if (MayDrawIn(item, area)) DrawItem(item);
      }
    }
  }
  // The clip is turned off so that whole-buffer drawing on the other path is not cut.
  m_backBuffer.clipped = false;
  m_advanceStrips = true;
}

// RenderFrame calls this for layers 1 upwards; the index is not checked here.
void Screen::DrawLayer(int layer) {
  ScreenLayer& l = m_layers[layer];
  if (m_fullRedraw) {
    l.CollectAllItems();
  } else {
    l.CollectDirtyItems(m_dirtyRects);
  }
  // The frame list is copied first: drawing an item never changes the layer, but the copy keeps
  // the walk independent of it.
  const std::vector<LayerItem> items = l.GetFrameList();
  for (const LayerItem& item : items) {
    DrawItem(item);
  }
  l.ClearFrameList();
}

void Screen::WriteBitmapBits(HBITMAP bitmap) {
  if (bitmap == nullptr || m_backCount == 0) {
    return;
  }
  const size_t count = m_backCount;
  // 16- and 24-bit devices get the pixels packed into their conversion buffers first.
  if (m_bytesPerPixel == 2 && m_pixels16.size() == count) {
    for (size_t i = 0; i < count; ++i) m_pixels16[i] = PackRgb565(m_backData[i]);
    SetBitmapBits(bitmap, static_cast<DWORD>(count * 2), m_pixels16.data());
  } else if (m_bytesPerPixel == 3 && m_pixels24.size() == count * 3) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = m_backData[i];
      m_pixels24[3 * i] = static_cast<uint8_t>(p);
      m_pixels24[3 * i + 1] = static_cast<uint8_t>(p >> 8);
      m_pixels24[3 * i + 2] = static_cast<uint8_t>(p >> 16);
    }
    SetBitmapBits(bitmap, static_cast<DWORD>(count * 3), m_pixels24.data());
  } else if (bitmap != m_bitmap || m_backData != m_sharedBits) {
    SetBitmapBits(bitmap, static_cast<DWORD>(count * 4), m_backData);
  }
}

// -1 when nothing changed, with the frame time stored all the same; 0 once a frame is drawn.
int Screen::RenderFrame(uint32_t time, HDC target) {
  m_frameTime = time;
  if (!HasDirty()) {
    return -1;
  }
  CollectDirtyRects();
  // The bitmap selected into the target decides which path the frame takes.
  HBITMAP targetBitmap = static_cast<HBITMAP>(GetCurrentObject(target, OBJ_BITMAP));
  BITMAP info{};
  const bool sized = targetBitmap != nullptr && GetObject(targetBitmap, sizeof(info), &info) != 0;
  uint32_t* direct = nullptr;
  if (sized && m_bytesPerPixel == 4) direct = DirectPixels(targetBitmap, info.bmWidth, info.bmHeight);
  if (direct != nullptr) {
    // The target is adopted again when it is another bitmap or has another size.
    if (direct != m_backData || info.bmWidth != m_view.width || info.bmHeight != m_view.height) {
      DrawIntoTarget(direct, info.bmWidth, info.bmHeight);
    }
    DrawFrameInPlace();
    m_drew = 1;
    return 0;
  }
  // A missing memory DC, as after the in-place path, or a target of another size rebuilds the
  // surfaces at the target's size.
  if (m_memoryDc == nullptr ||
      (sized && (info.bmWidth != m_view.width || info.bmHeight != m_view.height))) {
    RecreateSurfaces(target, sized ? info.bmWidth : m_view.width,
                     sized ? info.bmHeight : m_view.height);
  }
  if (m_backgroundMode == BG_MODE_WINDOW) {
    CaptureWindow(target);
  } else {
    PrepareBackBuffer();
  }
  for (int layer = 1; layer < SCREEN_LAYER_COUNT; ++layer) {
    DrawLayer(layer);
  }
  // In partial mode only the changed rectangles are copied to the target; in full mode the frame
  // is written straight into the target's bitmap.
  if (m_fullRedraw == 0) {
    WriteBitmapBits(m_bitmap);
    for (const RECT& r : m_dirtyRects) {
      BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, m_memoryDc, r.left, r.top,
             SRCCOPY);
    }
  } else {
    WriteBitmapBits(targetBitmap);
  }
  m_drew = 1;
  return 0;
}

int32_t Screen::AddItem(int layer, const char* name, uint32_t entityId, int32_t ignored,
                        EntityPlacement* placement, double alpha, int32_t visible,
                        EntityData* data) {
  // 0 for an invalid layer or a null placement; otherwise the layer's result.
  if (!ValidLayer(layer) || placement == nullptr) {
    return 0;
  }
  return m_layers[layer].AddItem(name, entityId, ignored, placement, alpha, visible, data);
}

void Screen::UpdateItem(int layer, int32_t handle, int32_t visibleMode, int32_t ignored,
                        double alpha) {
  if (ValidLayer(layer)) m_layers[layer].UpdateItem(handle, ignored, visibleMode, alpha);
}

void Screen::UpdateItemEx(int layer, int32_t handle, int32_t visibleMode, int32_t ignored,
                          double alpha, EntityPlacement* placement) {
  if (ValidLayer(layer) && placement != nullptr) {
    m_layers[layer].UpdateItemEx(handle, ignored, visibleMode, alpha, placement);
  }
}

void Screen::RemoveItem(int layer, int32_t handle) {
  if (ValidLayer(layer)) m_layers[layer].RemoveItem(handle);
}

int Screen::SetItemState(int layer, int32_t handle, int32_t flag) {
  return ValidLayer(layer) ? m_layers[layer].SetItemState(handle, flag) : 0;
}

uint32_t Screen::FindLayerItem(int layer, int32_t handle) const {
  return ValidLayer(layer) ? m_layers[layer].FindItem(handle) : 0;
}

// Focus is kept by layer 4 alone.
void Screen::PushFocus(int32_t handle) { m_layers[4].PushFocus(handle); }
void Screen::RemoveFocus(int32_t handle) { m_layers[4].RemoveFocus(handle); }
uint32_t Screen::GetFocus() const { return m_layers[4].GetFocus(); }

uint32_t Screen::HitTest(int32_t x, int32_t y) {
  // The top layer is asked first and the first nonzero id wins; layer 0 is never tested.
  for (int layer = 4; layer >= 1; --layer) {
    const uint32_t id = m_layers[layer].HitTest(x, y, m_images);
    if (id != 0) return id;
  }
  return 0;
}

void Screen::DrawItem(const LayerItem& item) {
  if (item.data == nullptr) {
    return;
  }
  const EntityData& data = *item.data;
  EntityPlacement& placement = *item.placement;
  // Kinds other than those below draw nothing.
  switch (data.kind) {
    case BIT_SINGLE: {
      const auto* state = static_cast<const PictureState*>(data.state);
      if (state == nullptr || state->resourceId == 0) return;
      // The picture is found by id at every draw; one that was unloaded draws nothing.
      const ImageRecord* image = FindImage(static_cast<uint32_t>(state->resourceId));
      if (image == nullptr) return;
      DrawEntityToBuffer(m_backBuffer, placement, *image, state->sourceX, state->sourceY,
                         state->width, state->height, item.alpha, state->backColor);
      break;
    }
    case ENTITY_KIND_STRIP:
      DrawStrip(m_backBuffer, static_cast<StripPlayState*>(data.state), placement, item.alpha);
      break;
    case ENTITY_KIND_GROUP:
      DrawGroup(m_backBuffer, placement, static_cast<const DotSetState*>(data.state), item.alpha);
      break;
    case ENTITY_KIND_BOUNDPICTURE: {
      const auto* mirror = static_cast<const BoundPictureState*>(data.state);
      if (mirror == nullptr || !ValidLayer(mirror->targetLayer)) return;
      const LayerItem* target = m_layers[mirror->targetLayer].GetItem(mirror->targetHandle);
      // A mirror shows one level: a target that is itself a mirror draws nothing.
      if (target == nullptr || target->data == nullptr ||
          target->data->kind == ENTITY_KIND_BOUNDPICTURE) {
        return;
      }
      // The mirror keeps its own placement and alpha and borrows only the target's data.
      LayerItem shown = item;
      shown.data = target->data;
      DrawItem(shown);
      break;
    }
    case ENTITY_KIND_PLANE:
      DrawPlane(m_backBuffer, placement, static_cast<const PlaneData*>(data.state), item.alpha);
      break;
    case ENTITY_KIND_PARTICLE:
      DrawParticleEmitter(m_backBuffer, placement,
                          static_cast<const ParticleEmitterState*>(data.state));
      break;
    default:
      break;
  }
}

void Screen::DrawStrip(const PixelSurface& buffer, StripPlayState* strip,
                       EntityPlacement& placement, double alpha) {
  if (strip == nullptr) return;
  // During DrawFrameInPlace m_advanceStrips is false, as the strip has already moved on in
  // AdvanceForFrame.
  if (m_advanceStrips && (strip->flags & STRIP_FLAG_SCREEN_ADVANCES) != 0) {
    strip->Advance(m_frameTime);
  }
  // A strip with id 0 still advances but draws nothing.
  if (strip->resourceId == 0) return;
  const ImageRecord* image = FindImage(static_cast<uint32_t>(strip->resourceId));
  if (image == nullptr) return;
  DrawEntityToBuffer(buffer, placement, *image, strip->sourceX, strip->sourceY, strip->frameWidth,
                     strip->frameHeight, alpha, DEFAULT_KEY_COLOR);
}

void Screen::DrawGroup(const PixelSurface& buffer, EntityPlacement& placement,
                       const DotSetState* dots, double alpha) {
  // The view's top-left in layer coordinates, sized as the buffer.
  RECT v;
  v.left = m_view.centreX - m_view.halfWidth;
  v.top = m_view.centreY - m_view.halfHeight;
  v.right = v.left + buffer.width;
  v.bottom = v.top + buffer.height;
  // The part of the buffer being drawn, in the layer's coordinates as the dots are.
  RECT a = SurfaceClip(buffer);
  OffsetRect(&a, v.left, v.top);
  // With the clip flag the dots are also cut to the placement's clip; no overlap draws nothing.
  if ((placement.flags & PLACEMENT_FLAG_CLIP) != 0) {
    RECT k;
    if (!IntersectRect(&k, &a, &placement.clip)) return;
    DrawPointList(buffer, v.left, v.top, k.left, k.top, k.right, k.bottom, dots, alpha);
    return;
  }
  DrawPointList(buffer, v.left, v.top, a.left, a.top, a.right, a.bottom, dots, alpha);
}

void Screen::DrawPlane(const PixelSurface& buffer, EntityPlacement& placement,
                       const PlaneData* plane, double alpha) {
  // Sizes above 0xffff would not fit the picture's 16-bit size fields.
  if (plane == nullptr || plane->pixels == nullptr || plane->width <= 0 || plane->height <= 0 ||
      plane->width > 0xffff || plane->height > 0xffff) {
    return;
  }
  // The plane's pixels described as a 32-bit picture with an alpha channel.
  ImageRecord scratch{};
  scratch.width = static_cast<uint16_t>(plane->width);
  scratch.height = static_cast<uint16_t>(plane->height);
  scratch.pixels = reinterpret_cast<uint8_t*>(plane->pixels);
  scratch.bufferSize = static_cast<uint32_t>(plane->width) * plane->height * 4;
  scratch.frameCount = 1;
  scratch.flags = IMGFLAG_ALPHA;
  DrawEntityToBuffer(buffer, placement, scratch, 0, 0, plane->width, plane->height, alpha,
                     plane->backColor);
}

void Screen::DrawParticleEmitter(const PixelSurface& buffer, EntityPlacement& placement,
                                 const ParticleEmitterState* emitter) {
  if (emitter == nullptr || emitter->pixels == nullptr || !ValidLayer(emitter->layer)) return;
  const RECT clip = SurfaceClip(buffer);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  const int32_t w = emitter->width;
  const int32_t h = emitter->height;
  const bool byAlpha = (emitter->imageFlags & IMGFLAG_ALPHA) != 0;
  for (const Particle* p = emitter->first; p != nullptr; p = p->next) {
    POINT at;
    // The particle's centre, taken back by half the image size with halves rounded up, turned from
    // the emitter's layer into buffer coordinates.
    LayerToScreen(&at, emitter->layer, p->originX + p->offsetX - (w + 1) / 2,
                  p->originY + p->offsetY - (h + 1) / 2);
    // Angles are truncated: 0.7 draws unrotated, -1.2 rotated.
    const bool turned = std::trunc(p->angle) != 0.0;
    // The image's alpha flag and whether the particle is turned pick one of four blits.
    if (byAlpha) {
      if (!turned) {
        BlitImageRgbaAlpha(buffer.pixels, at.x, at.y, buffer.width, buffer.height, clip,
                           emitter->pixels, 0, 0, w, h, w, h, p->alpha, DEFAULT_KEY_COLOR);
      } else {
        BlitImageRotatedRgbaAlpha(buffer.pixels, at.x, at.y, buffer.width, buffer.height, clip,
                                  emitter->pixels, 0, 0, w, h, w, h, p->angle, p->alpha,
                                  DEFAULT_KEY_COLOR);
      }
    } else if (!turned) {
      BlitImageRgba(buffer.pixels, at.x, at.y, buffer.width, buffer.height, clip, emitter->pixels,
                    0, 0, w, h, w, h, p->alpha, DEFAULT_KEY_COLOR);
    } else {
      BlitImageRotatedRgba(buffer.pixels, at.x, at.y, buffer.width, buffer.height, clip,
                           emitter->pixels, 0, 0, w, h, w, h, p->angle, p->alpha,
                           DEFAULT_KEY_COLOR);
    }
  }
}
