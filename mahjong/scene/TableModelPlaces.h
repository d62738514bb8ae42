// What the table model's files share about the hand's records: the meld kinds, where the meld
// groups start, and how a place is emptied.
#pragma once

#include "mahjong/scene/TileTable.h"

namespace TableModelPlaces {

inline constexpr int MELD_KIND_SET = 1;        // a peng or a chi
inline constexpr int MELD_KIND_EXPOSED = 2;    // an exposed or added gang
inline constexpr int MELD_KIND_CONCEALED = 3;  // a concealed gang

// The first record of each meld group, top down.
inline constexpr int MELD_GROUP_BASES[CTileTable::MELD_GROUPS] = {17, 13, 9, 5};

// Empties a hand place but keeps where it stands: its position, level and side.
inline void ClearPlace(MJTile* t) {
  MJTile kept = *t;
  *t = MJTile{};
  t->x = kept.x;
  t->y = kept.y;
  t->level = kept.level;
  t->side = kept.side;
  t->nObject = kept.nObject;
}

}  // namespace TableModelPlaces
