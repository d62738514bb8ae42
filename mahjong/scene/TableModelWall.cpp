// The table model's wall: the places taken from its head and its tail, and the indicator tile
// that stands face up in it.
#include "mahjong/scene/TableModel.h"

#include <algorithm>

#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"

using namespace TableModelPlaces;

void CMJTableModel::ClearWallPlace(int index) {
  MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_WALL, 0, index);
  if (t) t->present = 0;
  m_effects.ShowWall();
}

void CMJTableModel::MarkTakenWallTiles() {
  const int n = GetTileCount();
  for (int i = 0; i < CTileTable::WALL_PLACES; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_WALL, 0, i);
    ClearPlace(t);
    t->present = i < n ? 1 : 0;
  }
  const int start = m_info.GetWallStart();
  const int head = m_info.GetWallHead();
  if (!IsWallPlace(start) || !IsWallPlace(head)) {
    m_effects.Log("wall marking skipped: the break or the head is outside the wall");
    return;
  }
  // The head is a place on a ring: once it has passed the last place it is below the break,
  // and the places taken run from the break round to it.
  const int fromHead = (head - start + n) % n;
  for (int k = 0; k < fromHead; ++k) m_tiles.GetTileRecord(MJ_ZONE_WALL, 0, (start + k) % n)->present = 0;
  const int indicatorPlace = m_info.GetIndicatorTile() != -1 ? m_info.GetIndicatorPosition() : -1;
  const int tail = std::clamp(m_info.GetTailTaken(), 0, n);
  for (int k = 0; k < tail;) {
    int skipped = 0;
    int place = WallIndexFromTail(start, indicatorPlace, n, &k, &skipped);
    if (IsWallPlace(place)) m_tiles.GetTileRecord(MJ_ZONE_WALL, 0, place)->present = 0;
  }
  if (IsWallPlace(indicatorPlace)) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_WALL, 0, indicatorPlace);
    t->present = 1;
    t->tileId = m_info.GetIndicatorTile();
    t->nFace = 1;
  }
}
