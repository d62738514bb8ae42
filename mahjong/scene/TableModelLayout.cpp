// Where the table model's hand places stand, relative to their side's hand area: the standing
// places laid out for a new hand and moved with a new layout, the melds placed again, and a hand
// laid open at its end with its drawn tile.
#include "mahjong/scene/TableModel.h"

#include "mahjong/rules/MeldPlacement.h"
#include "mahjong/scene/TableModelPlaces.h"

using namespace TableModelPlaces;

void CMJTableModel::PlaceStanding(int side, int i, MJTile* t) const {
  if (m_metrics == nullptr) return;
  const CTableMetrics& m = *m_metrics;
  const int large = m.Metric(METRIC_LARGE_WIDTH);
  switch (side) {
    case 0: t->x = 0, t->y = m.GetHandLength(0) - (m.Metric(20) + m.Metric(21)) - 12 - 26 * i, t->level = 2400 - i; break;
    case 1: t->x = 26 * i + 10, t->y = 0, t->level = 2400 + i; break;
    case 2: t->x = m.GetHandThickness(2) - 19, t->y = 26 * i + 12, t->level = 2400 + i; break;
    default: t->x = m.GetHandLength(3) - 12 - (i + 1) * large, t->y = 10, t->level = 2800 - i; break;
  }
  if (i != CTileTable::DRAWN_PLACE) return;
  // The drawn tile stands apart from the row.
  switch (side) {
    case 0: t->y = m.GetHandLength(0) - 49; break;
    case 1: t->x = 0; break;
    case 2: t->y = 0; break;
    default: t->x += 12; break;
  }
}

void CMJTableModel::InitHandPlaces() {
  for (int side = 0; side < CTileTable::SIDES; ++side) {
    for (int i = 0; i < CTileTable::HAND_PLACES; ++i) {
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
      *t = MJTile{};
      t->side = side;
    }
    if (m_metrics == nullptr) continue;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
      PlaceStanding(side, i, t);
      t->nFace = StandingFace(side);
    }
    for (int i = CTileTable::HAND_SIZE; i <= CTileTable::TOP_MELD_GROUP; ++i)
      m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i)->level = (side == 0 || side == 3) ? 2400 - i : 2400 + i;
  }
}

void CMJTableModel::LayOutHandPlaces() {
  if (m_metrics == nullptr) return;
  const CMeldPlacement placement(Geometry());
  for (int side = 0; side < CTileTable::SIDES; ++side) {
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      if (InMeldGroup(side, i)) continue;
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
      if (t->present && !t->standing) {
        // A hand laid open at its end.
        if (i == CTileTable::DRAWN_PLACE) {
          placement.DrawnTilePosition(side, &t->x, &t->y);
        } else {
          placement.HandTilePosition(side, i, &t->x, &t->y);
        }
        continue;
      }
      PlaceStanding(side, i, t);
    }
    for (int group = 0; group < CTileTable::MELD_GROUPS; ++group) {
      const int family = m_meldFamilies[side][group];
      if (family < 0) continue;
      const LaidMeld& laid = m_laidMelds[side][group];
      MeldTilePlace places[4];
      const int n = placement.Place(family == MELD_FAMILY_ADDED_GANG ? MELD_FAMILY_PENG : family, side, laid.sourceSide,
                                    laid.tiles, group, m_info.GetConcealedGangFace(), m_lookOn, places);
      for (int k = 0; k < n; ++k) {
        MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, places[k].record);
        t->x = places[k].x;
        t->y = places[k].y;
      }
      if (family == MELD_FAMILY_ADDED_GANG) {
        const int top = CMeldPlacement::GroupTop(group);
        const MJTile* second = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, top - 1);
        MeldTilePlace p;
        if (placement.PlaceAddedTile(top, -1, side, second->x, second->y, &p)) {
          MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, p.record);
          t->x = p.x;
          t->y = p.y;
        }
      }
    }
  }
}

int CMJTableModel::FillHandRecords(int side, const int* list, int count) {
  // The final tiles go to the standing places only (a long list never reaches the melds), the
  // drawn place taking only the tile named for it.
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  ClearPlace(drawn);
  int ids[CLAIM_CHOICES];
  int n = 0;
  for (int i = 0; i < count && i < CLAIM_CHOICES && list[i] != -1; ++i) ids[n++] = list[i];
  SetHandTiles(side, ids, n);
  return n;
}

void CMJTableModel::LayOutHandFromList(int side, const int* list, int count, int drawnTile) {
  if (!CTileTable::ValidSide(side)) return;
  FillHandRecords(side, list, count);
  // The result lists the tiles in no particular order; an open hand lies sorted like any hand.
  SortStanding(side);
  // Every tile of the hand turns face up, the melds' hidden ones too; the hand's own tiles lie
  // down along the side, facing their owner.
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::TOP_MELD_GROUP; ++i)
    m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i)->nFace = 1;
  const CMeldPlacement placement(Geometry());
  for (int i = CTileTable::FIRST_STANDING; i <= StandingLimit(side); ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (!t->present || !t->standing) continue;
    t->standing = 0;
    t->lie = CMeldPlacement::NormalLie(side);
    placement.HandTilePosition(side, i, &t->x, &t->y);
  }
  if (drawnTile >= 0) SetDrawnTile(side, drawnTile);
}

void CMJTableModel::SetDrawnTile(int side, int tile) {
  MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (t == nullptr) return;
  t->tileId = tile;
  t->nFace = 1;
  t->present = 1;
  t->standing = 0;
  t->lie = CMeldPlacement::NormalLie(side);
  CMeldPlacement(Geometry()).DrawnTilePosition(side, &t->x, &t->y);
}
