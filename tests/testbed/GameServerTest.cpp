// The testbed server through the network: a real client connection sends each framework request
// as the client's bytes and reads the reply and the notifications; the accounts are read back
// from the server's database.
#include <thread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>

#include <nlohmann/json.hpp>

#include "testbed/server/AccountStore.h"
#include "testbed/server/GameServer.h"
#include "testbed/server/ProtectionAnswer.h"
#include "testbed/server/ProtocolCodes.h"
#include "tests/support/Program.h"
#include "tests/support/ScriptedClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using namespace testbed;
using namespace requestbodies;
using testsupport::ScriptedClient;

class ServerTest : public ::testing::Test {
 public:
  void SetUp() override { StartServer(); }
  void TearDown() override {
    m_clients.clear();
    if (m_server) m_server->Stop();
  }

  void StartServer(ServerConfig config = ServerConfig{}, const std::string& database = "accounts.db") {
    m_server = std::make_unique<GameServer>(std::move(config));
    std::string error;
    ASSERT_TRUE(m_server->Start(m_dir.File(database), 0, &error)) << error;
  }
  void RestartServer() {
    m_clients.clear();
    m_server->Stop();
    m_server.reset();
    StartServer();
  }

  // A client that passed the version check and entered at the seat.
  ScriptedClient& Player(const Seat& seat, bool lookOn = false, const std::string& name = "") {
    m_clients.push_back(std::make_unique<ScriptedClient>());
    ScriptedClient& c = *m_clients.back();
    EXPECT_TRUE(c.Connect(m_server->Port()));
    ScriptedClient::Answer version = c.Ask(REQ_VERSION, {});
    EXPECT_EQ(RESULT_SUCCESS, version.result);
    EXPECT_EQ(28u, version.data.size());
    ScriptedClient::Answer entered = c.Ask(REQ_ENTER, Enter(seat, lookOn, name));
    EXPECT_EQ(RESULT_ENTERED_WITH_PLAYERS, entered.result);
    m_lastEnterReply = entered.data;
    return c;
  }

  Account AccountOf(int32_t user) {
    Account a;
    EXPECT_TRUE(m_server->Core().FindAccount(user, &a));
    return a;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<GameServer> m_server;
  std::vector<std::unique_ptr<ScriptedClient>> m_clients;
  Bytes m_lastEnterReply;
};

const Seat A{7, 1, 0, 0};
const Seat B{8, 1, 0, 1};
const Seat WATCHER{9, 1, 0, 1};

Bytes Shorter(Bytes body) {
  body.pop_back();
  return body;
}

struct RequestCase {
  const char* name;
  DWORD code;
  Bytes body;
  DWORD result;
  std::function<void(const Bytes&)> reply;  // checks the reply's data
  int64_t silver;                           // the account afterwards
  int64_t bank;
};

TEST_F(ServerTest, EachFrameworkRequestThroughTheNetwork) {
  const RequestCase cases[] = {
      {"open the safe", REQ_OPEN_SAFE, SafeQuery(A), RESULT_SUCCESS,
       [](const Bytes& d) {
         ASSERT_EQ(32u, d.size());
         EXPECT_EQ(5000, Get(d, 0));
         EXPECT_EQ(1000, Get(d, 4));
       },
       5000, 1000},
      {"deposit", REQ_DEPOSIT, Deposit(A, 300), RESULT_SUCCESS, nullptr, 4700, 1300},
      {"deposit more than in hand", REQ_DEPOSIT, Deposit(A, 6000), RESULT_NOT_ENOUGH_SILVER, nullptr, 5000, 1000},
      {"withdraw without a protection password", REQ_WITHDRAW, Withdraw(A, 500), RESULT_SUCCESS, nullptr, 5500, 500},
      {"protection query without a password", REQ_PROTECT_QUERY, SafeQuery(A), RESULT_NO_PROTECTION, nullptr, 5000,
       1000},
      {"reward with nothing awarded", REQ_REWARD, Reward(A, 100), RESULT_REQUEST_FAILED, nullptr, 5000, 1000},
      {"allowance configuration", REQ_ALLOWANCE_CONFIG, AllowanceQuery(A, 3), RESULT_SUCCESS,
       [](const Bytes& d) {
         ASSERT_EQ(124u, d.size());
         EXPECT_EQ(3, Get(d, 16));
       },
       5000, 1000},
      {"allowance while rich", REQ_ALLOWANCE, Allowance(A, 0), RESULT_SERVER_TEXT,
       [](const Bytes& d) {
         ASSERT_FALSE(d.empty());
         EXPECT_EQ(0, d.back());
         EXPECT_FALSE(GetText(d, 0).empty());
       },
       5000, 1000},
      {"ready with the silver check", REQ_READY_CHECKED, Common(A), RESULT_SUCCESS, nullptr, 5000, 1000},
      {"random ready", REQ_READY_RANDOM, Common(A), RESULT_SUCCESS, nullptr, 5000, 1000},
      {"is a game running", REQ_GAME_RUNNING, Common(A), RESULT_SUCCESS,
       [](const Bytes& d) { EXPECT_TRUE(d.empty()); }, 5000, 1000},
      {"change table", REQ_CHANGE_TABLE, Common(A), RESULT_SUCCESS, nullptr, 5000, 1000},
      {"leave with checks", REQ_LEAVE_CHECKED, Leave(A), RESULT_SUCCESS, nullptr, 5000, 1000},
      {"game data without a game", REQ_GAME_DATA, Common(A), RESULT_OBJECT_MISSING, nullptr, 5000, 1000},
      {"a code nobody knows", 209999, Common(A), RESULT_UNSUPPORTED, nullptr, 5000, 1000},
      {"a short body", REQ_DEPOSIT, Shorter(Deposit(A, 300)), RESULT_INVALID_PARAMETER, nullptr, 5000, 1000},
  };
  int round = 0;
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_clients.clear();
    m_server->Stop();
    StartServer(ServerConfig{}, "case" + std::to_string(++round) + ".db");
    ScriptedClient& client = Player(A);
    ASSERT_TRUE(m_server->Core().SetSilver(A.user, 5000, 1000));
    ScriptedClient::Answer answer = client.Ask(c.code, c.body);
    ASSERT_TRUE(answer.arrived);
    EXPECT_EQ(c.result, answer.result);
    if (c.reply) c.reply(answer.data);
    Account a = AccountOf(A.user);
    EXPECT_EQ(c.silver, a.silver);
    EXPECT_EQ(c.bank, a.bank);
  }
}

TEST_F(ServerTest, PlayersEnteringSeeEachOther) {
  ScriptedClient& first = Player(A, false, "张三");
  Player(B, false, "李四");
  // The second player's reply lists the table by position, the first player in chair 0.
  ASSERT_EQ(60u + 4 * 136, m_lastEnterReply.size());
  EXPECT_EQ(4, Get(m_lastEnterReply, 8));
  EXPECT_EQ(A.user, Get(m_lastEnterReply, 60));
  EXPECT_EQ("张三", GetText(m_lastEnterReply, 60 + 36));
  EXPECT_EQ(B.user, Get(m_lastEnterReply, 60 + 136));
  EXPECT_EQ(0, Get(m_lastEnterReply, 60 + 2 * 136));
  // The server's silver, not the one the client claims.
  EXPECT_EQ(10000, Get(m_lastEnterReply, 60 + 84));
  Bytes seated;
  ASSERT_TRUE(first.NextOf(NTF_PLAYER_SEATED, &seated));
  ASSERT_EQ(136u, seated.size());
  EXPECT_EQ(B.user, Get(seated, 0));
  EXPECT_EQ(1, Get(seated, 16));
  EXPECT_EQ("李四", GetText(seated, 36));
}

TEST_F(ServerTest, ChatIsRelayedToTheOthersAtTheTable) {
  ScriptedClient& a = Player(A);
  ScriptedClient& b = Player(B);
  ScriptedClient& watcher = Player(WATCHER, true);
  ASSERT_TRUE(a.NextOf(NTF_PLAYER_SEATED, nullptr));
  ASSERT_TRUE(a.Tell(REQ_CHAT, Chat(A, "你好")));
  for (ScriptedClient* other : {&b, &watcher}) {
    Bytes line;
    ASSERT_TRUE(other->NextOf(NTF_CHAT, &line));
    ASSERT_EQ(128u, line.size());
    EXPECT_EQ(A.user, Get(line, 0));
    EXPECT_EQ("你好", GetText(line, 48));
    EXPECT_EQ("", GetText(line, 16));  // the sender's machine id is not passed on
  }
  // The sender of 201210 shows his own line; the quiet request's line comes back to him, and it
  // is the first chat line he gets.
  ASSERT_TRUE(a.Tell(REQ_CHAT_QUIET, Chat(A, "again")));
  Bytes back;
  ASSERT_TRUE(a.NextOf(NTF_CHAT, &back));
  EXPECT_EQ("again", GetText(back, 48));

  ASSERT_TRUE(b.Tell(REQ_CALL, Call(B, A.user, 0)));
  Bytes call;
  ASSERT_TRUE(a.NextOf(NTF_PLAYER_CALLED, &call));
  EXPECT_EQ(B.user, Get(call, 0));
  EXPECT_EQ(A.user, Get(call, 16));
}

TEST_F(ServerTest, LeavingAndLosingTheConnectionAreToldToTheTable) {
  ScriptedClient& a = Player(A);
  ScriptedClient& b = Player(B);
  ScriptedClient& watcher = Player(WATCHER, true);
  ASSERT_TRUE(watcher.Tell(REQ_LEAVE, Leave(WATCHER)));
  Bytes gone;
  ASSERT_TRUE(a.NextOf(NTF_ONLOOKER_LEFT, &gone));
  EXPECT_EQ(WATCHER.user, Get(gone, 0));

  b.Close();
  Bytes left;
  ASSERT_TRUE(a.NextOf(NTF_PLAYER_LEFT, &left));
  EXPECT_EQ((std::vector<int32_t>{B.user, 1, 0}), (std::vector<int32_t>{Get(left, 0), Get(left, 4), Get(left, 28)}));
  EXPECT_EQ((std::array<int32_t, 4>{A.user, 0, 0, 0}), m_server->Core().TableUsers(1, 0));
}

TEST_F(ServerTest, TheBankWithAndWithoutTheProtectionStep) {
  ScriptedClient& a = Player(A);
  ASSERT_TRUE(m_server->Core().SetSilver(A.user, 1000, 5000));
  // No password: the query says so and the withdrawal goes through with the answer 0.
  EXPECT_EQ(RESULT_NO_PROTECTION, a.Ask(REQ_PROTECT_QUERY, SafeQuery(A)).result);
  EXPECT_EQ(RESULT_SUCCESS, a.Ask(REQ_WITHDRAW, Withdraw(A, 1000, 0)).result);
  Bytes notice;
  ASSERT_TRUE(a.NextOf(NTF_BASE_SILVER, &notice));
  EXPECT_EQ((std::vector<int32_t>{BASE_SILVER_TAKEN, 1000, 2000}),
            (std::vector<int32_t>{Get(notice, 8), Get(notice, 12), Get(notice, 16)}));

  // With a password: the answer must fit the challenge just given.
  ASSERT_TRUE(m_server->Core().SetProtectPassword(A.user, "20261210"));
  ScriptedClient::Answer challenge = a.Ask(REQ_PROTECT_QUERY, SafeQuery(A));
  ASSERT_EQ(RESULT_SUCCESS, challenge.result);
  ASSERT_EQ(24u, challenge.data.size());
  int32_t answer = ProtectionAnswer("20261210", Get(challenge.data, 4));
  EXPECT_EQ(RESULT_INVALID_PARAMETER, a.Ask(REQ_WITHDRAW, Withdraw(A, 500, answer + 1)).result);
  challenge = a.Ask(REQ_PROTECT_QUERY, SafeQuery(A));
  answer = ProtectionAnswer("20261210", Get(challenge.data, 4));
  EXPECT_EQ(RESULT_SUCCESS, a.Ask(REQ_WITHDRAW, Withdraw(A, 500, answer)).result);
  EXPECT_EQ(RESULT_SUCCESS, a.Ask(REQ_DEPOSIT, Deposit(A, 2500)).result);
  Account account = AccountOf(A.user);
  EXPECT_EQ(0, account.silver);
  EXPECT_EQ(6000, account.bank);
}

TEST_F(ServerTest, AccountsSurviveARestart) {
  ScriptedClient& a = Player(A, false, "张三");
  ASSERT_EQ(RESULT_SUCCESS, a.Ask(REQ_DEPOSIT, Deposit(A, 4000)).result);
  ASSERT_TRUE(m_server->Core().SetProtectPassword(A.user, "1234"));
  RestartServer();
  ScriptedClient& again = Player(A);
  ScriptedClient::Answer safe = again.Ask(REQ_OPEN_SAFE, SafeQuery(A));
  EXPECT_EQ(6000, Get(safe.data, 0));
  EXPECT_EQ(4000, Get(safe.data, 4));
  EXPECT_EQ(RESULT_SUCCESS, again.Ask(REQ_PROTECT_QUERY, SafeQuery(A)).result);
  // The name from the first entry is kept when the room does not send the player again.
  EXPECT_EQ("张三", AccountOf(A.user).name);
}

TEST_F(ServerTest, PushedNotificationsArriveAsTheyWereWritten) {
  ScriptedClient& a = Player(A);
  ScriptedClient& b = Player(B);
  Bytes message = WriteServerMessage("服务器将在5分钟后维护");
  EXPECT_EQ(2, m_server->Core().NotifyTable(1, 0, NTF_SERVER_MESSAGE, message));
  Bytes got;
  ASSERT_TRUE(b.NextOf(NTF_SERVER_MESSAGE, &got));
  EXPECT_EQ(message, got);
  EXPECT_EQ(1, m_server->Core().NotifyUser(A.user, NTF_OUTSIDE_OPEN_HOURS, WriteOpenHours({{830, 1200}})));
  ASSERT_TRUE(a.NextOf(NTF_OUTSIDE_OPEN_HOURS, &got));
  EXPECT_EQ(830, Get(got, 28));
  EXPECT_TRUE(m_server->Core().CloseTable(1, 0));
  ASSERT_TRUE(a.NextOf(NTF_TABLE_CLOSED, nullptr));
  ASSERT_TRUE(b.NextOf(NTF_TABLE_CLOSED, nullptr));
}

TEST_F(ServerTest, MisbehaviourOnDemand) {
  ScriptedClient& a = Player(A);
  m_server->SetReplyFilter([](const Request& request, Reply* reply) {
    if (request.code == REQ_OPEN_SAFE) reply->send = false;
  });
  // A reply that never comes leaves the client to its time-out; the next request is answered.
  EXPECT_FALSE(a.Ask(REQ_OPEN_SAFE, SafeQuery(A), 200).arrived);
  EXPECT_EQ(RESULT_SUCCESS, a.Ask(REQ_GAME_RUNNING, Common(A)).result);
  // The server drops a player's connection: the client sees it closed and the table sees him go.
  ScriptedClient& b = Player(B);
  ASSERT_TRUE(a.NextOf(NTF_PLAYER_SEATED, nullptr));
  SessionView view;
  int session = m_server->Wire().LastSession();
  ASSERT_TRUE(m_server->Core().Session(session, &view));
  EXPECT_EQ(B.user, view.userId);
  m_server->Wire().CloseSession(session);
  EXPECT_TRUE(b.WaitClosed());
  Bytes left;
  ASSERT_TRUE(a.NextOf(NTF_PLAYER_LEFT, &left));
  EXPECT_EQ(B.user, Get(left, 0));
}

}  // namespace

namespace {

// The program keeps its accounts in the data folder it is given, across runs.
TEST_F(ServerTest, NotificationsAreRepeatedOnDemand) {
  m_server->SetNoticeCopies([](int, DWORD code) { return code == NTF_PLAYER_SEATED ? 2 : 1; });
  ScriptedClient& first = Player(A);
  Player(B);
  Bytes once, twice, more;
  ASSERT_TRUE(first.NextOf(NTF_PLAYER_SEATED, &once));
  ASSERT_TRUE(first.NextOf(NTF_PLAYER_SEATED, &twice));
  EXPECT_EQ(once, twice) << "the same notification, byte for byte";
  EXPECT_EQ(B.user, Get(twice, 0));
  // Other notifications still come once: the chat reaches the first player one time.
  ScriptedClient& second = *m_clients.back();
  ASSERT_EQ(RESULT_SUCCESS, second.Ask(REQ_CHAT, Chat(B, "hi")).result);
  ASSERT_TRUE(first.NextOf(NTF_CHAT, &more));
  EXPECT_FALSE(first.NextOf(NTF_CHAT, &more, 200));
}

TEST(ServerProgram, KeepsItsAccountsInItsDataFolder) {
  testsupport::TempDir dir;
  std::string folder = dir.File("data/server");
  for (int run = 0; run < 2; ++run) {
    testsupport::ServerProgram server(PXQD_SERVER, folder);
    ASSERT_TRUE(server.Running()) << server.Errors();
    ScriptedClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, client.Ask(REQ_ENTER, Enter(A)).result);
    if (run == 0) {
      EXPECT_EQ(RESULT_SUCCESS, client.Ask(REQ_DEPOSIT, Deposit(A, 2500)).result);
    } else {
      ScriptedClient::Answer safe = client.Ask(REQ_OPEN_SAFE, SafeQuery(A));
      EXPECT_EQ(7500, Get(safe.data, 0));
      EXPECT_EQ(2500, Get(safe.data, 4));
    }
  }
}

// A scripted wall deals its tiles, and the request log keeps every request with its reply and its
// bytes.
TEST(ServerProgram, DealsAScriptedWallAndLogsEveryRequest) {
  testsupport::TempDir dir;
  {
    std::ofstream wall(dir.File("hand.wall"));
    wall << "# the banker's fourteen\nbreak 20\nhand 0 100 101 102 103 104 105 106 107 108 109 110 111 112 113\n";
  }
  testsupport::ServerProgram server(PXQD_SERVER, dir.File("data"),
                                    {"--wall", dir.File("hand.wall"), "--requests", dir.File("requests.txt")});
  ASSERT_TRUE(server.Running()) << server.Errors();
  ScriptedClient client;
  ASSERT_TRUE(client.Connect(server.Port()));
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, client.Ask(REQ_ENTER, Enter(A)).result);
  ASSERT_TRUE(client.Tell(REQ_READY, Common(A)));
  ScriptedClient::Bytes hand;
  ASSERT_TRUE(client.NextOf(211040, &hand)) << "no new hand";
  std::vector<int> own;
  for (int i = 0; i < 32 && Get(hand, 212 + 4 * i) != -1; ++i) own.push_back(Get(hand, 212 + 4 * i));
  std::sort(own.begin(), own.end());
  std::vector<int> scripted(14);
  std::iota(scripted.begin(), scripted.end(), 100);
  EXPECT_EQ(own, scripted);
  EXPECT_EQ(Get(hand, 128), 20) << "the break";

  std::vector<std::string> lines;
  testsupport::WaitFor([&] {
    lines.clear();
    std::ifstream in(dir.File("requests.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() >= 2;
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("request 200110 serial"), lines[0].find("request"));
  EXPECT_NE(lines[0].find(" reply 200510 body 07 00 00 00 00 00 00 00 4d 00 00 00 01 00 00 00"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("request 201160"), std::string::npos);
  EXPECT_NE(lines[1].find(" reply none body 07 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"), std::string::npos)
      << lines[1];
}

// A room's minimum number of hands reaches the players in every new hand: none unless the
// program is told one.
TEST(ServerProgram, TellsTheTablesMinimumHandsInEveryNewHand) {
  const struct {
    std::vector<std::string> extra;
    int minHands;
  } cases[] = {{{}, 0}, {{"--min-hands", "4"}, 4}, {{"--min-hands", "0"}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minHands);
    testsupport::TempDir dir;
    testsupport::ServerProgram server(PXQD_SERVER, dir.File("data"), c.extra);
    ASSERT_TRUE(server.Running()) << server.Errors();
    ScriptedClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, client.Ask(REQ_ENTER, Enter(A)).result);
    ASSERT_TRUE(client.Tell(REQ_READY, Common(A)));
    ScriptedClient::Bytes hand;
    ASSERT_TRUE(client.NextOf(211040, &hand)) << "no new hand";
    EXPECT_EQ(c.minHands, Get(hand, 948));
  }
}

// Asked to end once nobody is at a table (SIGUSR1, as the play command asks the server it
// started when its own player has left), the server ends at once at an empty server, and
// otherwise serves the players still there until the last has gone.
TEST(ServerProgram, AskedToEndItServesThePlayersStillThereUntilTheyHaveGone) {
  {
    testsupport::TempDir dir;
    testsupport::ServerProgram server(PXQD_SERVER, dir.File("data"));
    ASSERT_TRUE(server.Running()) << server.Errors();
    ASSERT_TRUE(server.Signal(SIGUSR1));
    EXPECT_EQ(0, server.WaitForExit(testsupport::PROCESS_WAIT_MS)) << "nobody there: it ends at once";
  }
  testsupport::TempDir dir;
  testsupport::ServerProgram server(PXQD_SERVER, dir.File("data"));
  ASSERT_TRUE(server.Running()) << server.Errors();
  ScriptedClient first, watcher;
  ASSERT_TRUE(first.Connect(server.Port()));
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, first.Ask(REQ_ENTER, Enter(A)).result);
  ASSERT_TRUE(watcher.Connect(server.Port()));
  const Seat onlooker{9, 1, 0, 0};
  ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, watcher.Ask(REQ_ENTER, Enter(onlooker, true)).result);
  ASSERT_TRUE(server.Signal(SIGUSR1));
  ASSERT_TRUE(testsupport::WaitFor([&] { return server.Output().find("asked to end") != std::string::npos; }));
  // The server looked at its tables once it had said so: the players are there, and it serves
  // them on.
  ASSERT_EQ(RESULT_SUCCESS, first.Ask(REQ_LEAVE, Leave(A)).result);
  first.Close();
  EXPECT_EQ(RESULT_SUCCESS, watcher.Ask(REQ_RESPONSE_TIMES, ResponseTimes(onlooker, 10, 20)).result)
      << "the onlooker is served";
  watcher.Close();
  EXPECT_EQ(0, server.WaitForExit(testsupport::PROCESS_WAIT_MS)) << "the last one gone, it ends";
  EXPECT_NE(server.Output().find("nobody is at a table: the server ends"), std::string::npos) << server.Output();
}

// Asked to end while a hand runs at a table that only the chair kept for its player's lost
// connection is left at, the server plays that hand to its end and settles it before it ends, as
// it would have had it gone on: the hand log's last line is its result, and the player's silver and
// score moved by it.
TEST(ServerProgram, AskedToEndItSettlesTheHandsOfPlayersWhoseConnectionsWereLost) {
  testsupport::TempDir dir;
  const std::string data = dir.File("data");
  testsupport::ServerProgram server(PXQD_SERVER, data, {"--seed", "6"});
  ASSERT_TRUE(server.Running()) << server.Errors();
  {
    ScriptedClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_EQ(RESULT_ENTERED_WITH_PLAYERS, client.Ask(REQ_ENTER, Enter(A)).result);
    ASSERT_TRUE(client.Tell(REQ_READY, Common(A)));
    ASSERT_TRUE(client.NextOf(211040, nullptr)) << "no new hand";
  }
  ASSERT_TRUE(testsupport::WaitFor([&] {
    return server.Errors().find("chair 0 is kept for user 7") != std::string::npos;
  })) << server.Errors();
  ASSERT_TRUE(server.Signal(SIGUSR1));
  EXPECT_EQ(0, server.WaitForExit(testsupport::PROCESS_WAIT_MS));
  EXPECT_NE(server.Output().find("played out and settled 1 hand that nobody was at"), std::string::npos)
      << server.Output();

  std::string last;
  {
    std::ifstream in(data + "/hands-6-1-0.jsonl");
    for (std::string line; std::getline(in, line);) last = line;
  }
  const nlohmann::json result = nlohmann::json::parse(last, nullptr, false);
  ASSERT_TRUE(result.is_object()) << last;
  ASSERT_EQ("result", result.value("ev", "")) << last;
  EXPECT_EQ(7, result["users"][0].get<int>());
  AccountStore accounts;
  std::string error;
  ASSERT_TRUE(accounts.Open(data + "/accounts.db", &error)) << error;
  Account account;
  ASSERT_TRUE(accounts.Find(7, &account));
  EXPECT_EQ(ServerConfig{}.startingSilver + result["silver"][0].get<int64_t>(), account.silver) << last;
  EXPECT_EQ(result["points"][0].get<int64_t>(), account.score) << last;
}

// The computer players' pace is MIN:MAX milliseconds; anything else is refused with the usage.
TEST(ServerProgram, TakesTheBotPaceOrRefusesIt) {
  for (const char* pace : {"0:0", "1000:3000", "250:250"}) {
    SCOPED_TRACE(pace);
    testsupport::TempDir dir;
    testsupport::ServerProgram server(PXQD_SERVER, dir.File("data"), {"--bot-pace", pace});
    EXPECT_TRUE(server.Running()) << server.Errors();
  }
  for (const char* pace : {"3000:1000", "1000", "-1:5", "1:70000", "a:b", "1:2:3", ""}) {
    SCOPED_TRACE(pace);
    testsupport::TempDir dir;
    testsupport::Program::Options options;
    options.errorPath = dir.File("server.err");
    testsupport::Program server({PXQD_SERVER, "--port", "0", "--data", dir.File("data"), "--bot-pace", pace}, options);
    EXPECT_EQ(2, server.WaitForExit(testsupport::PROCESS_WAIT_MS));
    EXPECT_NE(server.Errors().find("--bot-pace MIN:MAX"), std::string::npos) << server.Errors();
  }
}

}  // namespace

namespace {

size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// A server that runs for long sees many connections come and go: each one's socket and thread
// go with it.
TEST(WireServerConnections, ClosedConnectionsLeaveNoDescriptorBehind) {
  WireServer wire;
  std::mutex lock;
  std::condition_variable changed;
  int closed = 0;
  wire.SetClosedHandler([&](int) {
    std::lock_guard<std::mutex> g(lock);
    ++closed;
    changed.notify_all();
  });
  ASSERT_TRUE(wire.Start());
  {
    // One connection first, so that the client side's lasting descriptors exist before counting.
    ScriptedClient warm;
    ASSERT_TRUE(warm.Connect(wire.Port()));
    warm.Close();
  }
  std::unique_lock<std::mutex> g(lock);
  ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(5), [&] { return closed == 1; }));
  g.unlock();
  size_t before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) {
    ScriptedClient client;
    ASSERT_TRUE(client.Connect(wire.Port()));
    client.Close();
  }
  g.lock();
  ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(10), [&] { return closed == 21; }));
  g.unlock();
  // Descriptors of the last connections may take a moment to go, on either side, and one of the
  // first count may have been such a straggler: the count is awaited until it is back to at most
  // where it was; one kept per connection would leave twenty more.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (OpenDescriptors() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(OpenDescriptors(), before);
  wire.Stop();
}

}  // namespace
