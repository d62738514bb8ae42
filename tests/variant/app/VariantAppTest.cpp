#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mahjong/protocol/MahjongNotifyCodes.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Profile.h"
#include "platform/user/GdiPlus.h"
#include "testbed/table/TableRecords.h"
#include "tests/support/OwnProgramFolder.h"
#include "variant/app/VariantApp.h"

namespace {

TEST(VariantApp, SettingsMembersAndTheirJoins) {
  const testsupport::OwnProgramFolder folder;
  CVariantApp app;
  // The skin settings the framework reaches are the game's own object.
  EXPECT_NE(nullptr, dynamic_cast<CVariantSkinSettings*>(app.GetSkinSettings()));
  std::remove(static_cast<LPCSTR>(app.GetGameIniPath()));
  app.LoadSettings();
  EXPECT_EQ(1, app.IsQuickCatch());  // quick catch is on until the player turns it off
  EXPECT_EQ(0, app.IsSilence());
  EXPECT_EQ(0, app.IsRejectKanPaiAsk());
  app.SetSettings(1, 1, 0);
  app.SaveSettings();
  app.SetSettings(0, 0, 1);
  app.LoadSettings();
  EXPECT_EQ(0, app.IsQuickCatch());
  EXPECT_EQ(1, app.IsSilence());
  EXPECT_EQ(1, app.IsRejectKanPaiAsk());
  std::remove(static_cast<LPCSTR>(app.GetGameIniPath()));
  // Silence keeps the table's sounds quiet.
  EXPECT_EQ(1, app.PlaySound(29103, 0));
  // The table-info block the framework's resync writes is the description's record.
  EXPECT_EQ(app.Info().GetTableInfo(), app.GetTableInfo());
  EXPECT_EQ(5080u, app.GetTableInfoSize());
  // The start-up takes the table's view mode from the application's own table scene, which it
  // holds from its construction: the engine-drawn table.
  ASSERT_NE(nullptr, app.GetTableScene());
  EXPECT_EQ(static_cast<CMJTableSceneBase*>(&app.Scene()), app.GetTableScene());
  EXPECT_EQ(2, app.GetTableScene()->GetViewMode());
  app.SetViewMode(app.GetSceneViewMode());
  EXPECT_EQ(2, app.Info().GetViewMode());
  // A new hand through the sink reaches the description, the seat painter and the table, and
  // starts the table's notice list afresh.
  const BYTE notice[8] = {};
  ASSERT_TRUE(app.LocalNotices().PostLocalNotice(NTF_TILE_DISCARDED, notice, sizeof notice));
  ASSERT_EQ(1, app.LocalNotices().Counter());
  testbed::TableInfoRecord t;
  t.handNumber = 2;
  t.banker = 1;
  t.status = 0x101;
  t.currentChair = 1;
  t.wallStart = 20;
  t.wallHead = 73;
  t.indicatorTile = -1;
  t.handCounts = {13, 14, 13, 13};
  t.ownHand = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  testbed::BodyData body = t.WriteNewHand();
  EXPECT_EQ(1, app.GetNotifySink()->OnNotify(NTF_NEW_HAND, body.data(), body.size()));
  EXPECT_EQ(2, app.Info().GetRoundNumber());
  EXPECT_EQ(1, app.Painter().GetSeat(SIDE_RIGHT).banker);
  EXPECT_EQ(1, app.IsPlaying());
  EXPECT_TRUE(app.Table().HasDrawnTile(SIDE_RIGHT));
  EXPECT_EQ(0, app.LocalNotices().Counter());
  EXPECT_TRUE(app.LocalNotices().Records().empty());
}

// The application starts GDI+ when it is made, for the prize pop-up's picture, and holds the
// start-up's token: GDI+ reads pictures from then on (these bytes are none).
TEST(VariantApp, GdiPlusRunsFromTheConstruction) {
  const testsupport::OwnProgramFolder folder;
  CVariantApp app;
  EXPECT_NE(0u, app.GetGdiplusToken());
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(nullptr, block);
  std::memcpy(GlobalLock(block), "junk", 4);
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  Gdiplus::Image image(stream);
  stream->Release();
  EXPECT_EQ(Gdiplus::UnknownImageFormat, image.GetLastStatus());
}

}  // namespace
