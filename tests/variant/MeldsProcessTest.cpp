// Every kind of meld as the running client lays it, seen from each of the four chairs. The table of
// the test's own server deals testbed/table/walls/five-melds.wall: computer players in chairs 0, 2
// and 3 lay a chi, a peng, an exposed gang, a concealed gang and a gang added to the peng, while a
// silent player sits in chair 1 (the table plays his turns when their time is up). build/bin/pxqd
// (headless) looks on at one chair, so that the chair's melds lie on the own side and the others'
// on the sides that chair gives them. The server runs on the test's clock; after each meld the test
// waits for the client's picture of it (kept under build/tests/e2e-renderings/<test>/) and reads
// its line in the step recorder's steps.txt: the meld families of each side in the order they were
// laid, their tiles in record order with the turned, hidden and top tiles marked, and the drawn
// place of the player who must now let a tile go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testbed/hall/HallStandIn.h"
#include "testbed/server/GameServer.h"
#include "testbed/table/MahjongTableGame.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableCodes.h"
#include "testbed/table/WallScript.h"
#include "tests/support/ClientTableFixture.h"
#include "tests/support/ScriptedClient.h"
#include "tests/testbed/RequestBodies.h"

namespace {

using namespace testbed;
using nlohmann::json;

constexpr int WAIT_MS = testsupport::PROCESS_WAIT_MS;
constexpr int ROOM = 12;
constexpr int TABLE = 3;
constexpr int SILENT_CHAIR = 1;
constexpr int SILENT_USER = 1001;
constexpr int ONLOOKER = 2001;

// One line of the client's steps.txt: its number and its key=value pairs.
struct Step {
  int number = 0;
  std::map<std::string, std::string> values;
  std::string line;
  const std::string& operator[](const std::string& key) const {
    static const std::string none = "?";
    auto it = values.find(key);
    return it == values.end() ? none : it->second;
  }
};

// A side's melds split into groups: family and the tiles with their marks.
struct Group {
  std::string family;
  std::vector<std::string> tiles;
};

std::vector<Group> Groups(const std::string& melds) {
  std::vector<Group> out;
  if (melds == "-" || melds == "?") return out;
  std::stringstream groups(melds);
  for (std::string g; std::getline(groups, g, '+');) {
    Group group;
    const size_t colon = g.find(':');
    group.family = g.substr(0, colon);
    std::stringstream tiles(g.substr(colon + 1));
    for (std::string t; std::getline(tiles, t, '.');) group.tiles.push_back(t);
    out.push_back(group);
  }
  return out;
}

int Id(const std::string& tile) { return std::atoi(tile.c_str()); }
bool Marked(const std::string& tile, char mark) { return tile.find(mark) != std::string::npos; }

std::vector<int> SortedIds(const Group& g) {
  std::vector<int> ids;
  for (const std::string& t : g.tiles) ids.push_back(Id(t));
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class MeldsProcessTest : public testsupport::ClientTableFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ClientTableFixture::SetUp();
    std::ifstream file(PXQD_FIVE_MELDS_WALL);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(file.good()) << PXQD_FIVE_MELDS_WALL;
    std::string error;
    ASSERT_TRUE(ParseWallScript(text.str(), &m_script, &error)) << error;
    ASSERT_TRUE(ArrangeWall(m_script, &m_wall, &error)) << error;
    m_stepDir = m_dir.File("steps");
    m_renderDir = std::string(PXQD_E2E_DUMP_DIR) + "/MeldsFromChair" + std::to_string(GetParam());
    std::error_code ec;
    std::filesystem::remove_all(m_renderDir, ec);
    std::filesystem::create_directories(m_renderDir);

    ServerConfig config;
    config.clock = [this] { return m_now.load(); };
    config.tableGames = [this](int32_t room, int32_t table) {
      TableConfig t;
      t.fixedWalls = {m_wall};
      t.fixedBreak = m_script.breakPosition;
      t.fixedDice = m_script.dice;
      t.firstBanker = m_script.banker;
      t.botBrains = ScriptedBrains(m_script);
      return std::make_unique<MahjongTableGame>(room, table, t, [this](const std::string& line) {
        std::lock_guard<std::mutex> g(m_logLock);
        m_handLog.push_back(json::parse(line));
      });
    };
    ASSERT_TRUE(StartServer(std::move(config)));
  }

  // The own chair of the client looking on is the watched one: side 3. The chair after it
  // (own + 1) is side 0, the opposite one side 1, the one before side 2.
  int SideOf(int chair) const { return chair == GetParam() ? 3 : (chair - GetParam() + 4) % 4 - 1; }
  std::string Key(const char* what, int chair) const { return what + std::to_string(SideOf(chair)); }

  bool RunUntil(const std::string& event, int chair) {
    for (int k = 0; k < 2000; ++k) {
      if (HasEvent(event, chair)) return true;
      m_now += 100;
      Server().Core().RunDueTimers();
    }
    return HasEvent(event, chair);
  }
  bool HasEvent(const std::string& event, int chair) {
    std::lock_guard<std::mutex> g(m_logLock);
    for (const json& e : m_handLog)
      if (e.value("ev", "") == event && e.value("chair", -9) == chair) return true;
    return false;
  }

  std::vector<Step> ReadSteps() {
    std::vector<Step> steps;
    std::ifstream in(m_stepDir + "/steps.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      Step s;
      s.line = line;
      std::stringstream words(line);
      words >> s.number;
      for (std::string word; words >> word;) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) s.values[word.substr(0, eq)] = word.substr(eq + 1);
      }
      steps.push_back(s);
    }
    return steps;
  }

  // Waits for a picture whose line satisfies `shows` (this one or a later one than the last found)
  // and keeps it as <name>.png.
  bool WaitForStep(const std::string& name, const std::function<bool(const Step&)>& shows, Step* found) {
    const bool shown = testsupport::WaitFor([&] {
      for (const Step& s : ReadSteps()) {
        if (s.number < m_lastStep || !shows(s)) continue;
        m_lastStep = s.number;
        char file[32];
        std::snprintf(file, sizeof file, "/step-%04d.png", s.number);
        std::error_code ec;
        std::filesystem::copy_file(m_stepDir + file, m_renderDir + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        *found = s;
        return true;
      }
      return false;
    });
    if (shown) return true;
    std::string seen;
    for (const Step& s : ReadSteps()) seen += s.line + "\n";
    ADD_FAILURE() << "the client never showed " << name << "; its steps:\n" << seen;
    return false;
  }

  // The scripted move of a chair of a kind (the first one).
  BotAction Move(int chair, BotAction::Kind kind) const {
    for (const BotAction& a : m_script.plays[static_cast<size_t>(chair)])
      if (a.kind == kind) return a;
    return BotAction{};
  }

  WallScript m_script;
  std::vector<int> m_wall;
  std::string m_stepDir;
  std::string m_renderDir;
  std::atomic<int64_t> m_now{1000000};
  std::mutex m_logLock;
  std::vector<json> m_handLog;
  int m_lastStep = 0;
};

TEST_P(MeldsProcessTest, EveryMeldLiesAsItsFamilyLaysItOnTheSideOfItsChair) {
  const int watched = GetParam();
  // The silent player takes chair 1 and gets ready: the computer players fill the table and the
  // hand is dealt.
  testsupport::ScriptedClient player;
  ASSERT_TRUE(player.Connect(static_cast<uint16_t>(Server().Port())));
  ASSERT_EQ(RESULT_SUCCESS, player.Ask(REQ_VERSION, {}).result);
  const requestbodies::Seat seat{SILENT_USER, ROOM, TABLE, SILENT_CHAIR};
  player.Ask(REQ_ENTER, requestbodies::Enter(seat, false, "甲"));
  ASSERT_TRUE(WaitForSeat(ROOM, TABLE, SILENT_CHAIR, SILENT_USER)) << "the silent player did not sit down";
  ASSERT_TRUE(Server().Core().MakeReady(SILENT_USER));
  ASSERT_TRUE(HasEvent("deal", SILENT_CHAIR));

  // The onlooker's client comes to the running hand and shows it from the watched chair.
  m_env.Set("PXQD_TABLE_STEPS", m_stepDir);
  testbed::HallOptions options = ClientOptions("pxqd", ROOM, TABLE, watched, ONLOOKER);
  options.lookOn = 1;
  testbed::HallStandIn* hall = Launch(options);
  ASSERT_NE(hall, nullptr);
  ASSERT_TRUE(hall->WaitForEvent("session-sent", WAIT_MS));
  Step s;
  ASSERT_TRUE(WaitForStep("00-dealt", [](const Step& st) { return st["playing"] == "1"; }, &s));
  // The banker (chair 0) holds his fourteenth tile in the drawn place; an onlooker sees no
  // tile of the watched hand.
  EXPECT_NE(s[Key("drawn", 0)], "-") << s.line;
  for (int chair = 0; chair < 4; ++chair) EXPECT_EQ(s[Key("melds", chair)], "-") << s.line;

  // 1. Chair 3 chis the banker's tile: his first group, the claimed tile first and turned (the
  // banker plays just before him), and a drawn place to let a tile go from.
  const BotAction chi = Move(3, BotAction::CHI);
  ASSERT_TRUE(RunUntil("chi", 3));
  ASSERT_TRUE(WaitForStep("01-chi", [&](const Step& st) { return st[Key("melds", 3)] != "-"; }, &s));
  std::vector<Group> g = Groups(s[Key("melds", 3)]);
  ASSERT_EQ(1u, g.size()) << s.line;
  EXPECT_EQ("chi", g[0].family);
  ASSERT_EQ(3u, g[0].tiles.size()) << s.line;
  EXPECT_EQ(chi.tile, Id(g[0].tiles[0])) << s.line;
  EXPECT_TRUE(Marked(g[0].tiles[0], 't')) << s.line;
  EXPECT_FALSE(Marked(g[0].tiles[1], 't') || Marked(g[0].tiles[2], 't')) << s.line;
  EXPECT_EQ(Sorted({chi.tile, chi.tiles[0], chi.tiles[1]}), SortedIds(g[0])) << s.line;
  EXPECT_NE(s[Key("drawn", 3)], "-") << "the claimer holds a tile to let go: " << s.line;
  EXPECT_EQ("10", s[Key("hand", 3)]) << s.line;

  // 2. Chair 2 pengs chair 3's tile, the same way round.
  const BotAction peng = Move(2, BotAction::PENG);
  ASSERT_TRUE(RunUntil("peng", 2));
  ASSERT_TRUE(WaitForStep("02-peng", [&](const Step& st) { return st[Key("melds", 2)] != "-"; }, &s));
  g = Groups(s[Key("melds", 2)]);
  ASSERT_EQ(1u, g.size()) << s.line;
  EXPECT_EQ("peng", g[0].family);
  ASSERT_EQ(3u, g[0].tiles.size()) << s.line;
  EXPECT_EQ(peng.tile, Id(g[0].tiles[0])) << s.line;
  EXPECT_TRUE(Marked(g[0].tiles[0], 't')) << s.line;
  EXPECT_EQ(Sorted({peng.tile, peng.tiles[0], peng.tiles[1]}), SortedIds(g[0])) << s.line;
  EXPECT_NE(s[Key("drawn", 2)], "-") << s.line;

  // 3. The banker makes an exposed gang of chair 2's tile: chair 2 sits opposite him, so no tile
  // is turned; the claimed tile lies on top of the other three.
  const BotAction gang = Move(0, BotAction::EXPOSED_GANG);
  ASSERT_TRUE(RunUntil("exposed_gang", 0));
  ASSERT_TRUE(WaitForStep("03-exposed-gang", [&](const Step& st) { return st[Key("melds", 0)] != "-"; }, &s));
  g = Groups(s[Key("melds", 0)]);
  ASSERT_EQ(1u, g.size()) << s.line;
  EXPECT_EQ("gang", g[0].family);
  ASSERT_EQ(4u, g[0].tiles.size()) << s.line;
  int tops = 0;
  for (const std::string& t : g[0].tiles) {
    EXPECT_FALSE(Marked(t, 't')) << s.line;
    if (!Marked(t, 'u')) continue;
    ++tops;
    EXPECT_EQ(gang.tile, Id(t)) << s.line;
  }
  EXPECT_EQ(1, tops) << s.line;
  EXPECT_EQ(Sorted({gang.tile, gang.tiles[0], gang.tiles[1], gang.tiles[2]}), SortedIds(g[0])) << s.line;
  EXPECT_NE(s[Key("drawn", 0)], "-") << "the replacement is in the drawn place: " << s.line;

  // 4. Chair 3 makes a concealed gang: his second group, beside the chi; its three lower tiles lie
  // face down, and so does the top one, since this game hides it from everybody but its owner.
  const BotAction concealed = Move(3, BotAction::CONCEALED_GANG);
  ASSERT_TRUE(RunUntil("concealed_gang", 3));
  ASSERT_TRUE(WaitForStep("04-concealed-gang", [&](const Step& st) { return Groups(st[Key("melds", 3)]).size() == 2; },
                          &s));
  g = Groups(s[Key("melds", 3)]);
  ASSERT_EQ(2u, g.size()) << s.line;
  EXPECT_EQ("chi", g[0].family) << "the groups keep the order they were laid in";
  EXPECT_EQ("concealed", g[1].family);
  ASSERT_EQ(4u, g[1].tiles.size()) << s.line;
  tops = 0;
  for (const std::string& t : g[1].tiles) {
    EXPECT_TRUE(Marked(t, 'h')) << s.line;
    tops += Marked(t, 'u') ? 1 : 0;
  }
  EXPECT_EQ(1, tops) << s.line;
  EXPECT_EQ(Sorted({concealed.tile, concealed.tiles[0], concealed.tiles[1], concealed.tiles[2]}), SortedIds(g[1]))
      << s.line;
  EXPECT_NE(s[Key("drawn", 3)], "-") << s.line;

  // 5. Chair 2 adds his third tile of the peng's code: the peng's group becomes an added gang,
  // its fourth tile last and on top; no new group.
  const BotAction added = Move(2, BotAction::ADDED_GANG);
  ASSERT_TRUE(RunUntil("added_gang", 2));
  ASSERT_TRUE(WaitForStep("05-added-gang", [&](const Step& st) { return st[Key("melds", 2)].rfind("added:", 0) == 0; },
                          &s));
  g = Groups(s[Key("melds", 2)]);
  ASSERT_EQ(1u, g.size()) << s.line;
  ASSERT_EQ(4u, g[0].tiles.size()) << s.line;
  EXPECT_EQ(added.tile, Id(g[0].tiles[3])) << s.line;
  EXPECT_TRUE(Marked(g[0].tiles[3], 'u')) << s.line;
  EXPECT_TRUE(Marked(g[0].tiles[0], 't')) << "the peng's turned tile stays turned: " << s.line;
  EXPECT_NE(s[Key("drawn", 2)], "-") << s.line;

  // Every side keeps its melds to the end of the hand's script: the silent player draws.
  ASSERT_TRUE(RunUntil("draw", SILENT_CHAIR));
  ASSERT_TRUE(WaitForStep("06-silent-draw", [&](const Step& st) { return st[Key("drawn", SILENT_CHAIR)] != "-"; }, &s));
  EXPECT_EQ(2u, Groups(s[Key("melds", 3)]).size()) << s.line;
  EXPECT_EQ(1u, Groups(s[Key("melds", 2)]).size()) << s.line;
  EXPECT_EQ(1u, Groups(s[Key("melds", 0)]).size()) << s.line;
  EXPECT_EQ("-", s[Key("melds", SILENT_CHAIR)]) << s.line;

  // Watching the silent player in the middle of his turn, the onlooker is let see his tiles: the
  // fourteen come in one list and the hand keeps its drawn place, now with a face.
  if (watched != SILENT_CHAIR) return;
  int drawnTile = -1;
  {
    std::lock_guard<std::mutex> g(m_logLock);
    for (const json& e : m_handLog)
      if (e.value("ev", "") == "draw" && e.value("chair", -9) == SILENT_CHAIR) drawnTile = e.value("tile", -1);
  }
  const PermissionBody permission{Identity{SILENT_USER, ROOM, TABLE, SILENT_CHAIR}, ONLOOKER, 1};
  EXPECT_EQ(RESULT_SUCCESS, player.Ask(REQ_SEE_HAND_PERMISSION, permission.Write()).result);
  ASSERT_TRUE(WaitForStep("07-tiles-seen", [&](const Step& st) { return st["tiles3"].find("200") == std::string::npos; },
                          &s));
  EXPECT_EQ("13", s["hand3"]) << s.line;
  ASSERT_NE("-", s["drawn3"]) << s.line;
  EXPECT_NE("200", s["drawn3"]) << s.line;
  std::vector<int> held;
  std::stringstream ids(s["tiles3"]);
  for (std::string id; std::getline(ids, id, '.');) held.push_back(std::atoi(id.c_str()));
  held.push_back(std::atoi(s["drawn3"].c_str()));
  EXPECT_NE(std::find(held.begin(), held.end(), drawnTile), held.end()) << drawnTile << " in " << s.line;
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held.end(), std::adjacent_find(held.begin(), held.end())) << s.line;
}

INSTANTIATE_TEST_SUITE_P(FromEachChair, MeldsProcessTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
