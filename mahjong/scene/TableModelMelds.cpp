// The table model's melds: pengs and chis, exposed, added and concealed gangs laid in the meld
// groups, and the voices of their announcements.
#include "mahjong/scene/TableModel.h"

#include "framework/BodyReader.h"
#include "mahjong/MahjongNotifyCodes.h"
#include "mahjong/MahjongRequests.h"
#include "mahjong/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"

using namespace TableModelPlaces;

bool CMJTableModel::PlaceMeld(int side, const int* tiles, int count, int kind) {
  for (int base : MELD_GROUP_BASES) {
    MJTile* top = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base);
    if (top->present && top->meldKind) continue;
    // A peng or a chi takes the group's first three records only: with four melds the group's
    // last record is where a standing tile may still be.
    for (int k = 0; k < count && k < 4; ++k) {
      MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base - k);
      ClearPlace(t);
      t->tileId = tiles[k];
      t->present = 1;
      t->meldKind = kind;
      t->nFace = (kind == MELD_KIND_CONCEALED && k < 3) ? 0 : 1;
    }
    return true;
  }
  m_effects.Log("meld refused: every meld group of the side is in use");
  return false;
}

bool CMJTableModel::AddToPeng(int side, int tile) {
  const int flags = GetRuleFlags();
  for (int base : MELD_GROUP_BASES) {
    MJTile* top = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base);
    MJTile* fourth = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base - 3);
    if (top->present && top->meldKind == MELD_KIND_SET && !fourth->present && IsSameCode(top->tileId, tile, flags) &&
        IsSameCode(m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base - 1)->tileId, tile, flags)) {
      top->meldKind = MELD_KIND_EXPOSED;
      for (int k = 1; k < 3; ++k) m_tiles.GetTileRecord(MJ_ZONE_HAND, side, base - k)->meldKind = MELD_KIND_EXPOSED;
      ClearPlace(fourth);
      fourth->tileId = tile;
      fourth->present = 1;
      fourth->nFace = 1;
      fourth->meldKind = MELD_KIND_EXPOSED;
      return true;
    }
  }
  return false;
}

bool CMJTableModel::OnMeld(int code, const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(code, body, length)) return false;
  std::optional<MeldRecord> meld = MeldRecord::Read(body, length);
  const int side = SeatSide(meld->actor, "meld");
  const int giver = SeatSide(meld->otherChair, "meld giver");
  if (side < 0 || giver < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  int tiles[3] = {meld->tiles[0], meld->tiles[1], meld->tiles[2]};
  if (HasHandTiles(side)) {
    RemoveHandTile(side, tiles[1]);
    RemoveHandTile(side, tiles[2]);
  } else {
    RemoveHiddenTiles(side, 2);
  }
  SortStanding(side);
  // The claimer must discard now: one standing tile goes to the drawn place before the meld is
  // laid, so that with a fourth meld the standing tiles are down to record 1 when the group
  // above it is taken.
  MoveFirstStandingToDrawn(side);
  PlaceMeld(side, tiles, 3, MELD_KIND_SET);
  SortStanding(side);
  m_effects.ShowHand(side);
  MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, giver, 0);
  played->present = 0;
  m_effects.ShowPlayedTile(giver);
  m_clock.turnActive = 0;
  m_clock.remainingSeconds = m_info.GetDiscardTime();
  MoveClock(2 * side);
  CloseClaimOffer();
  return true;
}

bool CMJTableModel::OnGangMeld(int code, const void* body, size_t length) {
  if (code != NTF_GANG_EXPOSED && code != NTF_GANG_CONCEALED && code != NTF_GANG_ADDED) return false;
  if (!IsNotifyBodyLongEnough(code, body, length)) return false;
  std::optional<MeldRecord> meld = MeldRecord::Read(body, length);
  const int side = SeatSide(meld->actor, "gang");
  if (side < 0) return false;
  int giver = -1;
  if (code == NTF_GANG_EXPOSED && (giver = SeatSide(meld->otherChair, "gang giver")) < 0) return false;
  if (!IsWallPlace(meld->replacementWall)) {
    m_effects.Log("gang refused: the replacement's wall place is outside the wall");
    return false;
  }
  m_effects.TableNoticeArrived();
  const bool known = HasHandTiles(side) != 0;
  int tiles[4] = {meld->tiles[0], meld->tiles[1], meld->tiles[2], meld->tiles[3]};
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (code == NTF_GANG_EXPOSED) {
    if (known) {
      for (int k = 1; k < 4; ++k) RemoveHandTile(side, tiles[k]);
    } else {
      RemoveHiddenTiles(side, 3);
    }
    SortStanding(side);
    PlaceMeld(side, tiles, 4, MELD_KIND_EXPOSED);
    MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, giver, 0);
    played->present = 0;
    m_effects.ShowPlayedTile(giver);
    m_clock.turnActive = 0;
    m_clock.remainingSeconds = m_info.GetDiscardTime();
  } else if (code == NTF_GANG_ADDED) {
    if (known) {
      RemoveHandTile(side, tiles[0]);
    } else if (drawn->present) {
      drawn->present = 0;
    } else {
      RemoveHiddenTiles(side, 1);
    }
    InsertDrawnTile(side);
    AddToPeng(side, tiles[0]);
    m_clock.remainingSeconds = m_info.GetDiscardTime();
  } else {
    m_effects.PlayActionVoice(side, "gang1");
    if (known) {
      for (int k = 0; k < 4; ++k) RemoveHandTile(side, tiles[k]);
    } else {
      drawn->present = 0;
      RemoveHiddenTiles(side, 3);
    }
    InsertDrawnTile(side);
    PlaceMeld(side, tiles, 4, MELD_KIND_CONCEALED);
    m_clock.remainingSeconds += 3;
  }
  SortStanding(side);
  // The replacement from the tail of the wall.
  drawn->tileId = known ? meld->replacement : MJ_TILE_HIDDEN;
  drawn->present = 1;
  drawn->standing = 1;
  drawn->nFace = known ? 1 : 0;
  m_effects.ShowHand(side);
  MoveClock(2 * side);
  ClearWallPlace(meld->replacementWall);
  CloseClaimOffer();
  return true;
}

bool CMJTableModel::OnPengAnnounced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_PENG_ANNOUNCED, body, length)) return false;
  const int side = SeatSide(CBodyReader(body, length).Int(12), "peng");
  if (side < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  m_effects.PlayActionVoice(side, "peng1");
  return true;
}

bool CMJTableModel::OnChiAnnounced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_CHI_ANNOUNCED, body, length)) return false;
  const int side = SeatSide(CBodyReader(body, length).Int(12), "chi");
  if (side < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  m_effects.PlayActionVoice(side, "chi1");
  m_clock.remainingSeconds = m_info.GetClaimTime();
  return true;
}

bool CMJTableModel::OnGangAnnounced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_GANG_ANNOUNCED, body, length)) return false;
  CBodyReader r(body, length);
  const int side = SeatSide(r.Int(0), "gang announced");
  if (side < 0) return false;
  const int kind = r.Int(12);
  m_effects.TableNoticeArrived();
  m_effects.PlayActionVoice(side, GangVoice(kind));
  if (kind == 2) m_clock.remainingSeconds = m_info.GetClaimTime();
  const int own = m_info.SideToChair(SIDE_OWN);
  if (!m_lookOn && own >= 0 && own < 4 && (r.Int(16 + 4 * own) & MJOP_HU)) {
    ClaimOffer& hu = m_offers[CLAIM_HU];
    hu.robbedKind = kind;
    hu.tile = r.Int(8);
    hu.chair = r.Int(4);
    hu.enabled = 1;
    m_offers[CLAIM_PASS].enabled = 1;
    m_effects.ShowClaimButton(CLAIM_HU, 1);
    m_effects.ShowClaimButton(CLAIM_PASS, 1);
  }
  return true;
}
