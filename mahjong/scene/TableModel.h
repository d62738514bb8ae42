// What the table scene shows, as state: the tile table, the turn clock's block, the claim
// offers and whether a hand is being played, changed by the server's table notifications and
// by the player's own accepted actions. The scene draws from this state; sounds, voices and
// redraw requests go out through CTableEffects so that the model runs without an engine.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "mahjong/rules/GameInfo.h"
#include "mahjong/rules/MeldPlacement.h"
#include "mahjong/rules/TurnClock.h"
#include "mahjong/scene/TableMetrics.h"
#include "mahjong/scene/TileTable.h"
#include "mahjong/scene/WallLayout.h"

// The five claim offers, by button.
#define CLAIM_PENG 1
#define CLAIM_GANG 2
#define CLAIM_CHI 3
#define CLAIM_HU 4
#define CLAIM_PASS 5
#define CLAIM_CHOICES 32

// Sound resources of the table.
#define SOUND_HAND_SHOWN 29102
#define SOUND_DISCARD 29103
#define SOUND_TO_RIVER 29104
#define SOUND_RESULT 29106

struct ClaimOffer {
  int chair = 0;
  int tile = 0;
  std::array<int, CLAIM_CHOICES> choices{};
  int choiceCount = 0;
  int enabled = 0;
  int robbedKind = 0;
};

// What the model asks of the scene around it; every operation does nothing by default.
class CTableEffects {
 public:
  virtual ~CTableEffects() = default;
  virtual void PlaySoundResource(int resource, int flags) {}
  virtual void PlayTileVoice(int side, int tile) {}
  virtual void PlayActionVoice(int side, const char* name) {}
  virtual void ShowHand(int side) {}
  virtual void ShowPlayedTile(int side) {}
  virtual void ShowWall() {}
  virtual void LayOutRiver(int side) {}
  virtual void LayOutFlowers(int side) {}
  virtual void ShowClaimButton(int button, int enabled) {}
  virtual void ShowClaimButtons(int show) {}
  virtual void PlayWinEffect(int side) {}
  // The own hand is sorted with the hand cursor's sweep, which sorts it as it ends. False when
  // no sweep takes it (nothing shows the table, or the hand is in no state for it): the model then
  // sorts the hand itself.
  virtual bool SortHandAnimated() { return false; }
  // The clock hand turns from one position to another (the block's pointTo is the target's).
  virtual void KV_MoveClockHand(int from, int to) {}
  virtual void StopTurnTimers() {}
  virtual void OnCountdownExpired() {}
  // A draw, a flower replacement or a meld closed the claim offer: a claim the player started
  // is over, whichever way the server decided it.
  virtual void ClaimOfferClosed() {}
  virtual void AddChatLine(const std::string& line) {}
  // A new hand is in the records: the scene shows it through its hand start (dice, deal,
  // flowers) before play begins.
  virtual void NewHandDealt() {}
  // A notification that moves the game on was accepted and is about to change the table: what
  // the scene still shows of an earlier step (the hand start, a replacement tile on its way)
  // must be complete first.
  virtual void TableNoticeArrived() {}
  // The whole table was built again from the game description (a resync).
  virtual void TableRebuilt() {}
  virtual void Log(const std::string& line) {}
  // The table is about to be cleared: every tile picture lets go of its record while the records
  // still name their pictures.
  virtual void HideAllTileEntities() {}
};

class CMJTableModel {
 public:
  CMJTableModel(CGameInfo& info, CTableEffects& effects);

  // Rule-set constants, the mahjong defaults that a rule set replaces: the rule-flag word every
  // tile rule is asked with, the tile ids in play (every tile of the wall's 152, flowers
  // included), the tiles a side's flower zone may show (none), the hand places that the hand,
  // meld and automatic play operations scan, and the tiles of a full hand.
  virtual ~CMJTableModel() = default;
  virtual int GetRuleFlags() const { return 0; }
  virtual int GetTileCount() const { return 152; }
  virtual int GetFlowerCount() const { return 0; }
  virtual int GetHandPlaceCount() const { return 18; }
  virtual int GetHandSize() const { return 14; }
  // The voice of a gang announced by the server (229180) of a kind: the exposed gang's for every
  // kind here; a rule set may tell the kinds apart.
  virtual const char* GangVoice(int kind) const;
  // Where side 0's meld column begins along its hand area; a rule set may start it lower.
  virtual int MeldColumnStart() const { return 0; }

  // The notification handlers. Each returns false when it refused the body (too short, or a
  // chair, wall place or count that does not fit the table): the table keeps its state then.
  bool ResetRound();
  bool OnHandResult(const void* body, size_t length);
  bool OnFlowerReplaced(const void* body, size_t length);
  bool OnTileDiscarded(const void* body, size_t length);
  bool OnTileDrawn(const void* body, size_t length);
  bool OnTimeUp();
  bool OnPengMeld(const void* body, size_t length) { return OnMeld(NTF_PENG_MELD_CODE, body, length); }
  bool OnChiMeld(const void* body, size_t length) { return OnMeld(NTF_CHI_MELD_CODE, body, length); }
  bool OnPengAnnounced(const void* body, size_t length);
  bool OnChiAnnounced(const void* body, size_t length);
  bool OnGangAnnounced(const void* body, size_t length);
  bool OnGangMeld(int code, const void* body, size_t length);
  bool OnHandRefresh(const void* body, size_t length);
  bool OnShowHand(const void* body, size_t length);

  // The player's own accepted draw and discard. Each is echoed once by the server; the echo
  // is recognised by these counts, not by what the drawn-tile place happens to hold when it
  // arrives, so an echo that comes after the next own action is still only an echo.
  void ApplyOwnDraw(int tile, int wallIndex);
  bool ApplyOwnDiscard(int tile);
  // The own accepted flower replacement (replacement -1: no tile came); the server tells the
  // others, not the player himself.
  bool ApplyOwnFlowerReplace(int flower, int replacement, int wallIndex);

  // The whole table again from the game description (a resync, or a start inside a running
  // hand): wall, rivers, flowers, melds and hands.
  void RebuildFromGameInfo();

  // Clears the table between hands: no tiles, the clock at rest, no offers.
  void ResetTable();

  // Where the places stand: without a layout every place keeps position 0.
  // A new layout moves every hand place to where the new metrics put it: the standing places,
  // the melds and a hand laid open; what they hold stays.
  void SetLayout(const CTableMetrics* metrics, const CWallLayout* wall) {
    m_metrics = metrics;
    m_wall = wall;
    LayOutHandPlaces();
  }
  void InitHandPlaces();
  void LayOutHandPlaces();
  void ResetPlayedTiles();

  // Which own tiles may be chosen now: all, only flowers, only listed ids, only tiles of a
  // code held four times outside exposed and concealed gangs.
  void EnableAllHandTiles();
  int EnableFlowerTiles();
  void EnableListedTiles(const int* ids, int count);
  void EnableConcealedGangTiles();
  int GetRaisedTiles(int out[CLAIM_CHOICES]) const;
  // 1 when an own standing tile is dimmed: a choice (a flower to replace, a chi's or a gang's
  // tiles) leaves only some tiles to choose, and the hand is not rearranged meanwhile.
  int IsHandDimmed() const;
  // The chi test of a tile against a list of CLAIM_CHOICES ids, with the hand's jokers and the
  // rule flags: out (CLAIM_CHOICES entries) gets the two tiles of every pair that makes a run
  // with it; 1 when a chi is possible.
  int GetChiChoices(const int* list, int tile, int* out) const;

  // The meld laid in a group (0-3, from the top of the hand zone down) of a side: one of the
  // MELD_FAMILY_ values, or -1 when the group is free.
  int MeldFamily(int side, int group) const {
    const bool known = CTileTable::ValidSide(side) && group >= 0 && group < CTileTable::MELD_GROUPS;
    return known ? m_meldFamilies[side][group] : -1;
  }
  int MeldGroupsInUse(int side) const;

  // Hands.
  // Sorts the standing tiles of records from..to: by descending sort code from the first, so
  // that the player, who sees record 1 at his right, reads the codes rising to the right. Without
  // the game's joker-sort flag the jokers follow every other tile in the order met. The tile's
  // dimmed mark and joker mark go with it; a hand of tiles the client was not told stays as it is.
  void SortHandRecords(int side, int from, int to);
  int HasHandTiles(int side) const;
  int HasDrawnTile(int side) const;
  // The hand place (below the hand-place count) that holds the tile, -1 when none does.
  int FindHandTile(int side, int tile) const;
  int GetStandingTiles(int side, int out[CLAIM_CHOICES]) const;
  int CountStandingTiles(int side) const;
  // The tiles of a side's hand outside its melds and its drawn place, standing or laid open.
  int GetHandTiles(int side, int out[CLAIM_CHOICES]) const;
  void SetHandTiles(int side, const int* ids, int count);
  void DealOwnHand();
  void MarkTakenWallTiles();

  CTileTable& Tiles() { return m_tiles; }
  const CTileTable& Tiles() const { return m_tiles; }
  const TurnClock& Clock() const { return m_clock; }
  TurnClock& Clock() { return m_clock; }
  // The position the clock points at; an odd one (between two sides) is logged, and answered
  // all the same.
  int KV_GetPointTo() const;
  // The clock points at a new position at once, and its hand turns there.
  void MoveClock(int to);
  const ClaimOffer& Offer(int button) const { return m_offers[button >= 1 && button <= 5 ? button : 0]; }
  // The own turn's offers (a gang of own tiles, a self-drawn win) are made by the scene.
  ClaimOffer& MutableOffer(int button) { return m_offers[button >= 1 && button <= 5 ? button : 0]; }
  int IsPlaying() const { return m_playing; }
  // The game description the table is dealt from.
  const CGameInfo& Info() const { return m_info; }
  void SetLookOn(bool lookOn) { m_lookOn = lookOn; }
  int PendingOwnDrawEchoes() const { return m_ownDrawEchoes; }
  int PendingOwnDiscardEchoes() const { return m_ownDiscardEchoes; }

 private:
  static constexpr int NTF_PENG_MELD_CODE = 229185;
  static constexpr int NTF_CHI_MELD_CODE = 229190;

  bool OnMeld(int code, const void* body, size_t length);
  // A side's flower laid out and its replacement taken; `announce` plays the side's flower voice.
  bool ReplaceFlower(int side, int flower, int replacement, int wall, bool announce);
  // The side of a chair the server names, or -1 (logged) when the chair is no seat here.
  int SeatSide(int chair, const char* what);
  bool IsWallPlace(int index) const { return index >= 0 && index < GetTileCount(); }
  void ClearWallPlace(int index);
  void CloseClaimOffer();
  void RemoveHandTile(int side, int tile);
  // The side's standing tiles and its drawn tile become the hidden id again.
  void ClearHand(int side);
  void RemoveHiddenTiles(int side, int count);
  // The hand tiles of a meld leave the hand: the two of a chi or peng (a standing tile then goes
  // to the drawn place, as the claimer discards next), the three of an exposed gang, the four of
  // a concealed gang and the one added to a peng. A hand the client was not told loses as many
  // hidden tiles. A gang's replacement tile comes into the drawn place once the meld is laid.
  void TakeChiPengTiles(int side, const MeldTiles& tiles);
  void TakeExposedGangTiles(int side, const MeldTiles& tiles);
  void TakeConcealedGangTiles(int side, const MeldTiles& tiles);
  void TakeAddedGangTile(int side, const MeldTiles& tiles);
  void InsertDrawnTile(int side);
  // The standing tiles closed up from record 1 and sorted, the drawn tile with them when asked.
  void SortStanding(int side, bool withDrawn = false);
  void CompactStanding(int side);
  int StandingLimit(int side) const;
  // The ids of a list up to its first -1 stand in the hand from record 1, the drawn place
  // emptied; returns how many.
  int FillHandRecords(int side, const int* list, int count);
  void LayOutHandFromList(int side, const int* list, int count, int drawnTile);
  void SetDrawnTile(int side, int tile);
  // A hand laid open from a list with one of its tiles in the drawn place: the given (winning)
  // tile, or, when the list lacks it, the one that sorts highest; LayOutHandWithDrawnFromList
  // always takes the highest.
  void LayOutHandWithWinTile(int side, int tile, int* list, int n);
  void LayOutHandWithDrawnFromList(int side, int* list, int n);
  // Where standing place i (0-13) of a side stands, and its level.
  void PlaceStanding(int side, int i, MJTile* t) const;
  // Whether record i of a side belongs to a meld group in use.
  bool InMeldGroup(int side, int i) const {
    return i >= 2 && i <= CTileTable::TOP_MELD_GROUP && MeldFamily(side, (CTileTable::TOP_MELD_GROUP - i) / 4) >= 0;
  }
  MeldGeometry Geometry() const;
  // Lays a meld of a family into the side's first free group; sourceSide is the side whose
  // discard was claimed (none for a concealed gang).
  bool PlaceMeld(int family, int side, int sourceSide, const MeldTiles& tiles);
  // The meld families by name.
  bool PlaceChiMeld(int side, int sourceSide, const MeldTiles& tiles) {
    return PlaceMeld(MELD_FAMILY_CHI, side, sourceSide, tiles);
  }
  bool PlacePengMeld(int side, int sourceSide, const MeldTiles& tiles) {
    return PlaceMeld(MELD_FAMILY_PENG, side, sourceSide, tiles);
  }
  bool PlaceExposedGang(int side, int sourceSide, const MeldTiles& tiles) {
    return PlaceMeld(MELD_FAMILY_EXPOSED_GANG, side, sourceSide, tiles);
  }
  bool PlaceConcealedGang(int side, const MeldTiles& tiles) {
    return PlaceMeld(MELD_FAMILY_CONCEALED_GANG, side, -1, tiles);
  }
  // The fourth tile onto the first group from the top whose first tile has its code.
  bool PlaceAddedGang(int side, int tile);
  void AddTileToRiver(int side, int tile);
  void AddFlower(int side, int flower);
  // The rebuild's steps: the rivers and the flower zones filled from the game description's
  // table snapshot, and the last discard back in its played-tile place.
  void RebuildRivers();
  void RebuildFlowers();
  void RestorePlayedTile();
  void MoveFirstTileToDrawnSlot(int side);

  CGameInfo& m_info;
  CTableEffects& m_effects;
  const CTableMetrics* m_metrics = nullptr;
  const CWallLayout* m_wall = nullptr;
  CTileTable m_tiles;
  TurnClock m_clock;
  std::array<ClaimOffer, 6> m_offers{};
  int m_playing = 0;
  bool m_lookOn = false;
  std::array<std::array<int, CTileTable::MELD_GROUPS>, CTileTable::SIDES> m_meldFamilies{};
  // What each group was laid from, so that a new layout can place it again.
  struct LaidMeld {
    int sourceSide = -1;
    MeldTiles tiles;
  };
  std::array<std::array<LaidMeld, CTileTable::MELD_GROUPS>, CTileTable::SIDES> m_laidMelds{};
  int m_ownDrawEchoes = 0;
  int m_ownDiscardEchoes = 0;
};
