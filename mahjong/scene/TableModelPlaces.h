// What the table model's files share about the hand's records: the meld kinds, where the meld
// groups start, and how a place is emptied.
#pragma once

#include "mahjong/scene/TileTable.h"

namespace TableModelPlaces {

// The meld kinds a hand record carries. Only the own side's gangs are told apart from other
// tiles laid down (the gang offers read them); another side's gangs keep kind 0.
inline constexpr int MELD_KIND_PENG = 1;
inline constexpr int MELD_KIND_GANG = 2;
inline constexpr int MELD_KIND_CHI = 3;

// The first record of each meld group, top down.
inline constexpr int MELD_GROUP_BASES[CTileTable::MELD_GROUPS] = {17, 13, 9, 5};

// The face of a standing tile: the own tiles show their large face (or its blank for a tile the
// client was not told), the others stand seen from the side.
inline int StandingFace(int side) { return side == 3 ? 1 : 2; }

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
