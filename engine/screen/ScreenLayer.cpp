/*
 * Keeps one layer's items and works out, for each frame, which of them need redrawing. Items live
 * in a map by handle. The visible, in-view ones that have data and a positive alpha are also
 * copied into a draw list, sorted by level and then by entity id. Each add, update, removal or
 * view change records placements in a dirty list. MergeDirtyRects turns that list into view
 * rectangles, and CollectDirtyItems then appends the draw-list entries that touch those
 * rectangles, or that are marked for redraw, to the frame list; it never clears that list itself.
 * A hit-test set and a focus stack, whose top sets a level floor, decide which items HitTest may
 * return.
 */
#include "engine/screen/ScreenLayer.h"

#include <cmath>

#include "engine/pictures/DrawDispatcher.h"
#include "engine/screen/Geometry.h"
#include "engine/pictures/PixelSurface.h"
#include "platform/base/RectUtil.h"

namespace {

// The item rectangle of the clip and dirty tests: one pixel larger than the drawn box.
RECT ItemRect(const EntityPlacement& p) {
  // Rounds the half size up and spans width + 1 pixels. Example: viewX 50 and width 9 give left 45
  // and right 55; width 10 gives left 45 and right 56.
  RECT r;
  r.left = p.viewX - (p.width + 1) / 2;
  r.top = p.viewY - (p.height + 1) / 2;
  r.right = r.left + p.width + 1;
  r.bottom = r.top + p.height + 1;
  return r;
}

// Whether the rotated placement meets the rectangle k: an edge of the turned box crosses an edge
// of k, or the centre lies in k, or k's centre turned back lies in the box.
bool RotatedMeets(const EntityPlacement& p, const RECT& k) {
  const int32_t x = p.viewX;
  const int32_t y = p.viewY;
  const int32_t hw = (p.width + 1) / 2;
  const int32_t hh = (p.height + 1) / 2;
  PointD q[4];
  // The four corners of the unrotated box, turned about the item's own centre by its angle.
  RotatePointD(&q[0], x - hw, y - hh, x, y, p.angle, 1);
  RotatePointD(&q[1], x - hw, y + hh, x, y, p.angle, 1);
  RotatePointD(&q[2], x + hw, y + hh, x, y, p.angle, 1);
  RotatePointD(&q[3], x + hw, y - hh, x, y, p.angle, 1);
  const PointD c[4] = {{static_cast<double>(k.left), static_cast<double>(k.top)},
                       {static_cast<double>(k.left), static_cast<double>(k.bottom)},
                       {static_cast<double>(k.right), static_cast<double>(k.bottom)},
                       {static_cast<double>(k.right), static_cast<double>(k.top)}};
  // Tests each of the four box edges against each of the four edges of k, 16 tests in all. This
  // only catches outlines that cross, so the two containment tests below are still needed.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (SegmentsIntersect(q[i], q[(i + 1) % 4], c[j], c[(j + 1) % 4], nullptr) != 0) {
        return true;
      }
    }
  }
  // Covers a box lying wholly inside k, where no edges cross.
  if (PtInRect(&k, POINT{x, y})) {
    return true;
  }
  // Covers k lying wholly inside the box: k's centre is taken into the box's unturned frame and
  // tested against the one-pixel-larger ItemRect.
  const POINT kc = RotatePoint((k.left + 1 + k.right) / 2, (k.top + 1 + k.bottom) / 2, x, y,
                               p.angle, 0);
  const RECT r = ItemRect(p);
  return PtInRect(&r, kc) != 0;
}

// Maps a coordinate of the drawn box (0 .. drawn - 1) to the source the drawing took it from,
// with the nearest-pixel rule of the picture scaling.
int32_t MapToSource(int32_t u, int32_t drawn, int32_t source) {
  if (drawn == source) return u;
  // A 10-bit fixed-point step. Example: drawn 200 and source 100 give a step of 512, so u 199 maps
  // to (199 × 512) >> 10 = 99. The clamp keeps rounding inside 0 .. source - 1.
  const int64_t step = (static_cast<int64_t>(source) * 1024) / drawn;
  const int64_t col = (u * step) >> 10;
  return static_cast<int32_t>(col < source - 1 ? col : source - 1);
}

}  // namespace

ScreenLayer::ScreenLayer() = default;

void ScreenLayer::SetView(const ViewInfo& view) {
  m_halfWidth = view.halfWidth;
  m_halfHeight = view.halfHeight;
  m_centreX = view.centreX;
  m_centreY = view.centreY;
  m_viewWidth = view.width;
  m_viewHeight = view.height;
  // The view radius is the rounded half-diagonal, for example 400 for half sizes 320 and 240. The
  // in-view test of rotated items uses it.
  if (m_halfWidth <= 0 || m_halfHeight <= 0) {
    m_viewRadius = 0;
  } else {
    const double hw = m_halfWidth;
    const double hh = m_halfHeight;
    m_viewRadius = static_cast<int32_t>(std::sqrt(hw * hw + hh * hh) + 0.5);
  }
  // Any view change rebuilds the draw list and the dirty list from every item.
  RecomputeView();
}

// Keeps the sizes and the radius from the last SetView and moves only the centre.
void ScreenLayer::SetViewCentre(const ViewInfo& view) {
  m_centreX = view.centreX;
  m_centreY = view.centreY;
  RecomputeView();
}

void ScreenLayer::SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  m_bounds = RECT{left, top, right, bottom};
}

RECT ScreenLayer::ClipToScreen(const EntityPlacement& p) const {
  // The clip rectangle is kept in layer coordinates, the same system as the drawing uses, so
  // that the view test, the dirty areas and the drawing agree on a scrolled layer too.
  RECT k = p.clip;
  // Shifts the clip by the same offset TestInView uses for viewX, so the clip and the item's view
  // position share one system.
  OffsetRect(&k, m_halfWidth - m_centreX, m_halfHeight - m_centreY);
  return k;
}

int ScreenLayer::TestInView(EntityPlacement& p) const {
  // Writes the item's view position into the placement as a side effect. The differences are taken
  // in 64 bits so that the squares below cannot overflow.
  const int64_t dx = static_cast<int64_t>(p.x) - m_centreX;
  const int64_t dy = static_cast<int64_t>(p.y) - m_centreY;
  p.viewX = static_cast<int32_t>(m_halfWidth + dx);
  p.viewY = static_cast<int32_t>(m_halfHeight + dy);
  bool inView;
  if (p.angle == 0.0) {
    // Unrotated items use their half box against the view rectangle 0 .. width. Example: with
    // width 10, viewX -6 gives a right edge of -1 and the item counts as out.
    inView = !(p.viewX + (p.width + 1) / 2 < 0 || p.viewX - (p.width + 1) / 2 >= m_viewWidth ||
               p.viewY + (p.height + 1) / 2 < 0 || p.viewY - (p.height + 1) / 2 >= m_viewHeight);
  } else {
    // Rotated items use a circle test: the item's radius plus the view's half-diagonal against the
    // distance between the two centres.
    const int64_t reach = static_cast<int64_t>(p.radius) + m_viewRadius;
    inView = dx * dx + dy * dy < reach * reach;
  }
  if (inView && (p.flags & PLACEMENT_FLAG_CLIP) != 0) {
    const RECT k = ClipToScreen(p);
    if (p.angle == 0.0) {
      const RECT r = ItemRect(p);
      RECT cut;
      inView = IntersectRect(&cut, &r, &k) != 0;
    } else {
      inView = RotatedMeets(p, k);
    }
  }
  return inView ? 1 : 0;
}

void ScreenLayer::SetInViewFlags(EntityPlacement* p, int inView) const {
  if (inView) {
    p->flags |= PLACEMENT_FLAG_IN_VIEW;
  } else {
    p->flags &= ~PLACEMENT_FLAG_IN_VIEW;
  }
}

void ScreenLayer::InsertDrawOrder(const LayerItem& item) {
  // Entries without data, or whose alpha is zero, negative or NaN, never enter the draw list, even
  // though the caller may still add a dirty area for them.
  if (item.data == nullptr || !(item.alpha > 0.0)) {
    return;
  }
  const int32_t level = item.placement->level;
  auto it = m_drawList.begin();
  for (; it != m_drawList.end(); ++it) {
    const int32_t otherLevel = it->placement->level;
    // The new item goes after every entry with a lower level, or with the same level and an entity
    // id no higher than its own. Equal keys therefore keep their order of insertion. The level is
    // read through the live placement pointer.
    if (otherLevel > level || (otherLevel == level && it->entityId > item.entityId)) {
      break;
    }
  }
  m_drawList.insert(it, item);
}

void ScreenLayer::RemoveDrawOrder(int32_t handle) {
  for (auto it = m_drawList.begin(); it != m_drawList.end(); ++it) {
    if (it->handle == handle) {
      m_drawList.erase(it);
      return;
    }
  }
}

int32_t ScreenLayer::AddItem(const char* name, uint32_t entityId, int32_t ignored,
                             EntityPlacement* placement, double alpha, int32_t visible,
                             EntityData* data) {
  // Handles only count up, so each handle is unique and RemoveDrawOrder can stop at the first
  // match.
  const int32_t handle = m_nextHandle++;
  const int inView = TestInView(*placement);
  LayerItem item{};
  item.handle = handle;
  item.entityId = entityId;
  // The copy is taken after TestInView has filled in viewX and viewY, but before the in-view flag
  // is set. The next-but-one step refreshes its flags for that reason.
  item.placementCopy = *placement;
  item.placement = placement;
  item.visible = visible;
  item.inView = inView;
  item.redrawNow = 0;
  item.alpha = alpha;
  item.data = data;
  SetInViewFlags(placement, inView);
  item.placementCopy.flags = placement->flags;
  m_items[handle] = item;
  if (inView && visible) {
    InsertDrawOrder(item);
    AddDirtyPlacement(item.placementCopy);
  }
  return handle;
}

void ScreenLayer::UpdateItemEx(int32_t handle, int32_t ignored, int32_t mode, double alpha,
                               EntityPlacement* placement) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) {
    return;
  }
  LayerItem& item = found->second;
  const int inView = TestInView(*placement);
  // Mode 1 shows the item, mode 0 hides it, and any other value keeps its visibility.
  const int32_t newVisible = mode == 1 ? 1 : (mode == 0 ? 0 : item.visible);
  const bool wasDrawn = item.inView && item.visible;
  if (wasDrawn) {
    // Dirties both the old position, from the stored copy, and the new one, so the vacated area
    // and the new area are both repainted.
    AddDirtyPlacement(item.placementCopy);
  }
  if (inView && newVisible) {
    AddDirtyPlacement(*placement);
  }
  if (wasDrawn) {
    // The entry is removed and inserted again because the level, and so the sort position, may
    // have changed.
    RemoveDrawOrder(handle);
  }
  item.visible = newVisible;
  item.inView = inView;
  item.placement = placement;
  SetInViewFlags(placement, inView);
  item.placementCopy = *placement;
  item.alpha = alpha;
  if (inView && newVisible) {
    InsertDrawOrder(item);
  }
  // For the focused item, the hit floor follows its new level. Hiding the item with mode 0 also
  // passes focus down the stack.
  if (handle == m_focusHandle) {
    m_hitFloor = item.placement->level - 1;
    if (mode == 0) {
      RemoveFocus(handle);
    }
  }
}

void ScreenLayer::UpdateItem(int32_t handle, int32_t ignored, int32_t mode, double alpha) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) {
    return;
  }
  LayerItem& item = found->second;
  const int32_t newVisible = mode == 1 ? 1 : (mode == 0 ? 0 : item.visible);
  // The placement is not tested against the view again, so inView stays as the last test left it.
  // The stored copy is dirtied whenever the item was shown or is becoming shown.
  if (item.inView && (item.visible || newVisible)) {
    AddDirtyPlacement(item.placementCopy);
  }
  if (item.inView && item.visible) {
    RemoveDrawOrder(handle);
  }
  item.visible = newVisible;
  item.alpha = alpha;
  if (item.inView && newVisible) {
    // Reinserting also carries the new alpha into the draw-list copy, which is what the drawing
    // reads.
    InsertDrawOrder(item);
  }
  if (handle == m_focusHandle) {
    m_hitFloor = item.placement->level - 1;
    if (mode == 0) {
      RemoveFocus(handle);
    }
  }
}

void ScreenLayer::RemoveItem(int32_t handle) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) {
    return;
  }
  if (found->second.inView && found->second.visible) {
    // The dirty area here comes from the live placement, not from the stored copy.
    AddDirtyPlacement(*found->second.placement);
    RemoveDrawOrder(handle);
  }
  m_items.erase(found);
  m_hitTestSet.erase(handle);
  RemoveFocus(handle);
}

LayerItem* ScreenLayer::GetItem(int32_t handle) {
  auto found = m_items.find(handle);
  return found == m_items.end() ? nullptr : &found->second;
}

const LayerItem* ScreenLayer::GetItem(int32_t handle) const {
  auto found = m_items.find(handle);
  return found == m_items.end() ? nullptr : &found->second;
}

uint32_t ScreenLayer::FindItem(int32_t handle) const {
  auto found = m_items.find(handle);
  return found == m_items.end() ? 0 : found->second.entityId;
}

int ScreenLayer::SetItemState(int32_t handle, int32_t flag) {
  if (flag == 0) {
    // Taking an item out of hit testing also drops focus and the floor if it held focus, but
    // leaves the focus stack as it is. Flag 0 succeeds even for an unknown handle.
    m_hitTestSet.erase(handle);
    if (handle == m_focusHandle) {
      m_focusHandle = 0;
      m_hitFloor = 0;
    }
    return 1;
  }
  if (m_items.find(handle) == m_items.end()) {
    return 0;
  }
  m_hitTestSet.insert(handle);
  return 1;
}

void ScreenLayer::MarkForRedraw(int32_t handle) {
  if (m_items.find(handle) == m_items.end()) {
    return;
  }
  // Only the draw-list copy is marked, so hidden or out-of-view items are ignored.
  // CollectDirtyItems takes the marked entry whatever the dirty rectangles are.
  for (LayerItem& entry : m_drawList) {
    if (entry.handle == handle) {
      entry.redrawNow = 1;
      return;
    }
  }
}

void ScreenLayer::PushFocus(int32_t handle) {
  // Handle 0 clears the whole stack. Pushing the handle that already has focus, or an unknown
  // handle, does nothing.
  if (handle == 0) {
    m_focusStack.clear();
    m_focusHandle = 0;
    m_hitFloor = 0;
    return;
  }
  auto found = m_items.find(handle);
  if (handle == m_focusHandle || found == m_items.end()) {
    return;
  }
  // Removing the handle first keeps it in the stack only once, so pushing it again moves it to the
  // top.
  RemoveFocus(handle);
  m_focusStack.push_back(handle);
  m_focusHandle = handle;
  // A floor of level - 1 lets HitTest accept only items at the focused level or above.
  m_hitFloor = found->second.placement->level - 1;
}

void ScreenLayer::RemoveFocus(int32_t handle) {
  for (auto it = m_focusStack.begin(); it != m_focusStack.end(); ++it) {
    if (*it == handle) {
      m_focusStack.erase(it);
      break;
    }
  }
  if (handle != m_focusHandle) {
    return;
  }
  if (m_focusStack.empty()) {
    m_focusHandle = 0;
    m_hitFloor = 0;
    return;
  }
  // The new top of the stack takes focus. If its item has since been removed, focus clears but the
  // stack keeps the stale handle.
  auto top = m_items.find(m_focusStack.back());
  if (top == m_items.end()) {
    m_focusHandle = 0;
    m_hitFloor = 0;
    return;
  }
  m_focusHandle = top->first;
  m_hitFloor = top->second.placement->level - 1;
}

uint32_t ScreenLayer::GetFocus() const {
  if (m_focusHandle == 0) {
    return 0;
  }
  return FindItem(m_focusHandle);
}

uint32_t ScreenLayer::HitTest(int32_t x, int32_t y, ImageSource* images) {
  // Turns the view point into layer coordinates, the same system as the placements' x and y.
  const int32_t sx = x + m_centreX - m_halfWidth;
  const int32_t sy = y + m_centreY - m_halfHeight;
  uint32_t best = 0;
  int32_t floor = m_hitFloor;
  for (int32_t handle : m_hitTestSet) {
    auto found = m_items.find(handle);
    if (found == m_items.end()) {
      continue;
    }
    const LayerItem& item = found->second;
    if (!item.visible || !item.inView) {
      continue;
    }
    const EntityPlacement& p = *item.placement;
    PointD pt{static_cast<double>(sx), static_cast<double>(sy)};
    if (p.angle != 0.0) {
      // Rotates the point into the item's unturned frame, so that a plain box test can follow.
      RotatePointD(&pt, sx, sy, p.x, p.y, p.angle, 0);
    }
    // The half sizes come from integer division and the comparisons are strict. Example: x 100 and
    // width 10 accept only 95 < x < 105.
    const double hw = (p.width + 1) / 2;
    const double hh = (p.height + 1) / 2;
    if (!(p.x - hw < pt.x && pt.x < p.x + hw && p.y - hh < pt.y && pt.y < p.y + hh)) {
      continue;
    }
    // The level is compared as unsigned against a floor that rises to each accepted level. The
    // result is the highest-level hit above the floor; between equal levels, the one met first in
    // the set wins.
    if (!(static_cast<uint32_t>(p.level) > static_cast<uint32_t>(floor))) {
      continue;
    }
    if ((p.flags & PLACEMENT_FLAG_PIXEL_HIT) != 0 && !HitTestPixel(sx, sy, item, images)) {
      continue;
    }
    best = item.entityId;
    floor = p.level;
  }
  return best;
}

int ScreenLayer::HitTestPixel(int32_t sx, int32_t sy, const LayerItem& item,
                              ImageSource* images) const {
  if (item.data == nullptr) {
    return 0;
  }
  const EntityPlacement& p = *item.placement;
  if (p.angle != 0.0) {
    const POINT r = RotatePoint(sx, sy, p.x, p.y, p.angle, 0);
    sx = r.x;
    sy = r.y;
  }
  // (u, v) is the point inside the drawn box; it must lie inside it to be looked up at all.
  const int64_t u = static_cast<int64_t>(sx) - p.x + (p.width + 1) / 2;
  const int64_t v = static_cast<int64_t>(sy) - p.y + (p.height + 1) / 2;
  if (u < 0 || v < 0 || u >= p.width || v >= p.height) {
    return 0;
  }
  const EntityData& data = *item.data;
  if (data.kind == BIT_SINGLE) {
    const auto* state = static_cast<const PictureState*>(data.state);
    if (state == nullptr || images == nullptr || state->resourceId == 0) {
      return 0;
    }
    const ImageRecord* image = images->GetImage(static_cast<uint32_t>(state->resourceId));
    if (image == nullptr || image->pixels == nullptr || state->width <= 0 ||
        state->height <= 0) {
      return 0;
    }
    // The same mapping the drawing uses: the picture's source rectangle scaled to the box.
    const int64_t px = state->sourceX + MapToSource(static_cast<int32_t>(u), p.width, state->width);
    const int64_t py =
        state->sourceY + MapToSource(static_cast<int32_t>(v), p.height, state->height);
    // Pictures with several frames are stacked vertically, so row indices run over all the frames.
    const int64_t total =
        image->frameCount > 1 ? static_cast<int64_t>(image->height) * image->frameCount
                              : image->height;
    if (px < 0 || py < 0 || px >= image->width || py >= total) {
      return 0;
    }
    const int bpp = BytesPerPixel(*image);
    const uint64_t index = static_cast<uint64_t>(py) * image->width + static_cast<uint64_t>(px);
    // Refuses any pixel whose bytes would run past the image buffer.
    if ((index + 1) * bpp > image->bufferSize) {
      return 0;
    }
    const uint8_t* pixel = image->pixels + index * bpp;
    if (bpp == 4) {
      // 4-byte pixels are opaque when their fourth byte is nonzero. Other depths are compared with
      // the transparent value, and a 2-byte pixel whose second byte is zero also counts as empty.
      return pixel[3] != 0 ? 1 : 0;
    }
    if (pixel[0] == image->transparent) {
      return 0;
    }
    return (bpp == 2 && pixel[1] == 0) ? 0 : 1;
  }
  if (data.kind == ENTITY_KIND_PLANE) {
    const auto* plane = static_cast<const PlaneData*>(data.state);
    if (plane == nullptr || plane->pixels == nullptr || plane->width <= 0 ||
        plane->height <= 0) {
      return 0;
    }
    const int64_t px = MapToSource(static_cast<int32_t>(u), p.width, plane->width);
    const int64_t py = MapToSource(static_cast<int32_t>(v), p.height, plane->height);
    // Plane pixels are hit when their top 8 bits are nonzero.
    return (plane->pixels[py * plane->width + px] >> 24) != 0 ? 1 : 0;
  }
  return 0;
}

void ScreenLayer::ScreenToLayer(POINT* out, int32_t x, int32_t y) const {
  // The inverse of LayerToScreen. Example: half width 320 and centre 1000 take screen x 0 to layer
  // x 680.
  out->x = x + m_centreX - m_halfWidth;
  out->y = y + m_centreY - m_halfHeight;
}

void ScreenLayer::LayerToScreen(POINT* out, int32_t x, int32_t y) const {
  out->x = x + m_halfWidth - m_centreX;
  out->y = y + m_halfHeight - m_centreY;
}

int ScreenLayer::LayerRectToScreen(RECT* r) const {
  // Rejects a rectangle wholly outside the view, with the test done in layer coordinates.
  // Otherwise it moves the rectangle into view coordinates and clamps it to 0 .. view size.
  if (r->right < m_centreX - m_halfWidth || r->left > m_centreX + m_halfWidth ||
      r->top > m_centreY + m_halfHeight || r->bottom < m_centreY - m_halfHeight) {
    return 0;
  }
  OffsetRect(r, m_halfWidth - m_centreX, m_halfHeight - m_centreY);
  if (r->right > m_viewWidth) r->right = m_viewWidth;
  if (r->left < 0) r->left = 0;
  if (r->top < 0) r->top = 0;
  if (r->bottom > m_viewHeight) r->bottom = m_viewHeight;
  return 1;
}

int ScreenLayer::HasDirty() const { return m_dirtyList.empty() ? 0 : 1; }

void ScreenLayer::AddDirtyPlacement(const EntityPlacement& placement) {
  m_dirtyList.push_back(placement);
}

// Takes the placement by value, so filling in a missing radius leaves the caller's copy unchanged.
RECT ScreenLayer::DirtyRectOf(EntityPlacement p) const {
  RECT r;
  if (p.angle != 0.0) {
    if (p.radius < 1) {
      p.radius = BoundingRadius(p.width, p.height);
    }
    // Rotated items dirty a square of their radius around the centre.
    r = RECT{p.viewX - p.radius, p.viewY - p.radius, p.viewX + p.radius, p.viewY + p.radius};
  } else {
    r.left = p.viewX - (p.width + 1) / 2;
    r.top = p.viewY - (p.height + 1) / 2;
    // Unrotated items dirty exactly the drawn box, one pixel smaller than ItemRect.
    r.right = r.left + p.width;
    r.bottom = r.top + p.height;
  }
  if ((p.flags & PLACEMENT_FLAG_CLIP) != 0) {
    // The copy's own view position tells where its layer put it at the time.
    RECT k = p.clip;
    // viewX - x is the layer offset in force when this copy was recorded. A clip that misses the
    // item leaves an empty rectangle.
    OffsetRect(&k, p.viewX - p.x - m_bounds.left, p.viewY - p.y - m_bounds.top);
    RECT cut;
    IntersectRect(&cut, &r, &k);
    r = cut;
  }
  return r;
}

void ScreenLayer::MergeDirtyRects(std::vector<RECT>& rects) {
  for (const EntityPlacement& placement : m_dirtyList) {
    const RECT r = DirtyRectOf(placement);
    bool merged = false;
    for (RECT& e : rects) {
      RECT u;
      if (!UnionRect(&u, &r, &e)) {
        continue;
      }
      // If r covers e, r replaces e. If e covers r, r is dropped. If the two share both vertical
      // edges or both horizontal edges, e grows to their union, gap included: {0,0,10,10} and
      // {0,20,10,30} become {0,0,10,30}. Rectangles already in the vector are never merged with
      // one another.
      if (EqualRect(&u, &r)) {
        e = r;
      } else if (EqualRect(&u, &e)) {
        // e already covers r.
      } else if ((r.left == e.left && r.right == e.right) ||
                 (r.top == e.top && r.bottom == e.bottom)) {
        e = u;
      } else {
        continue;
      }
      merged = true;
      break;
    }
    if (!merged) {
      // Appends to whatever rectangles the caller passed in, so several layers can share one
      // vector.
      rects.push_back(r);
    }
  }
  m_dirtyList.clear();
}

void ScreenLayer::CollectDirtyItems(const std::vector<RECT>& rects) {
  for (LayerItem& entry : m_drawList) {
    // A marked entry is taken whatever the dirty rectangles are, and its mark is reset.
    if (entry.redrawNow) {
      entry.redrawNow = 0;
      m_frameList.push_back(entry);
      continue;
    }
    const EntityPlacement& p = *entry.placement;
    // The one-pixel-larger ItemRect also pulls in items that only touch the edge of a dirty
    // rectangle. The break adds each entry at most once.
    const RECT r = ItemRect(p);
    for (const RECT& d : rects) {
      bool touches;
      if (p.angle == 0.0) {
        RECT cut;
        touches = IntersectRect(&cut, &r, &d) != 0;
      } else {
        touches = RotatedMeets(p, d);
      }
      if (touches) {
        m_frameList.push_back(entry);
        break;
      }
    }
  }
}

void ScreenLayer::CollectAllItems() {
  m_frameList.clear();
  for (LayerItem& entry : m_drawList) {
    entry.redrawNow = 0;
    m_frameList.push_back(entry);
  }
}

void ScreenLayer::ClearFrameList() { m_frameList.clear(); }

void ScreenLayer::RecomputeView() {
  // Dirty placements recorded before the view change are dropped, as are redraw marks, because the
  // draw list is rebuilt from the map's copies.
  m_drawList.clear();
  m_dirtyList.clear();
  for (auto& [handle, item] : m_items) {
    const int inView = TestInView(*item.placement);
    item.inView = inView;
    SetInViewFlags(item.placement, inView);
    if (!inView) {
      continue;
    }
    item.placementCopy = *item.placement;
    if (item.visible) {
      InsertDrawOrder(item);
    }
    // Every in-view item is dirtied, hidden or not.
    AddDirtyPlacement(*item.placement);
  }
}
