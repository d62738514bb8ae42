// The table's flow with scripted clients: dealing and the echo rules, the claim window with
// its priorities and held claims, gangs and robbing a gang, self-drawn wins, drawn hands,
// resync, onlookers, absent chairs and malformed requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/testbed/TableFixture.h"

namespace testbed {
namespace {

// Chair 0 (the banker) discards a 5 (code 5). Chair 3 plays next and may chi it with 4 and 6,
// chair 2 may peng it, chair 1 wins with it.
struct ClaimHands {
  WallBuilder builder;
  std::vector<int> wall;
  int five = -1;
  ClaimHands(bool secondWinner = false) {
    std::array<std::vector<int>, 4> hands;
    hands[0] = {5, 1, 9, 19, 29, 32, 33, 34, 35, 36, 26, 27, 28, 17};
    hands[1] = {11, 12, 13, 14, 15, 16, 23, 24, 25, 21, 21, 21, 5};
    hands[2] = {5, 5, 31, 32, 33, 34, 35, 2, 8, 12, 18, 22, 28};
    hands[3] = {4, 6, 31, 32, 33, 34, 35, 1, 9, 19, 29, 11, 18};
    if (secondWinner) {
      hands[2] = {2, 8, 12, 18, 22, 32, 33, 34, 35, 3, 7, 17, 24};
      hands[3] = {11, 12, 13, 14, 15, 16, 26, 27, 28, 31, 31, 31, 5};
    }
    wall = builder.Build(hands, {7, 3, 2});
    five = TileSet::FirstIdOfCode(5);  // the banker's copy comes first in the deal
  }
};

class TableFlow : public TableFixture {};

TEST_F(TableFlow, NewHandIsDealtPerRecipientAndReadyIsNotEchoed) {
  ClaimHands h;
  Start(h.wall, {false, false, false, false}, {901});
  // Each ready went to everybody but its sender.
  for (const TableMessage& m : Received(NTF_PLAYER_STARTED)) {
    const auto note = PlayerStartedNote::Read(m.body);
    ASSERT_TRUE(note);
    EXPECT_NE(note->id.userId, m.toUser);
  }
  EXPECT_EQ(Received(NTF_PLAYER_STARTED).size(), 4u * 3u + 4u);  // 3 players and 1 onlooker each
  for (int c = 0; c < 4; ++c) {
    const TableMessage* m = Last(NTF_NEW_HAND, UserOf(c));
    ASSERT_NE(m, nullptr);
    const auto t = TableInfoRecord::ReadNewHand(m->body);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->handNumber, 1);
    EXPECT_EQ(t->banker, 0);
    EXPECT_EQ(t->currentChair, 0);
    EXPECT_EQ(t->status, 0x101);
    EXPECT_EQ(t->handCounts, (std::array<int, 4>{14, 13, 13, 13}));
    EXPECT_EQ(t->wallStart, BREAK);
    EXPECT_EQ(t->indicatorPosition, BREAK - 2);
    EXPECT_EQ(t->wallHead, BREAK + 53) << "the place of the next head draw";
    EXPECT_EQ(TileSet::Code(t->joker1), 37);
    std::vector<int> own = t->ownHand;
    std::vector<int> held = m_table->Hand(c);
    std::sort(own.begin(), own.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(own, held) << "chair " << c << " sees its own tiles";
  }
  // The onlooker of chair 1 sees as many hidden tiles.
  const auto watched = TableInfoRecord::ReadNewHand(Last(NTF_NEW_HAND, 901)->body);
  ASSERT_TRUE(watched);
  EXPECT_EQ(watched->ownHand, std::vector<int>(13, TILE_HIDDEN));
}

enum Step { PASS, PENG, CHI, HU, HU_RETRY, PENG_RETRY, CHI_RETRY, DRAW_NEXT, PENG_OTHER_TILE };

struct ClaimCase {
  const char* name;
  std::vector<std::tuple<int, Step, int>> steps;  // chair, action, expected reply
  int meldOwner;                                  // -1: none
  int winner;                                     // -1: none
  MahjongTable::Phase phase;
  // How many refusals the table explains as a claim that lost the discard or came after its
  // window (a race between players); a claim the chair may not make is not explained.
  int lostClaimLines = 0;
};

TEST_F(TableFlow, ClaimPrioritiesAndHeldClaims) {
  const ClaimCase cases[] = {
      {"a peng waits for the possible hu, and the hu takes the tile",
       {{2, PENG, RESULT_CLAIM_HELD}, {1, HU, RESULT_SUCCESS}, {2, PENG_RETRY, RESULT_REFUSED}}, -1, 1,
       MahjongTable::Phase::IDLE, 1},
      {"the hu passes: the held peng wins on its retry",
       {{2, PENG, RESULT_CLAIM_HELD}, {1, PASS, RESULT_SUCCESS}, {2, PENG_RETRY, RESULT_SUCCESS}}, 2, -1,
       MahjongTable::Phase::AWAIT_DISCARD},
      {"a chi waits for peng and hu; the peng outranks it",
       {{3, CHI, RESULT_CLAIM_HELD}, {2, PENG, RESULT_CLAIM_HELD}, {1, PASS, RESULT_SUCCESS},
        {3, CHI_RETRY, RESULT_REFUSED}, {2, PENG_RETRY, RESULT_SUCCESS}}, 2, -1, MahjongTable::Phase::AWAIT_DISCARD,
       1},
      {"a chi wins when everyone above it passed",
       {{2, PASS, RESULT_SUCCESS}, {1, PASS, RESULT_SUCCESS}, {3, CHI, RESULT_SUCCESS}}, 3, -1,
       MahjongTable::Phase::AWAIT_DISCARD},
      {"everybody passes and the next chair draws",
       {{3, PASS, RESULT_SUCCESS}, {2, PASS, RESULT_SUCCESS}, {1, PASS, RESULT_SUCCESS}, {3, DRAW_NEXT, RESULT_SUCCESS}},
       -1, -1, MahjongTable::Phase::AWAIT_DISCARD},
      {"the next chair's draw closes the window for those who did not answer",
       {{3, DRAW_NEXT, RESULT_SUCCESS}}, -1, -1, MahjongTable::Phase::AWAIT_DISCARD},
      {"a peng that names another tile than the discard (a late answer to an earlier offer) is refused",
       {{2, PENG_OTHER_TILE, RESULT_REFUSED}, {2, PENG, RESULT_CLAIM_HELD}}, -1, -1, MahjongTable::Phase::CLAIMS, 1},
      {"a claim after the next chair's draw closed the window is refused as late",
       {{3, DRAW_NEXT, RESULT_SUCCESS}, {2, PENG, RESULT_REFUSED}}, -1, -1, MahjongTable::Phase::AWAIT_DISCARD, 1},
      {"a claim the chair's word does not hold is refused",
       {{3, PENG, RESULT_REFUSED}, {1, CHI, RESULT_REFUSED}}, -1, -1, MahjongTable::Phase::CLAIMS},
      {"a hu answered at once when nobody can outrank it", {{1, HU, RESULT_SUCCESS}}, -1, 1,
       MahjongTable::Phase::IDLE},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimHands h;
    Start(h.wall);
    ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
    const auto words = TileDiscardedNote::Read(Last(NTF_TILE_DISCARDED, UserOf(1))->body);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->words, (std::array<int, 4>{0, MJOP_HU | MJOP_PASS, MJOP_PENG | MJOP_PASS, MJOP_CHI | MJOP_PASS}));
    ClearMessages();
    const std::vector<int>& hand2 = m_table->Hand(2);
    const std::vector<int>& hand3 = m_table->Hand(3);
    const int four = *std::find_if(hand3.begin(), hand3.end(), [](int id) { return TileSet::Code(id) == 4; });
    const int six = *std::find_if(hand3.begin(), hand3.end(), [](int id) { return TileSet::Code(id) == 6; });
    std::array<int, 3> pengTiles{-1, -1, -1};
    int k = 0;
    for (int id : hand2) {
      if (TileSet::Code(id) == 5 && k < 2) pengTiles[k++] = id;
    }
    for (auto [chair, step, expected] : c.steps) {
      int got = -1;
      switch (step) {
        case PASS: got = Pass(chair, 0, h.five); break;
        case PENG: Claim(chair, REQ_PENG_CLAIM, 0, h.five, pengTiles); [[fallthrough]];
        case PENG_RETRY: got = Claim(chair, REQ_PENG_MELD, 0, h.five, pengTiles); break;
        case CHI: Claim(chair, REQ_CHI_CLAIM, 0, h.five, {four, six, -1}); [[fallthrough]];
        case CHI_RETRY: got = Claim(chair, REQ_CHI_MELD, 0, h.five, {four, six, -1}); break;
        case HU: case HU_RETRY: got = Hu(chair, 0, h.five, HU_ON_DISCARD); break;
        case DRAW_NEXT: got = Draw(chair); break;
        case PENG_OTHER_TILE: {
          // A tile of the same kind as the discard, still in chair 2's hand, named as the claimed one.
          Claim(chair, REQ_PENG_CLAIM, 0, pengTiles[1], {pengTiles[0], -1, -1});
          got = Claim(chair, REQ_PENG_MELD, 0, pengTiles[1], {pengTiles[0], -1, -1});
          break;
        }
      }
      EXPECT_EQ(got, expected) << "chair " << chair << " step " << step;
    }
    EXPECT_EQ(m_table->CurrentPhase(), c.phase);
    const auto lost = std::count_if(m_events.begin(), m_events.end(),
                                    [](const std::string& line) { return line.find(" is refused: ") != std::string::npos; });
    EXPECT_EQ(lost, c.lostClaimLines) << ::testing::PrintToString(m_events);
    for (int chair = 0; chair < 4; ++chair) {
      EXPECT_EQ(m_table->Melds(chair).size(), chair == c.meldOwner ? 1u : 0u) << "chair " << chair;
    }
    if (c.meldOwner >= 0) {
      EXPECT_EQ(m_table->CurrentChair(), c.meldOwner);
      EXPECT_TRUE(m_table->River(0).empty()) << "the claimed tile leaves the discarder's river";
      // The claimer laid its meld itself: the meld notification goes to the others only.
      const int meldCode = m_table->Melds(c.meldOwner)[0].family == FAMILY_PENG ? NTF_PENG_MELD : NTF_CHI_MELD;
      std::set<int> others{UserOf(0), UserOf(1), UserOf(2), UserOf(3)};
      others.erase(UserOf(c.meldOwner));
      EXPECT_EQ(UsersOf(meldCode), others);
    }
    if (c.winner >= 0) {
      ASSERT_TRUE(m_table->LastResult());
      EXPECT_EQ(m_table->LastResult()->win[c.winner], 1);
      EXPECT_EQ(UsersOf(NTF_HAND_RESULT).size(), 4u);
      ExpectLogConsistent();
    }
  }
}

// The next chair draws while claims are still open (its count-down ran out first): the draw
// closes the window, and no time-up follows it, which would make the drawer's client play its
// turn at once with the tile it just drew.
TEST_F(TableFlow, TheNextChairsDrawClosesTheWindowWithoutTimeUp) {
  ClaimHands h;
  Start(h.wall);
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  ClearMessages();
  ASSERT_EQ(Draw(3), RESULT_SUCCESS);
  EXPECT_TRUE(UsersOf(NTF_TIME_UP).empty());
  EXPECT_EQ(UsersOf(NTF_TILE_DRAWN).size(), 4u);
  EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DISCARD);
  EXPECT_EQ(m_table->CurrentChair(), 3);
}

TEST_F(TableFlow, HeldClaimWinsAndTimeUpIsBroadcast) {
  ClaimHands h;
  Start(h.wall);
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  // The discard goes to everybody, the discarder included (its client skips its own echo).
  EXPECT_EQ(UsersOf(NTF_TILE_DISCARDED).size(), 4u);
  EXPECT_EQ(Claim(2, REQ_PENG_MELD, 0, h.five), RESULT_CLAIM_HELD);
  ClearMessages();
  EXPECT_EQ(Pass(1, 0, h.five), RESULT_SUCCESS);
  // Chair 3's chi cannot beat the held peng: the window ends, and time-up makes chair 2's
  // client retry at once.
  EXPECT_EQ(UsersOf(NTF_TIME_UP).size(), 4u);
  // Nobody retries: at the deadline (claim time and grace) the table lays the meld itself and
  // tells chair 2 as well.
  m_runner->Advance(16000);
  EXPECT_EQ(UsersOf(NTF_PENG_MELD).size(), 4u);
  EXPECT_EQ(m_table->Melds(2).size(), 1u);
  EXPECT_EQ(Claim(2, REQ_PENG_MELD, 0, h.five), RESULT_REFUSED) << "a late retry changes nothing";
  EXPECT_EQ(m_table->Hand(2).size(), 11u);
}

TEST_F(TableFlow, NearestWinnerInTurnOrderTakesTheDiscard) {
  ClaimHands h(true);
  Start(h.wall);
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  // Chair 3 plays right after the discarder, chair 1 last: chair 1's hu waits for chair 3's.
  EXPECT_EQ(Hu(1, 0, h.five, HU_ON_DISCARD), RESULT_CLAIM_HELD);
  EXPECT_EQ(Hu(3, 0, h.five, HU_ON_DISCARD), RESULT_SUCCESS);
  EXPECT_EQ(Hu(1, 0, h.five, HU_ON_DISCARD), RESULT_REFUSED);
  ASSERT_TRUE(m_table->LastResult());
  const RoundResultRecord& r = *m_table->LastResult();
  EXPECT_EQ(r.win, (std::array<int, 4>{0, 0, 0, 1}));
  EXPECT_EQ(r.firstShown, 3);
  EXPECT_EQ(r.winTile, h.five);
  EXPECT_EQ(r.flags, RoundResultRecord::FLAG_WIN_TILE_IN_LIST);
  EXPECT_EQ(r.finalTiles[3].size(), 14u);
  EXPECT_EQ(r.points[0] + r.points[1] + r.points[2] + r.points[3], 0);
  EXPECT_LT(r.points[0], 0) << "the discarder pays";
  ExpectLogConsistent();
}

// Chair 2 pengs the banker's 5 and adds its own fourth 5 as a gang; chair 1 wins with a 5
// (4 and 6 in hand), so it may rob the gang.
struct RobHands {
  WallBuilder builder;
  std::vector<int> wall;
  int five = TileSet::FirstIdOfCode(5);
  RobHands() {
    std::array<std::vector<int>, 4> hands;
    hands[0] = {5, 1, 9, 19, 29, 32, 33, 34, 35, 36, 26, 27, 28, 17};
    hands[1] = {11, 12, 13, 14, 15, 16, 23, 24, 25, 21, 21, 4, 6};
    hands[2] = {5, 5, 5, 31, 32, 33, 34, 35, 2, 8, 12, 18, 22};
    hands[3] = {1, 9, 19, 3, 7, 17, 22, 31, 31, 36, 2, 8, 18};
    wall = builder.Build(hands, {}, {27});
  }
};

TEST_F(TableFlow, AddedGangIsRobbedOrCompleted) {
  for (bool rob : {true, false}) {
    SCOPED_TRACE(rob ? "robbed" : "completed");
    RobHands h;
    Start(h.wall);
    ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
    ASSERT_EQ(Pass(1, 0, h.five), RESULT_SUCCESS);
    ASSERT_EQ(Claim(2, REQ_PENG_MELD, 0, h.five), RESULT_SUCCESS);
    int fourth = -1;
    for (int id : m_table->Hand(2)) {
      if (TileSet::Code(id) == 5) fourth = id;
    }
    ASSERT_GE(fourth, 0);
    ClearMessages();
    ASSERT_EQ(Claim(2, REQ_GANG_CLAIM, 2, fourth, {-1, -1, -1}, GANG_CLAIM_ADDED), RESULT_SUCCESS);
    EXPECT_EQ(m_lastReply.size(), 48u);
    EXPECT_EQ(Claim(2, REQ_GANG_ADDED, 2, fourth), RESULT_CLAIM_HELD);
    const auto note = GangAnnouncedNote::Read(Last(NTF_GANG_ANNOUNCED, UserOf(1))->body);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->kind, GANG_NOTE_ADDED);
    EXPECT_EQ(note->words, (std::array<int, 4>{0, MJOP_HU | MJOP_PASS, 0, 0}));
    if (rob) {
      EXPECT_EQ(Hu(1, 2, fourth, HU_ROBBING), RESULT_SUCCESS);
      ASSERT_TRUE(m_table->LastResult());
      EXPECT_EQ(m_table->LastResult()->win[1], 1);
      EXPECT_EQ(m_table->LastResult()->points[2], -3 * 3) << "the robbed chair pays base, robbing and no-joker for all";
      EXPECT_EQ(Claim(2, REQ_GANG_ADDED, 2, fourth), RESULT_REFUSED);
    } else {
      EXPECT_EQ(Pass(1, 2, fourth), RESULT_SUCCESS);
      EXPECT_EQ(UsersOf(NTF_TIME_UP).size(), 4u);
      EXPECT_EQ(Claim(2, REQ_GANG_ADDED, 2, fourth), RESULT_SUCCESS);
      const auto draw = DrawRecord::Read(m_lastReply);
      ASSERT_TRUE(draw);
      EXPECT_EQ(draw->wallIndex, BREAK - 1) << "the replacement is the first tail place after the indicator";
      EXPECT_EQ(TileSet::Code(draw->tile), 27);
      EXPECT_EQ(m_table->Melds(2)[0].family, FAMILY_ADDED_GANG);
      EXPECT_EQ(UsersOf(NTF_GANG_ADDED), (std::set<int>{UserOf(0), UserOf(1), UserOf(3)}));
      const auto meld = MeldRecord::Read(Last(NTF_GANG_ADDED, UserOf(0))->body);
      ASSERT_TRUE(meld);
      EXPECT_EQ(meld->replacement, TILE_HIDDEN) << "the others do not see the replacement";
      EXPECT_EQ(meld->replacementWall, BREAK - 1);
      EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DISCARD);
      EXPECT_EQ(m_table->CurrentChair(), 2);
    }
  }
}

TEST_F(TableFlow, SelfDrawnWinAndConcealedGang) {
  WallBuilder b;
  std::array<std::vector<int>, 4> hands;
  // The banker is dealt a winning hand with four 9s of the second suit.
  hands[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 19, 19, 19, 31};
  hands[1] = {11, 12, 13, 14, 15, 16, 23, 24, 25, 21, 21, 26, 6};
  hands[2] = {32, 33, 34, 35, 2, 8, 12, 18, 22, 27, 28, 29, 17};
  hands[3] = {32, 33, 34, 35, 3, 7, 17, 22, 36, 2, 8, 18, 11};
  const std::vector<int> wall = b.Build(hands, {}, {31});
  Start(wall);
  const auto dealt = TableInfoRecord::ReadNewHand(Last(NTF_NEW_HAND, UserOf(0))->body);
  ASSERT_TRUE(dealt);
  EXPECT_EQ(dealt->drawFlags, 0) << "1-9, four 9s and a lone honour do not win";
  const int nine = TileSet::FirstIdOfCode(19);
  ASSERT_EQ(Claim(0, REQ_GANG_CLAIM, 0, nine, {-1, -1, -1}, GANG_CLAIM_CONCEALED), RESULT_SUCCESS);
  ClearMessages();
  ASSERT_EQ(Claim(0, REQ_GANG_CONCEALED, 0, nine), RESULT_SUCCESS);
  const auto draw = DrawRecord::Read(m_lastReply);
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->wallIndex, BREAK - 1);
  EXPECT_EQ(TileSet::Code(draw->tile), 31);
  EXPECT_EQ(draw->flags, DrawRecord::MAY_WIN) << "the replacement pairs the lone honour";
  EXPECT_EQ(UsersOf(NTF_GANG_CONCEALED), (std::set<int>{UserOf(1), UserOf(2), UserOf(3)}));
  EXPECT_EQ(Hu(0, 0, draw->tile, HU_SELF_DRAWN), RESULT_SUCCESS);
  const RoundResultRecord& r = *m_table->LastResult();
  EXPECT_EQ(r.win[0], 1);
  // Self-drawn on a gang's replacement without a joker: base, self-drawn, no joker, after
  // gang = 4 from each, and 2 from each for the concealed gang.
  EXPECT_EQ(r.points, (std::array<int, 8>{18, -6, -6, -6, 0, 0, 0, 0}));
  EXPECT_EQ(r.silver[0], 1800);
  EXPECT_EQ(r.seats[0].kongPoints, 6);  // in points: the client multiplies by the silver per point
  EXPECT_EQ(r.seats[0].total, 18);
  ExpectLogConsistent();
  // Chair 3's player leaves between hands and a computer player takes the chair; the others
  // ready again and the banker, who won, keeps the deal.
  m_runner->Take(m_table->Leave(UserOf(3)));
  m_runner->Take(m_table->SeatBot(3, 999));
  for (int c = 0; c < 3; ++c) Send(c, REQ_READY, IdentityBody{Id(c)}.Write());
  EXPECT_EQ(m_table->HandNumber(), 2);
  EXPECT_EQ(m_table->Banker(), 0);
  EXPECT_EQ(Last(NTF_NEW_HAND, UserOf(3)), nullptr) << "the player who left hears nothing of the new hand";
}

// A brain that never wins and never claims: the wall runs out.
class DrawOnlyBrain : public BotBrain {
 public:
  BotAction Decide(const BotSituation& s) override {
    if (s.kind == BotSituation::DRAW) return BotAction{BotAction::DRAW};
    if (s.kind == BotSituation::OWN_TURN) return BotAction{BotAction::DISCARD, s.hand.back()};
    return BotAction{BotAction::PASS, s.tile};
  }
};

TEST_F(TableFlow, WallRunsOutIntoADrawnHand) {
  TableConfig config;
  config.seed = 5;
  MahjongTable table(config);
  ReplayChecker checker;
  table.SetHandLog([&](const std::string& line) { checker.Feed(line); });
  TableRunner runner(table);
  for (int c = 0; c < 4; ++c) runner.Take(table.SeatBot(c, UserOf(c), std::make_unique<DrawOnlyBrain>()));
  runner.Take(table.Watch(900, 0));
  ASSERT_EQ(runner.RunUntilHands(1, 100000), 1);
  const TableMessage* result = nullptr;
  for (const TableMessage& m : runner.Messages()) {
    if (m.code == NTF_HAND_RESULT) result = &m;
  }
  ASSERT_NE(result, nullptr);
  const auto r = RoundResultRecord::Read(result->body);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->flags & RoundResultRecord::FLAG_DRAWN);
  EXPECT_EQ(r->win, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(r->firstShown, -1);
  EXPECT_FALSE(table.CurrentWall().CanDrawHead());
  EXPECT_EQ(table.Banker(), 0) << "a drawn hand keeps the banker";
  checker.Finish();
  EXPECT_TRUE(checker.Errors().empty()) << checker.Errors().front();
  EXPECT_EQ(checker.HandsDrawn(), 1);
}

TEST_F(TableFlow, ResyncAnswersTheWholeRecordMidHand) {
  ClaimHands h;
  Start(h.wall);
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  ASSERT_EQ(Pass(1, 0, h.five), RESULT_SUCCESS);
  ASSERT_EQ(Claim(2, REQ_PENG_MELD, 0, h.five), RESULT_SUCCESS);
  ASSERT_EQ(Send(2, REQ_GET_GAME_DATA, IdentityBody{Id(2)}.Write()), RESULT_SUCCESS);
  ASSERT_EQ(m_lastReply.size(), TableInfoRecord::SIZE);
  const auto t = TableInfoRecord::Read(m_lastReply);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->currentChair, 2);
  EXPECT_EQ(t->status, 0x101);
  EXPECT_EQ(t->handCounts, (std::array<int, 4>{13, 13, 11, 13}));
  std::vector<int> own = t->ownHand, held = m_table->Hand(2);
  std::sort(own.begin(), own.end());
  std::sort(held.begin(), held.end());
  EXPECT_EQ(own, held);
  ASSERT_EQ(t->melds[FAMILY_PENG][2].size(), 1u);
  EXPECT_EQ(t->melds[FAMILY_PENG][2][0].tiles[2], h.five);
  EXPECT_EQ(t->melds[FAMILY_PENG][2][0].source, 0);
  EXPECT_TRUE(t->rivers[0].empty());
  EXPECT_EQ(t->wallHead, (BREAK + 53) % TILE_COUNT);
  // Another chair's resync hides chair 2's tiles but shows the same table.
  ASSERT_EQ(Send(1, REQ_GET_GAME_DATA, IdentityBody{Id(1)}.Write()), RESULT_SUCCESS);
  const auto other = TableInfoRecord::Read(m_lastReply);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ownHand.size(), 13u);
  EXPECT_EQ(other->melds[FAMILY_PENG][2].size(), 1u);
}

TEST_F(TableFlow, OnlookerSeesHiddenTilesUntilAllowed) {
  ClaimHands h;
  Start(h.wall, {false, false, false, false}, {903});  // 903 watches chair 3
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  EXPECT_EQ(SendFrom(903, REQ_PASS, PassBody{Id(3), 0, h.five}.Write()), RESULT_REFUSED) << "onlookers do not play";
  for (int c : {3, 2, 1}) Pass(c, 0, h.five);
  ASSERT_EQ(Draw(3), RESULT_SUCCESS);
  EXPECT_EQ(DrawRecord::Read(Last(NTF_TILE_DRAWN, 903)->body)->tile, TILE_HIDDEN);
  EXPECT_EQ(DrawRecord::Read(Last(NTF_TILE_DRAWN, UserOf(3))->body)->tile, TileSet::FirstIdOfCode(7));
  EXPECT_EQ(DrawRecord::Read(Last(NTF_TILE_DRAWN, UserOf(1))->body)->tile, TILE_HIDDEN);

  ClearMessages();
  EXPECT_EQ(SendFrom(903, REQ_SEE_HAND, IdentityBody{Id(3)}.Write()), RESULT_SUCCESS);
  EXPECT_EQ(UsersOf(NTF_SEE_HAND_REQUEST), std::set<int>{UserOf(3)});
  EXPECT_EQ(SeeHandAskNote::Read(Last(NTF_SEE_HAND_REQUEST, UserOf(3))->body)->watcherUserId, 903);
  EXPECT_EQ(Send(3, REQ_SEE_HAND_PERMISSION, PermissionBody{Id(3), 903, 1}.Write()), RESULT_SUCCESS);
  EXPECT_EQ(UsersOf(NTF_HAND_SHOWN).size(), 5u) << "every client writes the see-hand line";
  const auto refresh = HandRefreshNote::Read(Last(NTF_HAND_REFRESH, 903)->body);
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->chair, 3);
  EXPECT_EQ(refresh->tiles.size(), 14u);
  // From now on the onlooker's resync and notifications carry chair 3's real tiles.
  EXPECT_EQ(SendFrom(903, REQ_GET_GAME_DATA, IdentityBody{Id(3)}.Write()), RESULT_SUCCESS);
  EXPECT_EQ(TableInfoRecord::Read(m_lastReply)->ownHand.size(), 14u);
  EXPECT_NE(TableInfoRecord::Read(m_lastReply)->ownHand[0], TILE_HIDDEN);
  // Forbidding hides them again.
  EXPECT_EQ(Send(3, REQ_SEE_HAND_PERMISSION, PermissionBody{Id(3), 903, 0}.Write()), RESULT_SUCCESS);
  EXPECT_EQ(SendFrom(903, REQ_GET_GAME_DATA, IdentityBody{Id(3)}.Write()), RESULT_SUCCESS);
  EXPECT_EQ(TableInfoRecord::Read(m_lastReply)->ownHand[0], TILE_HIDDEN);
}

TEST_F(TableFlow, AbsentChairIsPlayedByOthersOnce) {
  ClaimHands h;
  Start(h.wall);
  ClearMessages();
  m_runner->Take(m_table->Disconnect(UserOf(3)));
  EXPECT_EQ(UsersOf(NTF_PLAYER_BACK_OR_LEFT), (std::set<int>{UserOf(0), UserOf(1), UserOf(2)}));
  EXPECT_EQ(ChairNote::Read(Last(NTF_PLAYER_BACK_OR_LEFT, UserOf(0))->body)->kind, LEFT_GAME);
  EXPECT_TRUE(m_table->IsAbsent(3));
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  // Chair 3 could chi, but it is away: it gets no claim word, and the window ends with the
  // others' passes...
  EXPECT_EQ(TileDiscardedNote::Read(Last(NTF_TILE_DISCARDED, UserOf(1))->body)->words[3], 0);
  for (int c : {2, 1}) Pass(c, 0, h.five);
  ASSERT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DRAW);
  ClearMessages();
  // ...and two clients draw in its name: the first is taken, the second refused.
  EXPECT_EQ(DrawFor(0, 3), RESULT_SUCCESS);
  EXPECT_EQ(DrawRecord::Read(m_lastReply)->tile, TILE_HIDDEN);
  EXPECT_EQ(DrawFor(1, 3), RESULT_REFUSED);
  EXPECT_EQ(UsersOf(NTF_TILE_DRAWN).size(), 4u);
  EXPECT_NE(DrawRecord::Read(Last(NTF_TILE_DRAWN, UserOf(3))->body)->tile, TILE_HIDDEN);
  // A discard in its name without a tile: the table picks one from chair 3's hand.
  DiscardBody d;
  d.seat = Id(3);
  d.forOther = 1;
  d.senderChair = 2;
  d.senderUserId = UserOf(2);
  d.own = 0;
  const std::vector<int> before = m_table->Hand(3);
  EXPECT_EQ(Send(2, REQ_DISCARD, d.Write()), RESULT_SUCCESS);
  EXPECT_EQ(Send(1, REQ_DISCARD, d.Write()), RESULT_REFUSED);
  ASSERT_EQ(m_table->River(3).size(), 1u);
  EXPECT_NE(std::find(before.begin(), before.end(), m_table->River(3)[0]), before.end());
  EXPECT_EQ(Last(NTF_TILE_DISCARDED, UserOf(3)) != nullptr, true) << "the absent chair's client hears of it";
  // The chair comes back with its resync and the return request.
  ClearMessages();
  EXPECT_EQ(Send(3, REQ_RETURN_TO_GAME, ReturnBody{Id(3), 1}.Write()), RESULT_SUCCESS);
  EXPECT_FALSE(m_table->IsAbsent(3));
  EXPECT_EQ(ChairNote::Read(Last(NTF_PLAYER_BACK_OR_LEFT, UserOf(1))->body)->kind, BACK_IN_GAME);
  EXPECT_EQ(Last(NTF_PLAYER_BACK_OR_LEFT, UserOf(3)), nullptr);
  ExpectLogConsistent();
}

// A client plays an absent chair's turn in its name once its wait for that chair is over (3 s,
// and 3 s more for each present chair between, counted from the discard that turned its clock to
// the chair), which may fall inside the claim window on that discard. Chair 3 plays next after
// the banker and is away (its connection dropped, or its player left during the hand) when the
// banker lets a 5 go; chair 1 may win with it and chair 2 may peng it, and chair 2's client sends
// the draw in chair 3's name. While a player at the table has not answered his claim, that draw
// does not close the window: it is answered as held, the claims made before or after it are taken,
// and it is played as the window closes with nobody claiming (the players' passes or the table's
// deadline), unless chair 3's player is back by then. Once nobody at the table can claim, the draw
// closes the window as the next player's own draw does.
TEST_F(TableFlow, ADrawSentForAnAbsentChairLeavesTheClaimWindowToThePlayers) {
  enum Move { POST, PENG, PENG_RETRY, HU, PASS1, PASS2, DEADLINE, BACK, DROP1 };
  struct Case {
    const char* name;
    std::vector<std::pair<Move, int>> moves;  // each move and the code of its reply (0: none)
    int meldOwner;                            // -1: none
    int winner;                               // -1: none
    bool drawnForChair3;                      // the table drew for chair 3 as the window closed
  };
  const Case cases[] = {
      {"a hu after the draw is taken", {{POST, RESULT_CLAIM_HELD}, {HU, RESULT_SUCCESS}}, -1, 1, false},
      {"a peng after the draw waits for the hu, and is laid when the hu passes",
       {{POST, RESULT_CLAIM_HELD}, {PENG, RESULT_CLAIM_HELD}, {PASS1, RESULT_SUCCESS}, {PENG_RETRY, RESULT_SUCCESS}},
       2, -1, false},
      {"a peng after the draw loses to the hu",
       {{POST, RESULT_CLAIM_HELD}, {PENG, RESULT_CLAIM_HELD}, {HU, RESULT_SUCCESS}, {PENG_RETRY, RESULT_REFUSED}}, -1,
       1, false},
      {"a peng made before the draw is laid when the hu passes",
       {{PENG, RESULT_CLAIM_HELD}, {POST, RESULT_CLAIM_HELD}, {PASS1, RESULT_SUCCESS}, {PENG_RETRY, RESULT_SUCCESS}},
       2, -1, false},
      {"everybody passes: the draw is played as the window closes",
       {{POST, RESULT_CLAIM_HELD}, {PASS2, RESULT_SUCCESS}, {PASS1, RESULT_SUCCESS}}, -1, -1, true},
      {"nobody answers: the draw is played at the table's deadline", {{POST, RESULT_CLAIM_HELD}, {DEADLINE, 0}}, -1, -1,
       true},
      {"a draw after the window closed is played at once",
       {{PASS2, RESULT_SUCCESS}, {PASS1, RESULT_SUCCESS}, {POST, RESULT_SUCCESS}}, -1, -1, true},
      {"a draw when only a player away may still claim closes the window",
       {{DROP1, 0}, {PASS2, RESULT_SUCCESS}, {POST, RESULT_SUCCESS}}, -1, -1, true},
      {"the one who may still claim drops out: the next draw sent closes the window and is played",
       {{POST, RESULT_CLAIM_HELD}, {DROP1, 0}, {PASS2, RESULT_SUCCESS}, {POST, RESULT_SUCCESS}}, -1, -1, true},
      {"chair 3's player is back before the window closes: he draws himself",
       {{POST, RESULT_CLAIM_HELD}, {BACK, 0}, {PASS2, RESULT_SUCCESS}, {PASS1, RESULT_SUCCESS}}, -1, -1, false},
  };
  for (const char* gone : {"connection dropped", "left during the hand"}) {
    const bool left = std::string(gone) == "left during the hand";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(gone) + ": " + c.name);
      ClaimHands h;
      Start(h.wall);
      m_runner->Take(left ? m_table->Leave(UserOf(3)) : m_table->Disconnect(UserOf(3)));
      ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
      ASSERT_EQ(TileDiscardedNote::Read(Last(NTF_TILE_DISCARDED, UserOf(1))->body)->words,
                (std::array<int, 4>{0, MJOP_HU | MJOP_PASS, MJOP_PENG | MJOP_PASS, 0}));
      ClearMessages();
      std::array<int, 3> pengTiles{-1, -1, -1};
      int k = 0;
      for (int id : m_table->Hand(2)) {
        if (TileSet::Code(id) == 5 && k < 2) pengTiles[k++] = id;
      }
      for (auto [move, expected] : c.moves) {
        int got = 0;
        switch (move) {
          case POST: got = DrawFor(2, 3); break;
          case PENG: Claim(2, REQ_PENG_CLAIM, 0, h.five, pengTiles); [[fallthrough]];
          case PENG_RETRY: got = Claim(2, REQ_PENG_MELD, 0, h.five, pengTiles); break;
          case HU: got = Hu(1, 0, h.five, HU_ON_DISCARD); break;
          case PASS1: got = Pass(1, 0, h.five); break;
          case PASS2: got = Pass(2, 0, h.five); break;
          case DEADLINE:
            // The claim time and its grace.
            m_runner->Advance(14999);
            EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::CLAIMS) << "closed before the deadline";
            m_runner->Advance(1);
            break;
          case BACK: m_runner->Take(m_table->Reconnect(UserOf(3))); break;
          case DROP1: m_runner->Take(m_table->Disconnect(UserOf(1))); break;
        }
        EXPECT_EQ(got, expected) << "move " << move;
        if (move == POST && expected == RESULT_CLAIM_HELD) {
          EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::CLAIMS) << "the draw closed the window";
          EXPECT_TRUE(Received(NTF_TILE_DRAWN).empty());
        }
      }
      for (int chair = 0; chair < 4; ++chair) {
        EXPECT_EQ(m_table->Melds(chair).size(), chair == c.meldOwner ? 1u : 0u) << "chair " << chair;
      }
      if (c.winner >= 0) {
        ASSERT_TRUE(m_table->LastResult());
        EXPECT_EQ(m_table->LastResult()->win[c.winner], 1);
      } else {
        EXPECT_NE(m_table->CurrentPhase(), MahjongTable::Phase::IDLE);
      }
      if (c.meldOwner >= 0) {
        EXPECT_EQ(m_table->CurrentChair(), c.meldOwner);
      }
      EXPECT_EQ(m_table->Hand(3).size(), c.drawnForChair3 ? 14u : 13u);
      if (c.drawnForChair3) {
        EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DISCARD);
        EXPECT_EQ(m_table->CurrentChair(), 3);
        EXPECT_EQ(UsersOf(NTF_TILE_DRAWN), (std::set<int>{UserOf(0), UserOf(1), UserOf(2), UserOf(3)}));
        // Its discard follows at an absent chair's pace: the table plays it for a player who left
        // (3 s, chair 2 being present), the clients for one whose connection dropped.
        m_runner->Advance(2999);
        EXPECT_TRUE(m_table->River(3).empty());
        m_runner->Advance(1);
        EXPECT_EQ(m_table->River(3).size(), left ? 1u : 0u);
      } else if (c.winner < 0 && c.meldOwner < 0) {
        EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DRAW);
        EXPECT_EQ(m_table->CurrentChair(), 3);
        m_runner->Advance(2000);
        EXPECT_EQ(m_table->Hand(3).size(), 13u) << "the table drew for a player who is back";
        EXPECT_EQ(Draw(3), RESULT_SUCCESS);
      }
      ExpectLogConsistent();
    }
  }
}

// A player who leaves in the middle of the hand (let go by the others) did not drop out: the
// others hear nothing of a dropped connection, and the table plays his chair as an absent one,
// without a claim word, to the hand's end.
TEST_F(TableFlow, APlayerWhoLeavesMidHandIsAbsentWithoutADropNotice) {
  ClaimHands h;
  Start(h.wall);
  ClearMessages();
  m_runner->Take(m_table->Leave(UserOf(3)));
  EXPECT_TRUE(Received(NTF_PLAYER_BACK_OR_LEFT).empty());
  EXPECT_TRUE(m_table->IsAbsent(3));
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  EXPECT_EQ(TileDiscardedNote::Read(Last(NTF_TILE_DISCARDED, UserOf(1))->body)->words[3], 0);
  ExpectLogConsistent();
}

// The clients learn that a chair is absent only from the notice that his connection dropped, so
// nobody plays the turns of a player who left: the table plays them itself, each draw and each
// discard after the wait the clients give an absent chair. That is 3 seconds, and 3 more for each
// present chair between his and the first present player's after it; a computer player is
// present, a player whose connection dropped is not. The banker discards a 1, which nobody may
// claim, and chair 3, whose player left, is to draw; chairs 2, 1 and 0 follow in turn.
TEST_F(TableFlow, TheTurnsOfAPlayerWhoLeftGoAtAnAbsentChairsPace) {
  const struct {
    const char* name;
    std::array<bool, 4> bots;
    int away;          // a player whose connection dropped, -1: none
    int leavesAtMs;    // after the banker's discard, -1: before it
    int waitMs;
  } cases[] = {
      {"the next player is present", {false, false, false, false}, -1, -1, 3000},
      {"a computer player between", {false, false, true, false}, -1, -1, 6000},
      {"two computer players between", {false, true, true, false}, -1, -1, 9000},
      {"a player away between adds nothing", {false, false, false, false}, 2, -1, 3000},
      {"a player away and a computer player between", {false, true, false, false}, 2, -1, 6000},
      {"he leaves in his turn: counted from his leaving", {false, false, true, false}, -1, 2000, 6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimHands h;
    Start(h.wall, c.bots);
    if (c.away >= 0) m_runner->Take(m_table->Disconnect(UserOf(c.away)));
    if (c.leavesAtMs < 0) m_runner->Take(m_table->Leave(UserOf(3)));
    ASSERT_EQ(Discard(0, TileSet::FirstIdOfCode(1)), RESULT_SUCCESS);
    ASSERT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DRAW) << "nobody may claim the 1";
    if (c.leavesAtMs >= 0) {
      m_runner->Advance(c.leavesAtMs);
      m_runner->Take(m_table->Leave(UserOf(3)));
    }
    ClearMessages();
    m_runner->Advance(c.waitMs - 1);
    EXPECT_EQ(m_table->Hand(3).size(), 13u) << "drawn before the wait";
    m_runner->Advance(1);
    EXPECT_EQ(m_table->Hand(3).size(), 14u) << "not drawn after the wait";
    EXPECT_NE(Last(NTF_TILE_DRAWN, UserOf(0)), nullptr) << "the others hear of the draw";
    m_runner->Advance(c.waitMs - 1);
    EXPECT_TRUE(m_table->River(3).empty()) << "discarded before the wait";
    m_runner->Advance(1);
    EXPECT_EQ(m_table->River(3).size(), 1u) << "not discarded after the wait";
    EXPECT_TRUE(Received(NTF_PLAYER_BACK_OR_LEFT).empty());
    ExpectLogConsistent();
  }
}

// The banker who leaves while the clients still open the hand (dice, deal and flowers: 9.2 s with
// two throws and no flowers) is played once the opening is over, as the clients would play an
// absent banker; one who leaves later is played the wait after he left.
TEST_F(TableFlow, ABankerWhoLeavesDuringTheOpeningIsPlayedAfterIt) {
  constexpr int OPENING_MS = 9200;
  for (int leavesAtMs : {0, OPENING_MS - 1, OPENING_MS + 2000}) {
    SCOPED_TRACE(leavesAtMs);
    ClaimHands h;
    Start(h.wall);
    m_runner->Advance(leavesAtMs);
    m_runner->Take(m_table->Leave(UserOf(0)));
    const int playedAt = std::max(leavesAtMs, OPENING_MS) + 3000;
    m_runner->Advance(playedAt - leavesAtMs - 1);
    EXPECT_TRUE(m_table->River(0).empty()) << "discarded too early";
    m_runner->Advance(1);
    EXPECT_EQ(m_table->River(0).size(), 1u) << "not discarded at " << playedAt;
  }
}

// A player who leaves with a claim offered to him passes it: the others' passes already closed
// the window but for his answer, so it closes at once instead of at its deadline. A player who
// left and came back into his chair plays his turn himself.
TEST_F(TableFlow, APlayerWhoLeavesPassesHisClaimAndPlaysAgainWhenHeComesBack) {
  ClaimHands h;
  Start(h.wall);
  ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
  for (int c : {3, 2}) Pass(c, 0, h.five);
  ASSERT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::CLAIMS) << "chair 1 may win with the 5";
  ClearMessages();
  m_runner->Take(m_table->Leave(UserOf(1)));
  EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DRAW);
  EXPECT_EQ(m_table->CurrentChair(), 3);
  EXPECT_EQ(UsersOf(NTF_TIME_UP).size(), 4u);

  // He leaves in his turn to draw, and is back before the table would draw for him.
  ClaimHands again;
  Start(again.wall);
  ASSERT_EQ(Discard(0, TileSet::FirstIdOfCode(1)), RESULT_SUCCESS);
  m_runner->Take(m_table->Leave(UserOf(3)));
  m_runner->Advance(1000);
  m_runner->Take(m_table->Reconnect(UserOf(3)));
  m_runner->Advance(10000);
  EXPECT_EQ(m_table->Hand(3).size(), 13u) << "the table drew for a player who is back";
  EXPECT_EQ(Draw(3), RESULT_SUCCESS);
  ExpectLogConsistent();
}

// A leave request during the hand: the computer players answer everyone after their pause (the
// fixture's pace is a fixed 1200 ms), a computer player one tile from winning refuses, and the
// asker may go once every other player present agreed.
TEST_F(TableFlow, LeaveRequestsAreAnsweredByTheComputerPlayers) {
  const struct {
    const char* name;
    std::array<bool, 4> bots;
    int asker;
    std::vector<std::pair<int, bool>> answers;  // the human players' answers
    int away;                                   // a human player who is away, -1: none
    std::map<int, int> botAnswers;              // chair -> agree
    bool granted;
  } cases[] = {
      {"everybody agrees", {false, false, true, true}, 1, {{0, true}}, -1, {{2, 1}, {3, 1}}, true},
      {"a player refuses", {false, false, true, true}, 1, {{0, false}}, -1, {{2, 1}, {3, 1}}, false},
      {"a player has not answered", {false, false, true, true}, 1, {}, -1, {{2, 1}, {3, 1}}, false},
      {"a player away holds nobody back", {false, false, true, true}, 1, {}, 0, {{2, 1}, {3, 1}}, true},
      // Chair 1 waits for a 5 with the rest of its hand complete.
      {"one tile from winning", {false, true, true, false}, 3, {{0, true}}, -1, {{1, 0}, {2, 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimHands h;
    Start(h.wall, c.bots);
    if (c.away >= 0) m_runner->Take(m_table->Disconnect(UserOf(c.away)));
    ClearMessages();
    m_runner->Take(m_table->AskLeave(UserOf(c.asker)));
    for (const auto& [chair, agree] : c.answers) m_table->AnswerLeave(UserOf(chair), UserOf(c.asker), agree);
    m_runner->Advance(1199);
    EXPECT_TRUE(Received(NTF_ANSWER_LEAVE).empty()) << "no answer before the pause";
    EXPECT_FALSE(m_table->LeaveGranted(UserOf(c.asker)));
    m_runner->Advance(1);
    std::map<int, int> heard;
    for (const TableMessage& m : Received(NTF_ANSWER_LEAVE)) {
      if (m.toUser != UserOf(c.asker)) continue;
      const auto note = LeaveAnswerNote::Read(m.body);
      ASSERT_TRUE(note);
      EXPECT_EQ(note->askerUserId, UserOf(c.asker));
      EXPECT_EQ(note->id.userId, UserOf(note->id.chair));
      heard[note->id.chair] = note->agree;
    }
    EXPECT_EQ(heard, c.botAnswers);
    EXPECT_EQ(m_table->LeaveGranted(UserOf(c.asker)), c.granted);
    // Asking again starts over: nobody has answered the new request yet.
    m_runner->Take(m_table->AskLeave(UserOf(c.asker)));
    EXPECT_FALSE(m_table->LeaveGranted(UserOf(c.asker)));
  }
}

TEST_F(TableFlow, MalformedOrMisplacedRequestsAreRefusedAndChangeNothing) {
  ClaimHands h;
  Start(h.wall, {false, false, false, false}, {902});
  const std::vector<int> hand0 = m_table->Hand(0);
  DiscardBody notHeld;
  notHeld.seat = Id(0);
  notHeld.tiles = {m_table->Hand(1)[0]};
  DiscardBody tooMany = notHeld;
  tooMany.tiles = {hand0[0]};
  BodyData cut = tooMany.Write();
  cut.resize(cut.size() - 1);
  struct Case {
    const char* name;
    int user;
    int code;
    BodyData body;
  };
  const Case cases[] = {
      {"a discard cut short", UserOf(0), REQ_DISCARD, cut},
      {"a discard of a tile another chair holds", UserOf(0), REQ_DISCARD, notHeld.Write()},
      {"a discard out of turn", UserOf(1), REQ_DISCARD, [&] { DiscardBody d = tooMany; d.seat = Id(1); return d.Write(); }()},
      {"a draw while the banker must discard", UserOf(3), REQ_DRAW, DrawBody{Id(3), 0, 1, 3, UserOf(3)}.Write()},
      {"a draw naming a chair out of range", UserOf(3), REQ_DRAW, DrawBody{Identity{1, 1, 1, 9}}.Write()},
      {"a self-drawn win without a winning hand", UserOf(0), REQ_HU, HuBody{Id(0), 0, hand0[0], HU_SELF_DRAWN, 0}.Write()},
      {"a hu of an unknown kind", UserOf(0), REQ_HU, HuBody{Id(0), 0, hand0[0], 3, 0}.Write()},
      {"a peng with no discard to claim", UserOf(2), REQ_PENG_MELD, MeldRecord{Id(2), 0, {h.five, -1, -1, -1}}.Write()},
      {"a concealed gang without four alike", UserOf(0), REQ_GANG_CONCEALED, MeldRecord{Id(0), 0, {hand0[0], -1, -1, -1}}.Write()},
      {"a flower that is not one", UserOf(0), REQ_FLOWER_REPLACE, FlowerBody{Id(0), hand0[0]}.Write()},
      {"a hu body of 20 bytes", UserOf(0), REQ_HU, BodyData(20, 0)},
      {"an unknown request", UserOf(0), 123456, BodyData(32, 0)},
      {"an onlooker's discard", 902, REQ_DISCARD, tooMany.Write()},
      {"a stranger's request", 5555, REQ_DRAW, DrawBody{Id(3)}.Write()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SendFrom(c.user, c.code, c.body), RESULT_REFUSED);
    EXPECT_EQ(m_table->CurrentPhase(), MahjongTable::Phase::AWAIT_DISCARD);
    EXPECT_EQ(m_table->CurrentChair(), 0);
    EXPECT_EQ(m_table->Hand(0), hand0);
    EXPECT_TRUE(m_table->River(0).empty());
  }
  // A pass with nothing to pass still gets its answer.
  EXPECT_EQ(Pass(2, 0, h.five), RESULT_SUCCESS);
  EXPECT_EQ(Discard(0, hand0[0]), RESULT_SUCCESS);
}

TEST_F(TableFlow, StalledTurnMakesTheTablePlayForTheSilentChair) {
  ClaimHands h;
  Start(h.wall);
  ClearMessages();
  EXPECT_EQ(Send(2, REQ_TURN_STALLED, IdentityBody{Id(2)}.Write()), RESULT_SUCCESS);
  ASSERT_EQ(m_table->River(0).size(), 1u);
  EXPECT_EQ(UsersOf(NTF_TILE_DISCARDED).size(), 4u) << "the banker's client hears of its own discard";
  // Again, in the claim window: whoever did not answer has passed.
  EXPECT_EQ(Send(2, REQ_TURN_STALLED, IdentityBody{Id(2)}.Write()), RESULT_SUCCESS);
  EXPECT_NE(m_table->CurrentPhase(), MahjongTable::Phase::CLAIMS);
  ExpectLogConsistent();
}

}  // namespace
}  // namespace testbed

namespace testbed {
namespace {

TEST(ScriptedTable, BotsFollowTheirScriptAndFallBackWhenItDoesNotFit) {
  struct Case {
    const char* name;
    bool legal;
  };
  for (const Case& c : {Case{"the scripted discard", true}, Case{"a scripted tile the bot does not hold", false}}) {
    SCOPED_TRACE(c.name);
    ClaimHands h;
    TableConfig config;
    config.fixedWalls = {h.wall};
    config.fixedBreak = BREAK;
    MahjongTable table(config);
    ReplayChecker checker;
    table.SetHandLog([&](const std::string& line) { checker.Feed(line); });
    TableRunner runner(table);
    const int scripted = c.legal ? h.five : TileSet::FirstIdOfCode(21);  // chair 1 holds the 21s
    runner.Take(table.SeatBot(0, UserOf(0), std::make_unique<ScriptedBot>(std::deque<BotAction>{
                                                 BotAction{BotAction::DISCARD, scripted}})));
    for (int chair = 1; chair < 4; ++chair) runner.Take(table.SeatHuman(chair, UserOf(chair)));
    for (int chair = 1; chair < 4; ++chair) {
      runner.Take(table.HandleRequest(UserOf(chair), REQ_READY, IdentityBody{Identity{UserOf(chair), 1, 1, chair}}.Write()));
    }
    const auto dealt = TableInfoRecord::ReadNewHand(runner.Messages().back().body);
    ASSERT_TRUE(dealt);
    for (int d : dealt->dice) EXPECT_TRUE(d >= 1 && d <= 6) << d;
    // Two throws of the dice, the deal, the reveal and a little more; then the banker's pause
    // (the default pace's 1200 ms).
    runner.Advance(9199 + 1200);
    EXPECT_TRUE(table.River(0).empty()) << "the banker waits for the clients' dice and deal, then thinks";
    runner.Advance(1);
    ASSERT_EQ(table.River(0).size(), 1u);
    if (c.legal) {
      EXPECT_EQ(table.River(0)[0], h.five);
    } else {
      EXPECT_NE(table.River(0)[0], scripted);
    }
    checker.Finish();
    EXPECT_TRUE(checker.Errors().empty());
  }
}

}  // namespace
}  // namespace testbed

namespace testbed {
namespace {

TEST_F(TableFlow, ExposedGangOnADiscardDrawsFromTheTail) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held while a hu may come" : "answered at once");
    RobHands h;  // chair 2 holds three 5s, chair 1 wins with a 5
    Start(h.wall);
    ASSERT_EQ(Discard(0, h.five), RESULT_SUCCESS);
    EXPECT_EQ(TileDiscardedNote::Read(Last(NTF_TILE_DISCARDED, UserOf(2))->body)->words[2],
              MJOP_PENG | MJOP_GANG | MJOP_PASS);
    if (!held) {
      ASSERT_EQ(Pass(1, 0, h.five), RESULT_SUCCESS);
    }
    ClearMessages();
    ASSERT_EQ(Claim(2, REQ_GANG_CLAIM, 0, h.five, {-1, -1, -1}, GANG_CLAIM_EXPOSED), RESULT_SUCCESS);
    EXPECT_EQ(m_lastReply.size(), 48u);
    if (held) {
      ASSERT_EQ(Claim(2, REQ_GANG_EXPOSED, 0, h.five), RESULT_CLAIM_HELD);
      ASSERT_EQ(Pass(1, 0, h.five), RESULT_SUCCESS);
      EXPECT_EQ(UsersOf(NTF_TIME_UP).size(), 4u);
    }
    ASSERT_EQ(Claim(2, REQ_GANG_EXPOSED, 0, h.five), RESULT_SUCCESS);
    const auto draw = DrawRecord::Read(m_lastReply);
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->chair, 2);
    EXPECT_EQ(draw->wallIndex, BREAK - 1);
    EXPECT_EQ(TileSet::Code(draw->tile), 27);
    const auto announced = GangAnnouncedNote::Read(Last(NTF_GANG_ANNOUNCED, UserOf(0))->body);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->kind, GANG_NOTE_EXPOSED);
    EXPECT_EQ(announced->giver, 0);
    EXPECT_EQ(UsersOf(NTF_GANG_EXPOSED), (std::set<int>{UserOf(0), UserOf(1), UserOf(3)}));
    const auto meld = MeldRecord::Read(Last(NTF_GANG_EXPOSED, UserOf(1))->body);
    ASSERT_TRUE(meld);
    EXPECT_EQ(meld->id.chair, 2);
    EXPECT_EQ(meld->otherChair, 0);
    EXPECT_EQ(meld->tiles[0], h.five);
    EXPECT_EQ(meld->replacement, TILE_HIDDEN);
    EXPECT_EQ(meld->replacementWall, BREAK - 1);
    EXPECT_EQ(m_table->Melds(2)[0].family, FAMILY_EXPOSED_GANG);
    EXPECT_EQ(m_table->Hand(2).size(), 11u);
    EXPECT_EQ(m_table->CurrentChair(), 2);
    EXPECT_TRUE(m_table->River(0).empty());
    ASSERT_EQ(Discard(2, draw->tile), RESULT_SUCCESS);
    ExpectLogConsistent();
  }
}

TEST_F(TableFlow, FlowersAreLaidOutAndReplacedFromTheTail) {
  WallBuilder b;
  std::array<std::vector<int>, 4> hands;
  hands[0] = {-1, 1, 9, 19, 29, 32, 33, 34, 35, 5, 26, 27, 28, 17};
  hands[1] = {11, 12, 13, 14, 15, 16, 23, 24, 25, 21, 21, 21, 2};
  hands[2] = {31, 32, 33, 34, 35, 2, 8, 12, 18, 22, 28, 3, 7};
  hands[3] = {31, 32, 33, 34, 35, 1, 9, 19, 29, 11, 18, 4, 6};
  const std::vector<int> wall = b.Build(hands, {-2}, {31, 22}, 36, true);
  Start(wall, {false, false, false, false}, {}, true);
  // The banker's dealt flower is already out of its hand, replaced from the tail.
  const auto dealt = TableInfoRecord::ReadNewHand(Last(NTF_NEW_HAND, UserOf(1))->body);
  ASSERT_TRUE(dealt);
  EXPECT_EQ(dealt->flowers[0], std::vector<int>{136});
  EXPECT_EQ(dealt->handCounts[0], 14);
  EXPECT_EQ(dealt->tailTaken, 2);
  for (int id : m_table->Hand(0)) EXPECT_FALSE(TileSet::IsFlower(id));
  const int five = TileSet::FirstIdOfCode(5);
  ASSERT_EQ(Discard(0, five), RESULT_SUCCESS);
  for (int c : {3, 2, 1}) Pass(c, 0, five);
  ASSERT_EQ(Draw(3), RESULT_SUCCESS);
  ASSERT_EQ(DrawRecord::Read(m_lastReply)->tile, 137);
  ClearMessages();
  EXPECT_EQ(Discard(3, 137), RESULT_REFUSED) << "a flower is laid out, not discarded";
  ASSERT_EQ(Send(3, REQ_FLOWER_REPLACE, FlowerBody{Id(3), 137}.Write()), RESULT_SUCCESS);
  const auto replacement = DrawRecord::Read(m_lastReply);
  ASSERT_TRUE(replacement);
  EXPECT_EQ(TileSet::Code(replacement->tile), 22);
  EXPECT_EQ(replacement->wallIndex, BREAK - 4);
  EXPECT_EQ(UsersOf(NTF_FLOWER_REPLACED), (std::set<int>{UserOf(0), UserOf(1), UserOf(2)}));
  const auto note = FlowerNote::Read(Last(NTF_FLOWER_REPLACED, UserOf(0))->body);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->id.chair, 3);
  EXPECT_EQ(note->flower, 137);
  EXPECT_EQ(note->replacement, TILE_HIDDEN);
  EXPECT_EQ(note->wallIndex, BREAK - 4);
  ExpectLogConsistent();
}

}  // namespace
}  // namespace testbed
