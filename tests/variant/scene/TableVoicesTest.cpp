// The voices the table asks the sound layer for, as the running client wires them (the seat
// painter's folders taken from the seated players, the scene's voice files), are files of the
// generated game data: every action's voice and every tile's, for both genders, a player of
// neither, and both voice sets.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TableModel.h"
#include "mahjong/scene/TilePictures.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Resources.h"
#include "resources/ProgramResources.h"
#include "variant/app/VariantGameInfo.h"
#include "variant/app/VariantSeatPainter.h"
#include "variant/scene/VariantTableScene.h"
#include "variant/scene/VariantTableModel.h"

namespace {

TEST(TableVoices, EveryVoiceTheTablePlaysIsAFileOfTheGameData) {
  CVariantGameInfo info;
  info.SetOwnChair(1);
  CTableEffects effects;
  CVariantTableModel model(info, effects);
  CVariantTableScene scene(model);
  CVariantSeatPainter painter(info);
  // Chairs 0 and 2 are men, chair 1 a woman, chair 3 a player whose gender word is neither.
  const std::map<int, int> genders = {{0, 0}, {1, 1}, {2, 0}, {3, 7}};
  CSeatPainter::Hooks seats;
  seats.seat = [&genders](int chair, SeatPlayer* out) {
    out->userId = 100 + chair;
    out->gender = genders.at(chair);
    out->name = "p";
    return true;
  };
  seats.programFolder = [] { return std::string(PXQD_BIN_DIR) + "\\"; };
  painter.SetHooks(seats);

  std::vector<std::string> played;
  CVariantTableScene::Hooks hooks;
  hooks.voiceFolder = [&painter](int side) { return painter.GetVoiceFolder(side); };
  hooks.playVoiceFile = [&played](const std::string& path) { played.push_back(path); };
  hooks.seatsChanged = [&painter] { painter.RefreshSeats(); };
  scene.SetHooks(hooks);
  // The game's start takes the seats (the folders are empty before it).
  EXPECT_EQ("", painter.GetVoiceFolder(SIDE_OWN));
  hooks.seatsChanged();

  std::set<std::string> folders;
  for (int dialect : {0, 1}) {
    painter.SetDialectVoice(dialect);
    for (int side = 0; side < 4; ++side) {
      for (int action = 0; action <= 13; ++action) scene.PlayActionVoice(side, GetVoiceName(action));
      for (int tile = 0; tile < 136; ++tile) scene.PlayTileVoice(side, tile);
    }
  }
  ASSERT_EQ(2u * 4 * (14 + 136), played.size());
  for (const std::string& path : played) {
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << path;
    folders.insert(path.substr(0, path.find_last_of('\\') + 1));
  }
  // The men, the woman and the fourth player each speak from their own folder, in both sets.
  const std::string base = std::string(PXQD_BIN_DIR) + "\\sound\\";
  EXPECT_EQ((std::set<std::string>{base + "\\", base + "00\\", base + "01\\", base + "10\\", base + "11\\"}), folders);

  // A side outside the table plays nothing; neither does a silenced game.
  played.clear();
  scene.PlayActionVoice(4, "peng1");
  scene.PlayTileVoice(-1, 5);
  hooks.isSilent = [] { return true; };
  scene.SetHooks(hooks);
  scene.PlayActionVoice(SIDE_OWN, "peng1");
  EXPECT_TRUE(played.empty());
}

// A tile speaks its sort code: the substitute of the treasure tile speaks as the treasure tile
// while it does not stand for itself.
TEST(TableVoices, TheSubstituteSpeaksAsTheTreasureTileUnlessItStandsForItself) {
  CVariantGameInfo info;
  CTableEffects effects;
  CVariantTableModel model(info, effects);
  CVariantTableScene scene(model);
  std::vector<std::string> played;
  CVariantTableScene::Hooks hooks;
  hooks.voiceFolder = [](int) { return std::string("v\\"); };
  hooks.playVoiceFile = [&played](const std::string& path) { played.push_back(path); };
  scene.SetHooks(hooks);
  auto put = [&info](size_t offset, int value) { std::memcpy(info.GetTableInfo() + offset, &value, 4); };
  const int treasure = 24;  // a 7 of the first suit (its third copy)
  put(TableInfoLayout::JOKER1, treasure);
  int substitute = -1;
  for (int id = 0; id < 136 && substitute < 0; ++id)
    if (IsJokerSubstitute(id, treasure, -1, model.GetRuleFlags())) substitute = id;
  ASSERT_GE(substitute, 0);
  const std::string own = "v\\" + std::to_string(GetSceneSuit(substitute) * 10 + GetSceneValue(substitute)) + ".wav";
  struct Case {
    int tile, substituteFlag;
    std::string file;
  } const cases[] = {
      {substitute, 0, "v\\7.wav"},
      {substitute, 1, own},
      {115, 0, "v\\31.wav"},  // an east wind
      {78, 0, "v\\27.wav"},   // a 7 of the third suit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tile);
    put(TableInfoLayout::SUBSTITUTE_FLAG, c.substituteFlag);
    played.clear();
    scene.PlayTileVoice(SIDE_OWN, c.tile);
    ASSERT_EQ(1u, played.size());
    EXPECT_EQ(c.file, played[0]);
  }
}

// The table's effects are the program's numbered sounds (the countdown, the buttons, the hover,
// the dice, the hand shown, the deal, the draw, a drawn hand, the sort, the follow-banker and the
// leave request), and the music the style's sound folder plays is in every style's folder of the
// generated data.
TEST(TableVoices, EveryEffectAndTheMusicAreInTheProgramAndTheGameData) {
  ASSERT_TRUE(resources::RegisterProgramResources());
  for (int id : {29000, 29010, 29011, 29012, 29015, 29100, 29101, 29102, 29103, 29104, 29106, 29108}) {
    EXPECT_NE(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(id), "SOUND")) << id;
  }
  for (const char* style : {"Classic", "Jade"}) {
    const std::string music = std::string(PXQD_BIN_DIR) + "\\sound\\" + style + "\\default.mp3";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(music.c_str())) << music;
  }
}

}  // namespace
