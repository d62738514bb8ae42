/*
 * Tests CMJGameNotify, which checks and decodes server notification bodies and applies them to the
 * game info, the table model and a host. Host records every call it receives, and Fixture wires
 * info, model, host and sink together with chair 0 as the own chair and "p<chair>" as each seat's
 * name. Most tests first send a new hand built by Hand(3), so a hand is running before the
 * notification under test arrives. The tests cover length checks made before any handler runs,
 * asking for the table again after a refusal, skipping notifications read before a resync's table
 * data, view-mode dependent reactions, bounded server texts, departure and system lines, random
 * seating and meld refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/protocol/BodyWriter.h"
#include "mahjong/app/MJGameNotify.h"
#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableRecords.h"
#include "variant/app/VariantGameInfo.h"
#include "tests/support/RuleSetTableModel.h"

namespace {

// Each override only counts or stores its call. unwelcome is the one user id IsUnwelcome matches,
// and -1 by default matches none.
struct Host : CMJNotifyHost {
  std::vector<std::string> chat, logs;
  std::string url, departure;
  std::vector<int> popups, started;
  int refreshes = 0, countdowns = 0, unwelcome = -1, playing = 0, waiting = 0, viewMode = 2, relayouts = 0;
  int GetViewMode() override { return viewMode; }
  void RelayoutTableControls() override { ++relayouts; }
  void AppendChat(const std::string& line) override { chat.push_back(line); }
  void MarkSeatStarted(int chair) override { started.push_back(chair); }
  void RestartCountdown() override { ++countdowns; }
  void SetAdvertUrl(const std::string& u) override { url = u; }
  const std::string& GetAdvertUrl() const override { return url; }
  void RefreshRanking() override { ++refreshes; }
  int IsPlaying() override { return playing; }
  void ShowWaitingForTable() override { ++waiting; }
  int IsUnwelcome(int userId) override { return userId == unwelcome; }
  void ShowSeeHandPopup(int userId) override { popups.push_back(userId); }
  void ShowDeparture(const std::string& text) override { departure = text; }
  std::string GetSeatDisplayName(int chair) override { return "p" + std::to_string(chair); }
  void Log(const std::string& line) override { logs.push_back(line); }
  std::vector<int> tableAskedFor;
  // The sink calls this with the code of a refused notification when it wants the table's data
  // requested again.
  void TableNotificationRefused(int code) override { tableAskedFor.push_back(code); }
  int sitsOut = 0, scoreUpdates = 0;
  int SitsOutHand() override { return sitsOut; }
  void UpdateScoreCells(const BYTE*, size_t) override { ++scoreUpdates; }
};

struct Fixture {
  CVariantGameInfo info;
  CTableEffects effects;
  testsupport::RuleSetTableModel model{info, effects};
  Host host;
  CMJGameNotify sink{info, model, host};
  Fixture() {
    info.SetOwnChair(0);
    info.SetNameSource([](int chair) { return "p" + std::to_string(chair); });
  }
  // The explicit length may be shorter than the buffer, so a test can claim a short body while the
  // bytes behind it stay readable.
  int Send(int code, const std::vector<BYTE>& body, size_t length) { return sink.OnNotify(code, body.data(), length); }
  int Send(int code, const std::vector<BYTE>& body) { return Send(code, body, body.size()); }
};

// Chair 0 holds tiles 0 to 13 and the other three chairs hold 13 each. The stake of 2 is the value
// the new-hand chat line later shows after 番.
testbed::TableInfoRecord Hand(int number) {
  testbed::TableInfoRecord t;
  t.handNumber = number;
  t.status = 0x101;
  t.wallStart = 40;
  t.wallHead = 93;
  t.indicatorTile = -1;
  t.handCounts = {14, 13, 13, 13};
  t.ownHand = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  t.pointStake = 2;
  return t;
}

// Each entry is a code with its minimum body size. Sending one byte less must return 0, write
// exactly one log line and leave the running hand 3 untouched.
TEST(MJGameNotify, ShortBodiesAreRefusedBeforeAnyHandler) {
  struct Case {
    int code;
    size_t needed;
  } cases[] = {
      {NTF_PLAYER_STARTED, 16}, {NTF_NEW_HAND, 952},      {NTF_HAND_RESULT, 2120}, {NTF_HAND_SHOWN, 24},
      {NTF_TILE_DISCARDED, 88}, {NTF_HAND_REFRESH, 12},   {NTF_TILE_DRAWN, 12},    {NTF_PENG_ANNOUNCED, 16},
      {NTF_CHI_ANNOUNCED, 16},  {NTF_GANG_ANNOUNCED, 32}, {NTF_PENG_MELD, 48},     {NTF_GANG_ADDED, 48},
      {NTF_FLOWER_REPLACED, 28}, {NTF_PLAYER_BACK_OR_LEFT, 20}, {NTF_SEE_HAND_REQUEST, 4}, {NTF_ADVERT_URL, 33},
  };
  for (const Case& c : cases) {
    Fixture f;
    testbed::BodyData hand = Hand(3).WriteNewHand();
    ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
    // Cleared so that any line the refused notification wrote would show.
    f.host.chat.clear();
    std::vector<BYTE> body(c.needed, 0);
    // The buffer holds the full size, so only a check against the stated length can refuse it.
    EXPECT_EQ(0, f.Send(c.code, body, c.needed - 1)) << c.code;
    EXPECT_EQ(1u, f.host.logs.size()) << c.code;
    EXPECT_TRUE(f.host.chat.empty()) << c.code;
    EXPECT_TRUE(f.host.popups.empty()) << c.code;
    EXPECT_EQ(3, f.info.GetRoundNumber()) << c.code;
    EXPECT_EQ(1, f.model.IsPlaying()) << c.code;
  }
}

// A refused notification that moves the table's play on has the table asked for again, once;
// a refused notification that leaves the play as it was (a ready mark, the advert, a see-hand
// request) and an accepted one do not.
TEST(MJGameNotify, ARefusedTableNotificationHasTheTableAskedForAgain) {
  auto discard = [](int chair) {
    testbed::TileDiscardedNote note;
    note.chair = chair;
    note.tile = 20;
    return note.Write();
  };
  // Drops the last bytes of a well-formed body so it falls just short of what its contents
  // announce.
  auto cut = [](testbed::BodyData body, size_t bytes) {
    body.resize(body.size() - bytes);
    return body;
  };
  testbed::TableInfoRecord noBanker = Hand(4);
  // A four-player table has no chair 6, so this record names a banker that is no seat.
  noBanker.banker = 6;
  testbed::RoundResultRecord result;
  result.seats.resize(4);
  testbed::MeldRecord meld;
  meld.id.chair = 6;
  meld.otherChair = 1;
  // The fourth tile is -1, giving a three-tile meld for chair 6, which is no seat.
  meld.tiles = {0, 1, 2, -1};
  struct Case {
    const char* what;
    int code;
    testbed::BodyData body;
    std::vector<int> askedFor;
  } cases[] = {
      {"new hand one byte short of its minimum", NTF_NEW_HAND, testbed::BodyData(951, 0), {NTF_NEW_HAND}},
      {"new hand one byte short", NTF_NEW_HAND, cut(Hand(4).WriteNewHand(), 1), {NTF_NEW_HAND}},
      {"new hand whose banker is no seat", NTF_NEW_HAND, noBanker.WriteNewHand(), {NTF_NEW_HAND}},
      {"short discard", NTF_TILE_DISCARDED, cut(discard(1), 1), {NTF_TILE_DISCARDED}},
      {"discard of a chair that is no seat", NTF_TILE_DISCARDED, discard(6), {NTF_TILE_DISCARDED}},
      {"result short of its entries", NTF_HAND_RESULT, cut(result.Write(), 1), {NTF_HAND_RESULT}},
      {"meld the table cannot lay", NTF_PENG_MELD, meld.Write(), {NTF_PENG_MELD}},
      {"short chair away or back", NTF_PLAYER_BACK_OR_LEFT, testbed::BodyData(19, 0), {NTF_PLAYER_BACK_OR_LEFT}},
      {"accepted discard", NTF_TILE_DISCARDED, discard(1), {}},
      {"short ready mark", NTF_PLAYER_STARTED, testbed::BodyData(15, 0), {}},
      {"short advert address", NTF_ADVERT_URL, testbed::BodyData(32, 0), {}},
      {"short see-hand request", NTF_SEE_HAND_REQUEST, testbed::BodyData(3, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    testbed::BodyData hand = Hand(3).WriteNewHand();
    ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
    // The return value is ignored; only which codes led to a new table request matters here.
    f.Send(c.code, c.body);
    EXPECT_EQ(c.askedFor, f.host.tableAskedFor);
  }
  // The new hand that a random seating carries counts as one.
  Fixture f;
  testbed::BodyData hand = Hand(7).WriteNewHand();
  // The 100 bytes are shorter than the written record, so the random seating's hand is refused and
  // reported as NTF_NEW_HAND.
  f.sink.OnRandomSeatedExtra(hand.data(), 100);
  EXPECT_EQ(std::vector<int>{NTF_NEW_HAND}, f.host.tableAskedFor);
}

// Notifications read before the table's data of a resync: what that data holds (the play on the
// table) is skipped with a log line each; a hand's result is skipped only when the data shows a
// later hand running; everything else is acted on as it comes.
TEST(MJGameNotify, NotificationsReadBeforeTheTablesDataSkipOnlyWhatTheDataHolds) {
  testbed::TileDiscardedNote discard;
  discard.chair = 1;
  discard.tile = 20;
  testbed::RoundResultRecord drawn;
  drawn.flags = 0x2;
  drawn.seats.resize(4);
  testbed::ChairNote back;
  back.id.chair = 1;
  back.kind = 1;
  CBodyWriter ask(4);
  ask.Int(0, 56);
  std::vector<BYTE> advert(40, 'a');
  std::memset(advert.data(), 0, 32);
  struct Case {
    const char* what;
    int code;
    testbed::BodyData body;
    bool handRunning;  // in the table's data
    bool skipped;
  } cases[] = {
      {"a new hand", NTF_NEW_HAND, Hand(4).WriteNewHand(), true, true},
      {"a discard", NTF_TILE_DISCARDED, discard.Write(), true, true},
      {"a hand's result before a later hand", NTF_HAND_RESULT, drawn.Write(), true, true},
      {"a hand's result after which no hand runs", NTF_HAND_RESULT, drawn.Write(), false, false},
      {"a player back", NTF_PLAYER_BACK_OR_LEFT, back.Write(), true, false},
      {"a see-hand request", NTF_SEE_HAND_REQUEST, testbed::BodyData(ask.Data().begin(), ask.Data().end()), true, false},
      {"an advert address", NTF_ADVERT_URL, testbed::BodyData(advert.begin(), advert.end()), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    testbed::TableInfoRecord data = Hand(3);
    // Status 0 makes the table data show no hand running, which decides whether a hand's result is
    // skipped.
    if (!c.handRunning) data.status = 0;
    testbed::BodyData hand = data.WriteNewHand();
    ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
    // The first tile in chair 1's river, kept to prove that a skipped discard never reached the
    // table.
    const int riverBefore = f.model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, f.info.ChairToSide(1), 0)->tileId;
    f.host.chat.clear();
    f.host.logs.clear();
    // The new hand sent above serves as the table data taken after this notification was read.
    f.sink.OnNotifyBeforeStateReply(c.code, c.body.data(), c.body.size());
    const std::string skippedLine =
        "notification " + std::to_string(c.code) + " skipped: the table's data taken after it holds it";
    if (c.skipped) {
      EXPECT_EQ(std::vector<std::string>{skippedLine}, f.host.logs);
      EXPECT_TRUE(f.host.chat.empty());
      EXPECT_EQ(3, f.info.GetRoundNumber());
      EXPECT_EQ(riverBefore, f.model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, f.info.ChairToSide(1), 0)->tileId);
    } else {
      EXPECT_TRUE(f.host.logs.empty()) << f.host.logs.front();
      // An acted-on notification must leave some trace: a chat line, a popup or an advert address.
      EXPECT_FALSE(f.host.chat.empty() && f.host.popups.empty() && f.host.url.empty()) << "nothing was done";
    }
    // Skipping is expected behaviour, not a refusal, so it never asks for the table again.
    EXPECT_TRUE(f.host.tableAskedFor.empty());
  }
}

TEST(MJGameNotify, ADiscardRestartsTheCountdownOrLaysTheGdiTableOutAgain) {
  struct Case {
    int viewMode;
    int countdowns, relayouts;
  } cases[] = {{2, 1, 0}, {1, 0, 1}};
  for (const Case& c : cases) {
    Fixture f;
    f.host.viewMode = c.viewMode;
    testbed::BodyData hand = Hand(3).WriteNewHand();
    ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
    testbed::TileDiscardedNote note;
    note.chair = 1;
    note.tile = 20;
    testbed::BodyData body = note.Write();
    EXPECT_EQ(1, f.Send(NTF_TILE_DISCARDED, body)) << c.viewMode;
    EXPECT_EQ(c.countdowns, f.host.countdowns) << c.viewMode;
    EXPECT_EQ(c.relayouts, f.host.relayouts) << c.viewMode;
    // The discard reaches the table in both modes.
    EXPECT_EQ(20, f.model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, f.info.ChairToSide(1), 0)->tileId) << c.viewMode;
  }
}

TEST(MJGameNotify, NewHandAndResultLines) {
  Fixture f;
  testbed::BodyData hand = Hand(3).WriteNewHand();
  ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
  ASSERT_EQ(1u, f.host.chat.size());
  // Round 3, banker p0 and the stake of 2 from Hand(3). The own side stands at 13 tiles once the
  // 14th counts as drawn.
  EXPECT_EQ("【第3局】庄：<c=255>p0 <>\r\n         番：<c=255>2<> 分\r\n", f.host.chat[0]);
  EXPECT_EQ(13u, f.model.CountStandingTiles(SIDE_OWN));
  // A new hand whose banker is no seat is refused; the running hand stays.
  testbed::TableInfoRecord bad = Hand(4);
  bad.banker = 6;
  testbed::BodyData badBody = bad.WriteNewHand();
  // The return value is not checked; the single log line and the unchanged round number show the
  // refusal.
  f.Send(NTF_NEW_HAND, badBody);
  EXPECT_EQ(3, f.info.GetRoundNumber());
  EXPECT_EQ(1u, f.host.logs.size());
  testbed::RoundResultRecord result;
  result.flags = 0x2;
  result.seats.resize(4);
  testbed::BodyData resultBody = result.Write();
  ASSERT_EQ(1, f.Send(NTF_HAND_RESULT, resultBody));
  // This result ends the hand, so the model stops playing.
  EXPECT_EQ("【第3局】流局。<>\r\n", f.host.chat.back());
  EXPECT_EQ(0, f.model.IsPlaying());
  // A result that announces more seat entries than it holds is refused.
  resultBody.resize(resultBody.size() - 1);
  EXPECT_EQ(0, f.Send(NTF_HAND_RESULT, resultBody));
}

// The result of a hand that another player played in the own chair is nobody's that this client
// knows at the table: it ends the hand, but no score or result line shows it.
TEST(MJGameNotify, TheResultOfAHandSatOutShowsNoScoreNorLine) {
  for (int sitsOut : {0, 1}) {
    SCOPED_TRACE(sitsOut);
    Fixture f;
    testbed::BodyData hand = Hand(3).WriteNewHand();
    ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
    const size_t lines = f.host.chat.size();
    f.host.sitsOut = sitsOut;
    testbed::RoundResultRecord result;
    result.flags = 0x2;
    result.seats.resize(4);
    ASSERT_EQ(1, f.Send(NTF_HAND_RESULT, result.Write()));
    EXPECT_EQ(0, f.model.IsPlaying());
    // A hand sat out still ends, but the host's score cells and chat get nothing from it.
    EXPECT_EQ(sitsOut ? 0 : 1, f.host.scoreUpdates);
    EXPECT_EQ(lines + (sitsOut ? 0 : 1), f.host.chat.size());
  }
}

TEST(MJGameNotify, TextsFromTheServerStayInsideTheirBody) {
  Fixture f;
  // An advert address that fills the body to its last byte, without a terminator.
  std::vector<BYTE> body(40, 'a');
  // The address part starts at byte 32 and its last 8 bytes carry no terminator, so only those 8
  // may be read, never past the body.
  std::memset(body.data(), 0, 32);
  f.Send(NTF_ADVERT_URL, body);
  EXPECT_EQ(std::string(8, 'a'), f.host.url);
  // An empty address clears it, and a new hand then refreshes no ranking.
  std::vector<BYTE> empty(33, 0);
  f.Send(NTF_ADVERT_URL, empty);
  EXPECT_EQ("", f.host.url);
  testbed::BodyData hand = Hand(1).WriteNewHand();
  f.Send(NTF_NEW_HAND, hand);
  // With no advert address set, the new hand triggers no ranking refresh.
  EXPECT_EQ(0, f.host.refreshes);
}

TEST(MJGameNotify, DepartureSeeHandAndSystemLines) {
  Fixture f;
  // A 28-byte departure body with the chair at offset 4, the forced flag at 8 and two penalties at
  // 20 and 24. The text shows the penalties as positive amounts.
  CBodyWriter closed(28);
  closed.Int(4, 2);
  closed.Int(8, 1);
  closed.Int(20, -30);
  closed.Int(24, -500);
  EXPECT_EQ("p2 已经强行退出，游戏结束。(扣除500两,30分)", f.sink.MakeDepartureText(closed.Data().data(), closed.Size()));
  closed.Int(8, 0);
  EXPECT_EQ("p2 已经离开，游戏结束。", f.sink.MakeDepartureText(closed.Data().data(), closed.Size()));
  // One byte short of the 28 needed gives an empty text.
  EXPECT_EQ("", f.sink.MakeDepartureText(closed.Data().data(), 27));

  // User 55 is unwelcome, so only the request from 56 opens a popup.
  f.host.unwelcome = 55;
  CBodyWriter ask(4);
  ask.Int(0, 55);
  f.Send(NTF_SEE_HAND_REQUEST, ask.Data());
  ask.Int(0, 56);
  f.Send(NTF_SEE_HAND_REQUEST, ask.Data());
  EXPECT_EQ(std::vector<int>{56}, f.host.popups);

  struct Case {
    int chair, kind;
    const char* line;
  } cases[] = {
      {1, 1, "<c=255>[系统]<c=4953725>p1重新回到了游戏!\r\n"},
      {3, 2, "<c=255>[系统]<c=4953725>p3离开了游戏!\r\n"},
      {3, 6, nullptr},
      {4, 1, nullptr},
  };
  for (const Case& c : cases) {
    f.host.chat.clear();
    testbed::ChairNote note;
    note.id.chair = c.chair;
    note.kind = c.kind;
    f.Send(NTF_PLAYER_BACK_OR_LEFT, note.Write());
    if (c.line) {
      ASSERT_EQ(1u, f.host.chat.size());
      EXPECT_EQ(c.line, f.host.chat[0]);
    } else {
      EXPECT_TRUE(f.host.chat.empty()) << c.chair << " " << c.kind;
    }
  }
  // While playing, the wait-for-table notification shows nothing.
  f.host.playing = 1;
  f.Send(NTF_WAIT_FOR_TABLE, {});
  EXPECT_EQ(0, f.host.waiting);
  testbed::PlayerStartedNote started;
  // Chair 9 is no seat, so no start mark is set.
  started.id.chair = 9;
  f.Send(NTF_PLAYER_STARTED, started.Write());
  EXPECT_TRUE(f.host.started.empty());
  started.id.chair = 1;
  f.Send(NTF_PLAYER_STARTED, started.Write());
  EXPECT_EQ(std::vector<int>{1}, f.host.started);
}

TEST(MJGameNotify, RandomSeatingStartsTheHandOfTheNewTable) {
  Fixture f;
  testbed::BodyData hand = Hand(7).WriteNewHand();
  f.sink.OnRandomSeatedExtra(hand.data(), hand.size());
  EXPECT_EQ(7, f.info.GetRoundNumber());
  EXPECT_EQ(1, f.model.IsPlaying());
  // A short record is refused; nothing at all is nothing.
  f.sink.OnRandomSeatedExtra(hand.data(), 100);
  f.sink.OnRandomSeatedExtra(nullptr, 0);
  EXPECT_EQ(1u, f.host.logs.size());
  // Sending the same hand through this notice leaves the round number at 7.
  f.sink.OnTableNotice211920(hand.data(), hand.size());
  EXPECT_EQ(7, f.info.GetRoundNumber());
}

}  // namespace

namespace {

TEST(MJGameNotify, AMeldTheTableCannotLayIsLoggedAndLeavesTheHand) {
  Fixture f;
  testbed::BodyData hand = Hand(3).WriteNewHand();
  ASSERT_EQ(1, f.Send(NTF_NEW_HAND, hand));
  f.host.logs.clear();
  struct Case {
    int code, actor, giver;
  } cases[] = {{NTF_PENG_MELD, 6, 1}, {NTF_CHI_MELD, 0, 7}, {NTF_GANG_EXPOSED, -1, 1}};
  for (const Case& c : cases) {
    testbed::MeldRecord meld;
    meld.id.chair = c.actor;
    meld.otherChair = c.giver;
    meld.tiles = {0, 1, 2, -1};
    testbed::BodyData body = meld.Write();
    f.host.logs.clear();
    EXPECT_EQ(0, f.Send(c.code, body)) << c.code;
    ASSERT_EQ(1u, f.host.logs.size()) << c.code;
    EXPECT_EQ("a meld notification " + std::to_string(c.code) + " could not be laid on the table", f.host.logs[0]);
    // A refused meld takes no tile from the own hand, which keeps its 13 standing tiles.
    EXPECT_EQ(13u, f.model.CountStandingTiles(SIDE_OWN)) << c.code;
  }
}

}  // namespace
