#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/protocol/BodyWriter.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModel.h"
#include "testbed/table/MahjongTable.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableRecords.h"
#include "variant/app/VariantGameInfo.h"
#include "tests/support/RuleSetTableModel.h"

namespace {

// Records what the model asks of the scene.
struct RecordingEffects : CTableEffects {
  std::vector<std::string> events;
  void PlaySoundResource(int resource, int flags) override { events.push_back("sound " + std::to_string(resource)); }
  void PlayTileVoice(int side, int tile) override { events.push_back("tile voice " + std::to_string(side)); }
  void PlayActionVoice(int side, const char* name) override { events.push_back(std::string("voice ") + name); }
  void OnCountdownExpired() override { events.push_back("expired"); }
  void PlayWinEffect(int side) override { events.push_back("win " + std::to_string(side)); }
  void Log(const std::string& line) override { events.push_back("log " + line); }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
};

// Own chair 0 at a table of four: chair 1 is side 0 (it plays just before the own chair), chair
// 2 side 1, chair 3 side 2. The banker is chair 0 and holds 14 tiles.
testbed::TableInfoRecord NewHand() {
  testbed::TableInfoRecord t;
  t.handNumber = 1;
  t.banker = 0;
  t.currentChair = 0;
  t.status = 0x101;
  t.discardTime = 15;
  t.claimTime = 8;
  t.wallStart = 40;
  t.wallHead = 93;  // 53 tiles dealt from the break
  t.indicatorPosition = 38;
  t.indicatorTile = 100;
  t.joker1 = 101 - 81;  // the treasure tile's code has nothing to do with these hands
  t.joker2 = -1;
  t.tailTaken = 0;
  t.handCounts = {14, 13, 13, 13};
  // The drawn tile first, then the 13 standing tiles: 1-9 of characters and four dots.
  t.ownHand = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 72, 73, 74, 75};
  return t;
}

struct Table {
  CVariantGameInfo info;
  RecordingEffects effects;
  testsupport::RuleSetTableModel model{info, effects};
  explicit Table(const testbed::TableInfoRecord& record = NewHand()) {
    info.SetOwnChair(0);
    testbed::BodyData body = record.WriteNewHand();
    EXPECT_TRUE(info.CopyTableInfo(body.data(), body.size()));
    model.ResetRound();
    effects.events.clear();
  }
  std::vector<int> Standing(int side) const {
    int ids[32];
    int n = model.GetStandingTiles(side, ids);
    return std::vector<int>(ids, ids + n);
  }
  // The hand's tiles outside the melds, standing or laid open.
  std::vector<int> Held(int side) const {
    int ids[32];
    int n = model.GetHandTiles(side, ids);
    return std::vector<int>(ids, ids + n);
  }
  int WallPresent() const {
    int n = 0;
    for (int i = 0; i < 136; ++i) n += model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, i)->present;
    return n;
  }
  const MJTile& Drawn(int side) const { return *model.Tiles().GetTileRecord(MJ_ZONE_HAND, side, 0); }
  const MJTile& Played(int side) const { return *model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, side, 0); }
};

testbed::BodyData Discarded(int chair, int tile, std::array<int, 4> words = {}) {
  testbed::TileDiscardedNote n;
  n.chair = chair;
  n.tile = tile;
  n.words = words;
  return n.Write();
}

testbed::BodyData Drawn(int chair, int tile, int wall) {
  testbed::DrawRecord d;
  d.chair = chair;
  d.tile = tile;
  d.wallIndex = wall;
  return d.Write();
}

TEST(TableModel, NewHandDealsTheHandsAndMarksTheWall) {
  Table t;
  EXPECT_EQ(1, t.model.IsPlaying());
  EXPECT_EQ(0, t.Drawn(SIDE_OWN).tileId);
  EXPECT_TRUE(t.Drawn(SIDE_OWN).present);
  // Sorted by descending code from record 1 (the player's right): id 9 is the other one of
  // characters, and id 2, of the treasure tile's kind, stands at the end since the game does not
  // sort its jokers with the other tiles.
  EXPECT_EQ((std::vector<int>{75, 74, 73, 72, 8, 7, 6, 5, 4, 3, 1, 9, 2}), t.Standing(SIDE_OWN));
  for (int side : {0, 1, 2}) {
    EXPECT_EQ(13u, t.Standing(side).size());
    EXPECT_FALSE(t.model.HasHandTiles(side));
    EXPECT_FALSE(t.model.HasDrawnTile(side));
  }
  // 53 places taken from the head; the indicator stands face up at its place.
  EXPECT_EQ(136 - 53, t.WallPresent());
  EXPECT_EQ(100, t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, 38)->tileId);
  EXPECT_FALSE(t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, 40)->present);
  EXPECT_TRUE(t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, 93)->present);
}

// The wall the client marks from the server's own record is the server's wall: every place the
// server still holds stands, every place it dealt or replaced from is empty (the indicator stands
// face up), for breaks that send the deal round the end of the wall and for flowers replaced from
// the tail.
TEST(TableModel, TheWallMarkedFromTheServersRecordIsTheServersWall) {
  const struct {
    int breakPosition;
    bool flowers;
  } cases[] = {{40, false}, {0, false}, {120, true}, {134, true}, {100, true}};
  for (const auto& c : cases) {
    // Place p holds tile p (flowers 136-143 stand at places 128-135), so the server's standing
    // tiles name its standing places.
    std::vector<int> wall(136);
    for (int p = 0; p < 136; ++p) wall[p] = c.flowers && p >= 128 ? p + 8 : p;
    testbed::TableConfig config;
    config.flowers = c.flowers;
    config.fixedWalls = {wall};
    config.fixedBreak = c.breakPosition;
    testbed::MahjongTable server(config);
    for (int chair = 0; chair < 4; ++chair) server.SeatHuman(chair, 101 + chair);
    for (int chair = 0; chair < 4; ++chair) {
      server.HandleRequest(101 + chair, 201160, testbed::IdentityBody{testbed::Identity{101 + chair, 1, 1, chair}}.Write());
    }
    ASSERT_EQ(server.HandNumber(), 1);
    const auto record = testbed::TableInfoRecord::Read(server.TableInfoFor(101));
    ASSERT_TRUE(record);
    if (c.flowers) {
      EXPECT_GT(record->tailTaken, 0) << "dealt flowers were replaced from the tail";
    }
    Table t(*record);
    std::vector<bool> standing(136, false);
    for (int tile : server.CurrentWall().StandingTiles()) standing[tile >= 136 ? tile - 8 : tile] = true;
    const int indicator = server.CurrentWall().IndicatorPosition();
    for (int p = 0; p < 136; ++p) {
      const MJTile* place = t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, p);
      EXPECT_EQ(place->present != 0, standing[p] || p == indicator) << "break " << c.breakPosition << " place " << p;
    }
  }
}

TEST(TableModel, WallMarkingFollowsAHeadThatHasWrappedRound) {
  struct Case {
    int start, head, tail;
    std::vector<int> taken, kept;
  } cases[] = {
      {120, 37, 0, {120, 135, 0, 36}, {37, 119}},           // the head went past the last place
      {0, 53, 0, {0, 52}, {53, 135}},
      {2, 60, 3, {2, 59, 0, 1, 134}, {133, 135, 60}},         // the tail walks back round the ring
      {134, 51, 2, {134, 135, 0, 50, 132, 133}, {51, 131}},
  };
  for (const Case& c : cases) {
    testbed::TableInfoRecord r = NewHand();
    r.wallStart = c.start;
    r.wallHead = c.head;
    r.tailTaken = c.tail;
    r.indicatorTile = -1;
    Table t(r);
    for (int place : c.taken)
      EXPECT_FALSE(t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, place)->present) << c.start << " " << place;
    for (int place : c.kept)
      EXPECT_TRUE(t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, place)->present) << c.start << " " << place;
    EXPECT_EQ(136 - ((c.head - c.start + 136) % 136) - c.tail, t.WallPresent()) << c.start;
  }
}

TEST(TableModel, OwnDrawAndDiscardEchoesAreSkippedWhateverTheirTiming) {
  testbed::TableInfoRecord r = NewHand();
  r.handCounts = {13, 13, 13, 13};
  r.ownHand = {1, 2, 3, 4, 5, 6, 7, 8, 9, 72, 73, 74, 75};
  r.currentChair = 1;
  r.status = 0x1;
  Table t(r);
  // The own draw is accepted and applied, and the player discards before either echo arrives.
  t.model.ApplyOwnDraw(120, 93);
  ASSERT_TRUE(t.model.ApplyOwnDiscard(120));
  EXPECT_FALSE(t.model.HasDrawnTile(SIDE_OWN));
  const std::vector<int> hand = t.Standing(SIDE_OWN);
  // (The own draw's sound was the draw's; the echoes add none.)
  t.effects.events.clear();
  testbed::BodyData drawEcho = Drawn(0, 120, 93);
  testbed::BodyData discardEcho = Discarded(0, 120);
  EXPECT_TRUE(t.model.OnTileDrawn(drawEcho.data(), drawEcho.size()));
  EXPECT_TRUE(t.model.OnTileDiscarded(discardEcho.data(), discardEcho.size()));
  EXPECT_FALSE(t.model.HasDrawnTile(SIDE_OWN));  // not taken for a second draw
  EXPECT_EQ(hand, t.Standing(SIDE_OWN));
  EXPECT_EQ(120, t.Played(SIDE_OWN).tileId);
  EXPECT_EQ(0, t.effects.Count("sound"));
  EXPECT_EQ(0, t.model.PendingOwnDrawEchoes());
  // A draw the server made in the own name (no local draw waiting) is applied.
  testbed::BodyData serverDraw = Drawn(0, 121, 94);
  EXPECT_TRUE(t.model.OnTileDrawn(serverDraw.data(), serverDraw.size()));
  EXPECT_EQ(121, t.Drawn(SIDE_OWN).tileId);
  // ...and so is a discard another client sent in the own name.
  testbed::BodyData serverDiscard = Discarded(0, 121);
  EXPECT_TRUE(t.model.OnTileDiscarded(serverDiscard.data(), serverDiscard.size()));
  EXPECT_FALSE(t.model.HasDrawnTile(SIDE_OWN));
  EXPECT_EQ(1, t.effects.Count("sound 29103"));
}

TEST(TableModel, DiscardOffersClaimsFromTheOwnWord) {
  struct Case {
    int chair;      // the discarder
    int word;       // the own chair's claim word
    int quickPass;
    int pengChoices, chiChoices;
    int pengEnabled, chiEnabled;
    int seconds;
  } cases[] = {
      // Chair 1 is side 0: the own side plays next, so chi choices are computed.
      {1, MJOP_PENG | MJOP_CHI | MJOP_PASS, 0, 0, 32, 1, 1, 8},
      // Chair 3 is side 2: no chi choices, but the chi button follows the word.
      {3, MJOP_CHI | MJOP_PASS, 0, 0, 0, 0, 1, 8},
      // Quick pass while the turn comes to the own side: one second and no offers.
      {1, 0, 1, 0, 0, 0, 0, 1},
      // Quick pass does not apply when the turn goes elsewhere.
      {3, 0, 1, 0, 0, 0, 0, 8},
  };
  for (const Case& c : cases) {
    testbed::TableInfoRecord r = NewHand();
    r.quickPass = c.quickPass;
    r.ownHand = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 72, 73, 74, 75};
    Table t(r);
    // Hand: 1,1,2,...,9 of characters and 1-4 of dots; the 3 of characters (id 20) is offered,
    // so there is no peng to choose but many chi pairs.
    std::array<int, 4> words{};
    words[0] = c.word;
    testbed::BodyData body = Discarded(c.chair, 20, words);
    ASSERT_TRUE(t.model.OnTileDiscarded(body.data(), body.size()));
    EXPECT_EQ(c.seconds, t.model.Clock().remainingSeconds) << c.chair << " " << c.word;
    EXPECT_EQ(c.chiEnabled, t.model.Offer(CLAIM_CHI).enabled) << c.chair;
    EXPECT_EQ(c.chiChoices > 0, t.model.Offer(CLAIM_CHI).choiceCount > 0) << c.chair;
    EXPECT_EQ(c.pengEnabled, t.model.Offer(CLAIM_PENG).enabled) << c.chair;
    EXPECT_EQ(c.pengChoices, t.model.Offer(CLAIM_PENG).choiceCount) << c.chair;
    EXPECT_EQ(20, t.Played(t.info.ChairToSide(c.chair)).tileId);
  }
}

TEST(TableModel, DiscardOfAHeldPairOffersItsTwoTiles) {
  Table t;
  // The own hand holds 0 and 9 (two ones of characters) after the drawn tile joins it.
  t.model.ApplyOwnDiscard(75);
  testbed::BodyData echo = Discarded(0, 75);
  t.model.OnTileDiscarded(echo.data(), echo.size());
  testbed::BodyData body = Discarded(1, 18, {MJOP_PENG | MJOP_PASS, 0, 0, 0});
  ASSERT_TRUE(t.model.OnTileDiscarded(body.data(), body.size()));
  EXPECT_EQ(2, t.model.Offer(CLAIM_PENG).choiceCount);
  EXPECT_EQ(9, t.model.Offer(CLAIM_PENG).choices[0]);  // in hand order
  EXPECT_EQ(0, t.model.Offer(CLAIM_PENG).choices[1]);
  EXPECT_EQ(1, t.model.Offer(CLAIM_PASS).enabled);
  EXPECT_EQ(0, t.model.Offer(CLAIM_GANG).enabled);
}

TEST(TableModel, BodiesThatDoNotFitAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    int code;
    testbed::BodyData body;
    size_t cut;  // 0: the whole body
  } cases[] = {
      {"short discard", NTF_TILE_DISCARDED, Discarded(1, 20), 87},
      {"discard of chair 4", NTF_TILE_DISCARDED, Discarded(4, 20), 0},
      {"discard of chair -1", NTF_TILE_DISCARDED, Discarded(-1, 20), 0},
      {"short draw", NTF_TILE_DRAWN, Drawn(1, 5, 93), 11},
      {"draw of chair 9", NTF_TILE_DRAWN, Drawn(9, 5, 93), 0},
      {"draw from wall place 136", NTF_TILE_DRAWN, Drawn(1, 5, 136), 0},
      {"draw from wall place -1", NTF_TILE_DRAWN, Drawn(1, 5, -1), 0},
  };
  for (const Case& c : cases) {
    Table t;
    const std::vector<int> hand = t.Standing(SIDE_OWN);
    const int wall = t.WallPresent();
    size_t length = c.cut ? c.cut : c.body.size();
    bool taken = c.code == NTF_TILE_DISCARDED ? t.model.OnTileDiscarded(c.body.data(), length)
                                              : t.model.OnTileDrawn(c.body.data(), length);
    EXPECT_FALSE(taken) << c.what;
    EXPECT_EQ(hand, t.Standing(SIDE_OWN)) << c.what;
    EXPECT_EQ(wall, t.WallPresent()) << c.what;
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(t.Played(s).present) << c.what;
    EXPECT_EQ(0, t.effects.Count("sound")) << c.what;
  }
  // The other codes refuse short bodies too.
  Table t;
  std::vector<BYTE> zeros(60, 0);
  EXPECT_FALSE(t.model.OnFlowerReplaced(zeros.data(), 27));
  EXPECT_FALSE(t.model.OnPengMeld(zeros.data(), 47));
  EXPECT_FALSE(t.model.OnGangMeld(NTF_GANG_EXPOSED, zeros.data(), 47));
  EXPECT_FALSE(t.model.OnGangAnnounced(zeros.data(), 31));
  EXPECT_FALSE(t.model.OnPengAnnounced(zeros.data(), 15));
  EXPECT_FALSE(t.model.OnHandRefresh(zeros.data(), 11));
  EXPECT_FALSE(t.model.OnHandResult(zeros.data(), zeros.size()));
  EXPECT_EQ(0, t.effects.Count("voice"));
}

TEST(TableModel, HandRefreshTakesOnlyTheIdsThatFit) {
  // The own chair holds its drawn tile: the list fills the drawn place first, then the standing
  // places, so a hand of 14 keeps its drawn tile.
  struct Case {
    int count;
    size_t idsInBody;
    bool taken;
    size_t held;
  } cases[] = {
      {14, 14, true, 14}, {13, 13, true, 13}, {40, 40, true, 14}, {32, 32, true, 14}, {5, 5, true, 5},
      {20, 3, false, 14},  // the body does not hold what it announces
      {-1, 0, false, 14},
  };
  for (const Case& c : cases) {
    Table t;
    CBodyWriter w(12 + 4 * c.idsInBody);
    w.Int(4, 0);
    w.Int(8, c.count);
    for (size_t i = 0; i < c.idsInBody; ++i) w.Int(12 + 4 * i, static_cast<int>(i));
    EXPECT_EQ(c.taken, t.model.OnHandRefresh(w.Data().data(), w.Size())) << c.count;
    EXPECT_EQ(c.held, t.Standing(SIDE_OWN).size() + t.model.HasDrawnTile(SIDE_OWN)) << c.count;
    EXPECT_TRUE(t.model.HasDrawnTile(SIDE_OWN)) << c.count;
    // The meld places are never written.
    for (int i = 14; i < 32; ++i) EXPECT_FALSE(t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i)->present);
  }
  // For another chair nothing changes.
  Table t;
  CBodyWriter w(16);
  w.Int(4, 2);
  w.Int(8, 1);
  EXPECT_TRUE(t.model.OnHandRefresh(w.Data().data(), w.Size()));
  EXPECT_EQ(13u, t.Standing(SIDE_OWN).size());
  EXPECT_TRUE(t.model.HasDrawnTile(SIDE_OWN));
}

TEST(TableModel, MeldsOfAnotherSide) {
  Table t;
  // Chair 0 (own) discards 75; chair 3 (side 2) pengs it.
  t.model.ApplyOwnDiscard(75);
  testbed::MeldRecord meld;
  meld.id.chair = 3;
  meld.otherChair = 0;
  meld.tiles = {75, 84, 93, -1};
  testbed::BodyData body = meld.Write();
  ASSERT_TRUE(t.model.OnPengMeld(body.data(), body.size()));
  EXPECT_FALSE(t.Played(SIDE_OWN).present);
  EXPECT_EQ(10u, t.Standing(SIDE_LEFT).size());
  EXPECT_TRUE(t.model.HasDrawnTile(SIDE_LEFT));  // it must discard now
  EXPECT_EQ(75, t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_LEFT, 17)->tileId);
  EXPECT_EQ(93, t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_LEFT, 15)->tileId);
  EXPECT_EQ(2 * SIDE_LEFT, t.model.Clock().pointTo);
  EXPECT_EQ(15, t.model.Clock().remainingSeconds);
  // A concealed gang of chair 2 (side 1) adds three seconds and takes its replacement.
  t.model.Clock().remainingSeconds = 5;
  testbed::BodyData draw = Drawn(2, 200, 93);
  ASSERT_TRUE(t.model.OnTileDrawn(draw.data(), draw.size()));
  testbed::MeldRecord gang;
  gang.id.chair = 2;
  gang.tiles = {108, 115, 122, 129};
  gang.replacement = 200;
  gang.replacementWall = 39;
  body = gang.Write();
  t.model.Clock().remainingSeconds = 5;
  ASSERT_TRUE(t.model.OnGangMeld(NTF_GANG_CONCEALED, body.data(), body.size()));
  EXPECT_EQ(8, t.model.Clock().remainingSeconds);
  EXPECT_EQ(10u, t.Standing(SIDE_TOP).size());
  EXPECT_TRUE(t.model.HasDrawnTile(SIDE_TOP));
  EXPECT_FALSE(t.model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, 39)->present);
  EXPECT_EQ(1, t.effects.Count("voice gang1"));
  // A gang whose replacement lies outside the wall is refused.
  gang.replacementWall = 300;
  body = gang.Write();
  EXPECT_FALSE(t.model.OnGangMeld(NTF_GANG_CONCEALED, body.data(), body.size()));
}

// Four melds of three leave two tiles: a peng or a chi lays only the first three records of its
// group, so the fourth group (records 5-2) never takes the standing tile in record 2.
TEST(TableModel, AFourthMeldOfThreeLeavesTheStandingTilesAlone) {
  Table t;
  const int own[4] = {75, 74, 73, 72};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("meld " + std::to_string(k + 1));
    ASSERT_TRUE(t.model.ApplyOwnDiscard(own[k]));
    testbed::MeldRecord meld;
    meld.id.chair = 3;
    meld.otherChair = 0;
    meld.tiles = {own[k], 108 + 2 * k, 109 + 2 * k, -1};
    testbed::BodyData body = meld.Write();
    ASSERT_TRUE(t.model.OnPengMeld(body.data(), body.size()));
    EXPECT_EQ(14 - 3 * (k + 1), t.model.CountStandingTiles(SIDE_LEFT) + t.model.HasDrawnTile(SIDE_LEFT));
    testbed::BodyData discard = Discarded(3, 130 + k);
    ASSERT_TRUE(t.model.OnTileDiscarded(discard.data(), discard.size()));
    EXPECT_EQ(13 - 3 * (k + 1), t.model.CountStandingTiles(SIDE_LEFT) + t.model.HasDrawnTile(SIDE_LEFT));
  }
  // The fourth group holds its three tiles; record 2 below them is the standing tile's neighbour.
  EXPECT_EQ(72, t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_LEFT, 5)->tileId);
  EXPECT_EQ(0, t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_LEFT, 2)->meldKind);
}

// A new hand clears the turn clock: off the table, no turn, no claim, the hand and the digits
// at their places on the face. An odd position read as the turn is told in the log.
TEST(TableModel, ANewHandClearsTheClockAndAnOddTurnIsLogged) {
  Table t;
  TurnClock& c = t.model.Clock();
  c = TurnClock{1, 1, 5, 1, 6, 5, 0, 0, 0, 0, 2};
  ASSERT_TRUE(t.model.ResetRound());
  EXPECT_EQ(0, c.clockShown);
  EXPECT_EQ(0, c.turnActive);
  EXPECT_EQ(0, c.remainingSeconds);
  EXPECT_EQ(0, c.digitsShown);
  EXPECT_EQ(0, c.pendingClaim);
  EXPECT_EQ(0, c.handPos);
  EXPECT_EQ((std::vector<int>{4, 4, 24, 25}), (std::vector<int>{c.handOffsetX, c.handOffsetY, c.digitsX, c.digitsY}));
  t.effects.events.clear();
  for (int position : {0, 6, 3, 7}) {
    c.pointTo = position;
    EXPECT_EQ(position, t.model.KV_GetPointTo());
  }
  EXPECT_EQ((std::vector<std::string>(2, "log Error:KV_GetPointTo():nPointTo%2==1")), t.effects.events);
}

TEST(TableModel, FlowerWithoutReplacementPassesTheTurn) {
  Table t;
  testbed::FlowerNote f;
  f.id.chair = 1;  // side 0
  f.flower = 140;
  f.replacement = -1;
  f.wallIndex = -1;
  testbed::BodyData body = f.Write();
  const int wall = t.WallPresent();
  ASSERT_TRUE(t.model.OnFlowerReplaced(body.data(), body.size()));
  EXPECT_EQ(wall, t.WallPresent());
  EXPECT_EQ(8, t.model.Clock().remainingSeconds);
  EXPECT_EQ(2 * t.info.PrevSide(0), t.model.Clock().pointTo);
  EXPECT_EQ(1, t.model.Tiles().FlowerCount(0));
  // With a replacement, its wall place empties; a place outside the wall is refused.
  f.replacement = 200;
  f.wallIndex = 39;
  body = f.Write();
  ASSERT_TRUE(t.model.OnFlowerReplaced(body.data(), body.size()));
  EXPECT_EQ(wall - 1, t.WallPresent());
  f.wallIndex = 170;
  body = f.Write();
  EXPECT_FALSE(t.model.OnFlowerReplaced(body.data(), body.size()));
  EXPECT_EQ(2, t.model.Tiles().FlowerCount(0));
}

TEST(TableModel, HandResultLaysHandsOpenWithinTheStandingPlaces) {
  Table t;
  testbed::RoundResultRecord r;
  r.flags = 0x2000000;
  r.win = {0, 1, 0, 0};
  r.firstShown = 1;
  r.winTile = 44;
  r.word676 = -1;
  r.finalTiles[1] = {40, 41, 42, 44};
  std::vector<int> tooMany;
  for (int i = 0; i < 20; ++i) tooMany.push_back(i);
  r.finalTiles[2] = tooMany;
  r.finalTiles[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 72, 73, 74, 75, 0};
  r.seats.resize(4);
  testbed::BodyData body = r.Write();
  ASSERT_GE(t.info.CopyRoundResult(body.data(), body.size()), 0);
  ASSERT_TRUE(t.model.OnHandResult(body.data(), body.size()));
  EXPECT_EQ(0, t.model.IsPlaying());
  EXPECT_EQ(1, t.effects.Count("sound 29106"));
  EXPECT_EQ(1, t.effects.Count("win 0"));
  // The winner: the winning tile out of the list and into the drawn place, the hand laid open
  // face up and facing its owner.
  EXPECT_EQ((std::vector<int>{42, 41, 40}), t.Held(0));
  EXPECT_TRUE(t.Standing(0).empty());
  EXPECT_EQ(44, t.Drawn(0).tileId);
  for (int i = 0; i <= 3; ++i) {
    const MJTile* open = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, 0, i);
    EXPECT_EQ(0, open->standing) << i;
    EXPECT_EQ(1, open->nFace) << i;
    EXPECT_EQ(2, open->lie) << i;
  }
  // Twenty final ids stop at the thirteen standing places.
  EXPECT_EQ(13u, t.Held(1).size());
  for (int i = 14; i < 32; ++i) EXPECT_FALSE(t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, 1, i)->present);
  // The own side held its drawn tile and +676 is -1: its highest tile is the drawn one.
  EXPECT_EQ(75, t.Drawn(SIDE_OWN).tileId);
  EXPECT_EQ(13u, t.Held(SIDE_OWN).size());
}

// The hands laid open at the end stand in the hand's sorted order, whatever the order of the
// result's lists: the own hand with its drawn tile, the winner's and a hand without a drawn tile.
TEST(TableModel, HandResultLaysTheOpenHandsOutSorted) {
  Table t;
  testbed::RoundResultRecord r;
  r.flags = 0x2000000;
  r.win = {0, 1, 0, 0};
  r.firstShown = 1;
  r.winTile = 44;
  r.word676 = -1;
  r.finalTiles[0] = {108, 40, 5, 75, 1, 57, 30};
  r.finalTiles[1] = {44, 77, 3, 42};
  r.finalTiles[2] = {110, 7, 50};
  r.seats.resize(4);
  testbed::BodyData body = r.Write();
  ASSERT_GE(t.info.CopyRoundResult(body.data(), body.size()), 0);
  ASSERT_TRUE(t.model.OnHandResult(body.data(), body.size()));
  struct {
    int chair;
    std::vector<int> standing;
    int drawn;
  } const cases[] = {
      {0, {75, 40, 57, 5, 30, 1}, 108},
      {1, {77, 42, 3}, 44},
      {2, {110, 50, 7}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chair);
    const int side = t.info.ChairToSide(c.chair);
    EXPECT_EQ(c.standing, t.Held(side));
    if (c.drawn >= 0) EXPECT_EQ(c.drawn, t.Drawn(side).tileId);
    else EXPECT_FALSE(t.Drawn(side).present);
  }
}

// A hand that holds its drawn tile when another player wins keeps one of its own tiles in the
// drawn place: the winning tile when it holds it, else its highest; the winner's tile never
// shows as a fifteenth tile in it.
TEST(TableModel, AHandHoldingItsDrawnTileAtTheResultKeepsItsOwnTileThere) {
  const struct {
    std::vector<int> own;
    int drawn;
  } cases[] = {
      {{1, 2, 3, 44, 72}, 44},
      {{1, 2, 3, 40, 72}, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    Table t;
    testbed::RoundResultRecord r;
    r.flags = 0;
    r.win = {0, 1, 0, 0};
    r.firstShown = 1;
    r.winTile = 44;
    r.word676 = 0;
    r.finalTiles[0] = c.own;
    r.finalTiles[1] = {44, 45, 46};
    r.seats.resize(4);
    testbed::BodyData body = r.Write();
    ASSERT_GE(t.info.CopyRoundResult(body.data(), body.size()), 0);
    ASSERT_TRUE(t.model.OnHandResult(body.data(), body.size()));
    EXPECT_EQ(c.drawn, t.Drawn(SIDE_OWN).tileId);
    EXPECT_EQ(c.own.size() - 1, t.Held(SIDE_OWN).size());
  }
}

// The own tile count comes from the server: a count beyond the hand, or beyond the ids its list
// holds, deals no more tiles than both allow, never a place without a tile id, and leaves the
// places of the own melds alone.
TEST(TableModel, AnOwnTileCountBeyondTheHandDealsOnlyTheTilesThatAreThere) {
  std::vector<int> full;
  for (int id = 0; id < 32; ++id) full.push_back(id * 4);
  const std::vector<int> fourteen = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 72, 73, 74, 75};
  struct Case {
    const char* name;
    int count;
    std::vector<int> ids;
    bool ownPeng;  // a resync with a peng of the own chair on the table
    int tiles;     // the tiles the hand then holds, the drawn one included
  } cases[] = {
      {"a count beyond the list and the hand", 40, fourteen, false, 14},
      {"a count beyond a full list", 40, full, false, 14},
      {"a count beyond the ids listed", 14, {0, 9, 1, 2, 3, 4, 5, 6, 7}, false, 9},
      {"no ids at all", 14, {}, false, 0},
      {"a count beyond the hand beside a meld", 40, full, true, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testbed::TableInfoRecord r = NewHand();
    r.handCounts[0] = c.count;
    r.ownHand = c.ids;
    Table t(r);
    const std::vector<int> peng = {124, 125, 126};
    if (c.ownPeng) {
      testbed::SnapshotMeld meld;
      meld.tiles = {peng[0], peng[1], peng[2], -1};
      meld.source = 1;
      r.melds[testbed::FAMILY_PENG][0].push_back(meld);
      const testbed::BodyData record = r.Write();
      std::memcpy(t.info.GetTableInfo(), record.data(), record.size());
      t.model.RebuildFromGameInfo();
    }
    int held = 0;
    std::vector<int> melded;
    for (int place = 0; place < 18; ++place) {
      const MJTile* tile = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, place);
      if (tile == nullptr || !tile->present) continue;
      EXPECT_GE(tile->tileId, 0) << "place " << place;
      EXPECT_LT(tile->tileId, 136) << "place " << place;
      if (tile->meldKind) {
        melded.push_back(tile->tileId);
      } else {
        ++held;
      }
    }
    EXPECT_EQ(c.tiles, held);
    if (c.ownPeng) {
      std::sort(melded.begin(), melded.end());
      EXPECT_EQ(peng, melded);
    }
  }
}

TEST(TableModel, ResyncRebuildsMeldsRiversAndThePlayedTile) {
  testbed::TableInfoRecord r = NewHand();
  r.status = 0x1;  // chair 3 is in turn and has not drawn
  r.currentChair = 3;
  r.handCounts = {13, 10, 13, 13};
  r.ownHand = {1, 2, 3, 4, 5, 6, 7, 8, 9, 72, 73, 74, 75};
  r.rivers[0] = {30, 31};
  testbed::SnapshotMeld gang;
  gang.tiles = {120, 127, 113, -1};  // a gang whose fourth id is missing
  gang.source = 2;
  r.melds[testbed::FAMILY_EXPOSED_GANG][1].push_back(gang);
  testbed::BodyData record = r.Write();
  Table t;
  std::memcpy(t.info.GetTableInfo(), record.data(), record.size());
  // An absurd meld count is cut to the family's six records.
  CBodyWriter w(4);
  const size_t counts = TableInfoLayout::MELDS + 4 * 4 * 6 * 7;
  w.Int(0, 1000);
  std::memcpy(t.info.GetTableInfo() + counts + 4 * 3, w.Data().data(), 4);
  t.model.RebuildFromGameInfo();
  // Chair 0's last discard is back in its played-tile place.
  EXPECT_EQ(31, t.Played(SIDE_OWN).tileId);
  EXPECT_EQ(1, t.model.Tiles().RiverCount(SIDE_OWN));
  // Chair 1's gang shows four tiles of one code.
  for (int k = 0; k < 4; ++k) {
    const MJTile* tile = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, 0, 17 - k);
    EXPECT_TRUE(tile->present);
    EXPECT_EQ(TileCode(113, 0), TileCode(tile->tileId, 0)) << k;
  }
  EXPECT_EQ(4, t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, 2, 17)->meldKind ? 4 : 0);
  EXPECT_EQ(13u, t.Standing(SIDE_OWN).size());
}

}  // namespace

namespace {

TEST(TableModel, HandPlacesStandWhereTheMetricsSayAndKeepTheirPlaceAcrossChanges) {
  CVariantGameInfo info;
  info.SetOwnChair(0);
  CTableEffects effects;
  testsupport::RuleSetTableModel model(info, effects);
  CTableMetrics metrics;
  metrics.systemBarHeight = 24;
  CWallLayout wall;
  wall.centre = metrics.GetCentreRect();
  model.SetLayout(&metrics, &wall);
  testbed::BodyData body = NewHand().WriteNewHand();
  ASSERT_TRUE(info.CopyTableInfo(body.data(), body.size()));
  model.ResetRound();
  // The own row runs right to left, 54 px apart, the drawn tile 12 px beyond place 1.
  const MJTile* own0 = model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 0);
  const MJTile* own1 = model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 1);
  const MJTile* own2 = model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 2);
  EXPECT_EQ(768 - 12 - 54 + 12, own0->x);
  EXPECT_EQ(768 - 12 - 2 * 54, own1->x);
  EXPECT_EQ(54, own1->x - own2->x);
  EXPECT_EQ(10, own1->y);
  EXPECT_EQ(2800, own0->level);
  EXPECT_EQ(426 - 49 - 12 - 26, model.Tiles().GetTileRecord(MJ_ZONE_HAND, 0, 1)->y);
  EXPECT_EQ(426 - 49, model.Tiles().GetTileRecord(MJ_ZONE_HAND, 0, 0)->y);
  EXPECT_EQ(36, model.Tiles().GetTileRecord(MJ_ZONE_HAND, 1, 1)->x);
  EXPECT_EQ(3000, model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, 2, 0)->level);
  // Places keep their positions when their tiles change.
  ASSERT_TRUE(model.ApplyOwnDiscard(75));
  EXPECT_EQ(768 - 12 - 2 * 54, model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 1)->x);
  // The wall stands round the centre and only the untaken places are present.
  const MJTile* w = model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, 100);
  EXPECT_GT(w->level, 0);
  EXPECT_EQ(1, w->present);
}

TEST(TableModel, SelectionMarksOfTheOwnHand) {
  testbed::TableInfoRecord r = NewHand();
  // Three of code 5 (ids 4, 13, 22), the fourth (31) drawn, and a flower.
  r.ownHand = {31, 4, 13, 22, 140, 50, 51, 52, 53, 54, 55, 56, 57, 58};
  Table t(r);
  t.model.EnableConcealedGangTiles();
  for (int i = 0; i < 14; ++i) {
    const MJTile* p = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (!p->present) continue;
    EXPECT_EQ(TileCode(p->tileId, 0) == 5 ? 0 : 1, p->attrB) << p->tileId;
  }
  EXPECT_EQ(1, t.model.EnableFlowerTiles());
  for (int i = 0; i < 14; ++i) {
    const MJTile* p = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    if (p->present) {
      EXPECT_EQ(p->tileId == 140 ? 0 : 1, p->attrB) << p->tileId;
    }
  }
  int listed[2] = {50, 51};
  t.model.EnableListedTiles(listed, 2);
  int undimmed = 0;
  for (int i = 0; i < 14; ++i) {
    const MJTile* p = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
    undimmed += p->present && p->attrB == 0;
  }
  EXPECT_EQ(2, undimmed);
  t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 3)->attrA = 1;
  int raised[32];
  EXPECT_EQ(1, t.model.GetRaisedTiles(raised));
  t.model.EnableAllHandTiles();
  EXPECT_EQ(0, t.model.GetRaisedTiles(raised));
  // Without flowers nothing is dimmed and the count is 0.
  Table plain;
  EXPECT_EQ(0, plain.model.EnableFlowerTiles());
}

}  // namespace

namespace {

// A dealt table laid out on a 1024 x 768 scene with a 24-pixel system bar, whose rule set starts
// side 0's meld column 10 pixels down. Own chair 0: chair 1 is side 0, chair 2 side 1, chair 3
// side 2. Hand areas: sides 0-2 are 426 long and 49 thick, the own one 768 x 87.
struct LaidTable {
  struct Model : testsupport::RuleSetTableModel {
    using RuleSetTableModel::RuleSetTableModel;
    int MeldColumnStart() const override { return 10; }
  };
  CVariantGameInfo info;
  RecordingEffects effects;
  Model model{info, effects};
  CTableMetrics metrics;
  explicit LaidTable(const testbed::TableInfoRecord& record = NewHand()) {
    metrics.systemBarHeight = 24;
    model.SetLayout(&metrics, nullptr);
    info.SetOwnChair(0);
    testbed::BodyData body = record.WriteNewHand();
    EXPECT_TRUE(info.CopyTableInfo(body.data(), body.size()));
    model.ResetRound();
  }
  const MJTile& Record(int side, int i) const { return *model.Tiles().GetTileRecord(MJ_ZONE_HAND, side, i); }
  bool Meld(int code, int actor, int giver, std::array<int, 4> tiles) {
    testbed::MeldRecord m;
    m.id.chair = actor;
    m.otherChair = giver;
    m.tiles = tiles;
    m.replacement = 200;
    m.replacementWall = 39;
    testbed::BodyData body = m.Write();
    if (code == NTF_GANG_EXPOSED || code == NTF_GANG_CONCEALED || code == NTF_GANG_ADDED)
      return model.OnGangMeld(code, body.data(), body.size());
    return code == 229190 ? model.OnChiMeld(body.data(), body.size()) : model.OnPengMeld(body.data(), body.size());
  }
};

constexpr int PENG = 229185;
constexpr int CHI = 229190;

// Each side lays its melds from its own end of the hand area, group after group in one
// direction, so that a second peng lies beside the first on the same side of the hand, for every
// chair. A peng from the opposite side turns no tile: the claimed one lies in the middle. The
// first tile of group k stands (row table): side 0 at y 10 + 67k, side 1 at x 426 - 85k - 26, side
// 2 at y 426 - 67k - 11 - 21, side 3 at x 85k.
TEST(TableModelMelds, PengsOfEverySideLieSideBySideFromTheSidesOwnEnd) {
  const struct {
    int side;
    int actor, giver;  // chairs
    int x0, y0, x1, y1;
    int standing;  // left after two pengs (the own side's first took its drawn tile)
  } cases[] = {
      {0, 1, 3, 0, 10, 0, 77, 7},
      {1, 2, 0, 400, 11, 315, 11, 7},
      {2, 3, 1, 16, 394, 16, 327, 7},
      {3, 0, 2, 0, 25, 85, 25, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    LaidTable t;
    // Two pengs of honours the own hand does not hold (the own side pengs its ones and dots).
    const std::array<int, 4> first = c.side == 3 ? std::array<int, 4>{18, 0, 9, -1} : std::array<int, 4>{108, 115, 122, -1};
    const std::array<int, 4> second = c.side == 3 ? std::array<int, 4>{76, 72, 73, -1} : std::array<int, 4>{109, 116, 123, -1};
    ASSERT_TRUE(t.Meld(PENG, c.actor, c.giver, first));
    // The claimer lets a tile go before the next meld.
    MJTile* drawn = t.model.Tiles().GetTileRecord(MJ_ZONE_HAND, c.side, 0);
    drawn->present = 0;
    ASSERT_TRUE(t.Meld(PENG, c.actor, c.giver, second));
    EXPECT_EQ(first[1], t.Record(c.side, 17).tileId);
    EXPECT_EQ(first[0], t.Record(c.side, 16).tileId) << "the claimed tile in the middle";
    EXPECT_EQ(second[1], t.Record(c.side, 13).tileId);
    EXPECT_EQ(c.x0, t.Record(c.side, 17).x);
    EXPECT_EQ(c.y0, t.Record(c.side, 17).y);
    EXPECT_EQ(c.x1, t.Record(c.side, 13).x);
    EXPECT_EQ(c.y1, t.Record(c.side, 13).y);
    for (int i : {17, 16, 15, 13, 12, 11}) {
      EXPECT_EQ(1, t.Record(c.side, i).meldKind) << i;
      EXPECT_EQ(0, t.Record(c.side, i).standing) << i;
      EXPECT_EQ((c.side + 2) % 4, t.Record(c.side, i).lie) << "nothing turned from the opposite side";
    }
    EXPECT_EQ(MELD_FAMILY_PENG, t.model.MeldFamily(c.side, 1));
    // The standing tiles keep their places at the other end.
    EXPECT_EQ(c.standing, t.model.CountStandingTiles(c.side));
  }
}

// An exposed gang takes the three tiles the claimer held of the claimed one out of his hand: by
// their ids from a hand the client sees, three backs from one it does not. The replacement then
// stands in the drawn place.
TEST(TableModelMelds, AnExposedGangTakesItsThreeTilesOutOfTheHand) {
  testbed::TableInfoRecord record = NewHand();
  // The own hand holds three of the ones of characters (0, 9, 18); chair 2 discards the fourth.
  record.ownHand = {0, 9, 18, 2, 3, 4, 5, 6, 7, 8, 72, 73, 74, 75};
  LaidTable t(record);
  const int before = t.model.CountStandingTiles(3);
  ASSERT_TRUE(t.Meld(NTF_GANG_EXPOSED, 0, 2, {27, 0, 9, 18}));
  int ids[32];
  const int n = t.model.GetStandingTiles(3, ids);
  for (int id : {0, 9, 18, 27}) {
    EXPECT_EQ(ids + n, std::find(ids, ids + n, id)) << "tile " << id << " still stands in the own hand";
  }
  // The drawn tile (0) and two standing ones went; the replacement stands in the drawn place.
  EXPECT_EQ(before - 2, n);
  EXPECT_EQ(1, t.Record(3, 0).present);
  EXPECT_EQ(200, t.Record(3, 0).tileId);

  // Side 1 (chair 2) holds 13 backs: three of them go.
  LaidTable hidden;
  const int backs = hidden.model.CountStandingTiles(1);
  ASSERT_TRUE(hidden.Meld(NTF_GANG_EXPOSED, 2, 0, {108, 115, 122, 129}));
  EXPECT_EQ(backs - 3, hidden.model.CountStandingTiles(1));
  EXPECT_EQ(1, hidden.Record(1, 0).present) << "the replacement in the drawn place";
}

// The turned tile shows where a claim came from: first in the row from the next side, last from
// the side before, turned (lie = the source side) and shifted across on sides 2 and 3; a gang's
// fourth tile lies on the middle one, 11 pixels up, in the group's first record on sides 1 and 2
// and its last on sides 0 and 3. Only the own side's gangs carry the gang kind.
TEST(TableModelMelds, TheTurnedTileAndTheGangsTopTile) {
  {
    // Side 3 chis its 1-2 of dots... from side 0 (the next side): claimed first and turned.
    LaidTable t;
    ASSERT_TRUE(t.Meld(CHI, 0, 1, {74, 72, 73, -1}));
    EXPECT_EQ(74, t.Record(3, 17).tileId);
    EXPECT_EQ(0, t.Record(3, 17).lie);
    EXPECT_EQ(0, t.Record(3, 17).x);
    EXPECT_EQ(25 + 4, t.Record(3, 17).y) << "a turned tile shifts across on side 3";
    EXPECT_EQ(33, t.Record(3, 16).x) << "the turned step";
    EXPECT_EQ(33 + 26, t.Record(3, 15).x);
    EXPECT_EQ(1, t.Record(3, 16).lie);
    EXPECT_EQ(3, t.Record(3, 17).meldKind) << "a chi";
  }
  {
    // Side 2 (chair 3) claims from side 1 (chair 2), the side before it in the row's terms: the
    // claimed tile last, turned, 7 pixels across.
    LaidTable t;
    ASSERT_TRUE(t.Meld(PENG, 3, 2, {108, 115, 122, -1}));
    EXPECT_EQ(108, t.Record(2, 15).tileId);
    EXPECT_EQ(1, t.Record(2, 15).lie);
    EXPECT_EQ(16 + 7, t.Record(2, 15).x);
    EXPECT_EQ(426 - 11 - (21 + 21 + 25), t.Record(2, 15).y);
  }
  {
    // An exposed gang of side 1 from side 2: the top tile (the claimed one) in record 17 above
    // the middle base tile; base +24, +28, +32 with the first turned.
    LaidTable t;
    ASSERT_TRUE(t.Meld(NTF_GANG_EXPOSED, 2, 3, {108, 115, 122, 129}));
    const MJTile& top = t.Record(1, 17);
    EXPECT_EQ(108, top.tileId);
    EXPECT_EQ(115, t.Record(1, 16).tileId);
    EXPECT_EQ(2, t.Record(1, 16).lie);
    EXPECT_EQ(t.Record(1, 15).x, top.x);
    EXPECT_EQ(t.Record(1, 15).y - 11, top.y);
    EXPECT_GT(top.level, t.Record(1, 15).level);
    for (int i = 14; i <= 17; ++i) EXPECT_EQ(0, t.Record(1, i).meldKind) << "another side's gang keeps kind 0";
    EXPECT_EQ(MELD_FAMILY_EXPOSED_GANG, t.model.MeldFamily(1, 0));
  }
  {
    // A concealed gang: three backs; the top shows the game's concealed-gang face (0 here) to
    // the others, and always to the player himself.
    LaidTable t;
    ASSERT_TRUE(t.Meld(NTF_GANG_CONCEALED, 1, 0, {108, 115, 122, 129}));
    for (int i = 15; i <= 17; ++i) EXPECT_EQ(0, t.Record(0, i).nFace) << i;
    EXPECT_EQ(129, t.Record(0, 14).tileId) << "side 0's top tile is +32";
    EXPECT_EQ(0, t.Record(0, 14).nFace);
    EXPECT_EQ(t.Record(0, 16).y - 11, t.Record(0, 14).y);
    testbed::TableInfoRecord r = NewHand();
    r.ownHand = {0, 9, 18, 27, 1, 2, 3, 4, 5, 6, 7, 8, 72, 73};
    LaidTable own(r);
    ASSERT_TRUE(own.Meld(NTF_GANG_CONCEALED, 0, 0, {0, 9, 18, 27}));
    EXPECT_EQ(0, own.Record(3, 14).tileId) << "side 3's top tile is +20";
    EXPECT_EQ(1, own.Record(3, 14).nFace);
    for (int i = 14; i <= 17; ++i) EXPECT_EQ(2, own.Record(3, i).meldKind) << i;
    EXPECT_EQ(MELD_FAMILY_CONCEALED_GANG, own.model.MeldFamily(3, 0));
  }
  {
    // A gang added to side 2's peng: the fourth tile in the group's last record, above the
    // second one, drawn above the group's first; every record of the group becomes a gang.
    LaidTable t;
    ASSERT_TRUE(t.Meld(PENG, 3, 1, {108, 115, 122, -1}));
    ASSERT_TRUE(t.Meld(NTF_GANG_ADDED, 3, 3, {129, -1, -1, -1}));
    const MJTile& fourth = t.Record(2, 14);
    EXPECT_EQ(129, fourth.tileId);
    EXPECT_EQ(t.Record(2, 16).x, fourth.x);
    EXPECT_EQ(t.Record(2, 16).y - 11, fourth.y);
    EXPECT_EQ(t.Record(2, 17).level + 1, fourth.level);
    for (int i = 14; i <= 17; ++i) EXPECT_EQ(2, t.Record(2, i).meldKind) << i;
    EXPECT_EQ(MELD_FAMILY_ADDED_GANG, t.model.MeldFamily(2, 0));
  }
}

// A new layout (here the 800-pixel screen's smaller own tiles) moves every hand place to where
// the new metrics put it, the melds included, and leaves what they hold alone.
TEST(TableModelMelds, ANewLayoutMovesThePlacesAndKeepsTheirTiles) {
  LaidTable t;
  ASSERT_TRUE(t.Meld(PENG, 0, 2, {18, 0, 9, -1}));
  const int meldTile = t.Record(3, 17).tileId;
  const int standingTile = t.Record(3, 1).tileId;
  EXPECT_EQ(25, t.Record(3, 17).y);
  EXPECT_EQ(768 - 12 - 2 * 54, t.Record(3, 1).x);
  t.metrics.SetSmallScreen(true);
  t.model.SetLayout(&t.metrics, nullptr);
  // The own hand is 600 long and 70 thick with 42-pixel tiles.
  EXPECT_EQ((70 - 25 - 11) / 2, t.Record(3, 17).y);
  EXPECT_EQ(0, t.Record(3, 17).x);
  EXPECT_EQ(600 - 12 - 2 * 42, t.Record(3, 1).x);
  EXPECT_EQ(meldTile, t.Record(3, 17).tileId);
  EXPECT_EQ(standingTile, t.Record(3, 1).tileId);
  EXPECT_EQ(MELD_FAMILY_PENG, t.model.MeldFamily(3, 0));
}

// The standing tiles sort by descending code from the first record given, so that the player
// reads them rising from left to right; nothing is lost however many share a code, a hidden hand
// stays as it is, a meld stays where it lies, and the joker mark and dim mark go with their tile.
// Without the joker-sort flag the jokers (here the fives of bamboo) follow every other tile in the
// order met; with it they sort by their code.
TEST(TableModelMelds, TheHandSortKeepsEveryTile) {
  const struct {
    const char* what;
    int jokerSort;
    std::vector<int> ids;
    bool withDrawn;
    std::vector<int> sorted;
  } cases[] = {
      {"more than four of one code", 1, {36, 0, 45, 9, 18, 27, 54}, false, {36, 45, 54, 0, 9, 18, 27}},
      {"the drawn tile sorted in first", 1, {30, 2, 1, 72}, true, {72, 30, 2, 1}},
      {"jokers last", 0, {40, 5, 49, 110}, false, {110, 5, 40, 49}},
      {"jokers by code", 1, {40, 5, 49, 110}, false, {110, 40, 49, 5}},
      {"a hidden hand", 0, {MJ_TILE_HIDDEN, MJ_TILE_HIDDEN, MJ_TILE_HIDDEN}, false,
       {MJ_TILE_HIDDEN, MJ_TILE_HIDDEN, MJ_TILE_HIDDEN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::TableInfoRecord r = NewHand();
    r.joker1 = 40;  // the fives of bamboo are the jokers
    r.jokerSortFlag = c.jokerSort;
    LaidTable t(r);
    CTileTable& tiles = t.model.Tiles();
    for (int i = 0; i < CTileTable::HAND_PLACES; ++i) {
      MJTile* p = tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
      p->present = 0, p->standing = 0;
    }
    int place = c.withDrawn ? 0 : 1;
    for (int id : c.ids) {
      MJTile* p = tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, place++);
      p->tileId = id, p->present = 1, p->standing = 1, p->jokerMark = id == 5 ? 1 : 0, p->attrB = id == 2 ? 1 : 0;
    }
    MJTile* meld = tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 17);
    meld->tileId = 3, meld->present = 1, meld->standing = 0, meld->meldKind = 1;
    t.model.SortHandRecords(SIDE_OWN, c.withDrawn ? 0 : 1, 13);
    std::vector<int> after;
    for (int i = c.withDrawn ? 0 : 1; i < place; ++i) {
      const MJTile* p = tiles.GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i);
      after.push_back(p->tileId);
      EXPECT_EQ(p->tileId == 5 ? 1 : 0, p->jokerMark) << p->tileId;
      EXPECT_EQ(p->tileId == 2 ? 1 : 0, p->attrB) << p->tileId;
    }
    EXPECT_EQ(c.sorted, after);
    EXPECT_EQ(3, meld->tileId);
  }
}

}  // namespace
