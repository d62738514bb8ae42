// The table model's life: a new model, the seats the server names, the table cleared between
// hands, a new round dealt, the whole table rebuilt from the game description, and the claim
// offer and the clock that every step of play moves.
#include "mahjong/scene/TableModel.h"

#include <algorithm>
#include <cstdio>

#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModelPlaces.h"
#include "mahjong/scene/TilePictures.h"

using namespace TableModelPlaces;

CMJTableModel::CMJTableModel(CGameInfo& info, CTableEffects& effects) : m_info(info), m_effects(effects) {
  for (ClaimOffer& o : m_offers) o.choices.fill(-1);
  for (auto& side : m_meldFamilies) side.fill(-1);
}

int CMJTableModel::SeatSide(int chair, const char* what) {
  if (m_info.IsSeatedChair(chair)) return m_info.ChairToSide(chair);
  char line[128];
  std::snprintf(line, sizeof(line), "%s: chair %d is no seat at this table", what, chair);
  m_effects.Log(line);
  return -1;
}

void CMJTableModel::CloseClaimOffer() {
  if (m_lookOn) return;
  for (int b = CLAIM_PENG; b <= CLAIM_PASS; ++b) {
    m_offers[b].enabled = 0;
    m_effects.ShowClaimButton(b, 0);
  }
  m_effects.ClaimOfferClosed();
}

void CMJTableModel::MoveClock(int to) {
  m_effects.KV_MoveClockHand(m_clock.pointTo, to);
  m_clock.pointTo = to;
}

const char* CMJTableModel::GangVoice(int) const { return GetVoiceName(VOICE_GANG_OPEN); }

int CMJTableModel::KV_GetPointTo() const {
  if (m_clock.pointTo % 2 != 0) m_effects.Log("Error:KV_GetPointTo():nPointTo%2==1");
  return m_clock.pointTo;
}

void CMJTableModel::ResetTable() {
  m_effects.HideAllTileEntities();
  m_tiles.Clear();
  if (m_wall) m_wall->InitWall(m_tiles);
  InitHandPlaces();
  for (auto& side : m_meldFamilies) side.fill(-1);
  ResetPlayedTiles();
  ResetClock(&m_clock);
  for (ClaimOffer& o : m_offers) {
    o = ClaimOffer{};
    o.choices.fill(-1);
  }
  m_ownDrawEchoes = 0;
  m_ownDiscardEchoes = 0;
}

bool CMJTableModel::ResetRound() {
  ResetTable();
  for (int chair = 0; chair < m_info.GetPlayerCount() && chair < 4; ++chair) {
    const int side = m_info.ChairToSide(chair);
    if (!CTileTable::ValidSide(side)) continue;
    const int n = std::clamp(m_info.Word(TableInfoLayout::FLOWER_COUNTS + 4 * chair), 0, TableInfoLayout::LIST_SIZE);
    for (int i = 0; i < n; ++i) {
      int id = m_info.Word(TableInfoLayout::FLOWERS + 4 * (TableInfoLayout::LIST_SIZE * chair + i));
      if (id == -1) break;
      AddFlower(side, id);
    }
  }
  DealOwnHand();
  MarkTakenWallTiles();
  m_playing = 1;
  m_effects.NewHandDealt();
  return true;
}

namespace {

// Hands each seated chair's ids of one of the table-info record's lists (its discards, its
// flowers) to add with the chair's side, in order, up to the chair's count or the first -1.
template <typename Add>
void ForEachListedTile(const CGameInfo& info, size_t base, size_t countAt, Add add) {
  const int n = info.GetPlayerCount();
  for (int chair = 0; chair < n && chair < 4; ++chair) {
    const int side = info.ChairToSide(chair);
    if (!CTileTable::ValidSide(side)) continue;
    const int count = std::clamp(info.Word(countAt + 4 * chair), 0, TableInfoLayout::LIST_SIZE);
    for (int i = 0; i < count; ++i) {
      const int id = info.Word(base + 4 * (TableInfoLayout::LIST_SIZE * chair + i));
      if (id == -1) break;
      add(side, id);
    }
  }
}

}  // namespace

void CMJTableModel::RebuildRivers() {
  ForEachListedTile(m_info, TableInfoLayout::RIVERS, TableInfoLayout::RIVER_COUNTS,
                    [this](int side, int id) { AddTileToRiver(side, id); });
}

void CMJTableModel::RebuildFlowers() {
  ForEachListedTile(m_info, TableInfoLayout::FLOWERS, TableInfoLayout::FLOWER_COUNTS,
                    [this](int side, int id) { AddFlower(side, id); });
}

void CMJTableModel::RestorePlayedTile() {
  // The last discard stands in its played-tile place unless the chair in turn holds its draw.
  if (!m_info.IsHandRunning() || m_info.IsDrawnTileHeld()) return;
  const int side = m_info.ChairToSide(m_info.NextChair(m_info.GetCurrentChair()));
  const int count = m_tiles.RiverCount(side);
  MJTile* last = m_tiles.GetTileRecord(MJ_ZONE_RIVER, side, count - 1);
  if (last && last->present) {
    MJTile* played = m_tiles.GetTileRecord(MJ_ZONE_PLAYED, side, 0);
    played->tileId = last->tileId;
    played->present = 1;
    played->nFace = 1;
    last->present = 0;
    m_tiles.SetRiverCount(side, count - 1);
  }
}

void CMJTableModel::RebuildFromGameInfo() {
  ResetTable();
  RebuildRivers();
  RebuildFlowers();
  const int n = m_info.GetPlayerCount();
  // Melds: each family holds six records per chair and a count per chair; a count beyond the
  // records is cut, and no side takes more than its four groups. The families are laid pengs
  // first, then chis, exposed gangs, added gangs (a peng with its fourth tile) and concealed
  // gangs.
  struct Family {
    int snapshot;  // the family's block in the table-info record
    int family;
  };
  static const Family families[] = {{0, MELD_FAMILY_PENG},
                                    {1, MELD_FAMILY_CHI},
                                    {2, MELD_FAMILY_EXPOSED_GANG},
                                    {4, MELD_FAMILY_ADDED_GANG},
                                    {3, MELD_FAMILY_CONCEALED_GANG}};
  for (const Family& f : families) {
    for (int chair = 0; chair < n && chair < 4; ++chair) {
      const int side = m_info.ChairToSide(chair);
      if (!CTileTable::ValidSide(side)) continue;
      const size_t base = TableInfoLayout::MELDS + TableInfoLayout::MELD_FAMILY_SIZE * f.snapshot;
      const size_t counts = base + 4 * 4 * TableInfoLayout::MELDS_PER_CHAIR * TableInfoLayout::MELD_INTS;
      const int count = std::clamp(m_info.Word(counts + 4 * chair), 0, TableInfoLayout::MELDS_PER_CHAIR);
      const bool gang = f.family != MELD_FAMILY_PENG && f.family != MELD_FAMILY_CHI;
      for (int m = 0; m < count; ++m) {
        const size_t rec = base + 4 * TableInfoLayout::MELD_INTS * (TableInfoLayout::MELDS_PER_CHAIR * chair + m);
        MeldTiles tiles{m_info.Word(rec + 8), m_info.Word(rec), m_info.Word(rec + 4), m_info.Word(rec + 12)};
        if (gang && tiles.fourth < 0) {
          // A gang without its fourth id still shows four tiles of its code.
          tiles.fourth = tiles.claimed;
          for (int id = 0; id < 136; ++id) {
            if (IsSameCode(id, tiles.claimed, GetRuleFlags()) && id != tiles.claimed && id != tiles.second &&
                id != tiles.third) {
              tiles.fourth = id;
              break;
            }
          }
        }
        // A claim whose giver the record does not name lies as if from the opposite side: no
        // tile turned.
        const int giver = m_info.Word(rec + 16);
        int source = m_info.IsSeatedChair(giver) ? m_info.ChairToSide(giver) : -1;
        if (!CTileTable::ValidSide(source) || source == side) source = (side + 2) % 4;
        if (f.family == MELD_FAMILY_ADDED_GANG) {
          // Laid as it came about: the peng, then its fourth tile on top.
          const MeldTiles peng{tiles.claimed, tiles.second, tiles.third, -1};
          if (!PlacePengMeld(side, source, peng) || !PlaceAddedGang(side, tiles.fourth)) break;
        } else if (!PlaceMeld(f.family, side, source, tiles)) {
          break;
        }
      }
    }
  }
  DealOwnHand();
  MarkTakenWallTiles();
  RestorePlayedTile();
  m_playing = m_info.IsHandRunning();
  m_effects.TableRebuilt();
}

bool CMJTableModel::OnTimeUp() {
  m_effects.TableNoticeArrived();
  m_clock.remainingSeconds = 0;
  m_effects.OnCountdownExpired();
  return true;
}
