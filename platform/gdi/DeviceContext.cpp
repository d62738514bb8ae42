// Device contexts: creation over bitmaps and surfaces, their state (colours, modes, origins),
// SelectObject, SaveDC/RestoreDC, clipping, the region handles, and the device capabilities.
#include <algorithm>
#include <mutex>

#include "platform/base/WinError.h"
#include "platform/gdi/DcInternal.h"

namespace gdi {

namespace {
std::mutex g_screenMutex;
SIZE g_screen{1024, 768};

// Counts a new selection on the incoming object and releases the outgoing one through Deselected,
// which may carry out a deferred DeleteObject. Stock objects are never counted. When the same
// object is reselected nothing changes, so its count neither grows nor drops.
void Select(GdiObject* oldObj, GdiObject* newObj) {
  if (oldObj == newObj) return;
  if (newObj && !newObj->m_stock) ++newObj->m_selectCount;
  Deselected(oldObj);
}

// The state every new DC starts with: stock black pen, stock white brush and the system font. The
// font entry is null when no stock font maker has been set.
DcState DefaultState() {
  DcState s;
  s.pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
  s.brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
  s.font = StockObject(SYSTEM_FONT);
  return s;
}

// Swaps in a whole state, such as a restored SaveDC level or the empty state DeleteDC uses. The
// selection bookkeeping runs while `cur` still holds the old objects, so they stay alive through
// Deselected until the move below drops them.
void TakeState(DeviceContext& dc, DcState&& next) {
  DcState& cur = dc.m_state;
  Select(cur.pen.get(), next.pen.get());
  Select(cur.brush.get(), next.brush.get());
  Select(cur.font.get(), next.font.get());
  // A bitmap records the one DC that holds it instead of a selection count; stock bitmaps keep no
  // owner, so any number of DCs may hold them.
  if (cur.bitmap != next.bitmap) {
    if (cur.bitmap && !cur.bitmap->m_stock) cur.bitmap->m_selectedIn = nullptr;
    if (next.bitmap && !next.bitmap->m_stock) next.bitmap->m_selectedIn = static_cast<HDC>(dc.m_handle);
  }
  cur = std::move(next);
}

// The state is filled in directly, without Select, before the handle exists. The clip is computed
// only afterwards, so a new DC starts with the whole surface (or the visible region) as its
// effective clip.
HDC NewDc(std::shared_ptr<DeviceContext> dc) {
  DcState s = DefaultState();
  if (dc->m_isMemory) s.bitmap = StockBitmap();
  dc->m_state = std::move(s);
  HDC h = static_cast<HDC>(AllocHandle(dc));
  dc->UpdateClip();
  return h;
}

}  // namespace

// Non-positive sizes are ignored, leaving the previous size (1024 x 768 until set).
void SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> lock(g_screenMutex);
  if (width > 0 && height > 0) g_screen = SIZE{width, height};
}

SIZE GetScreenSize() {
  std::lock_guard<std::mutex> lock(g_screenMutex);
  return g_screen;
}

// Accepts both window DCs (OBJ_DC) and memory DCs (OBJ_MEMDC); any other object type yields null.
std::shared_ptr<DeviceContext> LookupDc(HDC h) {
  auto obj = Lookup(h);
  if (!obj || (obj->Type() != OBJ_DC && obj->Type() != OBJ_MEMDC)) return nullptr;
  // The reference found is handed on, not copied: every blit looks up two DCs.
  return std::static_pointer_cast<DeviceContext>(std::move(obj));
}

// A memory DC draws into its selected bitmap's surface, so swapping bitmaps swaps surfaces. For a
// deferred DC, the maker is moved out and cleared before it runs, so it runs at most once; if it
// returns null, later calls give null without retrying.
Surface* DeviceContext::GetSurface() const {
  if (m_isMemory) return m_state.bitmap ? &m_state.bitmap->m_surface : nullptr;
  if (!m_windowSurface && m_makeSurface) {
    auto make = std::move(m_makeSurface);
    m_makeSurface = nullptr;
    m_windowSurface = make();
  }
  return m_windowSurface.get();
}

// For a deferred DC whose surface is not made yet, the size comes from m_deferredSize, because
// calling GetSurface here would force the surface into existence. Example: an 800 x 600 surface,
// no visible region, origin (10, 20) and a program clip of device (0, 0, 100, 100) give an
// effective clip of (10, 20, 110, 120).
void DeviceContext::UpdateClip() {
  SIZE size{0, 0};
  if (!m_windowSurface && m_makeSurface) {
    size = m_deferredSize;
  } else if (Surface* s = GetSurface(); s && s->Valid()) {
    size = SIZE{s->Width(), s->Height()};
  }
  // No surface, an invalid one, or a zero size leaves an empty effective clip, so every drawing
  // call through this DC paints nothing.
  if (size.cx <= 0 || size.cy <= 0) {
    m_effectiveClip.SetEmpty();
    return;
  }
  Region base(RECT{0, 0, size.cx, size.cy});
  if (m_visible) base = Region::Combine(base, *m_visible, RGN_AND);
  if (m_state.clip) {
    // The program's clip is in device coordinates; a copy is shifted by the DC origin into surface
    // coordinates so the stored clip keeps its device values.
    Region c = *m_state.clip;
    c.Offset(m_origin.x, m_origin.y);
    base = Region::Combine(base, c, RGN_AND);
  }
  m_effectiveClip = std::move(base);
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin,
                    std::shared_ptr<Region> visible) {
  auto dc = std::make_shared<DeviceContext>(OBJ_DC);
  dc->m_isMemory = false;
  dc->m_windowSurface = std::move(surface);
  dc->m_origin = origin;
  dc->m_visible = std::move(visible);
  return NewDc(dc);
}

HDC CreateDeferredSurfaceDC(SIZE size, std::function<std::shared_ptr<Surface>()> make) {
  auto dc = std::make_shared<DeviceContext>(OBJ_DC);
  dc->m_isMemory = false;
  dc->m_deferredSize = size;
  dc->m_makeSurface = std::move(make);
  return NewDc(dc);
}

// A bad handle or a memory DC is ignored. Otherwise the clip is recomputed at once, so drawing
// after the window moves uses the new origin and visible region.
void SetSurfaceDCVisible(HDC h, POINT origin, std::shared_ptr<Region> visible) {
  auto dc = LookupDc(h);
  if (!dc || dc->m_isMemory) return;
  dc->m_origin = origin;
  dc->m_visible = std::move(visible);
  dc->UpdateClip();
}

}  // namespace gdi

using namespace gdi;

// The reference DC, when given, is only checked for validity; nothing is taken from it. The new
// memory DC starts with the stock bitmap selected.
HDC CreateCompatibleDC(HDC h) {
  if (h && !LookupDc(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = std::make_shared<DeviceContext>(OBJ_MEMDC);
  dc->m_isMemory = true;
  return NewDc(dc);
}

// Taking an empty state releases the pen, brush and font selections and frees the bitmap for other
// DCs, so pending deletions can complete. Saved levels hold objects without counting them and are
// simply dropped.
BOOL DeleteDC(HDC h) {
  auto dc = LookupDc(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DcState empty;
  TakeState(*dc, std::move(empty));
  dc->m_saved.clear();
  FreeHandle(h);
  return TRUE;
}

int SaveDC(HDC h) {
  auto dc = LookupDc(h);
  if (!dc) return 0;
  // The clip region is copied, so the saved level and the live state never share one Region.
  DcState copy = dc->m_state;
  if (copy.clip) copy.clip = std::make_shared<Region>(*copy.clip);
  dc->m_saved.push_back(std::move(copy));
  // The return value is the new depth, counting from 1, which RestoreDC accepts as a level.
  return int(dc->m_saved.size());
}

BOOL RestoreDC(HDC h, int saved) {
  auto dc = LookupDc(h);
  if (!dc) return FALSE;
  int depth = int(dc->m_saved.size());
  // A negative value counts back from the most recent save; a positive one names a level.
  int level = saved < 0 ? depth + 1 + saved : saved;
  if (level < 1 || level > depth) return FALSE;
  // The level is moved out before resize destroys it.
  DcState state = std::move(dc->m_saved[size_t(level - 1)]);
  dc->m_saved.resize(size_t(level - 1));
  TakeState(*dc, std::move(state));
  // The restored clip, or the restored bitmap of a memory DC, may differ, so the effective clip is
  // recomputed.
  dc->UpdateClip();
  return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ objHandle) {
  auto dc = LookupDc(h);
  auto obj = Lookup(objHandle);
  if (!dc || !obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcState& s = dc->m_state;
  switch (obj->Type()) {
    case OBJ_PEN: {
      auto old = s.pen;
      // The count is adjusted before the assignment; `old` keeps the previous object alive through
      // Deselected.
      Select(old.get(), obj.get());
      s.pen = std::static_pointer_cast<PenObject>(obj);
      return old ? old->m_handle : nullptr;
    }
    case OBJ_BRUSH: {
      auto old = s.brush;
      Select(old.get(), obj.get());
      s.brush = std::static_pointer_cast<BrushObject>(obj);
      return old ? old->m_handle : nullptr;
    }
    case OBJ_FONT: {
      auto old = s.font;
      Select(old.get(), obj.get());
      s.font = obj;
      return old ? old->m_handle : nullptr;
    }
    case OBJ_BITMAP: {
      auto bmp = std::static_pointer_cast<BitmapObject>(obj);
      // Bitmaps go into memory DCs only, and into one DC at a time.
      if (!dc->m_isMemory) return nullptr;
      // Reselecting the current bitmap returns its own handle and changes nothing.
      if (bmp == s.bitmap) return bmp->m_handle;
      if (!bmp->m_stock && bmp->m_selectedIn) return nullptr;
      auto old = s.bitmap;
      if (old && !old->m_stock) old->m_selectedIn = nullptr;
      if (!bmp->m_stock) bmp->m_selectedIn = h;
      s.bitmap = bmp;
      // The new bitmap's size defines the drawable area, so the effective clip follows it.
      dc->UpdateClip();
      return old ? old->m_handle : nullptr;
    }
    case OBJ_REGION:
      // Returns the clip's region kind (NULLREGION, SIMPLEREGION, COMPLEXREGION or ERROR) cast to
      // a handle, not a previous object.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(h, static_cast<HRGN>(objHandle))));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  auto dc = LookupDc(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->m_state.pen ? dc->m_state.pen->m_handle : nullptr;
    case OBJ_BRUSH: return dc->m_state.brush ? dc->m_state.brush->m_handle : nullptr;
    case OBJ_FONT: return dc->m_state.font ? dc->m_state.font->m_handle : nullptr;
    case OBJ_BITMAP: return dc->m_state.bitmap ? dc->m_state.bitmap->m_handle : nullptr;
    default: return nullptr;
  }
}

// ---- colours and modes
COLORREF SetBkColor(HDC h, COLORREF c) {
  auto dc = LookupDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->m_state.bkColour;
  // The top byte is dropped, e.g. 0x02FF0000 is stored as 0x00FF0000, so the later ColorToPixel
  // sees a plain RGB value.
  dc->m_state.bkColour = c & 0x00FFFFFF;
  return old;
}
COLORREF GetBkColor(HDC h) {
  auto dc = LookupDc(h);
  return dc ? dc->m_state.bkColour : CLR_INVALID;
}
COLORREF SetTextColor(HDC h, COLORREF c) {
  auto dc = LookupDc(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->m_state.textColour;
  dc->m_state.textColour = c & 0x00FFFFFF;
  return old;
}
COLORREF GetTextColor(HDC h) {
  auto dc = LookupDc(h);
  return dc ? dc->m_state.textColour : CLR_INVALID;
}

namespace {
// Sets one of the DC's mode fields when the new value is valid; the old value, or 0 for a bad
// DC or value, as the Set...Mode calls answer.
int SwapMode(HDC h, int DcState::*field, int mode, bool valid) {
  auto dc = LookupDc(h);
  if (!dc || !valid) return 0;
  int old = dc->m_state.*field;
  dc->m_state.*field = mode;
  return old;
}
int ReadMode(HDC h, int DcState::*field) {
  auto dc = LookupDc(h);
  return dc ? dc->m_state.*field : 0;
}
}  // namespace

int SetBkMode(HDC h, int mode) {
  return SwapMode(h, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC h) { return ReadMode(h, &DcState::bkMode); }
// R2_BLACK to R2_WHITE are codes 1 to 16, the range Rop2 evaluates.
int SetROP2(HDC h, int rop) { return SwapMode(h, &DcState::rop2, rop, rop >= R2_BLACK && rop <= R2_WHITE); }
int GetROP2(HDC h) { return ReadMode(h, &DcState::rop2); }
int SetStretchBltMode(HDC h, int mode) {
  return SwapMode(h, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE);
}
int GetStretchBltMode(HDC h) { return ReadMode(h, &DcState::stretchMode); }
int SetPolyFillMode(HDC h, int mode) {
  return SwapMode(h, &DcState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC h) { return ReadMode(h, &DcState::polyFillMode); }
// The advanced graphics mode is accepted and kept; no world transform is offered, so both modes
// draw alike.
int SetGraphicsMode(HDC h, int mode) {
  return SwapMode(h, &DcState::graphicsMode, mode, mode == GM_COMPATIBLE || mode == GM_ADVANCED);
}
int GetGraphicsMode(HDC h) { return ReadMode(h, &DcState::graphicsMode); }
// Only MM_TEXT exists here: one logical unit is one pixel.
int SetMapMode(HDC h, int mode) {
  // Nothing is stored: MM_TEXT is both the only mode accepted and the previous mode returned.
  auto dc = LookupDc(h);
  if (!dc || mode != MM_TEXT) return 0;
  return MM_TEXT;
}
int GetMapMode(HDC h) { return LookupDc(h) ? MM_TEXT : 0; }

BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT old) {
  auto dc = LookupDc(h);
  if (!dc) return FALSE;
  // The previous origin is reported before the new one replaces it. Brush rows are aligned by this
  // origin.
  if (old) *old = dc->m_state.brushOrg;
  dc->m_state.brushOrg = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC h, LPPOINT org) {
  auto dc = LookupDc(h);
  if (!dc || !org) return FALSE;
  *org = dc->m_state.brushOrg;
  return TRUE;
}

// ---- origins
namespace {
// Shared by the window and viewport origin calls. The old value is written before the change, and
// relative mode adds the offsets to the current point.
BOOL SetPoint(HDC h, POINT DcState::*field, int x, int y, LPPOINT old, bool relative) {
  auto dc = LookupDc(h);
  if (!dc) return FALSE;
  POINT& p = dc->m_state.*field;
  if (old) *old = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}
BOOL GetPoint(HDC h, POINT DcState::*field, LPPOINT out) {
  auto dc = LookupDc(h);
  if (!dc || !out) return FALSE;
  *out = dc->m_state.*field;
  return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetPoint(h, &DcState::windowOrg, x, y, old, false);
}
BOOL GetWindowOrgEx(HDC h, LPPOINT org) { return GetPoint(h, &DcState::windowOrg, org); }
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  return SetPoint(h, &DcState::windowOrg, dx, dy, old, true);
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetPoint(h, &DcState::viewportOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC h, LPPOINT org) { return GetPoint(h, &DcState::viewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT old) {
  return SetPoint(h, &DcState::viewportOrg, dx, dy, old, true);
}

// Applies device = logical - window origin + viewport origin. The DC's surface origin is not
// added, since device coordinates are wanted. Example: window origin (10, 0) and viewport origin
// (0, 5) turn (15, 15) into (5, 20). A count of 0 with null points succeeds.
BOOL LPtoDP(HDC h, LPPOINT pts, int count) {
  auto dc = LookupDc(h);
  if (!dc || (!pts && count > 0) || count < 0) return FALSE;
  int dx = dc->m_state.viewportOrg.x - dc->m_state.windowOrg.x;
  int dy = dc->m_state.viewportOrg.y - dc->m_state.windowOrg.y;
  for (int i = 0; i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return TRUE;
}

// The inverse of LPtoDP: with the same origins, (5, 20) becomes (15, 15).
BOOL DPtoLP(HDC h, LPPOINT pts, int count) {
  auto dc = LookupDc(h);
  if (!dc || (!pts && count > 0) || count < 0) return FALSE;
  int dx = dc->m_state.viewportOrg.x - dc->m_state.windowOrg.x;
  int dy = dc->m_state.viewportOrg.y - dc->m_state.windowOrg.y;
  for (int i = 0; i < count; ++i) {
    pts[i].x -= dx;
    pts[i].y -= dy;
  }
  return TRUE;
}

// ---- region handles
namespace {
HRGN NewRegion(Region r) {
  auto obj = std::make_shared<RegionObject>();
  obj->m_region = std::move(r);
  return static_cast<HRGN>(AllocHandle(obj));
}
std::shared_ptr<RegionObject> LookupRgn(HRGN h) {
  return LookupAs<RegionObject>(h, OBJ_REGION);
}
// Makes left <= right and top <= bottom, e.g. (10, 5, 2, 8) becomes (2, 5, 10, 8), so reversed
// corners still give a non-empty rectangle.
RECT Ordered(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Region(Ordered(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  return NewRegion(Region::Ellipse(RECT{l, t, r, b}));
}
HRGN CreateEllipticRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  return NewRegion(Region::RoundRect(RECT{l, t, r, b}, w, h));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
  if (!pts || count < 2 || (mode != ALTERNATE && mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A single polygon: the address of `count` serves as the one-entry counts array.
  return NewRegion(Region::Polygon(pts, &count, 1, mode));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = LookupRgn(dst);
  auto a = LookupRgn(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // RGN_COPY reads only src1, so src2 is not looked up and may be invalid.
  if (mode == RGN_COPY) {
    d->m_region = a->m_region;
    return d->m_region.Kind();
  }
  auto b = LookupRgn(src2);
  if (!b) return ERROR;
  // Combine builds a new Region before the assignment, so dst may be the same handle as src1 or
  // src2.
  d->m_region = Region::Combine(a->m_region, b->m_region, mode);
  // Every successful call returns the kind of the resulting region.
  return d->m_region.Kind();
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  auto rgn = LookupRgn(h);
  if (!rgn) return FALSE;
  rgn->m_region.SetRect(Ordered(l, t, r, b));
  return TRUE;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto rgn = LookupRgn(h);
  return rgn && rgn->m_region.Contains(x, y);
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto rgn = LookupRgn(h);
  if (!rgn || !rc) return FALSE;
  // The rectangle is ordered first, so reversed corners test the same area.
  return rgn->m_region.Intersects(Ordered(rc->left, rc->top, rc->right, rc->bottom));
}

int OffsetRgn(HRGN h, int dx, int dy) {
  auto rgn = LookupRgn(h);
  if (!rgn) return ERROR;
  rgn->m_region.Offset(dx, dy);
  return rgn->m_region.Kind();
}

int GetRgnBox(HRGN h, LPRECT rc) {
  auto rgn = LookupRgn(h);
  if (!rgn || !rc) return ERROR;
  *rc = rgn->m_region.Box();
  return rgn->m_region.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupRgn(a);
  auto rb = LookupRgn(b);
  if (!ra || !rb) return ERROR;
  // Equality compares the band and span structure that operator== checks.
  return ra->m_region == rb->m_region;
}

// ---- clipping
namespace {

// The whole drawing area in device coordinates: what "no clip region" stands for.
Region WholeDevice(const DeviceContext& dc) {
  Surface* s = dc.GetSurface();
  if (!s) return Region();
  Region r(RECT{0, 0, s->Width(), s->Height()});
  if (dc.m_visible) r = Region::Combine(r, *dc.m_visible, RGN_AND);
  r.Offset(-dc.m_origin.x, -dc.m_origin.y);
  return r;
}

// Every clip change ends here, so the effective clip is never left stale. The caller gets the kind
// of the effective clip, not of the program's region.
int Finish(DeviceContext& dc) {
  dc.UpdateClip();
  return dc.EffectiveClip().Kind();
}

}  // namespace

// Valid modes are RGN_AND through RGN_COPY.
int ExtSelectClipRgn(HDC h, HRGN rgnHandle, int mode) {
  auto dc = LookupDc(h);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  auto rgn = LookupRgn(rgnHandle);
  if (!rgn) {
    // Only RGN_COPY accepts no region: it removes the clip region.
    if (rgnHandle || mode != RGN_COPY) return ERROR;
    dc->m_state.clip.reset();
    return Finish(*dc);
  }
  if (mode == RGN_COPY) {
    // The region is copied, so later changes to the region handle leave the DC's clip alone.
    dc->m_state.clip = std::make_shared<Region>(rgn->m_region);
  } else {
    // With no clip yet, the other modes combine with the whole device area. So RGN_DIFF cuts a
    // hole out of everything visible instead of out of nothing.
    Region current = dc->m_state.clip ? *dc->m_state.clip : WholeDevice(*dc);
    dc->m_state.clip = std::make_shared<Region>(Region::Combine(current, rgn->m_region, mode));
  }
  return Finish(*dc);
}

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  auto dc = LookupDc(h);
  if (!dc) return ERROR;
  // The rectangle arrives in logical coordinates and is moved to device coordinates by the origins
  // alone; e.g. a viewport origin of (5, 5) turns (0, 0, 10, 10) into (5, 5, 15, 15).
  int dx = dc->m_state.viewportOrg.x - dc->m_state.windowOrg.x;
  int dy = dc->m_state.viewportOrg.y - dc->m_state.windowOrg.y;
  Region rect(Ordered(l + dx, t + dy, r + dx, b + dy));
  Region current = dc->m_state.clip ? *dc->m_state.clip : WholeDevice(*dc);
  dc->m_state.clip = std::make_shared<Region>(Region::Combine(current, rect, RGN_AND));
  return Finish(*dc);
}

// Same conversion as IntersectClipRect, but the rectangle is subtracted from the current clip, or
// from the whole device when none is set.
int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  auto dc = LookupDc(h);
  if (!dc) return ERROR;
  int dx = dc->m_state.viewportOrg.x - dc->m_state.windowOrg.x;
  int dy = dc->m_state.viewportOrg.y - dc->m_state.windowOrg.y;
  Region rect(Ordered(l + dx, t + dy, r + dx, b + dy));
  Region current = dc->m_state.clip ? *dc->m_state.clip : WholeDevice(*dc);
  dc->m_state.clip = std::make_shared<Region>(Region::Combine(current, rect, RGN_DIFF));
  return Finish(*dc);
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  auto dc = LookupDc(h);
  if (!dc) return ERROR;
  // With no program clip, nothing moves, and the call still reports the kind of the effective
  // clip.
  if (dc->m_state.clip) {
    // A new Region replaces the shared one rather than being changed in place.
    auto moved = std::make_shared<Region>(*dc->m_state.clip);
    moved->Offset(dx, dy);
    dc->m_state.clip = moved;
  }
  return Finish(*dc);
}

// Reports the effective clip's bounds in logical coordinates by subtracting the logical-to-surface
// offset. Example: surface box (10, 20, 110, 120) with origin (10, 20) and no window or viewport
// offset gives (0, 0, 100, 100).
int GetClipBox(HDC h, LPRECT rc) {
  auto dc = LookupDc(h);
  if (!dc || !rc) return ERROR;
  const Region& clip = dc->EffectiveClip();
  if (clip.Empty()) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  RECT box = clip.Box();
  POINT off = dc->LogicalOffset();
  *rc = RECT{box.left - off.x, box.top - off.y, box.right - off.x, box.bottom - off.y};
  return clip.Kind();
}

// Copies the program's clip in device coordinates, without the visible region. It returns 1 when a
// clip exists and 0 when none does, leaving the region untouched, and -1 for a bad DC or region
// handle.
int GetClipRgn(HDC h, HRGN rgnHandle) {
  auto dc = LookupDc(h);
  auto rgn = LookupRgn(rgnHandle);
  if (!dc || !rgn) return -1;
  if (!dc->m_state.clip) return 0;
  rgn->m_region = *dc->m_state.clip;
  return 1;
}

BOOL PtVisible(HDC h, int x, int y) {
  auto dc = LookupDc(h);
  if (!dc) return FALSE;
  // Logical point to surface coordinates, the space the effective clip is kept in.
  POINT p = dc->ToSurface(x, y);
  return dc->EffectiveClip().Contains(p.x, p.y);
}

BOOL RectVisible(HDC h, const RECT* rc) {
  auto dc = LookupDc(h);
  if (!dc || !rc) return FALSE;
  POINT off = dc->LogicalOffset();
  // The rectangle is moved to surface coordinates and ordered before the intersection test.
  RECT r = Ordered(rc->left + off.x, rc->top + off.y, rc->right + off.x, rc->bottom + off.y);
  return dc->EffectiveClip().Intersects(r);
}

// ---- device capabilities: a 32-bit, palette-free raster display at 96 DPI.
int GetDeviceCaps(HDC h, int index) {
  auto dc = LookupDc(h);
  if (!dc) return 0;
  SIZE screen = GetScreenSize();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES: return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES: return screen.cy;
    // Millimetres at 96 DPI: pixels * 25.4 / 96, written as * 254 / 960 in integers. Example: 1024
    // pixels give 260096 / 960 = 270.
    case HORZSIZE: return screen.cx * 254 / 960;
    case VERTSIZE: return screen.cy * 254 / 960;
    case BITSPIXEL:
      // Memory DCs report the device's depth whatever bitmap they hold, as Win32's do.
      return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    // -1 is the answer Win32 gives for more than 256 colours.
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
             RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case BLTALIGNMENT: return 0;
    default: return 0;
  }
}
