// The table model's hands: the standing tiles sorted below the melds, the drawn place, hands
// laid from a list (the deal, a refresh), and an onlooker's view of a hand shown or hidden again.
#include "mahjong/scene/TableModel.h"

#include <algorithm>
#include <vector>

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

// The claim choices and the hands' tile lists are the id lists of the tile pictures.
static_assert(CLAIM_CHOICES == TILE_ID_LIST_SIZE);

int CMJTableModel::HasHandTiles(int side) const {
  const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, 1);
  return (t && t->tileId != MJ_TILE_HIDDEN) ? 1 : 0;
}

int CMJTableModel::HasDrawnTile(int side) const {
  const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  return (t && t->present) ? 1 : 0;
}

int CMJTableModel::FindHandTile(int side, int tile) const {
  // Every tile id is on the table once, so the first place found is the only one.
  for (int i = 0; i < GetHandPlaceCount(); ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t != nullptr && t->present && t->tileId == tile) return i;
  }
  return -1;
}

int CMJTableModel::StandingLimit(int side) const {
  // Standing tiles end below the lowest meld group in use.
  const int groups = MeldGroupsInUse(side);
  return std::max(std::min(CTileTable::LAST_STANDING, CTileTable::TOP_MELD_GROUP - 4 * groups), 0);
}

int CMJTableModel::GetStandingTiles(int side, int out[CLAIM_CHOICES]) const {
  ClearIdList(out);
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

void CMJTableModel::SortHandRecords(int side, int from, int to) {
  // The words that travel with a tile when it changes places.
  struct Held {
    int key;
    int tileId;
    int attrB;
    int jokerMark;
  };
  std::vector<Held> held;
  const int flags = GetRuleFlags(), joker1 = m_info.GetJokerTile1(), joker2 = m_info.GetJokerTile2();
  const int substitute = m_info.GetSubstituteFlag();
  const bool jokersApart = m_info.GetJokerSortFlag() == 0;
  int jokerKey = 0;
  for (int i = from; i <= to; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t == nullptr || !t->present || !t->standing || t->meldKind) continue;
    // Without the joker-sort flag the jokers stand after every other tile, in the order met.
    const bool joker = jokersApart && t->tileId != MJ_TILE_HIDDEN && IsJokerTile(t->tileId, joker1, joker2, flags);
    const int key = joker ? --jokerKey : GetTileSortCode(t->tileId, joker1, substitute, flags);
    held.push_back({key, t->tileId, t->attrB, t->jokerMark});
  }
  // Descending from the first record: the player, who sees record 1 at his right, reads the
  // codes rising from left to right.
  const auto CompareDescending = [](const Held& a, const Held& b) { return a.key > b.key; };
  std::stable_sort(held.begin(), held.end(), CompareDescending);
  size_t k = 0;
  for (int i = from; i <= to && k < held.size(); ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t == nullptr || !t->present || !t->standing || t->meldKind) continue;
    t->tileId = held[k].tileId;
    t->attrB = held[k].attrB;
    t->jokerMark = held[k].jokerMark;
    ++k;
  }
}

void CMJTableModel::CompactStanding(int side) {
  // The standing tiles close up from record 1, keeping their order.
  std::vector<MJTile> kept;
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::LAST_STANDING; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->present && t->standing && !t->meldKind) kept.push_back(*t);
  }
  const int limit = StandingLimit(side);
  for (int i = CTileTable::FIRST_STANDING; i <= limit; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    const size_t k = static_cast<size_t>(i - 1);
    ClearPlace(t);
    if (k < kept.size()) {
      t->tileId = kept[k].tileId;
      t->attrB = kept[k].attrB;
      t->jokerMark = kept[k].jokerMark;
      t->present = 1;
      t->standing = 1;
      t->nFace = StandingFace(side);
    }
  }
}

void CMJTableModel::SortStanding(int side, bool withDrawn) {
  CompactStanding(side);
  // A hand the client cannot see has nothing to sort.
  if (!HasHandTiles(side)) return;
  const MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  SortHandRecords(side, withDrawn && drawn->present && drawn->standing ? CTileTable::DRAWN_PLACE
                                                                        : CTileTable::FIRST_STANDING,
                  StandingLimit(side));
}

void CMJTableModel::RemoveHandTile(int side, int tile) {
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t && t->present && t->standing && !t->meldKind && t->tileId == tile) {
      t->present = 0;
      t->standing = i == CTileTable::DRAWN_PLACE ? 0 : t->standing;
      t->attrA = 0;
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
      t->standing = 0;
      --count;
    }
  }
}

void CMJTableModel::InsertDrawnTile(int side) {
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (drawn == nullptr) return;
  CompactStanding(side);
  if (drawn->present) {
    // The drawn tile joins the end of the hand and the sort puts it after the tiles of its code;
    // a joker that does not sort with the other tiles stays at the end, marked.
    const int b = CountStandingTiles(side);
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, b + 1);
    if (b + 1 <= StandingLimit(side)) {
      t->tileId = drawn->tileId;
      t->attrB = drawn->attrB;
      t->present = 1;
      t->standing = 1;
      t->nFace = StandingFace(side);
      t->jokerMark = m_info.GetJokerSortFlag() == 0 && drawn->tileId != MJ_TILE_HIDDEN &&
                             IsJokerTile(drawn->tileId, m_info.GetJokerTile1(), m_info.GetJokerTile2(), GetRuleFlags())
                         ? 1
                         : 0;
      drawn->present = 0;
      drawn->standing = 0;
      drawn->tileId = MJ_TILE_HIDDEN;
    }
  }
  SortStanding(side);
}

void CMJTableModel::MoveFirstTileToDrawnSlot(int side) {
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  MJTile* first = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::FIRST_STANDING);
  if (drawn->present || !first->present) return;
  drawn->tileId = first->tileId;
  drawn->attrB = first->attrB;
  drawn->present = 1;
  drawn->standing = 1;
  drawn->nFace = first->nFace;
  drawn->lie = first->lie;
  first->present = 0;
  first->standing = 0;
  first->tileId = MJ_TILE_HIDDEN;
  SortStanding(side);
}

void CMJTableModel::SetHandTiles(int side, const int* ids, int count) {
  if (!CTileTable::ValidSide(side)) return;
  // A side that holds its drawn tile (a player watched in the middle of his turn) keeps it: the
  // list fills the drawn place first, then the standing places below the melds.
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  const bool drawnHeld = drawn->present != 0;
  const int limit = StandingLimit(side);
  for (int i = drawnHeld ? CTileTable::DRAWN_PLACE : CTileTable::FIRST_STANDING; i <= limit; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (!t->meldKind) ClearPlace(t);
  }
  int place = drawnHeld ? CTileTable::DRAWN_PLACE : CTileTable::FIRST_STANDING;
  for (int k = 0; k < count && place <= limit; ++k) {
    if (ids[k] == -1) continue;
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, place++);
    t->tileId = ids[k];
    t->present = 1;
    t->standing = 1;
    t->nFace = StandingFace(side);
  }
}

int CMJTableModel::GetHandTiles(int side, int out[CLAIM_CHOICES]) const {
  ClearIdList(out);
  int n = 0;
  const int limit = StandingLimit(side);
  for (int i = CTileTable::FIRST_STANDING; i <= limit; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t && t->present && !t->meldKind) out[n++] = t->tileId;
  }
  return n;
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
      d->nFace = StandingFace(side);
    }
    SortStanding(side);
  }
}

bool CMJTableModel::OnHandRefresh(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_REFRESH, body, length)) return false;
  CBodyReader r(body, length);
  if (r.Int(4) != m_info.SideToChair(SIDE_OWN)) return true;
  // Only the drawn place (while it holds a tile) and the standing places below the melds take
  // ids; the rest of a long list is dropped.
  const int places = StandingLimit(SIDE_OWN) + HasDrawnTile(SIDE_OWN);
  const int n = std::clamp(r.Int(8), 0, std::min(places, static_cast<int>((length - 12) / 4)));
  int ids[CLAIM_CHOICES];
  for (int i = 0; i < n; ++i) ids[i] = r.Int(12 + 4 * i);
  SetHandTiles(SIDE_OWN, ids, n);
  // The new tiles stand as the server listed them until the sweep that shows the sort is over.
  if (!m_effects.SortHandAnimated()) SortStanding(SIDE_OWN, true);
  m_effects.ShowHand(SIDE_OWN);
  m_effects.PlaySoundResource(SOUND_HAND_SHOWN, 0);
  return true;
}

void CMJTableModel::ClearHand(int side) {
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, i);
    if (t->present && t->standing && !t->meldKind) t->tileId = MJ_TILE_HIDDEN;
  }
}

bool CMJTableModel::OnShowHand(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_HAND_SHOWN, body, length)) return false;
  // Hiding the hand again needs the onlooker's own user id, which the dispatcher checks.
  CBodyReader r(body, length);
  if (!m_lookOn || r.Int(12) != m_info.SideToChair(SIDE_OWN) || r.Int(20) != 0 || !HasHandTiles(SIDE_OWN)) return true;
  ClearHand(SIDE_OWN);
  m_effects.ShowHand(SIDE_OWN);
  m_effects.PlaySoundResource(SOUND_HAND_SHOWN, 5);
  return true;
}
