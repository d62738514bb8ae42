// The table's steps as files: the state line read from the table model, and a step written only
// once its picture has been rendered, under a new number, with its line after the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pictures/PixelSurface.h"
#include "mahjong/rules/SeatLayout.h"
#include "mahjong/scene/TableModel.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableRecords.h"
#include "tests/support/TempDir.h"
#include "variant/scene/TableStepRecorder.h"
#include "variant/board/TilePictureBinder.h"
#include "variant/app/VariantGameInfo.h"
#include "variant/scene/VariantTableModel.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The own chair 0 is dealt 14 tiles as the banker (the drawn one first); the wall's break is 40
// and 53 tiles have left it.
struct DealtTable {
  CVariantGameInfo info;
  CTableEffects effects;
  CVariantTableModel model{info, effects};
  DealtTable() {
    info.SetOwnChair(0);
    testbed::TableInfoRecord t;
    t.handNumber = 1;
    t.status = 0x101;
    t.discardTime = 15;
    t.claimTime = 8;
    t.wallStart = 40;
    t.wallHead = 93;
    t.indicatorPosition = 38;
    t.indicatorTile = 100;
    t.joker1 = 20;
    t.joker2 = -1;
    t.handCounts = {14, 13, 13, 13};
    t.ownHand = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 72, 73, 74, 75};
    const testbed::BodyData body = t.WriteNewHand();
    EXPECT_TRUE(info.CopyTableInfo(body.data(), body.size()));
    model.ResetRound();
  }
};

TEST(TableStepRecorder, DescribesWhatTheTableShows) {
  DealtTable t;
  std::string line = CTableStepRecorder::Describe(t.model, -1);
  const std::vector<std::string> expected = {
      "playing=1", "wall=83", "winner=-1", "hand3=13", "drawn3=0", "tiles3=75.74.73.72.8.7.6.5.4.3.1.9.2",
      "hand0=13", "drawn0=-", "tiles0=200.200.200.200.200.200.200.200.200.200.200.200.200", "melds0=-", "river0=-",
      "played0=-", "flowers2=0"};
  for (const std::string& item : expected) EXPECT_NE((" " + line + " ").find(" " + item + " "), std::string::npos) << item << " in " << line;

  // Chair 1 (side 0) lets tile 20 go: it shows as his played tile.
  testbed::TileDiscardedNote n;
  n.chair = 1;
  n.tile = 20;
  const testbed::BodyData discard = n.Write();
  ASSERT_TRUE(t.model.OnTileDiscarded(discard.data(), discard.size()));
  line = CTableStepRecorder::Describe(t.model, 2);
  EXPECT_NE(line.find(" played0=20 "), std::string::npos) << line;
  EXPECT_NE(line.find(" winner=2 "), std::string::npos) << line;

  // Chair 2 (side 1) pengs it with two of his own: his meld names its family and lies as it was
  // laid, the claimed tile last and turned towards side 0, where it came from.
  testbed::MeldRecord meld;
  meld.id.chair = 2;
  meld.otherChair = 1;
  meld.tiles = {20, 29, 11, -1};
  const testbed::BodyData peng = meld.Write();
  ASSERT_TRUE(t.model.OnPengMeld(peng.data(), peng.size()));
  line = CTableStepRecorder::Describe(t.model, -1);
  EXPECT_NE(line.find(" melds1=peng:29.11.20t "), std::string::npos) << line;
  EXPECT_NE(line.find(" hand1=10 "), std::string::npos) << line;
  EXPECT_NE(line.find(" drawn1=200 "), std::string::npos) << line;
}

// The wall's segment in front of each side follows the own chair: segment k (wall places 34k to
// 34k + 33) lies before chair k + 1, so side t of own chair c shows segment (c + t) % 4. The
// deal took places 40-92 from segments 1 and 2.
TEST(TableStepRecorder, TheWallStandsInFrontOfTheSidesTheOwnChairGives) {
  DealtTable t;
  CTilePictureBinder binder;
  binder.SetLayout(CTableMetrics(), t.model.GetTileCount());
  const int left[4] = {34, 34 - 28, 34 - 25, 34};  // standing places of segments 0-3
  for (int chair = 0; chair < 4; ++chair) {
    SCOPED_TRACE(chair);
    binder.SetSeats(chair, 4);
    int sides[4];
    binder.WallSideCounts(t.model.Tiles(), sides);
    std::string expected = "walls=";
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(left[(chair + side) % 4], sides[side]) << "side " << side;
      expected += (side ? "." : "") + std::to_string(left[(chair + side) % 4]);
    }
    EXPECT_NE(CTableStepRecorder::Describe(t.model, -1, sides).find(" " + expected + " "), std::string::npos);
  }
}

TEST(TableStepRecorder, WritesEachNewPictureOnceItIsRendered) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("steps");
  CTableStepRecorder recorder(folder);
  std::vector<uint32_t> pixels(4 * 3, 0x00336699);
  PixelSurface picture;
  picture.pixels = pixels.data();
  picture.width = 4;
  picture.height = 3;

  EXPECT_FALSE(recorder.TakePicture(picture)) << "nothing painted yet";
  recorder.Painted("playing=0 a=1");
  EXPECT_TRUE(Lines(folder + "/steps.txt").empty()) << "the line waits for the rendered picture";
  EXPECT_TRUE(recorder.TakePicture(picture));
  EXPECT_FALSE(recorder.TakePicture(picture)) << "one picture per step";
  // A repaint of the same table is no new step; a changed table is.
  recorder.Painted("playing=0 a=1");
  EXPECT_FALSE(recorder.TakePicture(picture));
  recorder.Painted("playing=1 a=2");
  EXPECT_TRUE(recorder.TakePicture(picture));

  EXPECT_EQ(Lines(folder + "/steps.txt"), (std::vector<std::string>{"0001 playing=0 a=1", "0002 playing=1 a=2"}));
  for (const char* name : {"/step-0001.png", "/step-0002.png"}) {
    std::ifstream png(folder + name, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/step-0002.png.part"));
  EXPECT_EQ(recorder.Steps(), 2);

  // A dialog's coming and going takes no number; its line follows the line of the picture that
  // was on the table then (written at once when that one is written already).
  recorder.Dialog("settlement", true, "last=1.-2.0.1 total=5.-4.0.-1");
  recorder.Painted("playing=0 a=3");
  recorder.Dialog("settlement", false);
  EXPECT_EQ(Lines(folder + "/steps.txt").size(), 3u);
  EXPECT_TRUE(recorder.TakePicture(picture));
  recorder.Painted("playing=1 a=4");
  recorder.Dialog("card", true);
  EXPECT_EQ(Lines(folder + "/steps.txt"),
            (std::vector<std::string>{"0001 playing=0 a=1", "0002 playing=1 a=2",
                                      "dialog settlement open last=1.-2.0.1 total=5.-4.0.-1", "0003 playing=0 a=3",
                                      "dialog settlement closed"}));
  EXPECT_EQ(recorder.Steps(), 3);
  // A voice's line follows its picture's line the same way.
  recorder.Voice("sound\\00\\31.wav");
  EXPECT_TRUE(recorder.TakePicture(picture));
  recorder.Voice("sound\\00\\peng1.wav");
  const std::vector<std::string> lines = Lines(folder + "/steps.txt");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
            (std::vector<std::string>{"0004 playing=1 a=4", "dialog card open", "voice sound\\00\\31.wav",
                                      "voice sound\\00\\peng1.wav"}));

  // A recorder that ends before its last picture is written still writes the dialog's line.
  {
    CTableStepRecorder ending(dir.File("ending"));
    ending.Painted("playing=1 a=5");
    ending.Dialog("settlement", false);
  }
  EXPECT_EQ(Lines(dir.File("ending") + "/steps.txt"), std::vector<std::string>{"dialog settlement closed"});

  // A recorder started again begins a new steps.txt.
  CTableStepRecorder again(folder);
  EXPECT_TRUE(Lines(folder + "/steps.txt").empty());
}

}  // namespace
