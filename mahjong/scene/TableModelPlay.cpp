// The table model's draws and discards: the own accepted draw and discard, the notices of a
// discard, a draw and a flower replacement, the played tiles, rivers and flowers, and the claim
// offers a discard opens.
#include "mahjong/scene/TableModel.h"

#include <cstdio>

#include "framework/protocol/BodyReader.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "mahjong/protocol/MahjongRequests.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

// The claim choices and the hands' tile lists are the id lists of the tile pictures.
static_assert(CLAIM_CHOICES == TILE_ID_LIST_SIZE);

void CMJTableModel::ResetPlayedTiles() {
  for (int side = 0; side < CTileTable::SIDES; ++side) {
    MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, side, 0);
    *t = MJTile{};
    t->side = side;
    t->nFace = 1;
    t->level = 3000;
  }
}

void CMJTableModel::AddTileToRiver(int side, int tile) {
  int n = m_tiles.RiverCount(side);
  MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_RIVER, side, n);
  if (t == nullptr) return;  // a full river keeps its tiles
  t->tileId = tile;
  t->present = 1;
  t->nFace = 1;
  m_tiles.SetRiverCount(side, n + 1);
}

void CMJTableModel::AddFlower(int side, int flower) {
  int n = m_tiles.FlowerCount(side);
  MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_FLOWERS, side, n);
  if (t == nullptr) return;
  t->tileId = flower;
  t->present = 1;
  t->nFace = 1;
  m_tiles.SetFlowerCount(side, n + 1);
}

void CMJTableModel::ApplyOwnDraw(int tile, int wallIndex) {
  const int previous = m_info.NextSide(SIDE_OWN);
  MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, previous, 0);
  // The tile before the own turn goes to its discarder's river as the own tile comes.
  m_effects.PlaySoundResource(SOUND_TO_RIVER, 0x11);
  if (played->present) {
    played->present = 0;
    AddTileToRiver(previous, played->tileId);
    m_effects.LayOutRiver(previous);
  }
  MJTile* d = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, CTileTable::DRAWN_PLACE);
  d->tileId = tile;
  d->present = 1;
  d->standing = 1;
  d->nFace = 1;
  if (IsWallPlace(wallIndex)) ClearWallPlace(wallIndex);
  m_clock.turnActive = 1;
  m_clock.remainingSeconds = m_info.GetDiscardTime();
  MoveClock(2 * SIDE_OWN);
  ++m_ownDrawEchoes;
  m_effects.ShowHand(SIDE_OWN);
}

bool CMJTableModel::ApplyOwnDiscard(int tile) {
  bool held = false;
  for (int i = CTileTable::DRAWN_PLACE; i <= CTileTable::LAST_STANDING; ++i) {
    const MJTile* t = m_tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (t->present && t->standing && !t->meldKind && t->tileId == tile) held = true;
  }
  if (!held) return false;
  RemoveHandTile(SIDE_OWN, tile);
  InsertDrawnTile(SIDE_OWN);
  MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, SIDE_OWN, 0);
  played->tileId = tile;
  played->present = 1;
  played->nFace = 1;
  m_clock.turnActive = 0;
  m_clock.remainingSeconds = m_info.GetClaimTime();
  MoveClock(2 * m_info.PrevSide(SIDE_OWN));
  ++m_ownDiscardEchoes;
  m_effects.ShowHand(SIDE_OWN);
  m_effects.ShowPlayedTile(SIDE_OWN);
  return true;
}

bool CMJTableModel::OnTileDiscarded(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_TILE_DISCARDED, body, length)) return false;
  CBodyReader r(body, length);
  const int chair = r.Int(4);
  const int tile = r.Int(84);
  const int side = SeatSide(chair, "discard");
  if (side < 0) return false;
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  if (!m_lookOn && chair == m_info.SideToChair(SIDE_OWN) && m_ownDiscardEchoes > 0) {
    --m_ownDiscardEchoes;  // the own discard, already on the table
    return true;
  }
  if (!m_lookOn && side == SIDE_OWN && m_playing) {
    // The table discarded in the own name (the turn ran out on the server, or another client
    // sent it for an absent chair): rare, and a sign of a turn this client did not follow.
    const bool ownTurnSeen = m_clock.pointTo == 2 * SIDE_OWN && HasDrawnTile(SIDE_OWN);
    char line[128];
    std::snprintf(line, sizeof line, "the table discarded tile %d in the own name%s", tile,
                  ownTurnSeen ? "" : " while the own turn was not seen here");
    m_effects.Log(line);
  }
  m_effects.PlaySoundResource(SOUND_DISCARD, 0);
  m_effects.PlayTileVoice(side, tile);
  if (HasHandTiles(side)) {
    RemoveHandTile(side, tile);
    InsertDrawnTile(side);
  }
  MJTile* drawn = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  drawn->present = 0;
  m_effects.ShowHand(side);
  MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, side, 0);
  played->present = 1;
  played->tileId = tile;
  played->nFace = 1;
  m_effects.ShowPlayedTile(side);
  m_clock.pendingClaim = 0;
  m_clock.turnActive = 0;
  m_clock.remainingSeconds = m_info.GetClaimTime();
  const int next = m_info.PrevSide(side);
  m_effects.KV_MoveClockHand(2 * side, 2 * next);
  m_clock.pointTo = 2 * next;
  if (m_lookOn || side == SIDE_OWN) return true;

  const int own = m_info.SideToChair(SIDE_OWN);
  int first = -1, second = -1;
  m_info.GetOtherOpponentSides(side, &first, &second);
  auto word = [&r, this](int s) {
    int c = m_info.SideToChair(s);
    return (c >= 0 && c < 4) ? r.Int(24 + 4 * c) : 0;
  };
  const int ownWord = (own >= 0 && own < 4) ? r.Int(24 + 4 * own) : 0;
  bool othersIdle = word(first) == 0 && (m_info.GetPlayerCount() == 3 || word(second) == 0);
  if (m_info.GetQuickPass() != 0 && othersIdle && ownWord == 0 && m_clock.pointTo == 6) {
    m_clock.remainingSeconds = 1;
    return true;
  }
  int list[CLAIM_CHOICES];
  GetStandingTiles(SIDE_OWN, list);
  for (int b = CLAIM_PENG; b <= CLAIM_PASS; ++b) {
    m_offers[b] = ClaimOffer{};
    m_offers[b].chair = chair;
    m_offers[b].tile = tile;
    ClearIdList(m_offers[b].choices.data());
  }
  const int j1 = m_info.GetJokerTile1(), j2 = m_info.GetJokerTile2(), flags = GetRuleFlags();
  auto count = [](const ClaimOffer& o) { return CountIdList(o.choices.data()); };
  FindPongTiles(list, CLAIM_CHOICES, tile, j1, j2, flags, m_offers[CLAIM_PENG].choices.data());
  m_offers[CLAIM_PENG].choiceCount = count(m_offers[CLAIM_PENG]);
  FindKongTiles(list, CLAIM_CHOICES, tile, j1, j2, flags, m_offers[CLAIM_GANG].choices.data());
  m_offers[CLAIM_GANG].choiceCount = count(m_offers[CLAIM_GANG]);
  if (next == SIDE_OWN) {
    GetChiChoices(list, tile, m_offers[CLAIM_CHI].choices.data());
    m_offers[CLAIM_CHI].choiceCount = count(m_offers[CLAIM_CHI]);
  }
  m_offers[CLAIM_PENG].enabled = (ownWord & MJOP_PENG) ? 1 : 0;
  m_offers[CLAIM_GANG].enabled = (ownWord & MJOP_GANG) ? 1 : 0;
  m_offers[CLAIM_CHI].enabled = (ownWord & MJOP_CHI) ? 1 : 0;
  m_offers[CLAIM_HU].enabled = (ownWord & MJOP_HU) ? 1 : 0;
  m_offers[CLAIM_PASS].enabled = (ownWord & MJOP_PASS) ? 1 : 0;
  for (int b = CLAIM_PENG; b <= CLAIM_PASS; ++b) m_effects.ShowClaimButton(b, m_offers[b].enabled);
  return true;
}

bool CMJTableModel::OnTileDrawn(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_TILE_DRAWN, body, length)) return false;
  CBodyReader r(body, length);
  const int chair = r.Int(0), tile = r.Int(4), wall = r.Int(8);
  const int side = SeatSide(chair, "draw");
  if (side < 0) return false;
  if (!IsWallPlace(wall)) {
    m_effects.Log("draw refused: the wall place is outside the wall");
    return false;
  }
  m_effects.StopTurnTimers();
  if (!m_lookOn && chair == m_info.SideToChair(SIDE_OWN) && m_ownDrawEchoes > 0) {
    --m_ownDrawEchoes;  // the own draw, already on the table: nothing on it changes
    return true;
  }
  m_effects.TableNoticeArrived();
  const int previous = m_info.NextSide(side);
  MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, previous, 0);
  if (played->present) {
    played->present = 0;
    m_effects.ShowPlayedTile(previous);
    m_effects.PlaySoundResource(SOUND_TO_RIVER, 0x11);
    AddTileToRiver(previous, played->tileId);
    m_effects.LayOutRiver(previous);
  }
  MJTile* d = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
  d->present = 1;
  d->standing = 1;
  d->nFace = StandingFace(side);
  if (HasHandTiles(side)) {
    d->tileId = tile;
  } else {
    d->tileId = MJ_TILE_HIDDEN;
  }
  m_effects.ShowHand(side);
  m_clock.turnActive = 1;
  m_clock.remainingSeconds = m_info.GetDiscardTime();
  MoveClock(2 * side);
  ClearWallPlace(wall);
  CloseClaimOffer();
  return true;
}

bool CMJTableModel::OnFlowerReplaced(const void* body, size_t length) {
  if (!IsNotifyBodyLongEnough(NTF_FLOWER_REPLACED, body, length)) return false;
  CBodyReader r(body, length);
  const int side = SeatSide(r.Int(12), "flower");
  if (side < 0) return false;
  return ReplaceFlower(side, r.Int(16), r.Int(20), r.Int(24), true);
}

bool CMJTableModel::ApplyOwnFlowerReplace(int flower, int replacement, int wallIndex) {
  // The own flower was announced by the player's own voice when he replaced it.
  return ReplaceFlower(SIDE_OWN, flower, replacement, wallIndex, false);
}

bool CMJTableModel::ReplaceFlower(int side, int flower, int replacement, int wall, bool announce) {
  if (replacement != -1 && !IsWallPlace(wall)) {
    m_effects.Log("flower refused: the wall place is outside the wall");
    return false;
  }
  m_effects.TableNoticeArrived();
  m_effects.StopTurnTimers();
  if (announce) m_effects.PlayActionVoice(side, GetVoiceName(VOICE_FLOWER));
  if (HasHandTiles(side)) {
    RemoveHandTile(side, flower);
    InsertDrawnTile(side);
    if (replacement != -1) {
      MJTile* d = m_tiles.GetTileRecord(MJ_ZONE_HAND, side, CTileTable::DRAWN_PLACE);
      d->tileId = replacement;
      d->standing = 1;
      d->present = 1;
      d->nFace = 1;
    }
    m_effects.ShowHand(side);
  }
  AddFlower(side, flower);
  m_effects.LayOutFlowers(side);
  m_clock.turnActive = 0;
  m_clock.remainingSeconds = m_info.GetDiscardTime();
  MoveClock(2 * side);
  if (replacement == -1) {
    m_clock.remainingSeconds = m_info.GetClaimTime();
    MoveClock(2 * m_info.PrevSide(side));
  } else {
    ClearWallPlace(wall);
    CloseClaimOffer();
  }
  return true;
}
