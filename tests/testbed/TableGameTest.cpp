// The mahjong table in the framework server, through the network: a scripted client takes a
// chair, gets ready, is joined by three computer players and plays a whole hand, drawing and
// discarding on its turns and passing every claim; the hand's silver reaches the accounts and
// the hand log checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Gbk.h"
#include "testbed/server/BodyReader.h"
#include "testbed/server/GameServer.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/ReplayChecker.h"
#include "testbed/table/TableCodes.h"
#include "tests/support/RawWireClient.h"
#include "tests/support/ScriptedClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using namespace testbed;
using testsupport::ScriptedClient;

// A game server on a free port whose tables play a fixed seed with quick computer players, on a
// clock the test moves.
struct SeededTables {
  explicit SeededTables(int seed, int answerLimitMs = ServerConfig{}.answerLimitMs)
      : server(Config(seed, &now, &log, answerLimitMs)) {
    started = server.Start(dir.File("accounts.db"), 0, &error);
  }
  bool Started() const { return started; }
  // Connects a client and enters it at a seat, with the player's own record when a name is given;
  // the enter's result, 0 when it got no answer. `players` gets the table's players of the reply.
  DWORD Enter(ScriptedClient& c, const requestbodies::Seat& s, bool lookOn = false, const std::string& name = "",
              std::array<WirePlayer, 4>* players = nullptr) {
    if (!c.Connect(server.Port()) || c.Ask(REQ_VERSION, {}).result != RESULT_SUCCESS) return 0;
    const ScriptedClient::Answer a = c.Ask(REQ_ENTER, requestbodies::Enter(s, lookOn, name));
    for (size_t chair = 0; players && chair < 4; ++chair) {
      BodyReader in(a.data);
      if (!(*players)[chair].Read(in, 60 + 136 * chair)) (*players)[chair] = WirePlayer{};
    }
    return a.result;
  }
  // The hand log's lines, as the tables write them.
  struct HandLog {
    std::vector<std::string> Lines() const {
      std::lock_guard<std::mutex> g(lock);
      return lines;
    }
    mutable std::mutex lock;
    std::vector<std::string> lines;
  };
  static ServerConfig Config(int seed, std::atomic<int64_t>* now, HandLog* log, int answerLimitMs) {
    ServerConfig config;
    config.clock = [now] { return now->load(); };
    config.answerLimitMs = answerLimitMs;
    config.tableGames = [seed, log](int32_t room, int32_t table) {
      TableConfig t;
      t.seed = seed;
      t.botPaceMinMs = t.botPaceMaxMs = 100;
      return std::make_unique<MahjongTableGame>(room, table, t, [log](const std::string& line) {
        std::lock_guard<std::mutex> g(log->lock);
        log->lines.push_back(line);
      });
    };
    return config;
  }
  int64_t Silver(int32_t user) {
    Account a;
    return server.Core().FindAccount(user, &a) ? a.silver : -1;
  }
  Account AccountOf(int32_t user) {
    Account a;
    EXPECT_TRUE(server.Core().FindAccount(user, &a)) << "user " << user;
    return a;
  }
  // The users of the hand log's results, one list of four per hand.
  std::vector<std::vector<int>> ResultUsers() const {
    std::vector<std::vector<int>> out;
    for (const std::string& line : log.Lines()) {
      const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.value("ev", "") == "result") out.push_back(j["users"].get<std::vector<int>>());
    }
    return out;
  }

  std::atomic<int64_t> now{1000};
  HandLog log;
  testsupport::TempDir dir;
  GameServer server;
  bool started = false;
  std::string error;
};

TEST(TableGame, OnePlayerAndThreeComputerPlayersPlayAHandThroughTheNetwork) {
  std::atomic<int64_t> now{1000};
  ReplayChecker checker;
  std::mutex logLock;
  ServerConfig config;
  config.clock = [&] { return now.load(); };
  config.tableGames = [&](int32_t room, int32_t table) {
    TableConfig t;
    t.seed = 17;
    t.botPaceMinMs = t.botPaceMaxMs = 100;
    return std::make_unique<MahjongTableGame>(room, table, t, [&](const std::string& line) {
      std::lock_guard<std::mutex> g(logLock);
      checker.Feed(line);
    });
  };
  testsupport::TempDir dir;
  GameServer server(std::move(config));
  std::string error;
  ASSERT_TRUE(server.Start(dir.File("accounts.db"), 0, &error)) << error;

  const requestbodies::Seat seat{7, 1, 0, 0};
  ScriptedClient client;
  ASSERT_TRUE(client.Connect(server.Port()));
  ASSERT_EQ(client.Ask(REQ_VERSION, {}).result, RESULT_SUCCESS);
  ASSERT_EQ(client.Ask(REQ_ENTER, requestbodies::Enter(seat)).result, RESULT_ENTERED_WITH_PLAYERS);
  const int64_t silverBefore = [&] {
    Account a;
    EXPECT_TRUE(server.Core().FindAccount(7, &a));
    return a.silver;
  }();
  ASSERT_EQ(client.Ask(REQ_READY, requestbodies::Common(seat)).result, RESULT_SUCCESS);

  auto identity = [&] { return Identity{7, 1, 0, 0}; };
  int started = 0;
  bool dealt = false;
  bool mustDiscard = false;
  int drawn = TILE_NONE;
  std::vector<int> hand;
  std::optional<RoundResultRecord> result;
  int discards = 0;
  auto discard = [&] {
    DiscardBody d;
    d.seat = identity();
    d.senderUserId = 7;
    d.tiles = {drawn != TILE_NONE ? drawn : hand.front()};
    const ScriptedClient::Answer a = client.Ask(REQ_DISCARD, d.Write());
    if (a.result == RESULT_SUCCESS) {
      hand.erase(std::find(hand.begin(), hand.end(), d.tiles[0]));
      mustDiscard = false;
      drawn = TILE_NONE;
      ++discards;
    }
  };
  for (int step = 0; step < 3000 && !result; ++step) {
    ScriptedClient::Notice n;
    while (!result && client.Next(&n, 20)) {
      switch (n.code) {
        case NTF_PLAYER_STARTED:
          ++started;
          break;
        case NTF_NEW_HAND: {
          const auto t = TableInfoRecord::ReadNewHand(n.data);
          ASSERT_TRUE(t);
          dealt = true;
          hand = t->ownHand;
          EXPECT_EQ(t->banker, 0);
          EXPECT_EQ(hand.size(), 14u) << "the banker's own fourteen";
          mustDiscard = t->currentChair == 0;
          // A late automatic ready from the settlement before this hand is taken but does not
          // count for the next hand.
          EXPECT_EQ(client.Ask(REQ_AUTO_READY, requestbodies::Common(seat, 16)).result, RESULT_SUCCESS);
          break;
        }
        case NTF_TILE_DISCARDED: {
          const auto d = TileDiscardedNote::Read(n.data);
          ASSERT_TRUE(d);
          if (d->chair != 0 && d->words[0] != 0) {
            client.Ask(REQ_PASS, PassBody{identity(), d->chair, d->tile}.Write());
          }
          if (d->chair == 1) {
            // The turn comes to chair 0: draw, and let go of what came in.
            const ScriptedClient::Answer a = client.Ask(REQ_DRAW, DrawBody{identity(), 0, 0, 0, 7}.Write());
            if (a.result == RESULT_SUCCESS) {
              const auto r = DrawRecord::Read(a.data);
              ASSERT_TRUE(r);
              hand.push_back(r->tile);
              drawn = r->tile;
              mustDiscard = true;
              if (r->flags & DrawRecord::MAY_WIN) client.Ask(REQ_HU, HuBody{identity(), 0, r->tile, HU_SELF_DRAWN, 0}.Write());
            }
          }
          break;
        }
        case NTF_PENG_MELD:
        case NTF_CHI_MELD:
          break;
        case NTF_HAND_RESULT:
          result = RoundResultRecord::Read(n.data);
          ASSERT_TRUE(result);
          break;
        default:
          break;
      }
    }
    if (mustDiscard && !result) discard();
    now += 500;
    server.Core().RunDueTimers();
  }
  EXPECT_EQ(started, 3) << "the three computer players got ready";
  ASSERT_TRUE(dealt);
  ASSERT_TRUE(result) << "the hand ended";
  EXPECT_GE(discards, 1) << "the player's own discards were taken";
  EXPECT_EQ(result->silver[0] + result->silver[1] + result->silver[2] + result->silver[3], 0);
  Account after;
  ASSERT_TRUE(server.Core().FindAccount(7, &after));
  EXPECT_EQ(after.silver, silverBefore + result->silver[0]) << "the hand's silver reached the account";
  {
    std::lock_guard<std::mutex> g(logLock);
    checker.Finish();
    EXPECT_EQ(checker.HandsChecked(), 1);
    EXPECT_TRUE(checker.Errors().empty()) << checker.Errors().front();
  }
  // Nobody deals the next hand while the player has not got ready after this one.
  ScriptedClient::Bytes early;
  for (int step = 0; step < 10 && early.empty(); ++step) {
    now += 1000;
    server.Core().RunDueTimers();
    client.NextOf(NTF_NEW_HAND, &early, 50);
  }
  EXPECT_TRUE(early.empty()) << "a hand dealt before the player got ready";
  // The client's own ready after the settlement starts the next hand with the same computer
  // players, who got ready on their own.
  ASSERT_EQ(client.Ask(REQ_AUTO_READY, requestbodies::Common(seat, 16)).result, RESULT_SUCCESS);
  ScriptedClient::Bytes next;
  for (int step = 0; step < 20 && next.empty(); ++step) {
    now += 1000;
    server.Core().RunDueTimers();
    client.NextOf(NTF_NEW_HAND, &next, 200);
  }
  const auto second = TableInfoRecord::ReadNewHand(next);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->handNumber, 2);
  client.Close();
  server.Stop();
}

// The computer players the table seats are the framework's players too: every player at the
// table is told of each with his user id and a name of his own (whole GBK characters inside the
// record's name field) before he gets ready, and a player who comes later finds them in the
// enter reply's list of the table.
TEST(TableGame, ComputerPlayersAreSeatedWithTheirNames) {
  ServerConfig config;
  config.clock = [] { return int64_t{1000}; };
  config.tableGames = [](int32_t room, int32_t table) {
    TableConfig t;
    t.seed = 3;
    return std::make_unique<MahjongTableGame>(room, table, t);
  };
  testsupport::TempDir dir;
  GameServer server(std::move(config));
  std::string error;
  ASSERT_TRUE(server.Start(dir.File("accounts.db"), 0, &error)) << error;
  const requestbodies::Seat seat{7, 1, 0, 0};
  ScriptedClient player;
  ASSERT_TRUE(player.Connect(server.Port()));
  ASSERT_EQ(player.Ask(REQ_VERSION, {}).result, RESULT_SUCCESS);
  ASSERT_EQ(player.Ask(REQ_ENTER, requestbodies::Enter(seat)).result, RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(seat)).result, RESULT_SUCCESS);

  std::array<std::string, 4> names;
  std::array<bool, 4> startedBeforeSeated{};
  ScriptedClient::Notice n;
  while (player.Next(&n, 2000) && n.code != NTF_NEW_HAND) {
    if (n.code == NTF_PLAYER_STARTED) {
      const auto started = PlayerStartedNote::Read(n.data);
      ASSERT_TRUE(started);
      const int chair = started->id.chair;
      if (chair >= 1 && chair <= 3 && names[chair].empty()) startedBeforeSeated[chair] = true;
    }
    if (n.code != NTF_PLAYER_SEATED) continue;
    BodyReader in(n.data);
    WirePlayer p;
    ASSERT_TRUE(p.Read(in, 0));
    ASSERT_GE(p.chair, 1);
    ASSERT_LE(p.chair, 3);
    EXPECT_EQ(p.userId, MahjongTableGame::BOT_USER_BASE - p.chair);
    names[p.chair] = p.name;
  }
  for (int chair = 1; chair <= 3; ++chair) {
    SCOPED_TRACE(chair);
    EXPECT_FALSE(names[chair].empty());
    EXPECT_LE(names[chair].size(), 31u);
    EXPECT_EQ(GbkSafeCut(names[chair].data(), names[chair].size()), names[chair].size());
    EXPECT_EQ(names[chair], MahjongTableGame::ComputerPlayer(chair).name);
    EXPECT_FALSE(startedBeforeSeated[chair]) << "the table knew the name before the computer player started";
  }
  EXPECT_NE(names[1], names[2]);
  EXPECT_NE(names[2], names[3]);
  EXPECT_NE(names[1], names[3]);
  EXPECT_EQ((std::array<int32_t, 4>{7, MahjongTableGame::BOT_USER_BASE - 1, MahjongTableGame::BOT_USER_BASE - 2,
                                     MahjongTableGame::BOT_USER_BASE - 3}),
            server.Core().TableUsers(1, 0));

  // An onlooker of chair 2 finds the table's players, names included, in his enter reply.
  ScriptedClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()));
  ASSERT_EQ(watcher.Ask(REQ_VERSION, {}).result, RESULT_SUCCESS);
  const ScriptedClient::Answer entered = watcher.Ask(REQ_ENTER, requestbodies::Enter({8, 1, 0, 2}, true));
  ASSERT_EQ(entered.result, RESULT_ENTERED_WITH_PLAYERS);
  BodyReader reply(entered.data);
  for (int chair = 1; chair <= 3; ++chair) {
    WirePlayer p;
    ASSERT_TRUE(p.Read(reply, 60 + 136 * static_cast<size_t>(chair))) << chair;
    EXPECT_EQ(p.name, names[chair]) << chair;
  }
  watcher.Close();
  player.Close();
  server.Stop();
}

// Onlookers at the networked table: each gets the table's notifications with the hands he may
// not see hidden, and the see-hand flow opens the watched hand to him alone. The clock stands
// still, so the computer players never act and the hand waits on the player's first discard.
TEST(TableGame, OnlookersGetTheirOwnViewAndMaySeeAHandWhenAllowed) {
  SeededTables tables(5);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;

  auto enter = [&](ScriptedClient& c, const requestbodies::Seat& s, bool lookOn) {
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_EQ(c.Ask(REQ_VERSION, {}).result, RESULT_SUCCESS);
    const DWORD entered = c.Ask(REQ_ENTER, requestbodies::Enter(s, lookOn)).result;
    ASSERT_TRUE(entered == RESULT_ENTERED || entered == RESULT_ENTERED_WITH_PLAYERS) << entered;
  };
  auto sorted = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  auto ownHandOf = [](const ScriptedClient::Answer& a) {
    const auto t = TableInfoRecord::Read(a.data);
    return t ? t->ownHand : std::vector<int>{-1};
  };

  ScriptedClient player;
  ScriptedClient watcher;    // watches the player in chair 0
  ScriptedClient late;       // comes to watch chair 0 in the middle of the hand
  const requestbodies::Seat seat{7, 1, 0, 0};
  const requestbodies::Seat watching{8, 1, 0, 0};
  const requestbodies::Seat watchingLate{9, 1, 0, 0};
  enter(player, seat, false);
  enter(watcher, watching, true);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(seat)).result, RESULT_SUCCESS);

  ScriptedClient::Bytes dealt;
  ASSERT_TRUE(player.NextOf(NTF_NEW_HAND, &dealt));
  const auto own = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(own);
  ASSERT_EQ(own->ownHand.size(), 14u);
  ASSERT_TRUE(watcher.NextOf(NTF_NEW_HAND, &dealt)) << "the onlooker is dealt in too";
  const auto seen = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->handNumber, own->handNumber);
  EXPECT_EQ(seen->ownHand, std::vector<int>(14, TILE_HIDDEN)) << "the watched hand is hidden";
  EXPECT_EQ(ownHandOf(watcher.Ask(REQ_GET_GAME_DATA, requestbodies::Common(watching))),
            std::vector<int>(14, TILE_HIDDEN));

  // An onlooker may ask but not play.
  DiscardBody notHis;
  notHis.seat = Identity{7, 1, 0, 0};
  notHis.senderUserId = 8;
  notHis.tiles = {own->ownHand.front()};
  EXPECT_EQ(watcher.Ask(REQ_DISCARD, notHis.Write()).result, RESULT_REFUSED);

  // The see-hand flow: the onlooker asks, the player is asked and allows, the onlooker gets
  // the hand, and from then on his table data shows it.
  ASSERT_EQ(watcher.Ask(REQ_SEE_HAND, IdentityBody{Identity{8, 1, 0, 0}}.Write()).result, RESULT_SUCCESS);
  ScriptedClient::Bytes asked;
  ASSERT_TRUE(player.NextOf(NTF_SEE_HAND_REQUEST, &asked));
  ASSERT_TRUE(SeeHandAskNote::Read(asked));
  EXPECT_EQ(SeeHandAskNote::Read(asked)->watcherUserId, 8);
  ASSERT_EQ(player.Ask(REQ_SEE_HAND_PERMISSION, PermissionBody{Identity{7, 1, 0, 0}, 8, 1}.Write()).result,
            RESULT_SUCCESS);
  ScriptedClient::Bytes shown;
  ASSERT_TRUE(watcher.NextOf(NTF_HAND_SHOWN, &shown));
  ASSERT_TRUE(HandShownNote::Read(shown));
  EXPECT_EQ(HandShownNote::Read(shown)->allow, 1);
  ScriptedClient::Bytes refresh;
  ASSERT_TRUE(watcher.NextOf(NTF_HAND_REFRESH, &refresh));
  const auto tiles = HandRefreshNote::Read(refresh);
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->chair, 0);
  EXPECT_EQ(sorted(tiles->tiles), sorted(own->ownHand));
  EXPECT_EQ(sorted(ownHandOf(watcher.Ask(REQ_GET_GAME_DATA, requestbodies::Common(watching)))),
            sorted(own->ownHand));

  // Leave to see is given to one onlooker, not to everyone who watches the chair.
  enter(late, watchingLate, true);
  EXPECT_EQ(ownHandOf(late.Ask(REQ_GET_GAME_DATA, requestbodies::Common(watchingLate))),
            std::vector<int>(14, TILE_HIDDEN));

  // The player's discard reaches both onlookers.
  DiscardBody d;
  d.seat = Identity{7, 1, 0, 0};
  d.senderUserId = 7;
  d.tiles = {own->ownHand.front()};
  ASSERT_EQ(player.Ask(REQ_DISCARD, d.Write()).result, RESULT_SUCCESS);
  for (ScriptedClient* c : {&watcher, &late}) {
    ScriptedClient::Bytes note;
    ASSERT_TRUE(c->NextOf(NTF_TILE_DISCARDED, &note));
    const auto n = TileDiscardedNote::Read(note);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->chair, 0);
    EXPECT_EQ(n->tile, d.tiles[0]);
  }
  for (ScriptedClient* c : {&player, &watcher, &late}) c->Close();
  server.Stop();
}

// A player whose connection drops in the middle of a hand keeps his chair: nobody else may take
// it, the table tells the others he is away and back, and on his return he gets his hand again.
// A chair still kept when the hand ends is given up.
TEST(TableGame, AChairIsKeptThroughADroppedConnectionUntilTheHandEnds) {
  SeededTables tables(23);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  std::atomic<int64_t>& now = tables.now;
  auto awayOrBack = [](ScriptedClient& c) {
    ScriptedClient::Bytes b;
    if (!c.NextOf(NTF_PLAYER_BACK_OR_LEFT, &b)) return -1;
    const auto n = ChairNote::Read(b);
    return n && n->id.chair == 0 && n->id.userId == 7 ? n->kind : -2;
  };

  const requestbodies::Seat seat{7, 1, 0, 0};
  const requestbodies::Seat watching{8, 1, 0, 0};
  const requestbodies::Seat other{10, 1, 0, 0};
  auto player = std::make_unique<ScriptedClient>();
  ScriptedClient watcher;
  ASSERT_EQ(tables.Enter(*player, seat, false), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(tables.Enter(watcher, watching, true), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player->Ask(REQ_READY, requestbodies::Common(seat)).result, RESULT_SUCCESS);
  ScriptedClient::Bytes dealt;
  ASSERT_TRUE(player->NextOf(NTF_NEW_HAND, &dealt));
  const auto own = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(own);

  player->Close();
  EXPECT_EQ(awayOrBack(watcher), LEFT_GAME);
  ScriptedClient intruder;
  EXPECT_EQ(tables.Enter(intruder, other, false), RESULT_ENTER_FAILED) << "the chair is kept";
  intruder.Close();

  player = std::make_unique<ScriptedClient>();
  ASSERT_EQ(tables.Enter(*player, seat, false), RESULT_ENTERED_WITH_PLAYERS);
  EXPECT_EQ(awayOrBack(watcher), BACK_IN_GAME);
  const ScriptedClient::Answer info = player->Ask(REQ_GET_GAME_DATA, requestbodies::Common(seat));
  const auto back = TableInfoRecord::Read(info.data);
  ASSERT_TRUE(back);
  std::vector<int> before = own->ownHand;
  std::vector<int> after = back->ownHand;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "his own hand, as dealt";

  // Away again, for good: the table plays his turns when they time out and lets the chair go
  // when the hand is over.
  player->Close();
  EXPECT_EQ(awayOrBack(watcher), LEFT_GAME);
  ScriptedClient::Bytes result;
  for (int step = 0; step < 2000 && result.empty(); ++step) {
    now += 1000;
    server.Core().RunDueTimers();
    watcher.NextOf(NTF_HAND_RESULT, &result, 0);
  }
  // The last notices may still be on their way.
  if (result.empty()) watcher.NextOf(NTF_HAND_RESULT, &result);
  ASSERT_FALSE(result.empty()) << "the hand ended";
  ScriptedClient newcomer;
  EXPECT_EQ(tables.Enter(newcomer, other, false), RESULT_ENTERED_WITH_PLAYERS) << "the chair is free again";
  newcomer.Close();
  watcher.Close();
  server.Stop();
}


// A player who leaves in the middle of a hand keeps his hand at the table, which plays it on. A
// newcomer who sits down in his chair meanwhile follows the hand as an onlooker of the chair: he
// neither sees that hand's tiles nor plays them in the other player's name, and its result is the
// leaver's, not his.
TEST(TableGame, ANewcomerInAChairKeptForTheRunningHandNeitherSeesNorPlaysIt) {
  SeededTables tables(23);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  const requestbodies::Seat first{7, 1, 0, 0};
  const requestbodies::Seat late{11, 1, 0, 0};
  // An onlooker of a computer player keeps the table open once the first player has gone.
  const requestbodies::Seat watching{8, 1, 0, 1};
  ScriptedClient player, newcomer, watcher;
  ASSERT_EQ(tables.Enter(player, first), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(first)).result, RESULT_SUCCESS);
  ScriptedClient::Bytes dealt;
  ASSERT_TRUE(player.NextOf(NTF_NEW_HAND, &dealt));
  const auto own = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(own);
  ASSERT_EQ(own->ownHand.size(), 14u) << "the first player is the banker, about to discard";
  ASSERT_EQ(tables.Enter(watcher, watching, true), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_LEAVE, requestbodies::Leave(first)).result, RESULT_SUCCESS);
  player.Close();

  ASSERT_EQ(tables.Enter(newcomer, late), RESULT_ENTERED_WITH_PLAYERS);
  const auto info = TableInfoRecord::Read(newcomer.Ask(REQ_GET_GAME_DATA, requestbodies::Common(late)).data);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->handCounts[0], 14) << "the hand at the table is still the banker's";
  for (int id : info->ownHand) {
    EXPECT_EQ(std::count(own->ownHand.begin(), own->ownHand.end(), id), 0) << "tile " << id << " of the hand shown";
  }
  // The banker's discard is not the newcomer's to make.
  requestbodies::Bytes discard = requestbodies::Common(late, 104 + 4);
  requestbodies::Put(&discard, 20, late.table);
  requestbodies::Put(&discard, 24, late.chair);
  requestbodies::Put(&discard, 28, late.user);
  requestbodies::Put(&discard, 80, 1);
  requestbodies::Put(&discard, 100, 1);
  requestbodies::Put(&discard, 104, own->ownHand.front());
  EXPECT_EQ(newcomer.Ask(REQ_DISCARD, discard).result, RESULT_REFUSED);

  // The table plays the leaver's turns to the hand's end. The newcomer sees each draw of the
  // chair as its onlookers do, never the leaver's tile, and is charged nothing.
  ScriptedClient::Bytes result;
  int ownDraws = 0;
  for (int step = 0; step < 3000 && result.empty(); ++step) {
    tables.now += 1000;
    server.Core().RunDueTimers();
    ScriptedClient::Notice n;
    while (result.empty() && newcomer.Next(&n, 0)) {
      if (n.code == NTF_HAND_RESULT) result = n.data;
      if (n.code == NTF_TILE_DRAWN) {
        const auto d = DrawRecord::Read(n.data);
        ASSERT_TRUE(d);
        if (d->chair == 0) ++ownDraws;
        EXPECT_EQ(d->tile, TILE_HIDDEN) << "a drawn tile of chair " << d->chair;
      }
      EXPECT_NE(n.code, static_cast<DWORD>(NTF_TICKETS_WON));
    }
  }
  ASSERT_FALSE(result.empty()) << "the newcomer follows the hand to its end";
  EXPECT_GT(ownDraws, 0) << "the table drew for the leaver";
  const auto r = RoundResultRecord::Read(result);
  ASSERT_TRUE(r);
  EXPECT_EQ(tables.Silver(7), 10000 + r->silver[0]) << "the leaver's hand is his";
  EXPECT_EQ(tables.Silver(11), 10000) << "the newcomer is charged nothing";
  ASSERT_EQ(tables.ResultUsers().size(), 1u);
  EXPECT_EQ(tables.ResultUsers()[0][0], 7);
  newcomer.Close();
  watcher.Close();
  server.Stop();
}

// A player who sits down in a chair that a computer player keeps for the running hand follows
// that hand as an onlooker of the chair and sees it end; the computer player's account takes the
// hand, not his. The first player hears of the newcomer only after the hand's result, when his
// client takes seat changes again. The readies he and the player in his own chair sent during the
// hand (which the framework accepted) count for the next hand, which the newcomer plays.
TEST(TableGame, APlayerWhoSitsDownMidHandSeesItEndAndPlaysTheNext) {
  SeededTables tables(29);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  std::atomic<int64_t>& now = tables.now;
  const requestbodies::Seat first{7, 1, 0, 0};
  const requestbodies::Seat late{11, 1, 0, 1};
  const int computer = MahjongTableGame::BOT_USER_BASE - 1;
  ScriptedClient player, newcomer;
  ASSERT_EQ(tables.Enter(player, first), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(first)).result, RESULT_SUCCESS);
  ASSERT_TRUE(player.NextOf(NTF_NEW_HAND, nullptr)) << "the hand starts with computer players";
  const int64_t computerBefore = tables.Silver(computer);
  ASSERT_EQ(tables.Enter(newcomer, late), RESULT_ENTERED_WITH_PLAYERS);
  EXPECT_EQ(server.Core().TableUsers(1, 0)[1], computer) << "the computer player plays the hand on";
  ASSERT_EQ(newcomer.Ask(REQ_READY, requestbodies::Common(late)).result, RESULT_SUCCESS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(first)).result, RESULT_SUCCESS);

  // The codes the first player gets, in order, and what the newcomer gets.
  std::vector<DWORD> firstCodes;
  std::vector<ScriptedClient::Notice> firstSeats;
  ScriptedClient::Bytes result;
  bool newcomerSeated = false;
  auto keepFirst = [&](const ScriptedClient::Notice& n) {
    firstCodes.push_back(n.code);
    if (n.code == NTF_PLAYER_SEATED || n.code == NTF_PLAYER_LEFT) firstSeats.push_back(n);
  };
  auto takeFirst = [&] {
    ScriptedClient::Notice n;
    while (player.Next(&n, 0)) keepFirst(n);
  };
  // The clock runs the hand to its end on the server; its notices go out on the connections'
  // own threads and may come in later, and are waited for.
  for (int step = 0; step < 3000 && server.Core().TablePlaying(1, 0); ++step) {
    now += 1000;
    server.Core().RunDueTimers();
    takeFirst();
  }
  ASSERT_FALSE(server.Core().TablePlaying(1, 0)) << "the hand did not end";
  ScriptedClient::Notice n;
  while (result.empty() && newcomer.Next(&n)) {
    if (n.code == NTF_HAND_RESULT) result = n.data;
    newcomerSeated = newcomerSeated || n.code == NTF_PLAYER_SEATED;
  }
  ASSERT_FALSE(result.empty()) << "the newcomer follows the hand to its end";
  const auto r = RoundResultRecord::Read(result);
  ASSERT_TRUE(r);
  EXPECT_EQ(tables.Silver(computer), computerBefore + r->silver[1]) << "the computer player's hand";
  EXPECT_EQ(tables.Silver(11), 10000) << "the newcomer is charged nothing for it";
  EXPECT_EQ(tables.Silver(7), 10000 + r->silver[0]);
  ASSERT_EQ(tables.ResultUsers().size(), 1u);
  EXPECT_EQ(tables.ResultUsers()[0], (std::vector<int>{7, computer, computer - 1, computer - 2}));

  // The computer players get ready a little after the hand, and the next one is dealt.
  for (int step = 0; step < 100 && !server.Core().TablePlaying(1, 0); ++step) {
    now += 1000;
    server.Core().RunDueTimers();
    takeFirst();
  }
  ASSERT_TRUE(server.Core().TablePlaying(1, 0)) << "the next hand did not start";
  ScriptedClient::Bytes dealt;
  while (dealt.empty() && newcomer.Next(&n)) {
    if (n.code == NTF_NEW_HAND) dealt = n.data;
    newcomerSeated = newcomerSeated || n.code == NTF_PLAYER_SEATED;
  }
  ASSERT_FALSE(dealt.empty()) << "the next hand starts with the newcomer in the chair";
  const auto record = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(record);
  EXPECT_EQ(std::count(record->ownHand.begin(), record->ownHand.end(), 200), 0) << "his own tiles";
  EXPECT_FALSE(newcomerSeated) << "the newcomer is not told of himself";
  // The newcomer's deal may be read before the first player's notices of the same steps have come
  // in: his are taken up to his own deal of the next hand, which the server sends him after them.
  while (std::find(firstCodes.begin(), firstCodes.end(), static_cast<DWORD>(NTF_NEW_HAND)) == firstCodes.end() &&
         player.Next(&n)) {
    keepFirst(n);
  }
  // The first player: the computer player left and the newcomer sat down, both after the result.
  const auto resultAt = std::find(firstCodes.begin(), firstCodes.end(), static_cast<DWORD>(NTF_HAND_RESULT));
  ASSERT_NE(resultAt, firstCodes.end());
  ASSERT_EQ(firstSeats.size(), 2u);
  EXPECT_EQ(firstSeats[0].code, static_cast<DWORD>(NTF_PLAYER_LEFT));
  EXPECT_EQ(requestbodies::Get(firstSeats[0].data, 0), computer);
  EXPECT_EQ(firstSeats[1].code, static_cast<DWORD>(NTF_PLAYER_SEATED));
  EXPECT_EQ(requestbodies::Get(firstSeats[1].data, 0), 11);
  EXPECT_EQ(requestbodies::Get(firstSeats[1].data, 16), 1);
  EXPECT_LT(resultAt - firstCodes.begin(),
            std::find(firstCodes.begin(), firstCodes.end(), static_cast<DWORD>(NTF_PLAYER_LEFT)) - firstCodes.begin());
  newcomer.Close();
  player.Close();
  server.Stop();
}

// A player who leaves between hands does not keep the players who are ready for the next one
// waiting: a computer player takes his chair at once, and the hand is dealt.
TEST(TableGame, APlayerWhoLeavesBetweenHandsDoesNotKeepTheReadyOnesWaiting) {
  SeededTables tables(31);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  const requestbodies::Seat ready{7, 1, 0, 0};
  const requestbodies::Seat leaving{11, 1, 0, 2};
  ScriptedClient player, other;
  ASSERT_EQ(tables.Enter(player, ready), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(tables.Enter(other, leaving), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(ready)).result, RESULT_SUCCESS);
  EXPECT_FALSE(server.Core().TablePlaying(1, 0)) << "the other player has not got ready";
  ASSERT_EQ(other.Ask(REQ_LEAVE, requestbodies::Leave(leaving)).result, RESULT_SUCCESS);
  other.Close();
  EXPECT_TRUE(player.NextOf(NTF_NEW_HAND, nullptr)) << "the ready player was kept waiting";
  EXPECT_EQ(server.Core().TableUsers(1, 0)[2], MahjongTableGame::BOT_USER_BASE - 2);
  player.Close();
  server.Stop();
}

// The player of a running hand has one place at its table, his chair. A second entry of his
// while his connection answers is refused with where he is, and his own client reads in its chat
// that it was. Once he has left the table during the hand (which plays on for him), another
// chair of it, or a look at it, is refused with the way back, and his own chair takes him back
// into the hand with his own tiles. When the hand is over the table is open to him again.
TEST(TableGame, ThePlayerOfARunningHandHasNoOtherPlaceAtItsTable) {
  SeededTables tables(37);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  const requestbodies::Seat own{7, 1, 0, 0};
  const requestbodies::Seat other{7, 1, 0, 1};
  auto text = [](const ScriptedClient::Bytes& b) { return std::string(b.begin(), b.end()); };
  const std::string backToYourChair = std::string("您在这一桌的牌局还没有结束，请回到原来的座位继续。") + '\0';
  ScriptedClient player;
  ASSERT_EQ(tables.Enter(player, own), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(own)).result, RESULT_SUCCESS);
  ScriptedClient::Bytes dealt;
  ASSERT_TRUE(player.NextOf(NTF_NEW_HAND, &dealt));
  const auto hand = TableInfoRecord::ReadNewHand(dealt);
  ASSERT_TRUE(hand);

  // An onlooker of a computer player keeps the table open once the player has gone.
  ScriptedClient watcher;
  ASSERT_EQ(tables.Enter(watcher, requestbodies::Seat{8, 1, 0, 2}, true), RESULT_ENTERED_WITH_PLAYERS);

  ScriptedClient second;
  ASSERT_TRUE(second.Connect(server.Port()));
  ASSERT_EQ(second.Ask(REQ_VERSION, {}).result, RESULT_SUCCESS);
  ScriptedClient::Answer refused = second.Ask(REQ_ENTER, requestbodies::Enter(other));
  EXPECT_EQ(refused.result, RESULT_SERVER_TEXT);
  EXPECT_EQ(text(refused.data), std::string("您已经在第1桌游戏，不能同时从别处进入。") + '\0');
  ScriptedClient::Bytes note;
  ASSERT_TRUE(player.NextOf(NTF_SYSTEM_TEXT, &note));
  EXPECT_EQ(note, WriteSystemText("有人用您的名字从别处进入游戏，已被拒绝。"));
  EXPECT_EQ(server.Core().TableUsers(1, 0)[1], MahjongTableGame::BOT_USER_BASE - 1);

  ASSERT_EQ(player.Ask(REQ_LEAVE, requestbodies::Leave(own)).result, RESULT_SUCCESS);
  player.Close();
  refused = second.Ask(REQ_ENTER, requestbodies::Enter(other));
  EXPECT_EQ(refused.result, RESULT_SERVER_TEXT);
  EXPECT_EQ(text(refused.data), backToYourChair);
  refused = second.Ask(REQ_ENTER, requestbodies::Enter(other, true));
  EXPECT_EQ(refused.result, RESULT_SERVER_TEXT);
  EXPECT_EQ(text(refused.data), backToYourChair);
  EXPECT_EQ(server.Core().TableOnlookers(1, 0), std::vector<int32_t>{8});

  ASSERT_EQ(second.Ask(REQ_ENTER, requestbodies::Enter(own)).result, RESULT_ENTERED_WITH_PLAYERS);
  const auto back = TableInfoRecord::Read(second.Ask(REQ_GET_GAME_DATA, requestbodies::Common(own)).data);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::count(back->ownHand.begin(), back->ownHand.end(), 200), 0) << "his own tiles";
  EXPECT_FALSE(back->ownHand.empty());

  // The hand ends (the table plays his turns as they time out); he leaves, and another chair of
  // the table takes him.
  ScriptedClient::Bytes result;
  for (int step = 0; step < 3000 && result.empty(); ++step) {
    tables.now += 1000;
    server.Core().RunDueTimers();
    second.NextOf(NTF_HAND_RESULT, &result, 0);
  }
  if (result.empty()) second.NextOf(NTF_HAND_RESULT, &result);
  ASSERT_FALSE(result.empty()) << "the hand ended";
  ASSERT_EQ(second.Ask(REQ_LEAVE, requestbodies::Leave(own)).result, RESULT_SUCCESS);
  EXPECT_EQ(second.Ask(REQ_ENTER, requestbodies::Enter(other)).result, RESULT_ENTERED_WITH_PLAYERS);
  second.Close();
  watcher.Close();
  server.Stop();
}

// How a player alone with the computer players leaves the running hand.
struct AloneLeaveCase {
  const char* name;
  enum How { LET_GO, BY_FORCE, CONNECTION_LOST } how;
};
void PrintTo(const AloneLeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveAloneTest : public ::testing::TestWithParam<AloneLeaveCase> {};

// A player alone with the computer players leaves in the middle of a hand, let go by all three or
// by force. Nobody is left at the table to watch the hand or to wait for: the table plays his chair
// to the hand's end at once, while the clock stands still, and settles the hand as any other. A
// player whose connection drops instead keeps his chair for his return, and his hand goes on by the
// clock to its end. Either way its result is the hand log's last line, the log checks, and his
// silver and score move by it; then the table is gone.
TEST_P(LeaveAloneTest, TheHandIsPlayedToItsEndAndSettled) {
  const AloneLeaveCase::How how = GetParam().how;
  SeededTables tables(6);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  const requestbodies::Seat seat{7, 1, 0, 0};
  ScriptedClient player;
  ASSERT_EQ(tables.Enter(player, seat), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(player.Ask(REQ_READY, requestbodies::Common(seat)).result, RESULT_SUCCESS);
  ASSERT_TRUE(player.NextOf(NTF_NEW_HAND, nullptr));
  const Account before = tables.AccountOf(7);
  if (how == AloneLeaveCase::LET_GO) {
    requestbodies::Bytes ask = requestbodies::Common(seat, 80);
    requestbodies::PutText(&ask, 16, "bye");
    ASSERT_EQ(player.Ask(REQ_ASK_LEAVE, ask).result, RESULT_SUCCESS);
    // The computer players answer after their pause of 100 ms, before anything else is due.
    tables.now += 1000;
    server.Core().RunDueTimers();
    ASSERT_EQ(player.Ask(REQ_GAME_RUNNING, requestbodies::Common(seat)).result, RESULT_SUCCESS) << "not let go";
    ASSERT_EQ(player.Ask(REQ_LEAVE_CHECKED, requestbodies::Leave(seat)).result, RESULT_SUCCESS);
  } else if (how == AloneLeaveCase::BY_FORCE) {
    ASSERT_EQ(player.Ask(REQ_LEAVE_CHECKED, requestbodies::Leave(seat)).result, RESULT_KEEP_PLAYING);
    ASSERT_EQ(player.Ask(REQ_LEAVE, requestbodies::Leave(seat)).result, RESULT_SUCCESS);
  }
  const int64_t leftAt = tables.now;
  player.Close();
  if (how == AloneLeaveCase::CONNECTION_LOST) {
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.Core().PlayersAtTables() == 0; }));
    EXPECT_TRUE(server.Core().TablePlaying(1, 0)) << "the hand waits on the clock for his return";
    EXPECT_EQ(7, server.Core().TableUsers(1, 0)[0]) << "his chair is kept";
    for (int step = 0; step < 3000 && server.Core().TablePlaying(1, 0); ++step) {
      tables.now += 1000;
      server.Core().RunDueTimers();
    }
  } else {
    // The server answered the leave once the hand was over.
    EXPECT_EQ(leftAt, tables.now.load());
  }

  EXPECT_FALSE(server.Core().TablePlaying(1, 0));
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), server.Core().TableUsers(1, 0)) << "the table stayed";
  const std::vector<std::string> lines = tables.log.Lines();
  ASSERT_FALSE(lines.empty());
  const nlohmann::json last = nlohmann::json::parse(lines.back(), nullptr, false);
  ASSERT_TRUE(last.is_object()) << lines.back();
  ASSERT_EQ("result", last.value("ev", "")) << lines.back();
  const int bot = MahjongTableGame::BOT_USER_BASE;
  EXPECT_EQ((std::vector<int>{7, bot - 1, bot - 2, bot - 3}), last["users"].get<std::vector<int>>());
  const int64_t silver = last["silver"][0].get<int64_t>();
  const int64_t points = last["points"][0].get<int64_t>();
  EXPECT_LT(silver, 0) << "the seed's hand should cost him silver";
  const Account after = tables.AccountOf(7);
  EXPECT_EQ(before.silver + silver, after.silver) << "his silver";
  EXPECT_EQ(before.score + points, after.score) << "his score";
  ReplayChecker checker;
  for (const std::string& line : lines) checker.Feed(line);
  checker.Finish();
  EXPECT_EQ(1, checker.HandsChecked());
  EXPECT_TRUE(checker.Errors().empty()) << checker.Errors().front();
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Leaves, LeaveAloneTest,
                         ::testing::Values(AloneLeaveCase{"LetGo", AloneLeaveCase::LET_GO},
                                           AloneLeaveCase{"ByForce", AloneLeaveCase::BY_FORCE},
                                           AloneLeaveCase{"ConnectionLost", AloneLeaveCase::CONNECTION_LOST}),
                         [](const ::testing::TestParamInfo<AloneLeaveCase>& info) {
                           return std::string(info.param.name);
                         });

// A player leaves in the middle of a hand that another player plays on; the table plays his chair
// to the hand's end, and the other player's client still shows him there. So does the table's data
// of a client that comes to the table meanwhile (the other player back after his connection
// dropped, and an onlooker): his name and user id in his chair, as the others saw him. Once the
// hand is over he has given the chair up, and the table's data shows it free.
TEST(TableGame, APlayerWhoLeftMidHandIsListedInHisChairUntilTheHandEnds) {
  SeededTables tables(23);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  const requestbodies::Seat leaving{7, 1, 0, 0};
  const requestbodies::Seat staying{11, 1, 0, 2};
  const std::string leaverName = "张三丰";
  ScriptedClient leaver, other;
  ASSERT_EQ(tables.Enter(leaver, leaving, false, leaverName), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(tables.Enter(other, staying, false, "李四娘"), RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_EQ(leaver.Ask(REQ_READY, requestbodies::Common(leaving)).result, RESULT_SUCCESS);
  ASSERT_EQ(other.Ask(REQ_READY, requestbodies::Common(staying)).result, RESULT_SUCCESS);
  ASSERT_TRUE(other.NextOf(NTF_NEW_HAND, nullptr));
  ASSERT_EQ(leaver.Ask(REQ_LEAVE, requestbodies::Leave(leaving)).result, RESULT_SUCCESS);
  leaver.Close();
  ASSERT_TRUE(server.Core().TablePlaying(1, 0));

  auto expectLeaver = [&](const std::array<WirePlayer, 4>& players, const char* who) {
    EXPECT_EQ(7, players[0].userId) << who;
    EXPECT_EQ(leaverName, players[0].name) << who;
    EXPECT_EQ(0, players[0].chair) << who;
    EXPECT_EQ(11, players[2].userId) << who;
  };
  // The other player's connection drops, and his client comes back into the hand.
  other.Close();
  ScriptedClient back;
  std::array<WirePlayer, 4> players;
  ASSERT_EQ(tables.Enter(back, staying, false, "李四娘", &players), RESULT_ENTERED_WITH_PLAYERS);
  expectLeaver(players, "the player back in his chair");
  const auto info = TableInfoRecord::Read(back.Ask(REQ_GET_GAME_DATA, requestbodies::Common(staying)).data);
  ASSERT_TRUE(info);
  EXPECT_GT(info->handCounts[0], 0) << "the leaver's hand is still at the table";
  ScriptedClient watcher;
  ASSERT_EQ(tables.Enter(watcher, requestbodies::Seat{8, 1, 0, 2}, true, "", &players), RESULT_ENTERED_WITH_PLAYERS);
  expectLeaver(players, "an onlooker");
  watcher.Close();

  // The table plays both chairs to the hand's end; then the leaver gives his up.
  for (int step = 0; step < 3000 && server.Core().TablePlaying(1, 0); ++step) {
    tables.now += 1000;
    server.Core().RunDueTimers();
  }
  ASSERT_FALSE(server.Core().TablePlaying(1, 0)) << "the hand did not end";
  ScriptedClient::Bytes gone;
  ASSERT_TRUE(back.NextOf(NTF_PLAYER_LEFT, &gone));
  EXPECT_EQ(7, requestbodies::Get(gone, 0));
  ASSERT_EQ(tables.ResultUsers().size(), 1u);
  EXPECT_EQ(7, tables.ResultUsers()[0][0]) << "the hand was his";
  ScriptedClient later;
  ASSERT_EQ(tables.Enter(later, requestbodies::Seat{9, 1, 0, 2}, true, "", &players), RESULT_ENTERED_WITH_PLAYERS);
  EXPECT_EQ(0, players[0].userId) << "the chair is free";
  EXPECT_EQ("", players[0].name);
  EXPECT_EQ(11, players[2].userId);
  later.Close();
  back.Close();
  server.Stop();
}

// How a player who floods the server and reads nothing comes back: after the server ended his
// connection for taking nothing, or while it is still open, when his entry asks it whether it
// still answers.
struct StallCase {
  const char* name;
  bool endedByTheServer;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledPlayerTest : public ::testing::TestWithParam<StallCase> {};

// A player asks for the table's data three thousand times with a small receive buffer and reads
// nothing. He holds up nobody: a client that asks for the version is answered, and an onlooker
// of his table follows the computer players' moves. His requests are left unread once his
// answers pile up. He is taken for a lost connection (ended once his socket has taken nothing
// for the idle limit, or when his entry from a new connection finds the old one silent), keeps
// his chair in the running hand as a player whose game crashed does, and comes back to it.
TEST_P(StalledPlayerTest, APlayerWhoFloodsAndReadsNothingHoldsUpNobodyAndComesBack) {
  const StallCase& c = GetParam();
  SeededTables tables(23, 300);
  ASSERT_TRUE(tables.Started()) << tables.error;
  GameServer& server = tables.server;
  // The log is read as the core writes it, without the core's lock, which a connection that
  // holds it up would keep from the test too.
  std::mutex logLock;
  std::vector<std::string> log;
  server.Core().SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> g(logLock);
    log.push_back(line);
  });
  // The server outlives the log: it is let go of first, whichever way the test ends.
  struct Unsink {
    GameServer& server;
    ~Unsink() { server.Core().SetLogSink(nullptr); }
  } unsink{server};
  // Whether a line of the log holds the text, and the second text after it.
  auto logged = [&](const std::string& text, const std::string& then = std::string()) {
    std::lock_guard<std::mutex> g(logLock);
    for (const std::string& line : log) {
      const size_t at = line.find(text);
      if (at != std::string::npos && line.find(then, at + text.size()) != std::string::npos) return true;
    }
    return false;
  };
  auto awayOrBack = [](ScriptedClient& watcher) {
    ScriptedClient::Bytes b;
    if (!watcher.NextOf(NTF_PLAYER_BACK_OR_LEFT, &b)) return -1;
    const auto n = ChairNote::Read(b);
    return n && n->id.chair == 1 && n->id.userId == 7 ? n->kind : -2;
  };

  // Chair 1: the computer player in chair 0 deals and plays first.
  const requestbodies::Seat seat{7, 1, 0, 1};
  testsupport::RawWireClient flooder(server.Port(), 1024);
  ASSERT_TRUE(flooder.Write(testsupport::RawWireClient::Greeting(), 64));
  testsupport::RawWireClient::Packet reply;
  ASSERT_TRUE(flooder.Ask(REQ_VERSION, {}, &reply));
  const int session = server.Wire().LastSession();
  ASSERT_TRUE(flooder.Ask(REQ_ENTER, requestbodies::Enter(seat), &reply));
  ASSERT_EQ(reply.code, RESULT_ENTERED_WITH_PLAYERS);
  ASSERT_TRUE(flooder.Ask(REQ_READY, requestbodies::Common(seat), &reply));
  ASSERT_EQ(reply.code, RESULT_SUCCESS);
  ASSERT_TRUE(server.Core().TablePlaying(1, 0));
  ScriptedClient watcher;
  ASSERT_EQ(tables.Enter(watcher, requestbodies::Seat{8, 1, 0, 0}, true), RESULT_ENTERED_WITH_PLAYERS);

  // Three thousand answers of five kilobytes are far more than the sockets hold.
  testbed::Bytes flood;
  for (int i = 0; i < 3000; ++i) {
    const testbed::Bytes units = flooder.Request(REQ_GET_GAME_DATA, requestbodies::Common(seat));
    flood.insert(flood.end(), units.begin(), units.end());
  }
  EXPECT_GT(flooder.WriteWhatFits(flood), 0u);
  const std::string sessionText = "session " + std::to_string(session) + ": ";
  ASSERT_TRUE(testsupport::WaitFor([&] { return logged(sessionText, "its requests are left unread"); }))
      << "his answers piled up and his requests were left unread";

  ScriptedClient asker;
  ASSERT_TRUE(asker.Connect(server.Port()));
  ASSERT_EQ(asker.Ask(REQ_VERSION, {}, 20000).result, RESULT_SUCCESS) << "another connection waited for him";
  asker.Close();
  // The computer players move on, and their moves reach the onlooker.
  ScriptedClient::Notice notice;
  while (watcher.Next(&notice, 0)) {
  }
  for (int step = 0; step < 10; ++step) {
    tables.now += 1000;
    server.Core().RunDueTimers();
  }
  EXPECT_TRUE(watcher.Next(&notice)) << "the table stood still";

  if (c.endedByTheServer) {
    // The server's clock goes on, and with it the table, until his socket has taken nothing for
    // the idle limit.
    tables.now += testbed::WireServer::IDLE_LIMIT_MS;
    ASSERT_TRUE(testsupport::WaitFor([&] {
      tables.now += 1000;
      server.Core().RunDueTimers();
      return logged(sessionText + "ended as a lost connection: its socket took none");
    })) << server.Wire().Waiting(session) << " bytes still wait";
    EXPECT_EQ(awayOrBack(watcher), LEFT_GAME) << "his chair is kept for him";
    // The table tells the onlooker before the server logs that it kept the chair, and the
    // notice may be read first: the line is waited for.
    EXPECT_TRUE(testsupport::WaitFor([&] { return logged("chair 1 is kept for user 7"); }));
  }
  ScriptedClient back;
  ASSERT_EQ(tables.Enter(back, seat), RESULT_ENTERED_WITH_PLAYERS);
  if (c.endedByTheServer) {
    EXPECT_EQ(awayOrBack(watcher), BACK_IN_GAME);
    EXPECT_TRUE(logged("user 7 takes back his chair 1 at room 1 table 0"));
  } else {
    EXPECT_TRUE(logged("session " + std::to_string(session) + " of user 7 did not answer within 300 ms"));
    EXPECT_TRUE(logged("user 7 comes back to room 1 table 0 chair 1 (session " + std::to_string(session) + " ends)"));
  }
  EXPECT_TRUE(flooder.ReadToTheEnd()) << "the stalled connection was ended";
  const auto info = TableInfoRecord::Read(back.Ask(REQ_GET_GAME_DATA, requestbodies::Common(seat)).data);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->ownHand.empty()) << "his own hand, back in the running hand";
  back.Close();
  watcher.Close();
  server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledPlayerTest,
                         ::testing::Values(StallCase{"EndedByTheServer", true}, StallCase{"StillOpen", false}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
