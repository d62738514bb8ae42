// The table model's hands: the standing tiles sorted below the melds, the drawn place, hands
// laid from a list (the deal, a refresh, the result), where the places stand, and an onlooker's
// view of a hand shown or hidden again.
#include "mahjong/scene/TableModel.h"

#include <algorithm>
#include <vector>

#include "framework/BodyReader.h"
#include "mahjong/MahjongNotifyCodes.h"
#include "mahjong/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

int CMJTableModel::HasHandTiles(int side) const {
  const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, 1);
  return (t && t->tileId != MJ_TILE_HIDDEN) ? 1 : 0;
}

int CMJTableModel::HasDrawnTile(int side) const {
  const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  return (t && t->present) ? 1 : 0;
}

int CMJTableModel::StandingLimit(int side) const {
  // Standing tiles end below the lowest meld group in use.
  int limit = CTileTable::LAST_STANDING;
  for (int base : MELD_GROUP_BASES) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base);
    if (t && t->present && t->meldKind) limit = std::min(limit, base - 4);
  }
  return std::max(limit, 0);
}

int CMJTableModel::GetStandingTiles(int side, int out[CLAIM_CHOICES]) const {
  FillMinusOne(out, CLAIM_CHOICES);
  int n = 0;
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::LAST_STANDING; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t && t->present && t->standing && !t->meldKind) out[n++] = t->tileId;
  }
  return n;
}

int CMJTableModel::CountStandingTiles(int side) const {
  int ids[CLAIM_CHOICES];
  return GetStandingTiles(side, ids);
}

void CMJTableModel::SortStanding(int side) {
  std::vector<int> ids;
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->present && t->standing && !t->meldKind) ids.push_back(t->tileId);
  }
  const int flags = GetRuleFlags(), joker1 = m_info.GetJokerTile1(), substitute = m_info.GetSubstituteFlag();
  std::stable_sort(ids.begin(), ids.end(), [=](int a, int b) {
    auto key = [=](int id) { return id == MJ_TILE_HIDDEN ? 1000 : GetTileSortCode(id, joker1, substitute, flags); };
    return key(a) < key(b);
  });
  const int limit = StandingLimit(side);
  for (int i = CTileTable::FIRST_STANDING; i <= limit; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    const size_t k = static_cast<size_t>(i - 1);
    ClearPlace(t);
    if (k < ids.size()) {
      t->tileId = ids[k];
      t->present = 1;
      t->standing = 1;
      t->nFace = ids[k] == MJ_TILE_HIDDEN ? 0 : 1;
    }
  }
}

void CMJTableModel::RemoveHandTile(int side, int tile) {
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t && t->present && !t->meldKind && t->tileId == tile) {
      t->present = 0;
      t->tileId = MJ_TILE_HIDDEN;
      return;
    }
  }
}

void CMJTableModel::RemoveHiddenTiles(int side, int count) {
  // Hidden hands lose their highest standing places first.
  for (int i = CTileTable::LAST_STANDING; i >= CTileTable::FIRST_STANDING && count > 0; --i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->present && t->standing && !t->meldKind) {
      t->present = 0;
      --count;
    }
  }
}

void CMJTableModel::InsertDrawnTile(int side) {
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (drawn == nullptr) return;
  if (drawn->present) {
    const int limit = StandingLimit(side);
    for (int i = CTileTable::FIRST_STANDING; i <= limit; ++i) {
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
      if (!t->present) {
        t->tileId = drawn->tileId;
        t->present = 1;
        t->standing = 1;
        t->nFace = drawn->nFace;
        drawn->present = 0;
        drawn->tileId = MJ_TILE_HIDDEN;
        break;
      }
    }
  }
  SortStanding(side);
}

void CMJTableModel::MoveFirstStandingToDrawn(int side) {
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  MJTile* first = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::FIRST_STANDING);
  if (drawn->present || !first->present) return;
  drawn->tileId = first->tileId;
  drawn->present = 1;
  drawn->standing = 1;
  drawn->nFace = first->nFace;
  first->present = 0;
  first->tileId = MJ_TILE_HIDDEN;
  SortStanding(side);
}

void CMJTableModel::SetHandTiles(int side, const int* ids, int count) {
  if (!CTileTable::ValidSide(side)) return;
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->meldKind) continue;
    ClearPlace(t);
  }
  const int limit = StandingLimit(side);
  count = std::clamp(count, 0, limit);
  for (int k = 0; k < count; ++k) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::FIRST_STANDING + k);
    t->tileId = ids[k];
    t->present = ids[k] >= 0 ? 1 : 0;
    t->standing = 1;
    t->nFace = ids[k] == MJ_TILE_HIDDEN ? 0 : 1;
  }
}

void CMJTableModel::LayOutHandFromList(int side, const int* list, int count, int drawnTile) {
  // The final tiles stand in the standing places only: a long list never reaches the melds.
  int ids[CLAIM_CHOICES];
  int n = 0;
  for (int i = 0; i < count && i < CLAIM_CHOICES && list[i] != -1; ++i) ids[n++] = list[i];
  SetHandTiles(side, ids, n);
  // The result lists the tiles in no particular order; an open hand stands sorted like any hand.
  SortStanding(side);
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->present && !t->meldKind) t->nFace = 1;
  }
  if (drawnTile >= 0) {
    MJTile* d = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
    d->tileId = drawnTile;
    d->present = 1;
    d->standing = 1;
    d->nFace = 1;
  }
}

void CMJTableModel::DealOwnHand() {
  const bool drawnHeld = m_info.IsDrawnTileHeld() != 0;
  const int current = m_info.GetCurrentChair();
  for (int chair = 0; chair < m_info.GetPlayerCount() && chair < 4; ++chair) {
    const int side = m_info.ChairToSide(chair);
    if (!CTileTable::ValidSide(side)) continue;
    int count = std::clamp(m_info.GetHandTileCount(chair), 0, CTileTable::HAND_SIZE);
    int ids[32];
    int listed = 0;
    if (side == SIDE_OWN && !m_lookOn) {
      listed = m_info.GetOwnTileList(ids);
      count = std::min(count, listed);  // never more places than ids
    } else {
      for (int i = 0; i < count; ++i) ids[i] = MJ_TILE_HIDDEN;
      listed = count;
    }
    // The chair that must discard holds its drawn tile first in its list.
    const bool withDrawn = drawnHeld && chair == current && count > 0;
    const int* standing = ids + (withDrawn ? 1 : 0);
    SetHandTiles(side, standing, std::min(count - (withDrawn ? 1 : 0), CTileTable::LAST_STANDING));
    if (withDrawn) {
      MJTile* d = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
      d->tileId = ids[0];
      d->present = 1;
      d->standing = 1;
      d->nFace = ids[0] == MJ_TILE_HIDDEN ? 0 : 1;
    }
    SortStanding(side);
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
    const CTableMetrics& m = *m_metrics;
    const int large = m.Metric(METRIC_LARGE_WIDTH);
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
      switch (side) {
        case 0:
          t->y = m.GetHandLength(0) - (m.Metric(20) + m.Metric(21)) - 12 - 26 * i, t->nFace = 2, t->level = 2400 - i;
          break;
        case 1: t->x = 26 * i + 10, t->nFace = 2, t->level = 2400 + i; break;
        case 2: t->x = m.GetHandThickness(2) - 19, t->y = 26 * i + 12, t->nFace = 2, t->level = 2400 + i; break;
        default: t->x = m.GetHandLength(3) - 12 - (i + 1) * large, t->y = 10, t->nFace = 1, t->level = 2800 - i; break;
      }
    }
    // The drawn tile stands apart from the row.
    MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
    switch (side) {
      case 0: drawn->y = m.GetHandLength(0) - 49; break;
      case 1: drawn->x = 0; break;
      case 2: drawn->y = 0; break;
      default: drawn->x += 12; break;
    }
    for (int i = CTileTable::HAND_SIZE; i <= CTileTable::TOP_MELD_GROUP; ++i)
      m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i)->level = (side == 0 || side == 3) ? 2400 - i : 2400 + i;
  }
}

bool CMJTableModel::OnHandRefresh(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_REFRESH, body, length)) return false;
  CBodyReader r(body, length);
  if (r.Int(4) != m_info.SideToChair(SIDE_OWN)) return true;
  // Only the standing places below the melds take ids; the rest of a long list is dropped.
  const int n = std::clamp(r.Int(8), 0, std::min(StandingLimit(SIDE_OWN), static_cast<int>((length - 12) / 4)));
  int ids[CLAIM_CHOICES];
  for (int i = 0; i < n; ++i) ids[i] = r.Int(12 + 4 * i);
  SetHandTiles(SIDE_OWN, ids, n);
  SortStanding(SIDE_OWN);
  m_effects.ShowHand(SIDE_OWN);
  m_effects.PlaySoundResource(SOUND_HAND_SHOWN, 0);
  return true;
}

bool CMJTableModel::OnShowHand(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_SHOWN, body, length)) return false;
  // Hiding the hand again needs the onlooker's own user id, which the dispatcher checks.
  CBodyReader r(body, length);
  if (!m_lookOn || r.Int(12) != m_info.SideToChair(SIDE_OWN) || r.Int(20) != 0 || !HasHandTiles(SIDE_OWN)) return true;
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!t->meldKind) {
      t->tileId = MJ_TILE_HIDDEN;
      t->nFace = 0;
    }
  }
  m_effects.ShowHand(SIDE_OWN);
  m_effects.PlaySoundResource(SOUND_HAND_SHOWN, 5);
  return true;
}
