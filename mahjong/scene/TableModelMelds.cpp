// The table model's melds: pengs and chis, exposed, added and concealed gangs laid in the meld
// groups, and the voices of their announcements.
#include "mahjong/scene/TableModel.h"

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "mahjong/protocol/MahjongRequests.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

// Copies each side's hand length and insets from the metrics into the geometry that CMeldPlacement
// works from; without metrics those arrays keep MeldGeometry's own values, but the meld column
// start is set in both cases.
MeldGeometry CMJTableModel::Geometry() const {
  MeldGeometry g;
  if (m_metrics != nullptr) {
    for (int side = 0; side < CTileTable::SIDES; ++side) {
      g.handLength[side] = m_metrics->GetHandLength(side);
      g.insetX[side] = m_metrics->GetHandInsetX(side);
      g.insetY[side] = m_metrics->GetHandInsetY(side);
    }
  }
  g.column0Start = MeldColumnStart();
  return g;
}

// StandingLimit depends on this count: each group in use pulls the top standing place four records
// lower, so laying a meld shrinks the room the standing tiles have.
int CMJTableModel::MeldGroupsInUse(int side) const {
  int n = 0;
  for (int group = 0; group < CTileTable::MELD_GROUPS; ++group) n += MeldFamily(side, group) >= 0 ? 1 : 0;
  return n;
}

bool CMJTableModel::PlaceMeld(int family, int side, int sourceSide, const MeldTiles& tiles) {
  if (!CTileTable::ValidSide(side)) return false;
  // Melds take the groups from the top of the hand zone down, in the order they are laid.
  int group = 0;
  while (group < CTileTable::MELD_GROUPS && m_meldFamilies[side][group] >= 0) ++group;
  // With all groups taken, the meld is refused before any record or family is touched.
  if (group == CTileTable::MELD_GROUPS) {
    m_effects.Log("meld refused: every meld group of the side is in use");
    return false;
  }
  MeldTilePlace places[4];
  const int n = CMeldPlacement(Geometry()).Place(family, side, sourceSide, tiles, group, m_info.GetConcealedGangFace(),
                                                 m_lookOn, places);
  // No places means nothing was written, so the side's records and groups stay as they were.
  if (n == 0) {
    m_effects.Log("meld refused: it names no side it could come from");
    return false;
  }
  // Each meld record is cleared first so no earlier standing data lingers; standing 0 keeps the
  // hand's sorting and counting loops off it.
  for (int k = 0; k < n; ++k) {
    const MeldTilePlace& p = places[k];
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, p.record);
    ClearPlace(t);
    t->tileId = p.tileId;
    t->x = p.x;
    t->y = p.y;
    t->lie = p.lie;
    t->nFace = p.nFace;
    t->meldKind = p.meldKind;
    t->present = 1;
    t->standing = 0;
  }
  // The family and laid tiles are stored only after the records are written; LayOutHandPlaces
  // reads both to lay the group again when the layout changes.
  m_meldFamilies[side][group] = family;
  m_laidMelds[side][group] = LaidMeld{sourceSide, tiles};
  return true;
}

// The match is by sort code, not tile id, so a different copy of the melded tile finds its group.
bool CMJTableModel::PlaceAddedGang(int side, int tile) {
  const int flags = GetRuleFlags(), joker1 = m_info.GetJokerTile1(), substitute = m_info.GetSubstituteFlag();
  const int code = GetTileSortCode(tile, joker1, substitute, flags);
  for (int group = 0; group < CTileTable::MELD_GROUPS; ++group) {
    const int top = CMeldPlacement::GroupTop(group);
    const MJTile* first = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, top);
    const int family = m_meldFamilies[side][group];
    // The first group from the top whose first tile has the added tile's code takes it; a gang
    // has no room for a fifth tile.
    if (family < 0 || family == MELD_FAMILY_EXPOSED_GANG || family == MELD_FAMILY_CONCEALED_GANG ||
        family == MELD_FAMILY_ADDED_GANG || !first->present ||
        GetTileSortCode(first->tileId, joker1, substitute, flags) != code)
      continue;
    // The record below the group's top gives the position the added tile is placed from.
    const MJTile* second = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, top - 1);
    MeldTilePlace p;
    // A failed placement returns before any record changes, leaving the group as it was.
    if (!CMeldPlacement(Geometry()).PlaceAddedTile(top, tile, side, second->x, second->y, &p)) return false;
    // Unlike a gang laid at once, an added gang marks its kind on every side.
    for (int k = 0; k < 3; ++k) m_tiles.GetTileRecord(MJ_ZONE_HAND, side, top - k)->meldKind = MELD_KIND_GANG;
    MJTile* fourth = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, p.record);
    ClearPlace(fourth);
    fourth->tileId = p.tileId;
    fourth->x = p.x;
    fourth->y = p.y;
    fourth->lie = p.lie;
    fourth->nFace = 1;
    fourth->present = 1;
    fourth->standing = 0;
    fourth->meldKind = MELD_KIND_GANG;
    // On sides 1 and 2 the group's first record draws highest; the fourth tile goes above it.
    if (side == 1 || side == 2) fourth->level = first->level + 1;
    // The family now reads as an added gang, so a later added gang skips this group and
    // LayOutHandPlaces lays it as a peng with the fourth tile added on top.
    m_meldFamilies[side][group] = MELD_FAMILY_ADDED_GANG;
    return true;
  }
  m_effects.Log("added gang: no meld of the side has the tile's code");
  return false;
}

void CMJTableModel::TakeChiPengTiles(int side, const MeldTiles& tiles) {
  // The first listed tile is the claimed discard and does not come from the hand; a known hand
  // loses the other two by id, a hidden one loses its two highest standing places.
  if (HasHandTiles(side)) {
    RemoveHandTile(side, tiles.second);
    RemoveHandTile(side, tiles.third);
  } else {
    RemoveHiddenTiles(side, 2);
  }
  SortStanding(side);
  // The claimer must discard now: one standing tile goes to the drawn place before the meld is
  // laid, so that with a fourth meld the standing tiles are down to record 1 when the group
  // above it is taken.
  MoveFirstTileToDrawnSlot(side);
}

// Three tiles leave the hand and the fourth is the discard; no tile moves to the drawn place
// because OnGangMeld fills it with the replacement.
void CMJTableModel::TakeExposedGangTiles(int side, const MeldTiles& tiles) {
  if (HasHandTiles(side)) {
    RemoveHandTile(side, tiles.second);
    RemoveHandTile(side, tiles.third);
    RemoveHandTile(side, tiles.fourth);
  } else {
    RemoveHiddenTiles(side, 3);
  }
  SortStanding(side);
}

// RemoveHandTile searches from the drawn place, so the drawn tile can be one of the four removed.
void CMJTableModel::TakeConcealedGangTiles(int side, const MeldTiles& tiles) {
  if (HasHandTiles(side)) {
    for (int id : {tiles.claimed, tiles.second, tiles.third, tiles.fourth}) RemoveHandTile(side, id);
  } else {
    // A hidden hand that lays a concealed gang holds its drawn tile: it and three others go.
    m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE)->present = 0;
    RemoveHiddenTiles(side, 3);
  }
  // Whatever drawn tile is left joins the standing row, freeing the drawn place for the
  // replacement.
  InsertDrawnTile(side);
}

// Only the claimed tile leaves the hand; a hidden hand gives up its drawn tile if it holds one,
// otherwise its highest standing place.
void CMJTableModel::TakeAddedGangTile(int side, const MeldTiles& tiles) {
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (HasHandTiles(side)) {
    RemoveHandTile(side, tiles.claimed);
  } else if (drawn->present) {
    drawn->present = 0;
  } else {
    RemoveHiddenTiles(side, 1);
  }
  InsertDrawnTile(side);
}

bool CMJTableModel::OnMeld(int code, const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(code, body, length)) return false;
  std::optional<MeldRecord> meld = MeldRecord::Read(body, length);
  const int side = SeatSide(meld->actor, "meld");
  const int giver = SeatSide(meld->otherChair, "meld giver");
  if (side < 0 || giver < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  // A chi or peng has three tiles, so the fourth slot is -1.
  MeldTiles tiles{meld->tiles[0], meld->tiles[1], meld->tiles[2], -1};
  if (giver == side) {
    m_effects.Log("meld refused: nobody claims his own discard");
    return false;
  }
  // The tiles are taken before the meld is placed, so the group above is free when the standing
  // tiles have moved down.
  TakeChiPengTiles(side, tiles);
  if (code == NTF_CHI_MELD_CODE) {
    PlaceChiMeld(side, giver, tiles);
  } else {
    PlacePengMeld(side, giver, tiles);
  }
  // Placing the meld lowered StandingLimit, so the hand is compacted and sorted again under the
  // new group.
  SortStanding(side);
  m_effects.ShowHand(side);
  // The claimed discard leaves the giver's played place 0.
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
  // Only an exposed gang has a giver; concealed and added gangs keep -1, so the next check can
  // only refuse an exposed gang.
  if (code == NTF_GANG_EXPOSED && (giver = SeatSide(meld->otherChair, "gang giver")) < 0) return false;
  if (giver == side) {
    m_effects.Log("gang refused: nobody claims his own discard");
    return false;
  }
  // The wall place is checked before any state changes, so a refusal leaves the table untouched.
  if (!IsWallPlace(meld->replacementWall)) {
    m_effects.Log("gang refused: the replacement's wall place is outside the wall");
    return false;
  }
  m_effects.TableNoticeArrived();
  // Read before the tiles are taken: removing tiles can leave record 1 hidden or empty, which
  // would make a known hand look hidden.
  const bool known = HasHandTiles(side) != 0;
  const MeldTiles tiles{meld->tiles[0], meld->tiles[1], meld->tiles[2], meld->tiles[3]};
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  if (code == NTF_GANG_EXPOSED) {
    TakeExposedGangTiles(side, tiles);
    PlaceExposedGang(side, giver, tiles);
    MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, giver, 0);
    played->present = 0;
    m_effects.ShowPlayedTile(giver);
    m_clock.turnActive = 0;
    m_clock.remainingSeconds = m_info.GetDiscardTime();
  } else if (code == NTF_GANG_ADDED) {
    TakeAddedGangTile(side, tiles);
    PlaceAddedGang(side, tiles.claimed);
    m_clock.remainingSeconds = m_info.GetDiscardTime();
  } else {
    m_effects.PlayActionVoice(side, GetVoiceName(VOICE_GANG));
    TakeConcealedGangTiles(side, tiles);
    PlaceConcealedGang(side, tiles);
    // A concealed gang adds three seconds to the running clock instead of restarting it.
    m_clock.remainingSeconds += 3;
  }
  // The new group lowers StandingLimit, so the standing tiles are laid again below it.
  SortStanding(side);
  // The replacement from the tail of the wall.
  drawn->tileId = known ? meld->replacement : MJ_TILE_HIDDEN;
  drawn->present = 1;
  drawn->standing = 1;
  drawn->nFace = StandingFace(side);
  m_effects.ShowHand(side);
  MoveClock(2 * side);
  // The replacement's wall place empties once the tile is in the hand.
  ClearWallPlace(meld->replacementWall);
  CloseClaimOffer();
  return true;
}

// Only the voice and timers respond here; no tile record changes.
bool CMJTableModel::OnPengAnnounced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_PENG_ANNOUNCED, body, length)) return false;
  const int side = SeatSide(CBodyReader(body, length).Int(12), "peng");
  if (side < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  m_effects.PlayActionVoice(side, GetVoiceName(VOICE_PENG));
  return true;
}

bool CMJTableModel::OnChiAnnounced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_CHI_ANNOUNCED, body, length)) return false;
  const int side = SeatSide(CBodyReader(body, length).Int(12), "chi");
  if (side < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  m_effects.PlayActionVoice(side, GetVoiceName(VOICE_CHI));
  // A chi announcement also restarts the clock at the claim time.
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
  // Each chair's operation word sits at 16 plus four times its chair, e.g. chair 2 at offset 24;
  // an onlooker never gets the offer.
  if (!m_lookOn && own >= 0 && own < 4 && (r.Int(16 + 4 * own) & MJOP_HU)) {
    // The hu offer keeps the gang kind, the tile at offset 8 and the chair at offset 4, and the
    // pass offer is enabled with it so the player can decline.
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
