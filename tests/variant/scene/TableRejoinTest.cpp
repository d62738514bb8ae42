// Entering a table whose hand is already under way: the table data that came with the enter
// reply, taken from the testbed table in the middle of a hand, is shown at once by the scene
// (hands, rivers, the played tile, melds, the wall and the clock), the server hears that the
// player is back, and the player plays on from there. An onlooker sees the hand without being
// announced, and so does a player whose chair another plays to the hand's end: he sits that hand
// out without the system bar and without an onlooker's see-hand button, sees its end for as long
// as a settlement would stand, and then has a player's table at both screen sizes (the system
// bar, managed play, the start button with the room's kick count-down); without table data, or
// with no hand running, nothing is taken up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/EngineUtil.h"
#include "engine/controls/AdvancedButton.h"
#include "mahjong/panes/XYGameTableView.h"
#include "mahjong/scene/SceneRequests.h"
#include "testbed/table/MahjongTable.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableRunner.h"
#include "variant/board/TableBars.h"
#include "variant/scene/TableTimers.h"
#include "tests/variant/support/TableViewFixture.h"
#include "variant/scene/RequestWait.h"
#include "variant/scene/TableTurn.h"
#include "variant/app/VariantGameInfo.h"
#include "variant/scene/VariantTableScene.h"

namespace {

constexpr int OWN_USER = 501;

// A moment of a hand at the testbed table: chair 0 is a player who does nothing (the table acts
// for him at its deadlines), chairs 1-3 are computer players.
struct Moment {
  testbed::BodyData own;      // the table data as the player's client gets it
  testbed::BodyData watcher;  // and as an onlooker of chair 0 gets it
  int current = -1;
  bool drawnHeld = false;
  std::vector<int> hands[4];
  std::vector<int> rivers[4];
  int meldTiles[4] = {};
  int melds = 0;
  size_t wallLeft = 0;
};

// Plays seeded hands until the table stands where `wanted` says (with at least one meld on the
// table, so that the melds are shown too).
template <typename Wanted>
bool FindMoment(Wanted wanted, Moment* out) {
  for (uint64_t seed = 1; seed < 200; ++seed) {
    testbed::TableConfig config;
    config.seed = seed;
    testbed::MahjongTable table(config);
    testbed::TableRunner runner(table);
    runner.KeepMessages(false);
    runner.Take(table.SeatHuman(0, OWN_USER));
    for (int chair = 1; chair < 4; ++chair) runner.Take(table.SeatBot(chair, 9001 + chair));
    runner.Take(table.HandleRequest(OWN_USER, REQ_READY,
                                    testbed::IdentityBody{testbed::Identity{OWN_USER, 1, 1, 0}}.Write()));
    while (table.HandsPlayed() == 0 && runner.Step()) {
      int melds = 0;
      for (int c = 0; c < 4; ++c) melds += static_cast<int>(table.Melds(c).size());
      if (melds == 0 || !wanted(table)) continue;
      out->own = table.TableInfoFor(OWN_USER);
      out->watcher = table.TableInfoForOnlooker(0);
      out->current = table.CurrentChair();
      out->drawnHeld = table.CurrentPhase() == testbed::MahjongTable::Phase::AWAIT_DISCARD;
      out->melds = melds;
      for (int c = 0; c < 4; ++c) {
        out->hands[c] = table.Hand(c);
        out->rivers[c] = table.River(c);
        for (const testbed::TableMeld& m : table.Melds(c)) out->meldTiles[c] += static_cast<int>(m.tiles.size());
      }
      // The turned-up indicator is out of the server's wall but stands face up in the table's.
      out->wallLeft = table.CurrentWall().Remaining() + 1;
      return true;
    }
  }
  return false;
}

class TableRejoinTest : public tabletest::TurnTableFixture {
 protected:
  void SetUp() override {
    VariantTableFixture::SetUp();
    LinkGameData();
    m_info.SetOwnChair(0);
    CVariantTableScene::Hooks sceneHooks;
    sceneHooks.isLookOn = [this] { return m_lookOn; };
    sceneHooks.enteredWithTableData = [this] { return m_withData || m_lookOn; };
    sceneHooks.returnToGame = [this] { ++m_returns; };
    sceneHooks.refreshSeats = [this] { ++m_seatRefreshes; };
    // The table view's window timers, and the room's kick count-down behind the start button.
    sceneHooks.setTimer = [this](uintptr_t id, UINT ms) { ::SetTimer(m_view.Window(), id, ms, nullptr); };
    sceneHooks.killTimer = [this](uintptr_t id) { ::KillTimer(m_view.Window(), id); };
    sceneHooks.setKickTimer = [this] { ++m_kickTimers; };
    MakeScene(sceneHooks)->SetSmallScreen(SmallScreen());
    // An onlooker's see-hand request and its chat line; the rest of the bars as the scene has them.
    CTableBars::Hooks bars;
    bars.requestSeeHand = [this] { return ++m_seeHandRequests; };
    bars.addChat = [this](const std::string& line) { m_chat.push_back(line); };
    m_scene->SetBarHooks(bars);
    CTableTurn::Hooks hooks;
    hooks.redraw = [this] { m_scene->MarkStale(); };
    hooks.restartClock = [this] { m_view.StartClockTimer(); };
    // As the program wires it: a player who sits out the hand only looks on at it.
    hooks.isLookOn = [this] { return m_lookOn || m_scene->SitsOut(); };
    m_turn.SetHooks(hooks);
    m_scene->AttachTurn(&m_turn);
    OpenScene(false);
  }
  // The table pane of a 1024 x 600 screen on small screens.
  virtual bool SmallScreen() const { return false; }
  int ParentWidth() const override { return SmallScreen() ? 786 : 1024; }
  int ParentHeight() const override { return SmallScreen() ? 578 : 768; }
  // The enter reply stored the table data; then the table pane starts the scene.
  void Enter(const testbed::BodyData& record) {
    std::memcpy(m_info.GetTableInfo(), record.data(), std::min(record.size(), TableInfoLayout::SIZE));
    m_view.Start();
    Advance(60);
  }
  const MJTile* Place(int zone, int side, int i) const { return m_model.Tiles().GetTileRecord(zone, side, i); }
  std::vector<int> HandOf(int side) const {
    std::vector<int> ids;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      const MJTile* t = Place(MJ_ZONE_HAND, side, i);
      if (t->present && t->meldKind == 0) ids.push_back(t->tileId);
    }
    return ids;
  }
  int MeldTilesOf(int side) const {
    int n = 0;
    for (int i = 0; i < CTileTable::HAND_PLACES; ++i) {
      const MJTile* t = Place(MJ_ZONE_HAND, side, i);
      if (t->present && t->meldKind != 0) ++n;
    }
    return n;
  }
  // The river as the table shows it: the laid tiles, then the tile still in its played place.
  std::vector<int> RiverOf(int side) const {
    std::vector<int> ids;
    for (int i = 0; i < m_model.Tiles().RiverCount(side); ++i) ids.push_back(Place(MJ_ZONE_RIVER, side, i)->tileId);
    const MJTile* played = Place(MJ_ZONE_PLAYED, side, 0);
    if (played->present) ids.push_back(played->tileId);
    return ids;
  }
  int WallLeft() const {
    int n = 0;
    for (int i = 0; i < CTileTable::WALL_PLACES; ++i) n += Place(MJ_ZONE_WALL, 0, i)->present ? 1 : 0;
    return n;
  }
  // Everything of the hand the table shows, against the server's table at that moment.
  void ExpectTheHandShown(const Moment& m) {
    ASSERT_EQ(1, m_model.IsPlaying());
    EXPECT_EQ(1, m_scene->HandsResumed());
    EXPECT_EQ(1, m_seatRefreshes);
    for (int chair = 0; chair < 4; ++chair) {
      SCOPED_TRACE("chair " + std::to_string(chair));
      const int side = m_info.ChairToSide(chair);
      std::vector<int> hand = HandOf(side);
      if (side == SIDE_OWN && !m_lookOn && !m_scene->SitsOut()) {
        std::vector<int> want = m.hands[chair];
        std::sort(want.begin(), want.end());
        std::sort(hand.begin(), hand.end());
        EXPECT_EQ(want, hand);
      } else {
        EXPECT_EQ(m.hands[chair].size(), hand.size());
        for (int id : hand) EXPECT_EQ(MJ_TILE_HIDDEN, id);
      }
      EXPECT_EQ(m.rivers[chair], RiverOf(side));
      EXPECT_EQ(m.meldTiles[chair], MeldTilesOf(side));
      // Only the chair in turn holds a drawn tile, and only while it must discard.
      EXPECT_EQ(m.drawnHeld && chair == m.current ? 1 : 0, m_model.HasDrawnTile(side));
    }
    EXPECT_EQ(static_cast<int>(m.wallLeft), WallLeft());
    // The clock points at the chair in turn, counting its time: while a discard waits for its
    // claims, that is the chair that plays after the discarder (the chairs play downwards).
    const TurnClock& clock = m_model.Clock();
    EXPECT_EQ(2 * m_info.ChairToSide(m.drawnHeld ? m.current : (m.current + 3) % 4), clock.pointTo);
    EXPECT_EQ(m.drawnHeld ? m_info.GetDiscardTime() : m_info.GetClaimTime(), clock.remainingSeconds);
    EXPECT_EQ(1, clock.turnActive);
    EXPECT_NE(0u, m_view.GetClockTimerId()) << "the countdown runs";
    // The board shows the own hand; no start button, no dice.
    ASSERT_NE(nullptr, m_scene->StartButton());
    EXPECT_FALSE(m_scene->StartButton()->IsVisible());
    EXPECT_TRUE(m_scene->DiceShown().empty());
    ASSERT_TRUE(m_scene->Pictures().Loaded());
    EXPECT_TRUE(m_scene->StakePanel().Visible()) << "the hand's stake shows";
    int drawn = 0;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      const RECT r = m_scene->OwnTileRect(i);
      if (r.right > r.left) ++drawn;
    }
    if (!m_lookOn && !m_scene->SitsOut()) {
      EXPECT_EQ(static_cast<int>(HandOf(SIDE_OWN).size()), drawn) << "every own tile is on the board";
    }
    // A player back in his hand has the system bar; an onlooker and a player who sits the hand
    // out watch without it. The see-hand button is an onlooker's alone.
    EXPECT_EQ(!m_lookOn && !m_scene->SitsOut(), SystemBarShown());
    EXPECT_EQ(m_lookOn, SeeHandShown());
  }

  void ExpectNothingTakenUp() {
    EXPECT_EQ(0, m_scene->HandsResumed());
    EXPECT_EQ(0, m_model.IsPlaying());
    EXPECT_TRUE(HandOf(SIDE_OWN).empty());
    EXPECT_EQ(0, m_returns);
    ASSERT_NE(nullptr, m_scene->StartButton());
    EXPECT_TRUE(m_scene->StartButton()->IsVisible());
  }

  void ClickAt(int x, int y) {
    SendMessageA(m_view.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    Advance(40);
    SendMessageA(m_view.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(m_view.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Advance(40);
  }
  bool SystemBarShown() {
    const BUTTONFRAME* bar = m_scene->Bars().SystemBar();
    return bar != nullptr && bar->GetAnchor() != nullptr && bar->GetAnchor()->IsVisible();
  }
  bool SeeHandShown() {
    const ControlRecord* button = m_scene->Bars().SeeHandButton();
    return button != nullptr && button->entity != nullptr && button->entity->IsVisible();
  }
  bool StartShown() { return m_scene->StartButton() != nullptr && m_scene->StartButton()->IsVisible(); }

  // Enters at a moment of another player's hand in the own chair, sees it end (won by the chair
  // at `winnerSide`, or drawn with -1) and sits in.
  void SitOutHand(bool (*wanted)(const testbed::MahjongTable&), int winnerSide = -1) {
    Moment m;
    ASSERT_TRUE(FindMoment(wanted, &m));
    Enter(m.watcher);
    ASSERT_TRUE(m_scene->SitsOut());
    ExpectTheHandShown(m);
    EXPECT_EQ(0, m_returns) << "he is not back in a hand he never played";
    EXPECT_FALSE(m_turn.IsManagedPlay());
    for (int type = CLAIM_PENG; type <= CLAIM_PASS; ++type) EXPECT_FALSE(m_turn.IsButtonActive(type)) << type;
    // He watches the hand as an onlooker of his chair does, without the system bar; but he is
    // the player of his chair, no onlooker: there is no see-hand button, and neither a click
    // where an onlooker's stands nor its command asks anybody (it would ask himself).
    EXPECT_FALSE(SystemBarShown());
    EXPECT_FALSE(SeeHandShown());
    ClickAt(50, ParentHeight() - 16);
    m_scene->Bars().AskToSeeHand();
    EXPECT_EQ(0, m_seeHandRequests);
    EXPECT_TRUE(m_chat.empty()) << m_chat.front();
    // The clock runs out on the chair in turn: the player plays nothing for his chair.
    Advance(static_cast<DWORD>(m_model.Clock().remainingSeconds + 2) * 1000);
    EXPECT_TRUE(m_connection.codes.empty());

    testbed::RoundResultRecord r;
    if (winnerSide < 0) {
      r.firstShown = -1;
      r.flags = testbed::RoundResultRecord::FLAG_DRAWN;
    } else {
      const int winner = m_info.SideToChair(winnerSide);
      r.flags = 0x2000000;
      r.win[static_cast<size_t>(winner)] = 1;
      r.firstShown = winner;
      r.winTile = m.hands[winner].front();
      r.word676 = -1;
      r.finalTiles[static_cast<size_t>(winner)] = m.hands[winner];
      r.seats.resize(4);
    }
    const testbed::BodyData body = r.Write();
    ASSERT_GE(m_info.CopyRoundResult(body.data(), body.size()), 0);
    ASSERT_TRUE(m_scene->OnHandResult(body.data(), body.size()));
    Advance(60);
    EXPECT_FALSE(m_scene->SitsOut()) << "he sits in for the next hand";
    EXPECT_EQ(0, m_scene->HandsEnded()) << "the hand was not his";
    // The hand's end stays on the table (the winner's mark at his seat) as long as a settlement
    // would, with nothing drawn over it.
    EXPECT_TRUE(m_scene->ResultLookRunning());
    EXPECT_EQ(winnerSide, m_scene->WinnerSide());
    EXPECT_EQ(winnerSide >= 0, m_scene->WinMark().Shown());
    EXPECT_FALSE(StartShown()) << "the start button stands over the hand's end";
    Advance(CTableTimers::RESULT_LOOK_MS - 200);
    EXPECT_TRUE(m_scene->ResultLookRunning());
    EXPECT_FALSE(StartShown());
    // Then the table is cleared as a closed settlement clears it, and the start button comes up
    // with the room's kick count-down, as for a player who came between hands.
    Advance(400);
    EXPECT_FALSE(m_scene->ResultLookRunning());
    ASSERT_NE(nullptr, m_scene->StartButton());
    EXPECT_TRUE(StartShown());
    EXPECT_FALSE(m_scene->WinMark().Shown());
    EXPECT_EQ(-1, m_scene->WinnerSide());
    for (int side = 0; side < 4; ++side) EXPECT_TRUE(HandOf(side).empty()) << side;
    EXPECT_FALSE(m_scene->StakePanel().Visible());
    EXPECT_EQ(1, m_kickTimers);
    EXPECT_TRUE(m_connection.codes.empty());
  }

  bool m_lookOn = false;
  bool m_withData = true;
  int m_returns = 0;
  int m_seatRefreshes = 0;
  int m_kickTimers = 0;
  int m_seeHandRequests = 0;
  std::vector<std::string> m_chat;
};

bool OwnTurnToDiscard(const testbed::MahjongTable& t) {
  return t.CurrentPhase() == testbed::MahjongTable::Phase::AWAIT_DISCARD && t.CurrentChair() == 0 &&
         t.River(0).size() >= 2;
}
bool ClaimsOnAnotherDiscard(const testbed::MahjongTable& t) {
  return t.CurrentPhase() == testbed::MahjongTable::Phase::CLAIMS && t.CurrentChair() != 0 &&
         t.River(t.CurrentChair()).size() >= 2;
}

TEST_F(TableRejoinTest, APlayerBackInHisTurnSeesTheHandAndDiscardsFromIt) {
  Moment m;
  ASSERT_TRUE(FindMoment(OwnTurnToDiscard, &m));
  Enter(m.own);
  ExpectTheHandShown(m);
  EXPECT_EQ(1, m_returns) << "the server hears that the player is back";
  // The own turn goes on: a click on an own tile discards it.
  const int tile = HandOf(SIDE_OWN).back();
  int place = -1;
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i)
    if (Place(MJ_ZONE_HAND, SIDE_OWN, i)->present && Place(MJ_ZONE_HAND, SIDE_OWN, i)->tileId == tile) place = i;
  ASSERT_GE(place, 0);
  const RECT r = m_scene->OwnTileRect(place);
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(m_view.Window(), WM_MOUSEMOVE, 0, at);
  Advance(70);
  const RECT raised = m_scene->OwnTileRect(place);
  const LPARAM on = MAKELPARAM((raised.left + raised.right) / 2, (raised.top + raised.bottom) / 2);
  SendMessageA(m_view.Window(), WM_LBUTTONDOWN, 0, on);
  SendMessageA(m_view.Window(), WM_LBUTTONUP, 0, on);
  Advance(40);
  ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
  int sent = 0;
  std::memcpy(&sent, m_connection.bodies[0].data() + 104, 4);
  EXPECT_EQ(tile, sent);
  EXPECT_EQ(1, Place(MJ_ZONE_PLAYED, SIDE_OWN, 0)->present);
}

TEST_F(TableRejoinTest, APlayerBackWhileOthersClaimSeesTheDiscardInItsPlayedPlace) {
  Moment m;
  ASSERT_TRUE(FindMoment(ClaimsOnAnotherDiscard, &m));
  Enter(m.own);
  ExpectTheHandShown(m);
  EXPECT_EQ(1, m_returns);
  const int side = m_info.ChairToSide(m.current);
  EXPECT_EQ(1, Place(MJ_ZONE_PLAYED, side, 0)->present) << "the last discard still waits for its claims";
  EXPECT_EQ(m.rivers[m.current].back(), Place(MJ_ZONE_PLAYED, side, 0)->tileId);
  // The countdown runs on the view's clock.
  const int before = m_model.Clock().remainingSeconds;
  Advance(1010);
  EXPECT_EQ(before - 1, m_model.Clock().remainingSeconds);
}

TEST_F(TableRejoinTest, AnOnlookerSeesTheHandWithoutBeingAnnounced) {
  Moment m;
  ASSERT_TRUE(FindMoment(OwnTurnToDiscard, &m));
  m_lookOn = true;
  m_withData = false;  // an onlooker's enter reply counts as no player's data
  Enter(m.watcher);
  ExpectTheHandShown(m);
  EXPECT_EQ(0, m_returns);
  EXPECT_TRUE(m_connection.codes.empty());
}

TEST_F(TableRejoinTest, WithoutTableDataTheHandIsNotTakenUp) {
  Moment m;
  ASSERT_TRUE(FindMoment(OwnTurnToDiscard, &m));
  m_withData = false;
  Enter(m.own);
  ExpectNothingTakenUp();
}

// The chair's hand is another player's (a computer player who had the chair, or a player who
// left it), played to its end: the player's enter reply shows that hand with his own tiles
// hidden. He sees it whole as an onlooker of his chair does (the wall, the hands face down, the
// clock), plays and asks nothing in it, and is not announced as back. Its result is nobody's he
// played: it is not counted, and the start button comes at once for the next hand.
TEST_F(TableRejoinTest, AHandWhoseOwnTilesAreHiddenIsSatOutInItsTurn) { SitOutHand(OwnTurnToDiscard); }

TEST_F(TableRejoinTest, AHandWhoseOwnTilesAreHiddenIsSatOutWhileOthersClaim) { SitOutHand(ClaimsOnAnotherDiscard); }

// The computer player in his chair wins the hand he sat out: the mark stands at his own seat
// while the hand's end shows, and the start button comes only once it has gone.
TEST_F(TableRejoinTest, AHandSatOutThatHisChairWinsShowsTheMarkWithoutTheStartButton) {
  SitOutHand(ClaimsOnAnotherDiscard, SIDE_OWN);
}

// A hand he sits out can end on his table without its result (the table's data, asked for
// again, holds no running hand): there is nothing to look at, so he sits in at once, with the
// start button and the room's kick count-down behind it and the system bar in its place.
TEST_F(TableRejoinTest, AHandSatOutThatEndsWithoutItsResultBringsTheStartButtonAtOnce) {
  Moment m;
  ASSERT_TRUE(FindMoment(ClaimsOnAnotherDiscard, &m));
  Enter(m.watcher);
  ASSERT_TRUE(m_scene->SitsOut());
  const int idle = 0;
  std::memcpy(m_info.GetTableInfo() + TableInfoLayout::STATUS, &idle, 4);
  m_model.RebuildFromGameInfo();
  Advance(60);
  EXPECT_FALSE(m_scene->SitsOut());
  EXPECT_FALSE(m_scene->ResultLookRunning());
  EXPECT_TRUE(StartShown());
  EXPECT_EQ(1, m_kickTimers);
  EXPECT_TRUE(SystemBarShown());
  EXPECT_FALSE(SeeHandShown());
  EXPECT_TRUE(m_connection.codes.empty());
}

// The next hand may be dealt while the sat-out hand's end still shows (a server that deals it
// without waiting for his start): the deal ends the look, nothing clears the new hand when the
// look's time is up, and the start button comes after that hand as after any of his own.
TEST_F(TableRejoinTest, ANextHandDealtWhileTheSatOutHandsEndShowsEndsTheLook) {
  Moment m;
  ASSERT_TRUE(FindMoment(ClaimsOnAnotherDiscard, &m));
  Enter(m.watcher);
  ASSERT_TRUE(m_scene->SitsOut());
  testbed::RoundResultRecord r;
  r.firstShown = -1;
  r.flags = testbed::RoundResultRecord::FLAG_DRAWN;
  const testbed::BodyData body = r.Write();
  ASSERT_GE(m_info.CopyRoundResult(body.data(), body.size()), 0);
  ASSERT_TRUE(m_scene->OnHandResult(body.data(), body.size()));
  Advance(60);
  ASSERT_TRUE(m_scene->ResultLookRunning());
  ASSERT_TRUE(m_scene->ResetRound());
  Advance(60);
  EXPECT_FALSE(m_scene->ResultLookRunning());
  Advance(CTableTimers::RESULT_LOOK_MS + 100);
  EXPECT_EQ(1, m_model.IsPlaying()) << "the new hand was cleared away";
  EXPECT_FALSE(StartShown());
  EXPECT_EQ(0, m_kickTimers);
  ASSERT_TRUE(m_scene->OnHandResult(body.data(), body.size()));
  Advance(60);
  EXPECT_EQ(1, m_scene->HandsEnded()) << "the hand dealt to him was his";
  EXPECT_TRUE(StartShown());
}

// An onlooker keeps his see-hand button and his request: only the player who sits out is
// refused them.
TEST_F(TableRejoinTest, AnOnlookerStillAsksToSeeTheHand) {
  Moment m;
  ASSERT_TRUE(FindMoment(OwnTurnToDiscard, &m));
  m_lookOn = true;
  m_withData = false;
  Enter(m.watcher);
  EXPECT_FALSE(m_scene->SitsOut());
  EXPECT_FALSE(SystemBarShown());
  ASSERT_TRUE(SeeHandShown());
  ClickAt(50, ParentHeight() - 16);
  EXPECT_EQ(1, m_seeHandRequests);
  ASSERT_EQ(1u, m_chat.size());
  EXPECT_NE(std::string::npos, m_chat[0].find("给我看牌")) << m_chat[0];
}

// After the hand he sat out, his table is a player's in every control at both screen sizes, as
// for a player who came between hands: the system bar stands in its place with its six buttons
// (sliding out beside the own hand on a small screen), no see-hand button is left, the next
// hand's own tiles answer as a player's do, and the "托管" button switches managed play on.
class TableSitInTest : public TableRejoinTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool SmallScreen() const override { return GetParam(); }
};

TEST_P(TableSitInTest, AfterTheHandHeSatOutTheTableIsAPlayersInEveryControl) {
  SitOutHand(OwnTurnToDiscard, SIDE_OWN);
  CTableBars& bars = m_scene->Bars();
  ASSERT_TRUE(SystemBarShown());
  EXPECT_FALSE(SeeHandShown());
  Entity* anchor = bars.SystemBar()->GetAnchor();
  Advance(600);
  if (SmallScreen()) {
    // The bar waits beside the own hand, above it, and slides out under the mouse.
    EXPECT_LT(anchor->GetX(), 0);
    EXPECT_LT(anchor->GetY() + anchor->GetHeight() / 2, ParentHeight() - 60);
    SendMessageA(m_view.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(4, anchor->GetY()));
    Advance(600);
    ASSERT_TRUE(bars.SystemBarOut());
  } else {
    // At the bottom right, half a frame and 4 pixels up.
    EXPECT_EQ(ParentWidth() - anchor->GetWidth() / 2, anchor->GetX());
    EXPECT_EQ(ParentHeight() - (15 + 4), anchor->GetY());
  }
  for (int i = 0; i < CTableBars::SYSTEM_BUTTONS; ++i) {
    ASSERT_NE(nullptr, bars.SystemButton(i)) << i;
    const Entity* plane = bars.SystemButton(i)->GetPlane();
    EXPECT_TRUE(plane->IsVisible()) << i;
    EXPECT_GE(plane->GetX() - plane->GetWidth() / 2, 0) << i;
    EXPECT_LE(plane->GetX() + plane->GetWidth() / 2, ParentWidth()) << i;
  }
  EXPECT_STREQ("普通  话", bars.DialectButton()->GetTipText());

  // The next hand: his own tiles are a player's, raised under the mouse.
  const int own[13] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48};
  m_model.SetHandTiles(SIDE_OWN, own, 13);
  m_scene->MarkStale();
  Advance(60);
  const RECT rest = m_scene->OwnTileRect(1);
  ASSERT_GT(rest.right, rest.left);
  const LPARAM onTile = MAKELPARAM((rest.left + rest.right) / 2, (rest.top + rest.bottom) / 2);
  SendMessageA(m_view.Window(), WM_MOUSEMOVE, 0, onTile);
  Advance(70);
  EXPECT_LT(m_scene->OwnTileRect(1).top, rest.top) << "the tile under the mouse is not raised";
  EXPECT_EQ(-1, m_scene->LookHoverIndex()) << "the tile answers as an onlooker's";

  // Managed play from the system bar.
  const Entity* managed = bars.ManagedButton()->GetPlane();
  ClickAt(managed->GetX(), managed->GetY());
  EXPECT_TRUE(m_turn.IsManagedPlay());
}

INSTANTIATE_TEST_SUITE_P(Screens, TableSitInTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Small" : "Large");
                         });

TEST_F(TableRejoinTest, TableDataWithoutARunningHandIsNotTakenUp) {
  Moment m;
  ASSERT_TRUE(FindMoment(OwnTurnToDiscard, &m));
  testbed::BodyData record = m.own;
  const int idle = 0;
  std::memcpy(record.data() + TableInfoLayout::STATUS, &idle, 4);
  Enter(record);
  ExpectNothingTakenUp();
}

}  // namespace
