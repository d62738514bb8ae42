// The table model's choice of own tiles: which of them may be clicked now (all, only flowers,
// only listed ids, only tiles held four times), which are raised, and which pairs make a chi.
#include "mahjong/scene/TableModel.h"

#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"

using namespace TableModelPlaces;

void CMJTableModel::EnableAllHandTiles() {
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    t->attrA = 0;
    t->attrB = 0;
  }
}

int CMJTableModel::EnableFlowerTiles() {
  const int j1 = m_info.GetJokerTile1(), j2 = m_info.GetJokerTile2(), flags = GetRuleFlags();
  int flowers = 0;
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->present || !t->standing) continue;
    t->attrB = 0;
    flowers += IsFlowerTile(t->tileId, j1, j2, flags) ? 1 : 0;
  }
  if (flowers == 0) return 0;
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->present || !t->standing) continue;
    t->attrB = IsFlowerTile(t->tileId, j1, j2, flags) ? 0 : 1;
    t->attrA = 0;
  }
  m_effects.ShowClaimButtons(0);
  return flowers;
}

void CMJTableModel::EnableListedTiles(const int* ids, int count) {
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->present || !t->standing) continue;
    t->attrB = 1;
    for (int k = 0; k < count; ++k)
      if (ids[k] == t->tileId) t->attrB = 0;
  }
}

void CMJTableModel::EnableConcealedGangTiles() {
  TileCountTable counts = {};
  const int flags = GetRuleFlags();
  for (int i = 0; i <= CTileTable::TOP_MELD_GROUP; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (t->present && t->meldKind != MELD_KIND_GANG && t->meldKind != MELD_KIND_CHI)
      CountTiles(&t->tileId, 1, counts, flags);
  }
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->present || !t->standing) continue;
    const int code = TileCode(t->tileId, flags);
    t->attrB = (code > 0 && code < TILE_CODE_COUNT && counts[code] == 4) ? 0 : 1;
  }
}

int CMJTableModel::GetRaisedTiles(int out[CLAIM_CHOICES]) const {
  int n = 0;
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (t->present && t->standing && t->attrA) out[n++] = t->tileId;
  }
  return n;
}

int CMJTableModel::IsHandDimmed() const {
  for (int i = 0; i < GetHandPlaceCount() && i < CTileTable::HAND_PLACES; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (t->present && t->standing && t->attrB == 1) return 1;
  }
  return 0;
}

int CMJTableModel::GetChiChoices(const int* list, int tile, int* out) const {
  const int result = FindChowPairs(list, CLAIM_CHOICES, tile, m_info.GetJokerTile1(), m_info.GetJokerTile2(),
                                   GetRuleFlags(), out, CLAIM_CHOICES);
  return (result & MJOP_CHI) ? 1 : 0;
}
