// The table scene's hands, rivers and flowers on the plain board, and where the own standing
// tiles stand under the mouse.
#include "variant/scene/VariantTableScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/world/InputDispatcher.h"
#include "engine/world/PlaneEntity.h"
#include "mahjong/scene/TilePictures.h"
#include "variant/scene/TableScenePlain.h"

using namespace PlainBoard;

namespace {

const char* const SUIT_NAMES[3] = {"万", "条", "筒"};
const char* const HONOUR_NAMES[7] = {"东", "南", "西", "北", "中", "发", "白"};

}  // namespace

std::string CVariantTableScene::FaceLabel(int tile) {
  const int suit = GetSceneSuit(tile);
  const int value = GetSceneValue(tile);
  char text[32];
  if (suit >= 0 && suit <= 2) {
    std::snprintf(text, sizeof text, "%d%s", value, SUIT_NAMES[suit]);
  } else if (suit == 3 && value >= 1 && value <= 7) {
    std::snprintf(text, sizeof text, "%s", HONOUR_NAMES[value - 1]);
  } else if (suit == 4 || suit == 5) {
    std::snprintf(text, sizeof text, "花%d", value);
  } else {
    return std::string();
  }
  return text;
}

void CVariantTableScene::DrawTile(int x, int y, bool vertical, const MJTile& tile, bool faceUp,
                                  uint32_t frame) {
  const bool own = !vertical && frame == TILE_EDGE && faceUp && tile.standing && tile.side == SIDE_OWN;
  int w = own ? OWN_W : (vertical ? TILE_H : TILE_W);
  int h = own ? OWN_H : (vertical ? TILE_W : TILE_H);
  FillRect(x, y, w, h, frame);
  FillRect(x + 1, y + 1, w - 2, h - 2, faceUp ? (tile.standing == 0 ? MELD_FACE : TILE_FACE) : TILE_BACK);
  if (!faceUp) return;
  const std::string label = FaceLabel(tile.tileId);
  if (label.empty()) return;
  char text[64];
  const int size = own ? 16 : 12;
  const uint32_t colour = GetSceneSuit(tile.tileId) == 0 ? 0x1818b0 : (GetSceneSuit(tile.tileId) == 1 ? 0x206020 : 0x804010);
  std::snprintf(text, sizeof text, "<color=%u;size=%d>%s", colour, size, label.c_str());
  PlaneEntity::DrawText(m_board, x + 3, y + (h - size) / 2, text);
}

// Where a side's hand starts and which way it runs: the own hand along the bottom, the
// opposite one along the top, the side hands down the left and right edges.
void CVariantTableScene::SideOrigin(int side, int* x, int* y, bool* vertical) const {
  switch (side) {
    case SIDE_OWN:
      *x = m_width / 2 - 8 * OWN_W, *y = m_height - OWN_H - 12, *vertical = false;
      break;
    case SIDE_TOP:
      *x = m_width / 2 - 8 * TILE_W, *y = 12, *vertical = false;
      break;
    case SIDE_LEFT:
      *x = 12, *y = m_height / 2 - 9 * TILE_W, *vertical = true;
      break;
    default:
      *x = m_width - TILE_H - 12, *y = m_height / 2 - 9 * TILE_W, *vertical = true;
      break;
  }
}

void CVariantTableScene::DrawHand(int side) {
  const CTileTable& t = m_model.Tiles();
  int x = 0, y = 0;
  bool vertical = false;
  SideOrigin(side, &x, &y, &vertical);
  const int step = side == SIDE_OWN ? OWN_W : TILE_W;
  int pos = 0;
  // A record of a meld group that holds a meld; the other records hold the hand.
  auto inMeld = [&](int index) {
    return index >= 2 && index <= CTileTable::TOP_MELD_GROUP && m_model.MeldFamily(side, (CTileTable::TOP_MELD_GROUP - index) / 4) >= 0;
  };
  auto put = [&](const MJTile& tile, int gap, int index) {
    pos += gap;
    // A tile whose id the client was not told (an onlooker's view) shows its back.
    const bool known = !FaceLabel(tile.tileId).empty();
    const bool meld = inMeld(index);
    const bool faceUp = known && (meld ? tile.nFace != 0 : (tile.nFace == 1 || side == SIDE_OWN));
    const int px = vertical ? x : x + pos;
    const int py = vertical ? y + pos : y;
    // A raised own tile stands a little above the others.
    const bool lifted = side == SIDE_OWN && (tile.attrA != 0 || (index == m_hoverIndex && !meld));
    // The dragged tile is with the mouse, not at its place.
    const bool dragged = side == SIDE_OWN && index == m_dragIndex && m_drag.Active();
    if (!dragged) DrawTile(px, py - (lifted ? 10 : 0), vertical, tile, faceUp, TILE_EDGE);
    if (side == SIDE_OWN && !meld && tile.standing && index >= 0 && index < CTileTable::HAND_SIZE)
      m_ownRects[index] = RECT{px, py - (lifted ? 10 : 0), px + OWN_W, py + OWN_H};
    pos += meld || side != SIDE_OWN ? TILE_W : step;
  };
  // Melds first (the groups from the top record down), then the standing tiles, then the
  // drawn tile apart from them.
  for (int i = CTileTable::TOP_MELD_GROUP; i > CTileTable::FIRST_STANDING; --i) {
    const MJTile* p = t.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (p->present && inMeld(i)) put(*p, 0, i);
  }
  // The standing tiles in the order the player reads them: the hand's last record at the left.
  bool first = true;
  for (int i = CTileTable::LAST_STANDING; i >= CTileTable::FIRST_STANDING; --i) {
    const MJTile* p = t.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (p->present && !inMeld(i)) put(*p, pos > 0 && first ? 8 : 0, i), first = false;
  }
  const MJTile* drawn = t.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (drawn->present) put(*drawn, 12, CTileTable::DRAWN_PLACE);
}

// A side's river or flower row, in rows of perRow, running away from the centre.
void CVariantTableScene::DrawRow(int side, int zone, int count, int ox, int oy, int perRow) {
  const CTileTable& t = m_model.Tiles();
  for (int i = 0; i < count; ++i) {
    const MJTile* p = t.GetTileRecord(zone, side, i);
    if (p == nullptr) break;
    if (!p->present) continue;
    const int col = i % perRow, row = i / perRow;
    int x = ox, y = oy;
    const bool vertical = side == SIDE_LEFT || side == SIDE_RIGHT;
    switch (side) {
      case SIDE_OWN: x += col * TILE_W, y += row * TILE_H; break;
      case SIDE_TOP: x -= col * TILE_W, y -= row * TILE_H; break;
      case SIDE_LEFT: x -= row * TILE_H, y += col * TILE_W; break;
      default: x += row * TILE_H, y -= col * TILE_W; break;
    }
    DrawTile(x, y, vertical, *p, true, TILE_EDGE);
  }
}

void CVariantTableScene::NoteOwnTileRects() {
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    const MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->present || !t->standing || t->meldKind != 0 || t->nObject == 0) continue;
    Entity* e = m_binder.RowEntity(t->nObject);
    if (e == nullptr) continue;
    // The tile under the mouse stands as high as a raised one.
    if (i == m_hoverIndex && t->attrA == 0) {
      e->MoveTo(e->GetX(), m_binder.Metrics().GetRaisedTileY());
      e->Refresh();
    }
    const int w = e->GetWidth(), h = e->GetHeight();
    m_ownRects[i] = RECT{e->GetX() - w / 2, e->GetY() - h / 2, e->GetX() - w / 2 + w, e->GetY() - h / 2 + h};
  }
}

void CVariantTableScene::SyncPlates() {
  // Each own standing tile the board drew gets the clear plate of its place, with a tile control
  // on it; a place without a tile gives its control back.
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    TileEntityRow& plate = m_plates[i];
    auto* e = static_cast<Entity*>(plate.entity);
    if (e == nullptr) continue;
    const RECT& r = m_ownRects[i];
    if (r.right <= r.left) {
      if (plate.control != 0) m_controls.Release(plate);
      plate.zone = 0;
      ShowEntity(e, 0);
      continue;
    }
    plate.zone = MJ_ZONE_HAND;
    plate.side = SIDE_OWN;
    plate.index = i;
    e->SetSize(r.right - r.left, r.bottom - r.top);
    e->MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ShowEntity(e, 1);
    if (plate.control == 0) TakeTileControl(plate);
  }
  if (m_controls.TakeHoverLost()) {
    m_hoverIndex = -1;
    m_controls.TakeAttached();
    if (InputDispatcher* input = GetInputDispatcher()) input->Refresh();
  } else if (m_controls.TakeAttached()) {
    if (InputDispatcher* input = GetInputDispatcher()) input->Refresh();
  }
}
