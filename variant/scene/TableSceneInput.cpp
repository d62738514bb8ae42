// The table scene's own tiles under the mouse: the tile controls' commands (raise, pick,
// discard), the right-button drag along the hand, and an onlooker's hover over the watched hand.
#include "variant/scene/VariantTableScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/world/InputDispatcher.h"
#include "mahjong/scene/HandActions.h"
#include "mahjong/scene/TurnControl.h"
#include "platform/user/Input.h"
#include "variant/scene/TableScenePlain.h"
#include "variant/scene/TableTurn.h"

using namespace PlainBoard;

static bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

int CVariantTableScene::OwnTileAt(int x, int y, int skip) const {
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i)
    if (i != skip && Inside(m_ownRects[i], x, y)) return i;
  return -1;
}

void CVariantTableScene::EndManagedPlay() {
  FlushReplacement();
  if (m_turn != nullptr && m_turn->IsManagedPlay()) m_turn->SetManagedPlay(false);
  m_stale = true;
}

TileBindingState CVariantTableScene::BindingState() const {
  TileBindingState state;
  state.lookOn = m_turn != nullptr ? m_turn->IsLookOn() : IsLookOnNow();
  state.pointTo = m_model.Clock().pointTo;
  state.pendingClaim = m_model.Clock().pendingClaim;
  state.hasDrawnTile = m_model.HasDrawnTile(SIDE_OWN) != 0;
  return state;
}

void CVariantTableScene::TakeTileControl(TileEntityRow& row) {
  const int control = m_controls.AllocControl();
  if (control == 0 || !m_controls.Attach(control, row)) return;
  m_controls.BindTileControl(&row, BindingState());
}

int CVariantTableScene::OnTileCommand(const Event& event) {
  if (event.code < CTileControlPool::CMD_LOOK_ENTER || event.code > CTileControlPool::CMD_DRAG_END)
    return OnGameCommand(event);
  const auto* key = dynamic_cast<const ValueObject*>(event.object);
  TileEntityRow* row = key != nullptr ? m_controls.RowOfKey(key->Value()) : nullptr;
  Entity* picture = row != nullptr ? static_cast<Entity*>(row->entity) : nullptr;
  if (picture == nullptr || row->zone != MJ_ZONE_HAND || row->side != SIDE_OWN) return 1;
  const int index = row->index;
  MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, index);
  if (t == nullptr || index < 0 || index >= CTileTable::HAND_SIZE) return 1;
  InputDispatcher* input = GetInputDispatcher();
  auto cursor = [input](uintptr_t id) {
    if (input != nullptr) input->SetSystemCursor(reinterpret_cast<LPCSTR>(id));
  };
  constexpr uintptr_t HAND_CURSOR = 32649, ARROW_CURSOR = 32512;
  switch (event.code) {
    case CTileControlPool::CMD_LOOK_ENTER:
      // An onlooker's tiles do not rise; they only show which one the mouse is on.
      if (m_lookHover >= 0 && m_lookHover != index) OnLookerTileLeave(OwnTileEntity(m_lookHover));
      m_lookHover = index;
      OnLookerTileEnter(picture);
      break;
    case CTileControlPool::CMD_LOOK_LEAVE:
      if (m_lookHover == index) m_lookHover = -1;
      OnLookerTileLeave(picture);
      break;
    case CTileControlPool::CMD_ENTER:
      // A raised or dimmed tile stays as it is; any other stands raised while the mouse is on it.
      if (t->attrA == 0 && t->attrB == 0) {
        m_hoverIndex = index;
        m_stale = true;
      }
      cursor(HAND_CURSOR);
      PlaySoundResource(29100, 0x11);
      break;
    case CTileControlPool::CMD_LEAVE:
      if (m_hoverIndex == index) {
        m_hoverIndex = -1;
        m_stale = true;
      }
      cursor(ARROW_CURSOR);
      PlaySoundResource(29100, 0x11);
      break;
    case CTileControlPool::CMD_PICK_PENG:
      // A peng takes no pick of the player's.
      break;
    case CTileControlPool::CMD_PICK_GANG:
    case CTileControlPool::CMD_PICK_CHI:
    case CTileControlPool::CMD_DISCARD:
      if (m_dragIndex >= 0) {
        // A left click while the right button drags a tile gives the drag up and does nothing
        // else. The engine keeps a drag on the grabbed tile's control, so the click would act on
        // the tile in the player's hand, not on what he sees under the mouse; a discard cannot
        // be taken back. The tile standing in its place again shows that the drag is over.
        GiveUpTileDrag();
        break;
      }
      FlushReplacement();
      // The turn decides by the claim that is open: raise a tile for the chi or the gang, or
      // discard (a flower is replaced instead).
      if (m_turn != nullptr) m_turn->ClickOwnTile(index);
      m_stale = true;
      break;
    case CTileControlPool::CMD_DRAG_BEGIN:
      BeginTileDrag(index);
      break;
    case CTileControlPool::CMD_DRAG:
      // The right button's drag reached another tile than the one it grabbed (the tile controls
      // were bound anew under it): the drag ends there, the hand unchanged, and the dragged
      // tile's picture goes back to its place.
      if (m_dragIndex >= 0 && m_dragIndex != index) GiveUpTileDrag();
      break;
    case CTileControlPool::CMD_DRAG_END: {
      // The right button let go, over whichever tile: the dragged tile goes where its picture
      // stands, as the drop decides.
      POINT p{};
      GetMousePos(&p);
      if (m_dragIndex >= 0) EndTileDrag(p.x, p.y);
      break;
    }
    default:
      break;
  }
  return 1;
}

bool CVariantTableScene::BeginTileDrag(int index) {
  GiveUpTileDrag();
  if (m_turn == nullptr || m_turn->IsLookOn()) return false;
  FlushReplacement();
  // No rearranging while a claim waits for the player's pick or the hand is dimmed for one.
  if (m_model.Clock().pendingClaim != PENDING_NONE) return false;
  const MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, index);
  if (t == nullptr || !t->present || !t->standing || t->attrB || m_model.IsHandDimmed()) return false;
  m_dragIndex = index;
  // The drop moves the grabbed tile only while its record still holds it: a hand changed under
  // the drag (a discard, the server's new list) leaves another tile in the grabbed place.
  m_dragRecord = *t;
  POINT mouse{};
  GetMousePos(&mouse);
  const int x = mouse.x;
  m_dragPoint = mouse;
  // The tile leaves its place and its picture goes with the mouse.
  Entity* own = UsePictures() && t->nObject != 0 ? m_binder.RowEntity(t->nObject) : nullptr;
  if (own != nullptr) {
    if (m_drag.Begin(own, x)) ShowEntity(own, 0);
  } else {
    const std::string label = FaceLabel(t->tileId);
    char text[64] = "";
    if (!label.empty()) std::snprintf(text, sizeof text, "<color=%u;size=16>%s", 0x1818b0u, label.c_str());
    m_drag.BeginPlain(m_ownRects[index], text, TILE_EDGE, TILE_FACE, x);
  }
  m_stale = true;
  return true;
}

void CVariantTableScene::RestoreHandPictures(int from) {
  if (!m_drag.Active()) return;
  m_drag.End();
  // The tile that stayed where it was shows again; one whose record changed meanwhile is drawn
  // anew by the next paint.
  const MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, from);
  if (t != nullptr && t->present && t->nObject != 0) {
    if (Entity* own = m_binder.RowEntity(t->nObject)) ShowEntity(own, 1);
  }
  m_stale = true;
}

void CVariantTableScene::GiveUpTileDrag() {
  const int from = m_dragIndex;
  m_dragIndex = -1;
  if (from >= 0) RestoreHandPictures(from);
}

void CVariantTableScene::ReleaseAllTiles() {
  // The tiles' pictures take their controls with them, the grabbed tile's too, and the engine
  // lets go of the pointer it kept on that control: the right button's release would reach no
  // control, and the drag would run on with no button held. A rebuilt hand stands sorted, so its
  // grabbed place may well hold the grabbed tile again and nothing later would notice. A table
  // drawn anew is not the one the tile was grabbed from: the drag ends here, the hand as it is,
  // on the plain board as well.
  GiveUpTileDrag();
  m_binder.ReleaseAll(m_model.Tiles());
}

void CVariantTableScene::GiveUpLostDrag() {
  if (m_dragIndex < 0) return;
  const MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, m_dragIndex);
  const bool holds = t != nullptr && t->present && t->standing && t->meldKind == 0 && t->attrB == 0 &&
                     t->tileId == m_dragRecord.tileId;
  if (!holds) GiveUpTileDrag();
}

RECT CVariantTableScene::DragArea() const {
  RECT area{};
  if (UsePictures()) {
    m_metrics.GetHandArea(SIDE_OWN, &area);
    return area;
  }
  // The plain board's hand: the span of its standing tiles, with room for a raised one.
  area = RECT{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const RECT& r : m_ownRects) {
    if (r.right <= r.left) continue;
    area.left = std::min<int>(area.left, r.left), area.top = std::min<int>(area.top, r.top - 10);
    area.right = std::max<int>(area.right, r.right), area.bottom = std::max<int>(area.bottom, r.bottom + 10);
  }
  return area;
}

void CVariantTableScene::DragTile(int x, int y) {
  if (m_dragIndex < 0) return;
  const RECT area = DragArea();
  if (Inside(area, x, y)) {
    m_dragPoint = POINT{x, y};
    m_drag.Follow(x);
    return;
  }
  // Out of the hand: the tile is dropped where it was last seen inside.
  EndTileDrag(m_dragPoint.x, m_dragPoint.y);
}

void CVariantTableScene::CancelHandDrag() {
  if (m_dragIndex < 0) return;
  // The drag ends where the mouse is now, as if the button had been let go there.
  POINT p{};
  GetMousePos(&p);
  OnHandMouseUp(0, p.x, p.y);
}

int CVariantTableScene::OnHandMouseUp(UINT, int x, int y) {
  if (m_dragIndex >= 0) EndTileDrag(x, y);
  ::ReleaseCapture();
  return 0;
}

int CVariantTableScene::PlainInsertIndex(int x, int y) const {
  const int i = OwnTileAt(x, y, -1);
  if (i < 0) return INT_MIN;
  const RECT& r = m_ownRects[i];
  // The half of the tile that faces the places below it puts the dragged tile between them,
  // whichever way the board runs the hand.
  bool lowerToRight = true;
  for (int j = 0; j < CTileTable::HAND_SIZE; ++j) {
    const RECT& o = m_ownRects[j];
    if (j == i || o.right <= o.left) continue;
    lowerToRight = (j < i) == (o.left > r.left);
    break;
  }
  const bool rightHalf = (r.left + r.right) / 2 < x;
  return rightHalf == lowerToRight ? i - 1 : i;
}

bool CVariantTableScene::EndTileDrag(int x, int y) {
  const int from = m_dragIndex;
  const int draggedTile = m_dragRecord.tileId;
  const bool inside = Inside(DragArea(), x, y);
  m_dragIndex = -1;
  if (from < 0) return false;
  int index = INT_MIN, dropX = x, dropY = y, thickness = OWN_H;
  if (UsePictures()) {
    // The dragged picture stands where the mouse put it; its centre, taken relative to the own
    // hand area, finds the place among the records' places (-1: the right half of the drawn
    // tile, -2: on no standing tile). The picture follows the mouse only inside the hand, as
    // during the drag: a release outside it (the mouse left the table with the button held)
    // drops the tile where its picture was last seen.
    if (m_drag.Active() && inside) m_drag.Follow(x);
    const POINT centre = m_drag.Active() ? m_drag.Centre() : POINT{x, y};
    const CTableMetrics& metrics = m_binder.Metrics();
    RECT area{};
    metrics.GetHandArea(SIDE_OWN, &area);
    dropX = centre.x - area.left;
    dropY = centre.y - area.top;
    thickness = metrics.GetHandThickness(SIDE_OWN);
    index = metrics.HitTestHandInsert(m_model.Tiles(), dropX, dropY, m_model.GetHandPlaceCount());
  } else {
    // The plain board draws its own places: the tile under the mouse decides, and a drop
    // beside every tile changes nothing.
    index = PlainInsertIndex(x, y);
  }
  RestoreHandPictures(from);
  if (index == INT_MIN) return false;
  if (!DropDraggedTile(m_model.Tiles(), SIDE_OWN, from, draggedTile, index, dropX, dropY, thickness)) return false;
  PlaySoundResource(29100, 0x11);
  m_stale = true;
  return true;
}

Entity* CVariantTableScene::OwnTileEntity(int index) const {
  const MJTile* t = index >= 0 ? m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, index) : nullptr;
  return t != nullptr && t->present && t->nObject != 0 ? m_binder.RowEntity(t->nObject) : nullptr;
}

void CVariantTableScene::OnLookerTileEnter(Entity* tile) {
  if (tile != nullptr) {
    tile->SetAlpha(LOOK_HOVER_ALPHA);
    tile->Refresh();
  }
  SetCursor(IDC_HAND);
  PlaySoundResource(29100, 0x11);
  InvalidateAll();
}

void CVariantTableScene::OnLookerTileLeave(Entity* tile) {
  if (tile != nullptr) {
    tile->SetAlpha(1.0);
    tile->Refresh();
  }
  SetCursor(IDC_ARROW);
  InvalidateAll();
}
