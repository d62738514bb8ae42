// The player's input on the table through a real (headless) window on the stopped clock: the
// mouse raises the own tile under it, a left click on the own turn discards it, the right button
// moves a tile within the hand, the claim buttons light up with an offer and send their claim,
// and the countdown runs on the view's clock timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "engine/base/EngineUtil.h"
#include "engine/controls/AdvancedButton.h"
#include "engine/world/InputDispatcher.h"
#include "platform/base/RectUtil.h"
#include "engine/world/PictureEntity.h"
#include "engine/world/PlaneEntity.h"
#include "engine/resources/ResourceManager.h"
#include "mahjong/panes/XYGameTableView.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TurnControl.h"
#include "mahjong/scene/SceneRequests.h"
#include "platform/display/Display.h"
#include "mahjong/scene/TilePictures.h"
#include "testbed/table/TableBodies.h"
#include "testbed/table/TableRecords.h"
#include "tests/variant/support/TableViewFixture.h"
#include "variant/scene/RequestWait.h"
#include "variant/scene/TableTurn.h"
#include "variant/app/VariantGameInfo.h"
#include "variant/scene/VariantTableScene.h"

namespace {

int Id(int suit, int value, int copy) { return suit * 36 + copy * 9 + value - 1; }
// A full own hand, its drawn tile first.
std::vector<int> Hand();

// The scene with the commands it took and when: the hand start's steps, and for a deal or a
// reveal step the side it showed.
class RecordingScene : public CVariantTableScene {
 public:
  using CVariantTableScene::CVariantTableScene;
  struct Step {
    uint32_t code;
    int side;
    DWORD at;
  };
  std::vector<Step> steps;
  int OnCommand(Event event) override {
    bool hands[4], flowers[4];
    for (int s = 0; s < 4; ++s) hands[s] = IsHandShown(s), flowers[s] = AreFlowersShown(s);
    const int result = CVariantTableScene::OnCommand(event);
    if ((event.code >= CMD_DEAL && event.code <= CMD_FLOWER_REPLACEMENT) || event.code == CMD_DRAWN_TILE_SLID ||
        event.code == CMD_JOKER_MARK_END || event.code == CMD_OWN_DISCARD_SHOWN) {
      int side = -1;
      for (int s = 0; s < 4; ++s)
        if ((!hands[s] && IsHandShown(s)) || (!flowers[s] && AreFlowersShown(s))) side = s;
      steps.push_back({event.code, side, GetTickCount()});
    }
    return result;
  }
  int Count(uint32_t code) const {
    return static_cast<int>(std::count_if(steps.begin(), steps.end(), [code](const Step& s) { return s.code == code; }));
  }
  const Step* Find(uint32_t code, size_t from = 0) const {
    for (size_t i = from; i < steps.size(); ++i)
      if (steps[i].code == code) return &steps[i];
    return nullptr;
  }
};

class TableInputTest : public tabletest::TurnTableFixture {
 protected:
  void SetUp() override {
    VariantTableFixture::SetUp();
    // The program folder gets the game data the build generated when the tiles are pictured.
    if (WithSkins()) LinkGameData();
    m_info.SetOwnChair(0);
    CVariantTableScene::Hooks sceneHooks;
    sceneHooks.dice = [this](int dice[4]) { m_info.GetDice(dice); };
    sceneHooks.voiceFolder = [](int side) { return std::string("sound\\0") + std::to_string(side) + "\\"; };
    sceneHooks.isSilent = [this] { return m_silent; };
    sceneHooks.playVoiceFile = [this](const std::string& path) { m_voices.push_back(path); };
    sceneHooks.isLookOn = [this] { return m_lookOn; };
    sceneHooks.log = [this](const std::string& line) { m_logs.push_back(line); };
    // The model's new hands, notifications and resyncs reach the scene's hand start.
    m_forward.handStart = true;
    m_rec = new RecordingScene(m_model);
    MakeScene(sceneHooks, m_rec);
    CTableTurn::Hooks hooks;
    hooks.isLookOn = [this] { return m_lookOn; };
    hooks.redraw = [this] { m_scene->MarkStale(); };
    hooks.restartClock = [this] { m_view.StartClockTimer(); };
    hooks.replacementLater = [this](uint32_t command, const BYTE* record) { m_scene->ReplacementLater(command, record); };
    hooks.tileDrawn = [this] { m_scene->SlideDrawnTile(); };
    hooks.tileDiscarded = [this](int tile) { m_scene->ShowOwnDiscard(tile); };
    m_turn.SetHooks(hooks);
    m_scene->AttachTurn(&m_turn);
    OpenScene();
  }
  virtual bool WithSkins() const { return false; }
  // The hand ends (the table stops playing), so that the next deal starts a hand of its own.
  void EndHand() {
    m_model.ResetRound();
    m_info.SetTableStatus(0);
    m_model.RebuildFromGameInfo();
    Advance(40);
  }
  // The tile control an own place answers through (null: none).
  ControlRecord* ControlOf(int place) const {
    const CTileControlPool& pool = m_scene->TileControls();
    for (int c = 1; c <= CTileControlPool::CONTROLS; ++c) {
      ControlRecord* record = pool.Record(c);
      const TileEntityRow* row = record != nullptr ? pool.RowOfKey(record->key) : nullptr;
      if (row != nullptr && row->zone == MJ_ZONE_HAND && row->side == SIDE_OWN && row->index == place) return record;
    }
    return nullptr;
  }
  static uint32_t SlotCode(const ControlRecord* c, uint32_t slot) {
    const EventBinding* b = c != nullptr && c->bindings ? &(*c->bindings)[slot] : nullptr;
    return b != nullptr ? b->code : 0;
  }
  int SentTile(size_t request) const {
    int sent = -1;
    if (request < m_connection.bodies.size()) std::memcpy(&sent, m_connection.bodies[request].data() + 104, 4);
    return sent;
  }
  bool Logged(const std::string& line) const {
    return std::find(m_logs.begin(), m_logs.end(), line) != m_logs.end();
  }
  // Every bound tile control points at an own standing tile's row that its record still names.
  void ExpectControlsOnLiveRows() {
    const CTileControlPool& pool = m_scene->TileControls();
    std::set<int> places;
    for (int c = 1; c <= CTileControlPool::CONTROLS; ++c) {
      ControlRecord* record = pool.Record(c);
      const TileEntityRow* row = record != nullptr ? pool.RowOfKey(record->key) : nullptr;
      if (row == nullptr) {
        EXPECT_EQ(nullptr, record != nullptr ? record->entity : nullptr) << "a free control " << c << " keeps a picture";
        continue;
      }
      SCOPED_TRACE(c);
      EXPECT_EQ(c, row->control);
      EXPECT_EQ(MJ_ZONE_HAND, row->zone);
      EXPECT_EQ(SIDE_OWN, row->side);
      EXPECT_EQ(row->entity, static_cast<void*>(record->entity));
      const MJTile* t = Own(row->index);
      EXPECT_TRUE(t->present && t->standing && t->meldKind == 0) << row->index;
      if (WithSkins()) {
        EXPECT_EQ(row, &m_scene->Binder().Table().Row(t->nObject));
      }
      EXPECT_TRUE(places.insert(row->index).second) << "two controls on place " << row->index;
    }
  }
  // A hand with the own chair in turn holding its drawn tile (listed first), played once the
  // hand start (dice, deal, flowers) is over.
  void Deal(const std::vector<int>& own, bool ownTurn, std::array<int, 4> dice = {}) {
    NewHand(own, ownTurn, dice);
    PlayHandStart();
  }
  // The new hand's notification only: the hand start begins.
  void NewHand(const std::vector<int>& own, bool ownTurn, std::array<int, 4> dice = {}, int banker = 0,
               std::array<std::vector<int>, 4> flowers = {}) {
    testbed::TableInfoRecord t;
    t.dice = dice;
    t.banker = banker;
    t.status = 0x1 | (ownTurn ? 0x100 : 0);
    t.currentChair = ownTurn ? 0 : 1;
    t.discardTime = 15;
    t.claimTime = 10;
    t.wallStart = 40;
    t.wallHead = 93;
    t.indicatorTile = -1;
    t.joker1 = m_joker1;
    t.handCounts = {static_cast<int>(own.size()), 13, 13, 13};
    t.ownHand = own;
    t.flowers = flowers;
    testbed::BodyData body = t.WriteNewHand();
    m_info.CopyTableInfo(body.data(), body.size());
    m_rec->steps.clear();
    m_model.ResetRound();
    Advance(60);  // the scene sees the hand start
  }
  // Runs the table until the hand start is over, with the sweep that sorts the own hand as play
  // starts (a bound keeps a broken chain from hanging).
  void PlayHandStart() {
    for (int t = 0; t < 10000 && m_scene->HandStartRunning(); t += 10) Advance(10);
    ASSERT_FALSE(m_scene->HandStartRunning());
    for (int t = 0; t < 10000 && m_scene->Bars().HandCursorShown(); t += 10) Advance(10);
    ASSERT_FALSE(m_scene->Bars().HandCursorShown());
    Advance(60);
  }
  // The clock's one-second tick takes in what is on its way to the own hand: a step that must
  // run its own time starts right after a tick, with the next one a second away.
  void JustAfterClockTick() {
    const int before = m_model.Clock().remainingSeconds;
    ASSERT_GT(before, 0) << "the countdown runs";
    for (int ms = 0; ms < 1100 && m_model.Clock().remainingSeconds == before; ms += 10) Advance(10);
    ASSERT_NE(before, m_model.Clock().remainingSeconds);
  }
  static LPARAM Centre(const RECT& r) { return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void Move(LPARAM at) {
    SendMessageA(m_view.Window(), WM_MOUSEMOVE, 0, at);
    Advance(70);  // the move reaches the scene, and a frame draws what it changed
  }
  void Press(UINT down, UINT up, LPARAM at) {
    Move(at);
    SendMessageA(m_view.Window(), down, 0, at);
    SendMessageA(m_view.Window(), up, 0, at);
    Advance(40);
  }
  const MJTile* Own(int i) const { return m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i); }
  int PlaceOf(int tile) const {
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i)
      if (Own(i)->present && Own(i)->meldKind == 0 && Own(i)->tileId == tile) return i;
    return -1;
  }

  // Another chair's discard or draw as the server tells it.
  void Discard(int chair, int tile) {
    testbed::TileDiscardedNote n;
    n.chair = chair;
    n.tile = tile;
    testbed::BodyData note = n.Write();
    ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  }
  void Drew(int chair, int tile, int wallPlace) {
    testbed::DrawRecord d;
    d.chair = chair;
    d.tile = tile;
    d.wallIndex = wallPlace;
    testbed::BodyData note = d.Write();
    ASSERT_TRUE(m_model.OnTileDrawn(note.data(), note.size()));
  }
  // The server's answer to the next own draw: the tile, its wall place and the draw flags.
  void AnswerDraw(int tile, int wallPlace, int flags = 0) {
    std::vector<BYTE> record(32, 0);
    const int words[4] = {0, tile, wallPlace, flags};
    std::memcpy(record.data(), words, sizeof words);
    m_connection.replies[REQ_DRAW] = record;
  }

  // The own places' tiles, by place 0-13 (-1: an empty place).
  std::vector<int> OwnTiles() const {
    std::vector<int> ids;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) ids.push_back(Own(i)->present ? Own(i)->tileId : -1);
    return ids;
  }
  // The own standing tiles (no drawn tile), from the last place to the first.
  std::vector<int> StandingReversed() const {
    std::vector<int> ids;
    for (int i = CTileTable::LAST_STANDING; i >= CTileTable::FIRST_STANDING; --i)
      if (Own(i)->present && Own(i)->standing) ids.push_back(Own(i)->tileId);
    return ids;
  }
  // The right button pressed on the own tile of a place: the drag runs with its picture.
  void Grab(int place) {
    const RECT rest = m_scene->OwnTileRect(place);
    ASSERT_LT(rest.left, rest.right) << "the own tile was not drawn";
    Move(Centre(rest));
    SendMessageA(m_view.Window(), WM_RBUTTONDOWN, MK_RBUTTON, Centre(m_scene->OwnTileRect(place)));
    Advance(20);
    ASSERT_EQ(place, m_scene->DragIndex());
    ASSERT_TRUE(m_scene->DragPicture().Active());
  }
  // The mouse moved with the right button held.
  void RightMove(int x, int y) {
    SendMessageA(m_view.Window(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x, y));
    Advance(70);
  }
  // No drag runs, the dragged picture is put away and (with the tile pictures) the tile of the
  // place shows in its place (restX: the middle of the place as it rests).
  void ExpectNoDrag(int place, int restX) {
    EXPECT_EQ(-1, m_scene->DragIndex());
    const CDragPicture& picture = m_scene->DragPicture();
    EXPECT_FALSE(picture.Active());
    ASSERT_NE(nullptr, picture.Picture());
    EXPECT_FALSE(picture.Picture()->IsVisible()) << "the dragged picture is not left where the mouse took it";
    if (!WithSkins()) return;
    Entity* own = m_scene->Binder().RowEntity(Own(place)->nObject);
    ASSERT_NE(nullptr, own);
    EXPECT_TRUE(own->IsVisible()) << "the tile shows in its place";
    EXPECT_EQ(restX, own->GetX());
  }
  // The mouse goes along the hand and off it with no button down: no drag starts or ends, and
  // the hand stays as it is.
  void ExpectIdleMouseMovesNothing() {
    const std::vector<int> before = OwnTiles();
    const RECT first = m_scene->OwnTileRect(CTileTable::FIRST_STANDING);
    for (int dx : {0, -60, -200, -400}) Move(MAKELPARAM((first.left + first.right) / 2 + dx, (first.top + first.bottom) / 2));
    Move(MAKELPARAM((first.left + first.right) / 2, 100));
    Move(MAKELPARAM(5, (first.top + first.bottom) / 2));
    EXPECT_EQ(-1, m_scene->DragIndex());
    EXPECT_FALSE(m_scene->DragPicture().Active());
    EXPECT_EQ(before, OwnTiles());
  }

  // The last hand ends and a new one is dealt, the own chair holding no drawn tile and another
  // in turn; nothing has been sent in it yet.
  void DealAnewWithoutADrawnTile() {
    EndHand();
    m_connection.codes.clear();
    std::vector<int> hand = Hand();
    hand.erase(hand.begin());
    Deal(hand, false);
  }

  // The hand changed under a drag: the own draw of a flower dims the rest of it, or the server
  // lists the own tiles anew without the grabbed one. The drag ends at once with the tile's
  // picture in its place and the hand as the change left it; the right button then let go over
  // another tile or over no tile, and the mouse moving on without a button, move nothing.
  void ExpectAHandChangedUnderADragToEndIt() {
    enum Change { FLOWER_DRAWN, TILES_LISTED };
    struct Case {
      const char* what;
      Change change;
      bool releaseOnATile;
    } const cases[] = {
        {"the own draw of a flower dims the rest of the hand", FLOWER_DRAWN, true},
        {"the own draw of a flower, the button let go over no tile", FLOWER_DRAWN, false},
        {"the server lists the own tiles anew without the grabbed one", TILES_LISTED, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      DealAnewWithoutADrawnTile();
      const int from = CTileTable::FIRST_STANDING + 2;
      const RECT rest = m_scene->OwnTileRect(from);
      const int restX = (rest.left + rest.right) / 2, y = (rest.top + rest.bottom) / 2;
      Grab(from);
      RightMove(restX + 10, y);
      ASSERT_EQ(from, m_scene->DragIndex());
      ASSERT_EQ(restX + 10, m_scene->DragPicture().Centre().x) << "the picture goes with the mouse";
      if (c.change == FLOWER_DRAWN) {
        AnswerDraw(136, 120);
        ASSERT_EQ(1, m_turn.DrawTileForTurn());
        for (int t = 0; t < 2000 && m_scene->DrawnTileSliding(); t += 10) Advance(10);
        ASSERT_EQ(1, Own(from)->attrB) << "the hand is dimmed";
      } else {
        // The tiles listed the other way round, a tile from the wall in place of the grabbed one.
        std::vector<int> listed = StandingReversed();
        std::replace(listed.begin(), listed.end(), Own(from)->tileId, Id(2, 9, 3));
        testbed::HandRefreshNote note{OWN_USER, 0, listed};
        const testbed::BodyData body = note.Write();
        ASSERT_TRUE(m_model.OnHandRefresh(body.data(), body.size()));
      }
      std::vector<int> changed = OwnTiles();
      Advance(20);
      ExpectNoDrag(from, restX);
      EXPECT_EQ(changed, OwnTiles());
      // A new list is sorted by the sweep that follows it; the hand stands as the sweep leaves it.
      for (int t = 0; t < 10000 && m_scene->Bars().HandCursorShown(); t += 10) Advance(10);
      changed = OwnTiles();
      // The mouse goes on with the button held, over another tile or above the hand, and lets go.
      const RECT other = m_scene->OwnTileRect(from + 2);
      const POINT let = c.releaseOnATile ? POINT{(other.left + other.right) / 2, y} : POINT{restX, rest.top - 60};
      RightMove(let.x, let.y);
      SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(let.x, let.y));
      Advance(40);
      EXPECT_EQ(-1, m_scene->DragIndex());
      EXPECT_FALSE(m_scene->DragPicture().Active());
      EXPECT_EQ(changed, OwnTiles());
      ExpectIdleMouseMovesNothing();
      EXPECT_EQ(std::vector<int>(c.change == FLOWER_DRAWN ? 1 : 0, REQ_DRAW), m_connection.codes);
    }
  }

  // The table rebuilt from the server's data (a resync after a refused notification or a failed
  // request) while the right button holds tile 40 of place 4 over place 8. The rebuild lets go of
  // every tile control, the held one too, and the rebuilt hand stands sorted as it was dealt, so
  // the grabbed place holds the grabbed tile again. The drag ends with the rebuild: the button let
  // go without a move, before the next frame or after it, drops nothing, the tile's picture is
  // back in its place, and the mouse then going along the hand and off it with no button down
  // carries no picture and moves no tile.
  void ExpectARebuildUnderADragToEndIt() {
    struct Case {
      const char* what;
      bool frameBeforeRelease;
    } const cases[] = {
        {"the button let go before the next frame", false},
        {"the button let go after the next frame", true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      DealAnewWithoutADrawnTile();
      const int from = 4, over = 8;
      ASSERT_EQ(Id(1, 5, 0), Own(from)->tileId) << "tile 40 stands in place 4";
      const std::vector<int> dealt = OwnTiles();
      const RECT rest = m_scene->OwnTileRect(from);
      const int restX = (rest.left + rest.right) / 2, y = (rest.top + rest.bottom) / 2;
      Grab(from);
      const RECT onto = m_scene->OwnTileRect(over);
      const POINT at{(onto.left + onto.right) / 2, y};
      RightMove(at.x, at.y);
      ASSERT_EQ(from, m_scene->DragIndex());
      m_model.RebuildFromGameInfo();
      ASSERT_EQ(dealt, OwnTiles()) << "the rebuilt hand stands as it was dealt";
      if (c.frameBeforeRelease) Advance(70);
      SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
      Advance(40);
      ExpectNoDrag(from, restX);
      EXPECT_EQ(dealt, OwnTiles());
      ExpectIdleMouseMovesNothing();
      EXPECT_TRUE(m_connection.codes.empty());
    }
  }

  int m_joker1 = -1;
  RecordingScene* m_rec = nullptr;
  bool m_silent = false;
  bool m_lookOn = false;
  std::vector<std::string> m_logs;
  std::vector<std::string> m_voices;
};

std::vector<int> Hand() {
  return {Id(1, 9, 0), Id(0, 2, 0), Id(0, 3, 0), Id(0, 4, 0), Id(0, 5, 0), Id(0, 6, 0), Id(0, 7, 0),
          Id(0, 8, 0), Id(1, 1, 0), Id(1, 1, 1), Id(1, 5, 0), Id(2, 2, 0), Id(2, 3, 0), Id(2, 7, 0)};
}

TEST_F(TableInputTest, TheMouseRaisesATileAndAClickOnTheOwnTurnDiscardsIt) {
  Deal(Hand(), true);
  const int place = PlaceOf(Id(0, 5, 0));
  ASSERT_GE(place, 0);
  const RECT rest = m_scene->OwnTileRect(place);
  ASSERT_LT(rest.left, rest.right) << "the own tile was not drawn";
  Move(Centre(rest));
  EXPECT_LT(m_scene->OwnTileRect(place).top, rest.top) << "the tile under the mouse stands raised";
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(place)));
  ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
  int sent = 0;
  std::memcpy(&sent, m_connection.bodies[0].data() + 104, 4);
  EXPECT_EQ(Id(0, 5, 0), sent);
  EXPECT_EQ(-1, PlaceOf(Id(0, 5, 0)));
  EXPECT_EQ(1, m_model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, SIDE_OWN, 0)->present);
  // The tile is heard from the player's own folder as it lies on the table.
  EXPECT_EQ(std::vector<std::string>{"sound\\03\\5.wav"}, m_voices);
  // Not the own turn any more: another click sends nothing.
  const int other = PlaceOf(Id(0, 6, 0));
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(other)));
  EXPECT_EQ(1u, m_connection.codes.size());
}

TEST_F(TableInputTest, TheRightButtonMovesATileWithinTheHand) {
  std::vector<int> dealt = Hand();
  dealt.erase(dealt.begin());
  Deal(dealt, false);
  // The hand stands sorted; drag its first standing tile onto the half of the fourth that faces
  // the third: the tile goes between them, into place 3, and the tiles it passed move up.
  const int from = CTileTable::FIRST_STANDING;
  const int dragged = Own(from)->tileId;
  const int target = from + 3;
  const int targetTile = Own(target)->tileId;
  const int passed = Own(target - 1)->tileId;
  const RECT onto = m_scene->OwnTileRect(target);
  ASSERT_LT(onto.left, onto.right);
  const bool thirdOnTheLeft = m_scene->OwnTileRect(target - 1).left < onto.left;
  Move(Centre(m_scene->OwnTileRect(from)));
  const RECT grabbed = m_scene->OwnTileRect(from);
  SendMessageA(m_view.Window(), WM_RBUTTONDOWN, 0, Centre(grabbed));
  Advance(20);
  EXPECT_EQ(from, m_scene->DragIndex());
  // The plain board lifts a drawn copy of the tile that goes with the mouse.
  const CDragPicture& picture = m_scene->DragPicture();
  EXPECT_TRUE(picture.Active());
  const int dropX = thirdOnTheLeft ? onto.left + 3 : onto.right - 3;
  const LPARAM drop = MAKELPARAM(dropX, (onto.top + onto.bottom) / 2);
  Move(drop);
  EXPECT_EQ(dropX, picture.Centre().x) << "grabbed by its middle, the copy's middle is under the mouse";
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, drop);
  Advance(40);
  EXPECT_EQ(dragged, Own(target - 1)->tileId);
  EXPECT_EQ(passed, Own(target - 2)->tileId);
  EXPECT_EQ(targetTile, Own(target)->tileId);
  EXPECT_EQ(-1, m_scene->DragIndex());
  EXPECT_FALSE(picture.Active());
  // Every id is still in the hand, and nothing was sent.
  std::vector<int> ids;
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i)
    if (Own(i)->present) ids.push_back(Own(i)->tileId);
  std::sort(ids.begin(), ids.end());
  std::sort(dealt.begin(), dealt.end());
  EXPECT_EQ(dealt, ids);
  EXPECT_TRUE(m_connection.codes.empty());
}

TEST_F(TableInputTest, ClaimButtonsLightWithTheOfferAndSendTheirClaim) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  EXPECT_EQ(m_scene->ClaimButtonRect(CLAIM_PASS).right, 0) << "no offer, no button to press";
  testbed::TileDiscardedNote n;
  n.chair = 2;
  n.tile = Id(1, 1, 2);
  n.words = {MJOP_PENG | MJOP_PASS, 0, 0, 0};
  testbed::BodyData note = n.Write();
  ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  Advance(40);
  const RECT pass = m_scene->ClaimButtonRect(CLAIM_PASS);
  ASSERT_LT(pass.left, pass.right);
  EXPECT_EQ(m_scene->ClaimButtonRect(CLAIM_GANG).right, 0);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(pass));
  EXPECT_EQ(std::vector<int>{REQ_PASS}, m_connection.codes);
  EXPECT_FALSE(m_turn.IsButtonActive(CLAIM_PENG));
  Advance(40);
  EXPECT_EQ(m_scene->ClaimButtonRect(CLAIM_PASS).right, 0);
}

TEST_F(TableInputTest, AClickOrARightPressOnTheTableEndsManagedPlay) {
  Deal(Hand(), false);
  for (UINT down : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    m_turn.SetManagedPlay(true);
    ASSERT_TRUE(m_turn.IsManagedPlay());
    const LPARAM away = MAKELPARAM(600, 300);
    Press(down, down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, away);
    EXPECT_FALSE(m_turn.IsManagedPlay()) << down;
  }
  EXPECT_TRUE(m_connection.codes.empty());
  // Off, a click on the table switches nothing on.
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, MAKELPARAM(600, 300));
  EXPECT_FALSE(m_turn.IsManagedPlay());
}

TEST_F(TableInputTest, TheDiceRollAtTheStartOfAHandAndAValueOutOfRangeShowsNoDie) {
  struct Case {
    std::array<int, 4> dice;
    std::vector<int> firstThrow;   // strips resting at the end of the first throw
    std::vector<int> secondThrow;  // and of the second
  };
  const Case cases[] = {
      {{3, 5, 0, 0}, {2, 10}, {}},
      {{3, 5, 2, 6}, {2, 10}, {1, 11}},
      {{7, 5, 0, 0}, {10}, {}},         // a 7 is no die
      {{3, 0, 9, 4}, {2}, {9}},         // a second throw with one die out of range
      {{0, 0, 0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.dice));
    m_model.ResetRound();
    m_info.SetTableStatus(0);
    m_model.RebuildFromGameInfo();
    Advance(40);  // the table stops playing
    NewHand(Hand(), false, c.dice);
    auto resting = [&] {
      std::vector<int> strips;
      for (const auto& d : m_scene->DiceShown()) {
        EXPECT_EQ(8, d.frame);
        strips.push_back(d.strip);
      }
      return strips;
    };
    Advance(CVariantTableScene::THROW_MS - 200);
    EXPECT_EQ(c.firstThrow, resting());
    Advance(CVariantTableScene::THROW_MS);
    EXPECT_EQ(c.secondThrow, resting());
    Advance(CVariantTableScene::THROW_MS);
    EXPECT_TRUE(m_scene->DiceShown().empty());
  }
}

TEST_F(TableInputTest, DiscardsAndClaimsAreVoicedFromTheSidesFolderUnlessSilenced) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  testbed::TileDiscardedNote n;
  n.chair = 2;
  n.tile = Id(2, 7, 1);  // the 7 of the third suit: voice 27
  n.words = {MJOP_PASS, 0, 0, 0};
  testbed::BodyData note = n.Write();
  m_voices.clear();
  ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  ASSERT_FALSE(m_voices.empty());
  const int side = m_info.ChairToSide(2);
  EXPECT_EQ("sound\\0" + std::to_string(side) + "\\27.wav", m_voices.back());
  m_silent = true;
  m_voices.clear();
  m_scene->PlayActionVoice(3, "peng0");
  EXPECT_TRUE(m_voices.empty());
}

// The clock hand turns one position every 100 ms: backwards across the opposite side, the short
// way through position 7 between the own side and side 0, and through the odd position between
// neighbours; the hand ends where the turn is.
TEST_F(TableInputTest, TheClockHandTurnsStepByStep) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  struct Case {
    const char* what;
    std::function<void()> move;
    std::vector<int> shown;
  } const cases[] = {
      {"a discard of side 0 (chair 1)", [&] { Discard(1, Id(2, 9, 0)); }, {0, 7, 6}},
      {"the own draw", [&] { Drew(0, Id(2, 9, 1), 90); }, {6}},
      {"a draw of the opposite side (chair 2)", [&] { Drew(2, 200, 91); }, {6, 5, 4, 3, 2}},
      {"its discard", [&] { Discard(2, Id(2, 9, 2)); }, {2, 1, 0}},
      {"a draw of side 2 (chair 3)", [&] { Drew(3, 200, 92); }, {0, 7, 6, 5, 4}},
      {"its discard", [&] { Discard(3, Id(2, 9, 3)); }, {4, 3, 2}},
      {"a discard of chair 2 that the player may peng", [&] {
         testbed::TileDiscardedNote n;
         n.chair = 2;
         n.tile = Id(1, 1, 2);
         n.words = {MJOP_PENG | MJOP_PASS, 0, 0, 0};
         const testbed::BodyData note = n.Write();
         ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
       }, {2, 1, 0}},
      {"the player's peng of it", [&] { ASSERT_TRUE(m_turn.PressClaimButton(CLAIM_PENG)); }, {0, 7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.move();
    std::vector<int> shown{m_scene->ClockHandShown()};
    DWORD last = GetTickCount(), shortest = 1000;
    for (int t = 0; t < 60; ++t) {
      Advance(10);
      if (m_scene->ClockHandShown() == shown.back()) continue;
      shortest = std::min<DWORD>(shortest, GetTickCount() - last);
      last = GetTickCount();
      shown.push_back(m_scene->ClockHandShown());
    }
    EXPECT_EQ(c.shown, shown);
    EXPECT_GE(shortest, 100u) << "one position every 100 ms";
    EXPECT_EQ(c.shown.back(), m_model.Clock().pointTo);
  }
  int melded = 0;
  for (int i = 0; i < CTileTable::HAND_PLACES; ++i) melded += Own(i)->present && Own(i)->meldKind != 0 ? 1 : 0;
  EXPECT_EQ(3, melded) << "the peng was laid";
  // A hand that stays where it is says nothing; an odd target is told in the log and turned to
  // all the same, and the turn read there is told again.
  m_scene->KV_MoveClockHand(3, 3);
  EXPECT_FALSE(Logged("KV_MoveClockHand()ERROR,nEnd%2==1"));
  m_scene->KV_MoveClockHand(4, 3);
  EXPECT_TRUE(Logged("KV_MoveClockHand()ERROR,nEnd%2==1"));
}

// The table's data init runs as the view starts the table, between its two log lines.
TEST_F(TableInputTest, TheDataInitIsLoggedAtItsStartAndEnd) {
  const auto start = std::find(m_logs.begin(), m_logs.end(), "游戏数据初始化开始");
  const auto end = std::find(m_logs.begin(), m_logs.end(), "游戏数据初始化完毕");
  ASSERT_NE(m_logs.end(), start);
  ASSERT_NE(m_logs.end(), end);
  EXPECT_LT(start, end);
}

TEST_F(TableInputTest, TheClockTimerCountsTheTurnDown) {
  Deal(Hand(), true);
  ASSERT_EQ(15, m_model.Clock().remainingSeconds);
  Advance(3000);
  EXPECT_EQ(12, m_model.Clock().remainingSeconds);
}

// The same input with the game's tile pictures, as the client plays: the own tiles' pictures
// carry the tile controls.
class TableInputPicturesTest : public TableInputTest {
 protected:
  bool WithSkins() const override { return true; }

  // A point over the half of an own place that faces the drawn place, half-way down the tile: a
  // dragged tile let go there stands after that place.
  POINT OverTheHalfTowardTheDrawnPlace(int place) {
    RECT area{};
    const CTableMetrics& metrics = m_scene->Binder().Metrics();
    EXPECT_TRUE(metrics.GetHandArea(SIDE_OWN, &area));
    const int w = metrics.Metric(METRIC_LARGE_WIDTH);
    return POINT{area.left + Own(place)->x + 3 * w / 4, area.top + Own(place)->y + metrics.Metric(METRIC_LARGE_HEIGHT) / 2};
  }
};

// Every own tile of a full hand answers through a control of its own, and a click on any of them
// on the own turn discards exactly that tile.
TEST_F(TableInputTest, EveryTileOfAFullHandClicksThroughItsOwnControl) {
  for (int place = 0; place < CTileTable::HAND_SIZE; ++place) {
    SCOPED_TRACE(place);
    EndHand();
    m_connection.codes.clear();
    m_connection.bodies.clear();
    Deal(Hand(), true);
    std::set<uint32_t> keys;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      ControlRecord* c = ControlOf(i);
      ASSERT_NE(nullptr, c) << i;
      keys.insert(c->key);
      EXPECT_EQ(CTileControlPool::CMD_DISCARD, SlotCode(c, CTRL_EVENT_CLICK)) << i;
    }
    EXPECT_EQ(14u, keys.size());
    ExpectControlsOnLiveRows();
    const int tile = Own(place)->tileId;
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(place)));
    ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
    EXPECT_EQ(tile, SentTile(0));
    // The tile is gone, and so is its control; the rest no longer discard.
    EXPECT_EQ(13, m_scene->TileControls().BoundCount());
    ExpectControlsOnLiveRows();
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) EXPECT_EQ(0u, SlotCode(ControlOf(i), CTRL_EVENT_CLICK)) << i;
  }
}

TEST_F(TableInputPicturesTest, EveryTileOfAFullHandClicksThroughItsOwnControl) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  for (int place : {0, 1, 7, 13}) {
    SCOPED_TRACE(place);
    EndHand();
    m_connection.codes.clear();
    m_connection.bodies.clear();
    Deal(Hand(), true);
    EXPECT_EQ(14, m_scene->TileControls().BoundCount());
    ExpectControlsOnLiveRows();
    const int tile = Own(place)->tileId;
    ASSERT_NE(nullptr, ControlOf(place));
    EXPECT_EQ(CTileControlPool::CMD_DISCARD, SlotCode(ControlOf(place), CTRL_EVENT_CLICK));
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(place)));
    ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
    EXPECT_EQ(tile, SentTile(0));
    EXPECT_EQ(13, m_scene->TileControls().BoundCount());
    ExpectControlsOnLiveRows();
  }
}

// While managed play is on, a click anywhere ends it first (the root sees it before the control
// under the mouse), and then the control acts as it would without it: the sort button sorts the
// hand, the "托管" button only ends managed play (its own click is let go while managed play is
// on, so it does not switch it straight on again) and clicks again afterwards. The turns the
// countdown plays for the player afterwards count towards managed play again.
TEST_F(TableInputPicturesTest, AClickOnTheBarsEndsManagedPlayAndThenActs) {
  Deal(Hand(), true);
  CTableBars& bars = m_scene->Bars();
  auto pressButton = [&](int i) {
    AdvancedButton* b = bars.SystemButton(i);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->GetPlane()->IsVisible());
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP, MAKELPARAM(b->GetPlane()->GetX(), b->GetPlane()->GetY()));
    // The pointer leaves, so that the next press enters the button again.
    Move(MAKELPARAM(600, 300));
  };
  // "托管": on, then off by its own press (not off and on again), then on again.
  pressButton(CTableBars::MANAGED_BUTTON);
  ASSERT_TRUE(m_turn.IsManagedPlay());
  EXPECT_TRUE(m_scene->ManagedBanner().Visible());
  pressButton(CTableBars::MANAGED_BUTTON);
  EXPECT_FALSE(m_turn.IsManagedPlay()) << "the press on the button ends managed play once";
  EXPECT_FALSE(m_scene->ManagedBanner().Visible());
  pressButton(CTableBars::MANAGED_BUTTON);
  ASSERT_TRUE(m_turn.IsManagedPlay()) << "off, the button switches it on again";
  // "排序" over a hand out of order: managed play ends, the banner goes, and the hand is sorted.
  std::swap(m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 1)->tileId,
            m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, 5)->tileId);
  const int outOfOrder = Own(1)->tileId;
  m_scene->MarkStale();
  pressButton(2);
  EXPECT_FALSE(m_turn.IsManagedPlay()) << "a press on the sort button ends managed play";
  EXPECT_FALSE(m_scene->ManagedBanner().Visible());
  EXPECT_EQ(0, m_turn.Control().TimeOutCount());
  for (int ms = 0; ms < 2000 && bars.HandCursorShown(); ms += 10) Advance(10);
  EXPECT_NE(outOfOrder, Own(1)->tileId) << "the sort ran after managed play ended";
  EXPECT_EQ(5, PlaceOf(outOfOrder));
  // The countdown runs out on the own turn: the drawn tile goes, and the missed turn counts.
  EXPECT_TRUE(m_connection.codes.empty()) << "nothing was played for the player meanwhile";
  for (int ms = 0; ms < 20000 && m_connection.codes.empty(); ms += 100) Advance(100);
  ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
  EXPECT_EQ(1, m_turn.Control().TimeOutCount());
  EXPECT_FALSE(m_turn.IsManagedPlay());
}

// The mouse leaving the table gives the arrow cursor, whatever the table showed under it: over
// an own tile it shows the hand, and the tile's leave gives the arrow back; but when the table is
// cleared for the next hand under the resting mouse, the tile goes without a leave of its own and
// the start button comes up there, which sets no cursor. The table's leave then gives the arrow.
TEST_F(TableInputPicturesTest, TheMouseLeavingTheTableGivesTheArrowCursor) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), hand = LoadCursorA(nullptr, IDC_HAND);
  ASSERT_NE(arrow, hand);
  auto cursor = [&] { return m_scene->GetInputDispatcher()->GetCursor(); };
  // The pointer as the display moves it: the view's hover timer finds it inside or outside.
  auto pointTo = [&](POINT p) {
    ::ClientToScreen(m_view.Window(), &p);
    ::SetCursorPos(p.x, p.y);
    Advance(200);
  };
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "the table cleared under it" : "resting on a tile");
    Deal(Hand(), true);
    // A point of an own tile where the start button stands between hands.
    Entity* start = m_scene->StartButton();
    ASSERT_NE(start, nullptr);
    const RECT button{start->GetX() - start->GetWidth() / 2, start->GetY() - start->GetHeight() / 2,
                      start->GetX() + start->GetWidth() / 2, start->GetY() + start->GetHeight() / 2};
    POINT on{-1, -1};
    for (int i = 0; i < CTileTable::HAND_SIZE && on.x < 0; ++i) {
      RECT both{};
      const RECT tile = m_scene->OwnTileRect(i);
      if (::IntersectRect(&both, &tile, &button)) on = POINT{(both.left + both.right) / 2, (both.top + both.bottom) / 2};
    }
    ASSERT_GE(on.x, 0) << "no own tile lies where the start button comes";
    pointTo(on);
    ASSERT_EQ(hand, cursor()) << "the hand over the tile";
    if (cleared) {
      EndHand();
      m_scene->OnSettlementClosed();
      Advance(200);
      ASSERT_TRUE(start->IsVisible());
      ASSERT_TRUE(m_scene->IsMouseOverEntity(start));
    }
    pointTo(POINT{-50, -50});
    EXPECT_EQ(arrow, cursor()) << "the arrow once the mouse left the table";
    EndHand();
  }
}

// The dice strips are decoded while a throw shows them and let go once no die shows; the next
// hand's throw decodes them again and shows the same dice.
TEST_F(TableInputPicturesTest, TheDiceStripsAreHeldOnlyWhileADieShows) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  // Whether a strip's picture is decoded; asking does not decode it.
  auto decoded = [this](int strip) {
    return ResourceManager::Instance()->IsLoaded(m_scene->Pictures().Id(TPIC_DICE1 + strip));
  };
  // The board's pixels around the dice.
  auto dicePixels = [this] {
    const PlaneData* board = PlaneEntity::GetData(m_scene->Board());
    const RECT r = m_scene->Metrics().GetDiceRect();
    std::vector<uint32_t> pixels;
    for (LONG y = std::max<LONG>(r.top - 60, 0); y < std::min<LONG>(r.bottom + 60, board->height); ++y) {
      for (LONG x = std::max<LONG>(r.left - 60, 0); x < std::min<LONG>(r.right + 60, board->width); ++x) {
        pixels.push_back(board->pixels[static_cast<size_t>(y) * static_cast<size_t>(board->width) + x]);
      }
    }
    return pixels;
  };
  std::vector<uint32_t> firstShown;
  for (int hand = 0; hand < 2; ++hand) {
    SCOPED_TRACE(hand);
    m_info.SetTableStatus(0);
    m_model.RebuildFromGameInfo();
    Advance(40);
    NewHand(Hand(), false, {3, 5, 0, 0});
    Advance(CVariantTableScene::THROW_MS - 200);
    ASSERT_EQ((std::vector<int>{2, 10}), [&] {
      std::vector<int> strips;
      for (const auto& d : m_scene->DiceShown()) strips.push_back(d.strip);
      return strips;
    }());
    m_scene->PaintBoard();
    EXPECT_TRUE(decoded(2));
    EXPECT_TRUE(decoded(10));
    const std::vector<uint32_t> shown = dicePixels();
    if (hand == 0) firstShown = shown;
    EXPECT_EQ(firstShown, shown) << "the dice look the same on every throw";
    Advance(2 * CVariantTableScene::THROW_MS);
    EXPECT_TRUE(m_scene->DiceShown().empty());
    m_scene->PaintBoard();
    for (int strip = 0; strip < TPIC_DICE_STRIPS; ++strip) EXPECT_FALSE(decoded(strip)) << strip;
    EXPECT_NE(firstShown, dicePixels()) << "the dice are gone from the board";
  }
}

TEST_F(TableInputPicturesTest, TheMouseRaisesATile) {
  std::vector<int> dealt = Hand();
  dealt.erase(dealt.begin());
  Deal(dealt, false);
  const int from = CTileTable::FIRST_STANDING;
  const RECT rest = m_scene->OwnTileRect(from);
  ASSERT_LT(rest.left, rest.right);
  // What the window shows just above the resting tile: the table, until the tile is raised.
  auto above = [&] {
    Advance(40);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(platform::CaptureWindow(m_view.Window(), pixels, w, h));
    const int x = (rest.left + rest.right) / 2, y = rest.top - 4;
    return x >= 0 && y >= 0 && x < w && y < h ? pixels[static_cast<size_t>(y) * w + x] : 0u;
  };
  const uint32_t table = above();
  Move(Centre(rest));
  EXPECT_LT(m_scene->OwnTileRect(from).top, rest.top) << "the tile under the mouse stands raised";
  EXPECT_NE(table, above()) << "and the screen shows it raised";
}

// The right button drags an own tile along the hand: where its picture is let go, taken relative
// to the own hand area, gives the place among the records' places (the half of a tile toward the
// drawn place puts it between that tile and the next one toward the drawn place; the right half
// of the drawn tile makes it the drawn tile; a gap or the row's end puts it at the end of the
// row next to the drawn place). The tiles it passes move one place, and a tile that stays in the
// row leaves the drawn tile where it is.
TEST_F(TableInputPicturesTest, ADroppedTileIsInsertedWhereItIsLetGo) {
  enum Where { LOWER_HALF, UPPER_HALF, GAP_BEFORE_DRAWN };
  struct Case {
    const char* what;
    int from;
    int onto;  // the place the drop point is on
    Where where;
    std::vector<int> order;  // the places' former tiles, by place 0-13, after the drop
  } const cases[] = {
      {"onto the half of place 1 away from the drawn tile", 3, 1, UPPER_HALF, {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"onto its own place", 3, 3, LOWER_HALF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"onto the next place's half toward it", 3, 4, LOWER_HALF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"onto the half of place 6 toward the drawn tile", 3, 6, LOWER_HALF, {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"into the gap before the drawn tile", 5, 0, GAP_BEFORE_DRAWN, {0, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"onto the outer half of the drawn tile", 5, 0, LOWER_HALF, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"the drawn tile onto the upper half of place 2", 0, 2, UPPER_HALF, {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHand();
    Deal(Hand(), true);
    int before[CTileTable::HAND_SIZE];
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      ASSERT_TRUE(Own(i)->present && Own(i)->standing) << i;
      before[i] = Own(i)->tileId;
    }
    RECT area{};
    const CTableMetrics& metrics = m_scene->Binder().Metrics();
    ASSERT_TRUE(metrics.GetHandArea(SIDE_OWN, &area));
    const int w = metrics.Metric(METRIC_LARGE_WIDTH);
    // Place 0 stands at the right end of the row and the places count up leftward, so the half
    // toward the drawn tile is the right half.
    const MJTile* onto = Own(c.onto);
    int x = area.left + onto->x + (c.where == LOWER_HALF ? 3 * w / 4 : w / 4);
    if (c.where == GAP_BEFORE_DRAWN) x = area.left + Own(0)->x - 4;
    ASSERT_LT(Own(1)->x + w, Own(0)->x) << "the hand places stand where the metrics put them";
    const int y = area.top + onto->y + metrics.Metric(METRIC_LARGE_HEIGHT) / 2;
    ASSERT_GE(x, area.left);
    ASSERT_LT(x, area.right);
    Move(Centre(m_scene->OwnTileRect(c.from)));
    SendMessageA(m_view.Window(), WM_RBUTTONDOWN, 0, Centre(m_scene->OwnTileRect(c.from)));
    Advance(20);
    ASSERT_EQ(c.from, m_scene->DragIndex());
    Move(MAKELPARAM(x, y));
    SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    Advance(40);
    EXPECT_EQ(-1, m_scene->DragIndex());
    std::vector<int> order;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) {
      const int* was = std::find(std::begin(before), std::end(before), Own(i)->tileId);
      order.push_back(was != std::end(before) ? static_cast<int>(was - before) : -1);
    }
    EXPECT_EQ(c.order, order);
    ExpectControlsOnLiveRows();
    EXPECT_EQ(14, m_scene->TileControls().BoundCount());
  }
  EXPECT_TRUE(m_connection.codes.empty());
}

// The own draw of a flower dims the rest of the hand while the player drags a tile: every dimmed
// tile is drawn anew and the tile controls are bound again, so that the right button's drag,
// which the engine kept on the grabbed tile, goes to whatever tile the mouse then reaches. When
// that is another tile than the one grabbed (here the flower, in the drawn place beside it), the
// drag ends there: the hand stays as it was and the dragged tile's picture is back in its place,
// not left where the mouse let it go.
TEST_F(TableInputPicturesTest, ADragThatReachesAnotherTileEndsWithThePictureBack) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  Advance(3000);  // the sweep that sorts the hand as play starts is over
  int before[CTileTable::HAND_SIZE];
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) before[i] = Own(i)->present ? Own(i)->tileId : -1;
  const int from = CTileTable::FIRST_STANDING;
  const RECT rest = m_scene->OwnTileRect(from);
  ASSERT_LT(rest.left, rest.right);
  Move(Centre(rest));
  SendMessageA(m_view.Window(), WM_RBUTTONDOWN, MK_RBUTTON, Centre(rest));
  Advance(20);
  ASSERT_EQ(from, m_scene->DragIndex());
  const CDragPicture& picture = m_scene->DragPicture();
  ASSERT_TRUE(picture.Active());
  // The drawn place lies beside the grabbed tile, toward the end of the row.
  const int y = (rest.top + rest.bottom) / 2;
  const int x = (rest.left + rest.right) / 2 + 10;
  SendMessageA(m_view.Window(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x, y));
  Advance(70);
  ASSERT_EQ(from, m_scene->DragIndex());
  ASSERT_EQ(x, picture.Centre().x) << "the picture goes with the mouse";
  // The flower comes into the drawn place and dims the rest of the hand.
  AnswerDraw(136, 120);
  ASSERT_EQ(1, m_turn.DrawTileForTurn());
  for (int t = 0; t < 2000 && m_scene->DrawnTileSliding(); t += 10) Advance(10);
  Advance(60);
  ASSERT_TRUE(Own(CTileTable::DRAWN_PLACE)->present);
  ASSERT_EQ(1, Own(from)->attrB) << "the hand is dimmed";
  const RECT flower = m_scene->OwnTileRect(CTileTable::DRAWN_PLACE);
  ASSERT_LT(flower.left, flower.right);
  // The mouse goes on, the button held, onto the flower.
  for (int step = 1; step <= 3; ++step) {
    SendMessageA(m_view.Window(), WM_MOUSEMOVE, MK_RBUTTON,
                 MAKELPARAM((flower.left + flower.right) / 2 + step, (flower.top + flower.bottom) / 2));
    Advance(70);
  }
  EXPECT_EQ(-1, m_scene->DragIndex());
  EXPECT_FALSE(picture.Active());
  ASSERT_NE(nullptr, picture.Picture());
  EXPECT_FALSE(picture.Picture()->IsVisible()) << "the dragged picture is not left where the mouse took it";
  Entity* own = m_scene->Binder().RowEntity(Own(from)->nObject);
  ASSERT_NE(nullptr, own);
  EXPECT_TRUE(own->IsVisible()) << "the tile shows in its place";
  EXPECT_EQ((rest.left + rest.right) / 2, own->GetX());
  EXPECT_EQ((rest.top + rest.bottom) / 2, own->GetY());
  for (int i = 1; i < CTileTable::HAND_SIZE; ++i) EXPECT_EQ(before[i], Own(i)->present ? Own(i)->tileId : -1) << i;
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM((flower.left + flower.right) / 2, (flower.top + flower.bottom) / 2));
  Advance(40);
  for (int i = 1; i < CTileTable::HAND_SIZE; ++i) EXPECT_EQ(before[i], Own(i)->present ? Own(i)->tileId : -1) << i;
  EXPECT_EQ(std::vector<int>{REQ_DRAW}, m_connection.codes);
}

// A left click while the right button drags a tile gives the drag up and discards nothing: the
// click would go to the grabbed tile, whatever the player sees under the mouse. The tile stands
// in its place again, the held right button moves nothing more, and the next click discards as
// ever.
TEST_F(TableInputPicturesTest, ALeftClickDuringARightDragEndsTheDragAndDiscardsNothing) {
  Deal(Hand(), true);
  const std::vector<int> before = OwnTiles();
  const int from = CTileTable::FIRST_STANDING + 4;
  const RECT rest = m_scene->OwnTileRect(from);
  const int restX = (rest.left + rest.right) / 2;
  Grab(from);
  // Over the next tile toward the drawn place, and a left click there.
  const RECT next = m_scene->OwnTileRect(from - 1);
  const int y = (rest.top + rest.bottom) / 2;
  RightMove((next.left + next.right) / 2, y);
  ASSERT_EQ(from, m_scene->DragIndex());
  SendMessageA(m_view.Window(), WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM((next.left + next.right) / 2, y));
  SendMessageA(m_view.Window(), WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM((next.left + next.right) / 2, y));
  Advance(40);
  EXPECT_TRUE(m_connection.codes.empty()) << "no tile was discarded";
  ExpectNoDrag(from, restX);
  EXPECT_EQ(before, OwnTiles());
  // The right button still held goes on and is let go over another tile: nothing moves.
  const RECT far = m_scene->OwnTileRect(from + 3);
  RightMove((far.left + far.right) / 2, y);
  EXPECT_EQ(-1, m_scene->DragIndex());
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM((far.left + far.right) / 2, y));
  Advance(40);
  EXPECT_EQ(before, OwnTiles());
  ExpectIdleMouseMovesNothing();
  // A click without a drag discards the tile it is on.
  const int tile = Own(from)->tileId;
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(from)));
  ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
  EXPECT_EQ(tile, SentTile(0));
  EXPECT_EQ(-1, PlaceOf(tile));
}

// The hand drawn anew under a drag takes the grabbed tile's control away, and no release would
// reach the drag any more; on the plain board the grabbed place shows another tile or a dimmed
// one. Either way the drag ends at once.
TEST_F(TableInputTest, AHandChangedUnderADragEndsIt) { ExpectAHandChangedUnderADragToEndIt(); }
TEST_F(TableInputPicturesTest, AHandChangedUnderADragEndsItWithThePictureBack) { ExpectAHandChangedUnderADragToEndIt(); }

// The table rebuilt under a drag ends it, with the tile pictures and on the plain board.
TEST_F(TableInputTest, ARebuildUnderADragEndsIt) { ExpectARebuildUnderADragToEndIt(); }
TEST_F(TableInputPicturesTest, ARebuildUnderADragEndsItWithThePictureBack) { ExpectARebuildUnderADragToEndIt(); }

// The button let go over the place the dragged tile would go to, after the server listed the
// own tiles anew and before the table drew them: the grabbed place holds another tile now, so
// the drop moves nothing; the tile it would have moved is not the one the player holds.
TEST_F(TableInputPicturesTest, ADropAfterTheHandChangedUnderItMovesNothing) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  const int from = CTileTable::FIRST_STANDING + 1;
  const int grabbed = Own(from)->tileId;
  Grab(from);
  // Over the fifth place after it.
  const POINT onto = OverTheHalfTowardTheDrawnPlace(from + 5);
  RightMove(onto.x, onto.y);
  ASSERT_EQ(from, m_scene->DragIndex());
  testbed::HandRefreshNote note{OWN_USER, 0, StandingReversed()};
  const testbed::BodyData body = note.Write();
  ASSERT_TRUE(m_model.OnHandRefresh(body.data(), body.size()));
  ASSERT_NE(grabbed, Own(from)->tileId) << "the grabbed place holds another tile";
  const std::vector<int> listed = OwnTiles();
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(onto.x, onto.y));
  Advance(20);
  EXPECT_EQ(-1, m_scene->DragIndex());
  EXPECT_FALSE(m_scene->DragPicture().Active());
  EXPECT_EQ(listed, OwnTiles());
}

// The right button held while the mouse leaves the hand or the table ends the drag where the
// dragged picture was last seen in the hand: over its own place nothing moves, over the half of
// another tile the tile goes there. The picture does not jump to where the mouse went.
TEST_F(TableInputPicturesTest, ADragLetGoOutsideTheHandDropsWhereThePictureWasLastInside) {
  enum How { LEFT_THE_TABLE, LET_GO_BESIDE_THE_HAND };
  struct Case {
    const char* what;
    How how;
    int onto;  // the place the picture was last over (the grabbed one: its own place)
  } const cases[] = {
      {"the mouse leaves the table over the tile's own place", LEFT_THE_TABLE, 6},
      {"the mouse leaves the table over another tile", LEFT_THE_TABLE, 3},
      {"let go beside the hand before a frame went by", LET_GO_BESIDE_THE_HAND, 3},
  };
  // The table a little smaller than the screen, so that the pointer can leave it to the right.
  SetWindowPos(m_view.Window(), nullptr, 0, 0, 1000, 740, SWP_NOZORDER | SWP_NOMOVE);
  Advance(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHand();
    std::vector<int> hand = Hand();
    hand.erase(hand.begin());
    Deal(hand, false);
    const int from = 6;
    const std::vector<int> before = OwnTiles();
    const RECT rest = m_scene->OwnTileRect(from);
    const int restX = (rest.left + rest.right) / 2, y = (rest.top + rest.bottom) / 2;
    // The pointer as the display moves it, so that the view's hover timer finds it in or out.
    auto pointTo = [&](POINT p) {
      ::ClientToScreen(m_view.Window(), &p);
      ::SetCursorPos(p.x, p.y);
      Advance(200);
    };
    pointTo(POINT{restX, y});
    Grab(from);
    // Over the half of the target place that faces the place before it toward the drawn place.
    RECT area{};
    const CTableMetrics& metrics = m_scene->Binder().Metrics();
    ASSERT_TRUE(metrics.GetHandArea(SIDE_OWN, &area));
    const int w = metrics.Metric(METRIC_LARGE_WIDTH);
    const int x = c.onto == from ? restX : area.left + Own(c.onto)->x + 3 * w / 4;
    RightMove(x, y);
    ASSERT_EQ(from, m_scene->DragIndex());
    if (c.how == LEFT_THE_TABLE) {
      pointTo(POINT{1010, y});
    } else {
      SendMessageA(m_view.Window(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(5, y));
      SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(5, y));
      Advance(40);
    }
    EXPECT_EQ(-1, m_scene->DragIndex());
    EXPECT_FALSE(m_scene->DragPicture().Active());
    std::vector<int> expected = before;
    if (c.onto != from) {
      // The tile stands after the target place, toward the drawn place; the places between move.
      expected.erase(expected.begin() + from);
      expected.insert(expected.begin() + c.onto, before[from]);
    }
    EXPECT_EQ(expected, OwnTiles());
    if (c.how == LEFT_THE_TABLE) pointTo(POINT{restX, y});
    ExpectIdleMouseMovesNothing();
  }
}

// The own draw of a tile that dims nothing leaves the hand's tiles and their controls as they
// were: a drag under it goes on, and the button let go drops the tile where its picture stands,
// the drawn tile staying in its place.
TEST_F(TableInputPicturesTest, AnOwnDrawUnderADragLeavesItToTheRelease) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  const int from = 3, onto = 7;
  const std::vector<int> before = OwnTiles();
  Grab(from);
  const POINT at = OverTheHalfTowardTheDrawnPlace(onto);
  RightMove(at.x, at.y);
  const int drawn = Id(2, 9, 3);
  AnswerDraw(drawn, 120);
  ASSERT_EQ(1, m_turn.DrawTileForTurn());
  for (int t = 0; t < 2000 && m_scene->DrawnTileSliding(); t += 10) Advance(10);
  Advance(60);
  ASSERT_EQ(drawn, Own(CTileTable::DRAWN_PLACE)->tileId);
  EXPECT_EQ(from, m_scene->DragIndex()) << "the drag goes on";
  EXPECT_TRUE(m_scene->DragPicture().Active());
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  Advance(40);
  EXPECT_EQ(-1, m_scene->DragIndex());
  std::vector<int> expected = before;
  expected[CTileTable::DRAWN_PLACE] = drawn;
  expected.erase(expected.begin() + from);
  expected.insert(expected.begin() + onto - 1, before[from]);
  EXPECT_EQ(expected, OwnTiles());
  ExpectIdleMouseMovesNothing();
}

// The right button's release that reaches another tile's control than the grabbed one (the
// engine's pointer found another tile under it) ends the drag as a release over the grabbed tile
// does: the tile goes where its picture stands. The button let go later finds no drag.
TEST_F(TableInputPicturesTest, AReleaseThatReachesAnotherTileDropsTheDraggedOne) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  const int from = 3, onto = 7;
  const std::vector<int> before = OwnTiles();
  Grab(from);
  const POINT at = OverTheHalfTowardTheDrawnPlace(onto);
  RightMove(at.x, at.y);
  ControlRecord* other = ControlOf(onto);
  ASSERT_NE(nullptr, other);
  ASSERT_NE(ControlOf(from), other);
  ASSERT_NE(0, m_scene->GetInputDispatcher()->PostBinding(other->GetBinding(CTRL_EVENT_RUP)));
  Advance(20);
  EXPECT_EQ(-1, m_scene->DragIndex());
  EXPECT_FALSE(m_scene->DragPicture().Active());
  std::vector<int> expected = before;
  expected.erase(expected.begin() + from);
  expected.insert(expected.begin() + onto - 1, before[from]);
  EXPECT_EQ(expected, OwnTiles());
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  Advance(40);
  EXPECT_EQ(expected, OwnTiles());
  ExpectIdleMouseMovesNothing();
}

TEST_F(TableInputPicturesTest, ControlsGoWithTheirRowsThroughRebuildsNewHandsAndResizes) {
  Deal(Hand(), true);
  ExpectControlsOnLiveRows();
  EXPECT_EQ(14, m_scene->TileControls().BoundCount());
  // Another hand with fewer own tiles: the controls of the places that emptied come back.
  EndHand();
  ExpectControlsOnLiveRows();
  std::vector<int> short13 = Hand();
  short13.erase(short13.begin());
  Deal(short13, false);
  ExpectControlsOnLiveRows();
  EXPECT_EQ(13, m_scene->TileControls().BoundCount());
  // A new size lays every tile out anew: each row is let go and bound again.
  SetWindowPos(m_view.Window(), nullptr, 0, 0, 1000, 740, SWP_NOZORDER | SWP_NOMOVE);
  Advance(100);
  ExpectControlsOnLiveRows();
  EXPECT_EQ(13, m_scene->TileControls().BoundCount());
}

TEST_F(TableInputPicturesTest, WithEveryControlTakenATileIsDrawnButNotClickableUntilOneIsFree) {
  // Someone holds all 31 controls.
  CTileControlPool& pool = m_scene->TileControls();
  std::vector<TileEntityRow> held(CTileControlPool::CONTROLS);
  for (int i = 0; i < CTileControlPool::CONTROLS; ++i) {
    held[i].entity = m_scene->CreatePlane(2, -100, -100, 10, 10, 0, "held");
    const int c = pool.AllocControl();
    EXPECT_EQ(i + 1, c) << "the first free control is handed out";
    ASSERT_TRUE(pool.Attach(c, held[i]));
    EXPECT_EQ(c, held[i].control);
  }
  m_logs.clear();
  EXPECT_EQ(0, pool.AllocControl());
  EXPECT_TRUE(Logged("控件请求错误，已无空闲实体!"));
  Deal(Hand(), true);
  const int place = PlaceOf(Id(0, 5, 0));
  const MJTile* t = Own(place);
  ASSERT_NE(0, t->nObject);
  EXPECT_TRUE(static_cast<Entity*>(m_scene->Binder().Table().Row(t->nObject).entity)->IsVisible())
      << "the tile is drawn";
  EXPECT_EQ(0, m_scene->Binder().Table().Row(t->nObject).control);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(place)));
  EXPECT_TRUE(m_connection.codes.empty()) << "a tile without a control cannot be clicked";
  // Released controls go back to the pool and are handed out again, lowest first.
  pool.Release(held[6]);
  EXPECT_EQ(0, held[6].control);
  EXPECT_EQ(nullptr, pool.Record(7)->entity);
  EXPECT_EQ(7, pool.AllocControl());
  for (TileEntityRow& row : held) pool.Release(row);
  EXPECT_EQ(0, pool.BoundCount());
  // The next build gives every own tile a control.
  m_scene->MarkStale();
  Advance(40);
  EXPECT_EQ(14, pool.BoundCount());
  ExpectControlsOnLiveRows();
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(place)));
  ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
  EXPECT_EQ(Id(0, 5, 0), SentTile(0));
}

TEST_F(TableInputTest, BindingATileControlWithoutARowOrControlIsRefused) {
  CTileControlPool& pool = m_scene->TileControls();
  m_logs.clear();
  pool.BindTileControl(nullptr, TileBindingState{});
  EXPECT_TRUE(Logged("麻将牌控件设置错误，一个为空的麻将结构!"));
  TileEntityRow unbound;
  pool.BindTileControl(&unbound, TileBindingState{});
  EXPECT_TRUE(Logged("麻将牌控件设置错误，麻将控件未绑定!"));
  EXPECT_EQ(0, pool.BoundCount());
}

TEST_F(TableInputPicturesTest, AClaimButtonIsActiveOnlyWhileItsClaimIsOffered) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  ControlRecord* pass = m_scene->ClaimButton(CLAIM_PASS);
  ControlRecord* peng = m_scene->ClaimButton(CLAIM_PENG);
  ASSERT_NE(nullptr, pass);
  ASSERT_NE(nullptr, peng);
  auto expectIdle = [&](ControlRecord* c) {
    EXPECT_DOUBLE_EQ(0.3, c->entity->GetAlpha());
    EXPECT_EQ(0xFF00FFu, PictureEntity::GetBackColor(c->entity));
    for (uint32_t slot : {2u, 3u, 4u, 5u, 8u}) EXPECT_EQ(0u, SlotCode(c, slot)) << slot;
  };
  auto expectActive = [&](ControlRecord* c) {
    EXPECT_DOUBLE_EQ(0.8, c->entity->GetAlpha());
    EXPECT_EQ(255u, PictureEntity::GetBackColor(c->entity));
    EXPECT_EQ(CTileControlPool::CMD_BUTTON_ENTER, SlotCode(c, CTRL_EVENT_ENTER));
    for (uint32_t slot : {3u, 4u, 5u, 8u}) EXPECT_EQ(CORE_COMMAND_BASE + slot, SlotCode(c, slot)) << slot;
  };
  expectIdle(pass);
  expectIdle(peng);
  EXPECT_EQ(CTableBars::CMD_PASS, SlotCode(pass, CTRL_EVENT_DEFERRED_CLICK));
  testbed::TileDiscardedNote n;
  n.chair = 2;
  n.tile = Id(1, 1, 2);
  n.words = {MJOP_PENG | MJOP_PASS, 0, 0, 0};
  testbed::BodyData note = n.Write();
  ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  Advance(40);
  expectActive(pass);
  expectActive(peng);
  expectIdle(m_scene->ClaimButton(CLAIM_GANG));
  // A click on an idle button sends nothing.
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, MAKELPARAM(m_scene->ClaimButton(CLAIM_GANG)->entity->GetX(),
                                                  m_scene->ClaimButton(CLAIM_GANG)->entity->GetY()));
  EXPECT_TRUE(m_connection.codes.empty());
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->ClaimButtonRect(CLAIM_PASS)));
  EXPECT_EQ(std::vector<int>{REQ_PASS}, m_connection.codes);
  Advance(40);
  expectIdle(pass);
  expectIdle(peng);
  EXPECT_EQ(CTableBars::CMD_PASS, SlotCode(pass, CTRL_EVENT_DEFERRED_CLICK)) << "the button keeps its code";
}

// The player sees one row of claim buttons: the table's own claim controls stand in the
// operation bar, in its order (pass, hu, gang, peng, chi), while a hand is played, and go with
// it; a rule set without chi leaves the chi button out.
TEST_F(TableInputPicturesTest, TheClaimButtonsStandInTheOperationBarWhileAHandIsPlayed) {
  bool fifth = true;
  CTableBars::Hooks bars;
  bars.fifthBarButton = [&fifth] { return fifth; };
  m_scene->SetBarHooks(bars);
  BUTTONFRAME* bar = m_scene->Bars().OperationBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_FALSE(bar->IsVisible());
  Deal(Hand(), false);
  EXPECT_TRUE(bar->IsVisible());
  const struct {
    int type;
    uint32_t code;
  } order[5] = {{CLAIM_PASS, CTableBars::CMD_PASS}, {CLAIM_HU, CTableBars::CMD_HU}, {CLAIM_GANG, CTableBars::CMD_GANG},
                {CLAIM_PENG, CTableBars::CMD_PENG}, {CLAIM_CHI, CTableBars::CMD_CHI}};
  const Entity* anchor = bar->GetAnchor();
  ASSERT_NE(nullptr, anchor);
  int lastX = -1;
  for (int slot = 0; slot < 5; ++slot) {
    SCOPED_TRACE(slot);
    ControlRecord* claim = m_scene->ClaimButton(order[slot].type);
    ASSERT_NE(nullptr, claim);
    EXPECT_EQ(claim, bar->GetButton(static_cast<uint32_t>(slot)));
    EXPECT_EQ(claim, m_scene->Bars().ActionButton(order[slot].code));
    EXPECT_TRUE(claim->entity->IsVisible());
    // Inside the bar, left to right in its order.
    EXPECT_EQ(anchor->GetY(), claim->entity->GetY());
    EXPECT_GT(claim->entity->GetX(), anchor->GetX() - anchor->GetWidth() / 2);
    EXPECT_LT(claim->entity->GetX(), anchor->GetX() + anchor->GetWidth() / 2);
    EXPECT_GT(claim->entity->GetX(), lastX);
    lastX = claim->entity->GetX();
  }
  // Without chi in the rules the bar holds four and the chi button stays away.
  fifth = false;
  m_scene->Bars().Layout(m_scene->Binder().Metrics());
  Advance(40);
  EXPECT_EQ(4, bar->GetSlotCount());
  EXPECT_FALSE(m_scene->ClaimButton(CLAIM_CHI)->entity->IsVisible());
  EXPECT_TRUE(m_scene->ClaimButton(CLAIM_PASS)->entity->IsVisible());
  fifth = true;
  m_scene->Bars().Layout(m_scene->Binder().Metrics());
  Advance(40);
  EXPECT_EQ(m_scene->ClaimButton(CLAIM_CHI), bar->GetButton(4));
  EXPECT_TRUE(m_scene->ClaimButton(CLAIM_CHI)->entity->IsVisible());
  Capture("claim-buttons-in-the-bar");
  // The hand ends: the bar and its buttons go.
  EndHand();
  EXPECT_FALSE(bar->IsVisible());
  for (const auto& o : order) EXPECT_FALSE(m_scene->ClaimButton(o.type)->entity->IsVisible()) << o.code;
}

TEST_F(TableInputPicturesTest, AnOnlookersTilesLightUpButDoNothing) {
  m_lookOn = true;
  Deal(Hand(), true);
  const int place = CTileTable::FIRST_STANDING;
  ControlRecord* c = ControlOf(place);
  ASSERT_NE(nullptr, c);
  const CTileControlPool::SlotCodes looking = {CTileControlPool::CMD_LOOK_ENTER, CTileControlPool::CMD_LOOK_LEAVE, 0, 0, 0, 0};
  for (size_t i = 0; i < CTileControlPool::SLOTS.size(); ++i)
    EXPECT_EQ(looking[i], SlotCode(c, CTileControlPool::SLOTS[i])) << CTileControlPool::SLOTS[i];
  const RECT r = m_scene->OwnTileRect(place);
  Move(Centre(r));
  EXPECT_DOUBLE_EQ(0.8, c->entity->GetAlpha());
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(r));
  SendMessageA(m_view.Window(), WM_RBUTTONDOWN, 0, Centre(r));
  SendMessageA(m_view.Window(), WM_RBUTTONUP, 0, Centre(r));
  Advance(40);
  EXPECT_EQ(-1, m_scene->DragIndex());
  EXPECT_TRUE(m_connection.codes.empty());
  Move(MAKELPARAM(600, 300));
  EXPECT_DOUBLE_EQ(1.0, c->entity->GetAlpha());
}

TEST_F(TableInputPicturesTest, AChiIsPickedByClickingTwoTilesThroughTheirControls) {
  // 3, 4, 6 and 7 of characters: a discarded 5 makes runs with 3-4, 4-6 and 6-7.
  const std::vector<int> hand = {Id(0, 3, 0), Id(0, 4, 0), Id(0, 6, 0), Id(0, 7, 0), Id(1, 1, 0),
                                 Id(1, 2, 0), Id(1, 3, 0), Id(1, 7, 0), Id(1, 8, 0), Id(2, 2, 0),
                                 Id(2, 3, 0), Id(2, 7, 0), Id(2, 8, 0)};
  Deal(hand, false);
  testbed::TileDiscardedNote n;
  n.chair = 1;
  n.tile = Id(0, 5, 1);
  n.words = {MJOP_CHI | MJOP_PASS, 0, 0, 0};
  testbed::BodyData note = n.Write();
  ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  Advance(40);
  ASSERT_EQ(OWN_CLOCK_POSITION, m_model.Clock().pointTo);
  // No drawn tile and no claim open yet: a click on a tile does nothing.
  EXPECT_EQ(0u, SlotCode(ControlOf(PlaceOf(Id(0, 6, 0))), CTRL_EVENT_CLICK));
  const RECT chi = m_scene->ClaimButtonRect(CLAIM_CHI);
  ASSERT_LT(chi.left, chi.right);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(chi));
  ASSERT_EQ(std::vector<int>{REQ_CHI_CLAIM}, m_connection.codes);
  ASSERT_EQ(PENDING_CHI, m_model.Clock().pendingClaim);
  // The open chi turns every tile's click into the pick.
  for (int id : {Id(0, 3, 0), Id(0, 6, 0), Id(2, 8, 0)})
    EXPECT_EQ(CTileControlPool::CMD_PICK_CHI, SlotCode(ControlOf(PlaceOf(id)), CTRL_EVENT_CLICK)) << id;
  // A tile that makes no run is dimmed and cannot be picked; a listed one is raised by a click.
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(PlaceOf(Id(2, 8, 0)))));
  EXPECT_EQ(0, Own(PlaceOf(Id(2, 8, 0)))->attrA);
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(PlaceOf(Id(0, 6, 0)))));
  EXPECT_EQ(1, Own(PlaceOf(Id(0, 6, 0)))->attrA);
  EXPECT_EQ(1u, m_connection.codes.size());
  ExpectControlsOnLiveRows();
  Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(PlaceOf(Id(0, 7, 0)))));
  ASSERT_EQ((std::vector<int>{REQ_CHI_CLAIM, REQ_CHI_MELD}), m_connection.codes);
  Advance(40);
  EXPECT_EQ(PENDING_NONE, m_model.Clock().pendingClaim);
  ExpectControlsOnLiveRows();
}

// The hand start as engine commands on the stopped clock: the dice (one throw or two), then the
// deal side by side from the banker 500 ms apart, the flowers of the sides that hold them 300 ms
// apart, and play. A wait is measured from the first engine step after it was started, so each
// command comes at its time or within a frame or two after it.
TEST_F(TableInputTest, TheHandStartDealsSideBySideRevealsFlowersAndStartsPlay) {
  struct Reveal {
    int side;
    DWORD ms;  // after the deal is over
  };
  struct Case {
    std::array<int, 4> dice;
    int banker;                          // chair
    std::array<std::vector<int>, 4> flowers;  // by chair
    DWORD diceMin, diceMax;              // the deal's start after the new hand
    std::vector<int> dealt;              // sides, 500 ms apart from the deal's start
    std::vector<Reveal> reveals;
    DWORD play;                          // after the deal is over
  };
  constexpr DWORD SLACK = 100;
  const Case cases[] = {
      // One throw; the own chair deals first; nobody holds a flower: play 300 ms after the deal.
      {{3, 5, 0, 0}, 0, {}, 1500, 1800, {3, 0, 1, 2}, {}, 300},
      // Two throws; the banker sits opposite (chair 2, side 1) with three flowers.
      {{3, 5, 2, 6}, 2, {{{}, {}, {136, 137, 138}, {}}}, 3050, 3450, {1, 2, 3, 0}, {{1, 0}}, 600},
      // No dice: the deal starts at once; flowers on the banker's and the own side, the banker's first.
      {{0, 0, 0, 0}, 2, {{{140}, {}, {139}, {}}}, 0, SLACK, {1, 2, 3, 0}, {{1, 0}, {3, 300}}, 900},
  };
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.dice));
    NewHand(hand, false, c.dice, c.banker, c.flowers);
    const DWORD start = GetTickCount() - 60;
    ASSERT_TRUE(m_scene->HandStartRunning());
    for (int side = 0; side < 4; ++side) EXPECT_FALSE(m_scene->IsHandShown(side)) << "no hand before the deal";
    PlayHandStart();
    const RecordingScene::Step* deal = m_rec->Find(CVariantTableScene::CMD_DEAL);
    ASSERT_NE(deal, nullptr);
    EXPECT_GE(deal->at - start, c.diceMin);
    EXPECT_LT(deal->at - start, c.diceMax);
    std::vector<int> dealt;
    for (const auto& step : m_rec->steps) {
      if (step.code != CVariantTableScene::CMD_SIDE_DEALT) continue;
      const DWORD due = 500 * static_cast<DWORD>(dealt.size());
      EXPECT_GE(step.at - deal->at, due) << "side " << step.side;
      EXPECT_LT(step.at - deal->at, due + SLACK) << "side " << step.side;
      dealt.push_back(step.side);
    }
    EXPECT_EQ(c.dealt, dealt);
    const RecordingScene::Step* over = m_rec->Find(CVariantTableScene::CMD_DEAL_OVER);
    ASSERT_NE(over, nullptr);
    EXPECT_GE(over->at - deal->at, 2000u);
    EXPECT_LT(over->at - deal->at, 2000u + SLACK);
    std::vector<int> revealed;
    for (const auto& step : m_rec->steps) {
      if (step.code != CVariantTableScene::CMD_FLOWERS_REVEALED) continue;
      const size_t k = revealed.size();
      revealed.push_back(step.side);
      if (k >= c.reveals.size()) continue;
      EXPECT_GE(step.at - over->at, c.reveals[k].ms);
      EXPECT_LT(step.at - over->at, c.reveals[k].ms + SLACK);
    }
    std::vector<int> expected;
    for (const Reveal& r : c.reveals) expected.push_back(r.side);
    EXPECT_EQ(expected, revealed);
    const RecordingScene::Step* play = m_rec->Find(CVariantTableScene::CMD_PLAY);
    ASSERT_NE(play, nullptr);
    EXPECT_GE(play->at - over->at, c.play);
    EXPECT_LT(play->at - over->at, c.play + SLACK);
    for (int side = 0; side < 4; ++side) {
      EXPECT_TRUE(m_scene->IsHandShown(side));
      EXPECT_TRUE(m_scene->AreFlowersShown(side));
    }
    // Play runs: the clock points at the chair in turn (chair 1, side 0) with the claim time.
    EXPECT_EQ(0, m_model.Clock().pointTo);
    EXPECT_EQ(10, m_model.Clock().remainingSeconds);
    m_info.SetTableStatus(0);
    m_model.RebuildFromGameInfo();
    Advance(40);
  }
}

// While the hand start runs only the sides dealt so far have pictures; the start ends in play
// with the own hand sorted and the own turn's offers made.
TEST_F(TableInputTest, ANewHandShowsOnlyWhatWasDealtAndEndsInPlayWithTheHandSorted) {
  // Dealt out of order, the drawn tile first.
  std::vector<int> own = {Id(2, 7, 0), Id(0, 8, 0), Id(1, 1, 0), Id(0, 2, 0), Id(2, 2, 0), Id(0, 5, 0), Id(1, 5, 0),
                          Id(0, 3, 0), Id(1, 1, 1), Id(0, 7, 0), Id(2, 3, 0), Id(0, 4, 0), Id(0, 6, 0), Id(1, 9, 0)};
  NewHand(own, true, {3, 5, 0, 0});
  auto ownPictures = [this] {
    int n = 0;
    for (int i = 0; i < CTileTable::HAND_SIZE; ++i) n += Own(i)->present && Own(i)->nObject != 0 ? 1 : 0;
    return n;
  };
  Advance(1000);  // the dice roll
  EXPECT_EQ(0, ownPictures());
  EXPECT_TRUE(m_scene->OwnTileRect(1).right == 0) << "no own tile to click yet";
  while (m_rec->Find(CVariantTableScene::CMD_SIDE_DEALT) == nullptr) Advance(10);
  Advance(60);
  // The own side (the banker's) is dealt first; the others wait for their turn.
  EXPECT_TRUE(m_scene->IsHandShown(SIDE_OWN));
  EXPECT_FALSE(m_scene->IsHandShown(SIDE_TOP));
  if (m_scene->Pictures().Loaded()) {
    EXPECT_EQ(14, ownPictures());
  }
  EXPECT_FALSE(m_turn.IsButtonActive(CLAIM_HU)) << "no offer before play";
  PlayHandStart();
  EXPECT_EQ(6, m_model.Clock().pointTo);
  EXPECT_EQ(15, m_model.Clock().remainingSeconds);
  Advance(2000);  // the sort's sweep
  std::vector<int> codes;
  for (int i = CTileTable::FIRST_STANDING; i <= CTileTable::LAST_STANDING; ++i)
    if (Own(i)->present && Own(i)->meldKind == 0) codes.push_back(GetTileSortCode(Own(i)->tileId, -1, 1, m_model.GetRuleFlags()));
  ASSERT_EQ(13u, codes.size());
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()) || std::is_sorted(codes.rbegin(), codes.rend()));
  EXPECT_EQ(Id(2, 7, 0), Own(CTileTable::DRAWN_PLACE)->tileId) << "the drawn tile stays apart";
}

// A notification that comes while the hand start still runs (a fast server's first discard)
// finds play started and the whole table shown; it is applied once, and the steps of the start
// still on their way change nothing after it.
TEST_F(TableInputTest, ANotificationDuringTheHandStartIsAppliedOnceAfterPlayStarts) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  NewHand(hand, false, {3, 5, 2, 6});
  Advance(500);
  ASSERT_TRUE(m_scene->HandStartRunning());
  // Chair 1 (side 0) holds the turn and discards.
  testbed::TileDiscardedNote n;
  n.chair = 1;
  n.tile = Id(2, 9, 3);
  n.words = {MJOP_PASS, 0, 0, 0};
  testbed::BodyData note = n.Write();
  ASSERT_TRUE(m_model.OnTileDiscarded(note.data(), note.size()));
  EXPECT_FALSE(m_scene->HandStartRunning());
  for (int side = 0; side < 4; ++side) EXPECT_TRUE(m_scene->IsHandShown(side));
  const MJTile* played = m_model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, 0, 0);
  EXPECT_TRUE(played->present);
  EXPECT_EQ(Id(2, 9, 3), played->tileId);
  // The turn passed to the own side with the claim time, and stays there: no late start of
  // play puts the clock back on the chair that discarded.
  EXPECT_EQ(6, m_model.Clock().pointTo);
  Advance(6000);
  EXPECT_EQ(6, m_model.Clock().pointTo);
  EXPECT_EQ(0, m_model.Tiles().RiverCount(0));
  EXPECT_EQ(nullptr, m_rec->Find(CVariantTableScene::CMD_PLAY)) << "no step of the finished start acts";
  EXPECT_TRUE(played->present);
}

// A resync while the hand start runs: the table as the game description has it, all of it shown,
// played from the description's clock; the start's later steps change nothing.
TEST_F(TableInputTest, AResyncDuringTheHandStartShowsTheWholeTable) {
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  NewHand(hand, false, {3, 5, 0, 0});
  Advance(2200);  // the deal has begun
  ASSERT_TRUE(m_scene->HandStartRunning());
  m_model.RebuildFromGameInfo();
  EXPECT_FALSE(m_scene->HandStartRunning());
  for (int side = 0; side < 4; ++side) {
    EXPECT_TRUE(m_scene->IsHandShown(side));
    EXPECT_TRUE(m_scene->AreFlowersShown(side));
  }
  EXPECT_EQ(0, m_model.Clock().pointTo) << "chair 1 (side 0) is in turn";
  EXPECT_EQ(10, m_model.Clock().remainingSeconds);
  m_rec->steps.clear();
  Advance(4000);
  EXPECT_EQ(nullptr, m_rec->Find(CVariantTableScene::CMD_FLOWERS_REVEALED));
  EXPECT_EQ(nullptr, m_rec->Find(CVariantTableScene::CMD_PLAY));
}

// A resync in the middle of play: the clock points at the chair the description has in turn,
// with that turn's time, not at the own side with none.
TEST_F(TableInputTest, AResyncDuringPlayRunsTheClockFromTheDescription) {
  struct Case {
    const char* what;
    bool ownTurn;
    int pointTo, seconds;
  };
  const Case cases[] = {
      {"chair 1 (side 0) to draw", false, 0, 10},
      {"the own chair holding its drawn tile", true, OWN_CLOCK_POSITION, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> hand = Hand();
    if (!c.ownTurn) hand.erase(hand.begin());
    Deal(hand, c.ownTurn);
    ASSERT_FALSE(m_scene->HandStartRunning());
    m_model.Clock().pointTo = 2;
    m_model.Clock().remainingSeconds = 0;
    m_model.RebuildFromGameInfo();
    EXPECT_EQ(c.pointTo, m_model.Clock().pointTo);
    EXPECT_EQ(c.seconds, m_model.Clock().remainingSeconds);
    EXPECT_EQ(1, m_model.Clock().turnActive);
  }
}

// The own draw of a joker marks it for a second, as a joker replacement tile is marked.
TEST_F(TableInputTest, AnOwnDrawOfAJokerShowsTheMarkForASecond) {
  m_joker1 = Id(2, 5, 0);
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  std::vector<BYTE> record(32, 0);
  const int words[4] = {0, Id(2, 5, 3), 120, 0};
  std::memcpy(record.data(), words, sizeof words);
  m_connection.replies[REQ_DRAW] = record;
  ASSERT_EQ(1, m_turn.DrawTileForTurn());
  EXPECT_EQ(Id(2, 5, 3), Own(CTileTable::DRAWN_PLACE)->tileId);
  EXPECT_TRUE(m_scene->JokerMarkShown());
  Advance(1300);
  EXPECT_FALSE(m_scene->JokerMarkShown());
}

// The table closes in the middle of the hand start: the commands on their way go with the
// scene's world (the sanitizer run checks that none is left behind).
TEST_F(TableInputTest, TheTableClosesInTheMiddleOfTheHandStart) {
  NewHand(Hand(), true, {3, 5, 2, 6});
  Advance(3500);  // the deal has begun
  ASSERT_TRUE(m_scene->HandStartRunning());
  DestroyWindow(m_view.Window());
  EXPECT_FALSE(m_scene->HandStartRunning());
  for (int side = 0; side < 4; ++side) EXPECT_TRUE(m_scene->IsHandShown(side));
}

// The replacement tile of an own flower replacement or concealed gang comes into the drawn place
// 200 ms after the request was accepted, from the draw record of the reply (its tile, its wall
// place, the win flag), whatever the gang's request body held; a joker shows its mark for a
// second; a click before the tile came takes it in at once.
TEST_F(TableInputTest, AReplacementTileComesLaterFromTheDrawRecord) {
  m_joker1 = Id(2, 5, 0);
  const int wallPlace = 135;
  struct Case {
    const char* what;
    bool gang;
    int tile;
    int flags;
    bool clickFirst;
    bool joker;
  };
  const Case cases[] = {
      {"flower, may win", false, Id(1, 6, 2), 8, false, false},
      {"flower, a joker", false, Id(2, 5, 1), 0, false, true},
      {"gang", true, Id(1, 7, 3), 0, false, false},
      {"gang, a joker that may win", true, Id(2, 5, 2), 8, false, true},
      {"flower, clicked before it came", false, Id(1, 6, 2), 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> own = {c.gang ? Id(0, 1, 3) : 136, Id(0, 1, 0), Id(0, 1, 1), Id(0, 1, 2), Id(0, 2, 0),
                            Id(0, 3, 0), Id(0, 4, 0), Id(0, 5, 0), Id(0, 6, 0), Id(0, 7, 0), Id(0, 8, 0),
                            Id(1, 2, 0), Id(1, 3, 0), Id(1, 4, 0)};
    Deal(own, true);
    std::vector<BYTE> record(32, 0);
    const int words[4] = {0, c.tile, wallPlace, c.flags};
    std::memcpy(record.data(), words, sizeof words);
    m_connection.replies[c.gang ? REQ_GANG_CONCEALED : REQ_FLOWER_REPLACE] = record;
    MJTile* wall = m_model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, wallPlace);
    ASSERT_TRUE(wall->present);
    JustAfterClockTick();
    ASSERT_EQ(1, c.gang ? m_turn.DoConcealedGang(Id(0, 1, 0)) : m_turn.DoFlowerReplace(CTileTable::DRAWN_PLACE));
    // On its way: the drawn place is empty and the tile still in the wall.
    EXPECT_TRUE(m_scene->ReplacementPending());
    EXPECT_FALSE(Own(CTileTable::DRAWN_PLACE)->present);
    EXPECT_TRUE(wall->present);
    if (c.clickFirst) {
      Press(WM_LBUTTONDOWN, WM_LBUTTONUP, MAKELPARAM(1, 1));
    } else {
      Advance(100);
      EXPECT_FALSE(Own(CTileTable::DRAWN_PLACE)->present) << "not before 200 ms";
      Advance(300);  // the wait is measured in engine steps: it ends within a few frames after 200 ms
    }
    EXPECT_FALSE(m_scene->ReplacementPending());
    EXPECT_TRUE(Own(CTileTable::DRAWN_PLACE)->present);
    EXPECT_EQ(c.tile, Own(CTileTable::DRAWN_PLACE)->tileId);
    EXPECT_FALSE(wall->present);
    EXPECT_EQ(c.flags != 0, m_turn.IsButtonActive(CLAIM_HU)) << "the win flag of the draw record";
    EXPECT_EQ(c.joker, m_scene->JokerMarkShown());
    EXPECT_EQ(c.joker ? 1 : 0, Own(CTileTable::DRAWN_PLACE)->jokerMark);
    Advance(1100);
    EXPECT_FALSE(m_scene->JokerMarkShown()) << "the mark goes after a second";
    EXPECT_EQ(c.tile, Own(CTileTable::DRAWN_PLACE)->tileId);
    m_info.SetTableStatus(0);
    m_model.RebuildFromGameInfo();
    Advance(40);
  }
}

// The own draw's tile slides into the drawn place on the engine's clock: its picture starts a
// little above and left of the place and comes down to it step by step, the place itself staying
// free (no picture, no control) until it is there. Then the place shows the tile, which can be
// discarded; a joker comes with the joker mark, which stays for a second once it arrived.
TEST_F(TableInputPicturesTest, TheOwnDrawnTileSlidesIntoItsPlace) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  m_joker1 = Id(2, 5, 0);
  const int wallPlace = 120;
  struct Case {
    const char* what;
    int tile;
    bool joker;
  } cases[] = {
      {"a plain tile", Id(1, 6, 2), false},
      {"a joker", Id(2, 5, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHand();
    std::vector<int> hand = Hand();
    hand.erase(hand.begin());
    Deal(hand, false);
    Advance(3000);  // the sweep that sorts the hand as play starts is over
    AnswerDraw(c.tile, wallPlace);
    const int bound = m_scene->TileControls().BoundCount();
    JustAfterClockTick();
    ASSERT_EQ(1, m_turn.DrawTileForTurn());
    m_connection.codes.clear();
    m_connection.bodies.clear();
    Entity* slide = m_scene->SlidingTile();
    ASSERT_NE(slide, nullptr);
    ASSERT_TRUE(m_scene->DrawnTileSliding());
    EXPECT_TRUE(slide->IsVisible());
    EXPECT_TRUE(Own(CTileTable::DRAWN_PLACE)->present);
    EXPECT_EQ(c.tile, Own(CTileTable::DRAWN_PLACE)->tileId);
    EXPECT_FALSE(m_model.Tiles().GetTileRecord(MJ_ZONE_WALL, 0, wallPlace)->present);
    const PictureState* picture = PictureEntity::GetState(slide);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(m_scene->Pictures().Id(c.joker ? TPIC_JOKER : TPIC_LARGE), static_cast<uint32_t>(picture->resourceId));
    EXPECT_EQ(c.joker ? 0 : GetFaceIndex(c.tile) * 54, picture->sourceX);
    const POINT start{slide->GetX(), slide->GetY()};
    Advance(10);
    ASSERT_TRUE(m_scene->DrawnTileSliding()) << "the slide takes more than a step";
    EXPECT_EQ(0, Own(CTileTable::DRAWN_PLACE)->nObject) << "the place stays free while the tile comes";
    EXPECT_EQ(bound, m_scene->TileControls().BoundCount());
    POINT last{slide->GetX(), slide->GetY()};
    int moves = last.x != start.x || last.y != start.y ? 1 : 0;
    for (int t = 0; t < 2000 && m_scene->DrawnTileSliding(); t += 10) {
      Advance(10);
      if (!m_scene->DrawnTileSliding()) break;
      const POINT now{slide->GetX(), slide->GetY()};
      EXPECT_GE(now.x, last.x);
      EXPECT_GE(now.y, last.y);
      EXPECT_LE(now.x - last.x, CVariantTableScene::SLIDE_SPEED);
      moves += now.x != last.x || now.y != last.y ? 1 : 0;
      last = now;
    }
    ASSERT_FALSE(m_scene->DrawnTileSliding());
    EXPECT_GE(moves, 2) << "the tile slides, it does not jump";
    EXPECT_FALSE(slide->IsVisible());
    EXPECT_EQ(c.joker, m_scene->JokerMarkShown());
    Advance(40);
    Entity* placed = m_scene->Binder().RowEntity(Own(CTileTable::DRAWN_PLACE)->nObject);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->IsVisible());
    EXPECT_EQ(start.x + CVariantTableScene::SLIDE_FROM, placed->GetX()) << "the slide ends on the place";
    EXPECT_EQ(start.y + CVariantTableScene::SLIDE_FROM, placed->GetY());
    EXPECT_EQ(bound + 1, m_scene->TileControls().BoundCount());
    ExpectControlsOnLiveRows();
    Advance(1100);
    EXPECT_FALSE(m_scene->JokerMarkShown());
    EXPECT_EQ(c.joker ? 1 : 0, m_rec->Count(CVariantTableScene::CMD_JOKER_MARK_END)) << "one mark, once";
    // The drawn tile is the player's to discard.
    Press(WM_LBUTTONDOWN, WM_LBUTTONUP, Centre(m_scene->OwnTileRect(CTileTable::DRAWN_PLACE)));
    ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
    EXPECT_EQ(c.tile, SentTile(0));
  }
}

// The own accepted discard: the tile's face stands where the tile stood in the hand, above the
// hand, until the next engine command lays it on the table, where it is heard once from the
// player's own folder. The server's echo of the discard changes nothing and says nothing; a
// refused discard leaves the tile in the hand, unheard.
TEST_F(TableInputPicturesTest, TheOwnDiscardLeavesItsPlaceAndIsVoicedOnceOnTheTable) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  struct Case {
    const char* what;
    int tile;
    std::string voice;
  } const cases[] = {
      {"a tile of the hand", Id(0, 5, 0), "sound\\03\\5.wav"},
      {"the drawn tile", Id(1, 9, 0), "sound\\03\\19.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHand();
    Deal(Hand(), true);
    Advance(3000);  // the sweep that sorts the hand as play starts is over
    const int place = PlaceOf(c.tile);
    ASSERT_GE(place, 0);
    Entity* standing = m_scene->Binder().RowEntity(Own(place)->nObject);
    ASSERT_NE(nullptr, standing);
    const POINT at{standing->GetX(), standing->GetY()};
    m_voices.clear();
    m_rec->steps.clear();
    ASSERT_EQ(1, m_turn.DoDiscard(place));
    Entity* moving = m_scene->SlidingTile();
    ASSERT_NE(nullptr, moving);
    EXPECT_TRUE(m_scene->OwnDiscardMoving());
    EXPECT_TRUE(moving->IsVisible());
    EXPECT_FALSE(standing->IsVisible()) << "the tile's own picture goes as it leaves";
    EXPECT_EQ(at.x, moving->GetX());
    EXPECT_EQ(at.y, moving->GetY());
    EXPECT_EQ(CVariantTableScene::DISCARD_LEVEL, moving->GetLevel());
    const PictureState* picture = PictureEntity::GetState(moving);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(m_scene->Pictures().Id(TPIC_LARGE), static_cast<uint32_t>(picture->resourceId));
    EXPECT_EQ(GetFaceIndex(c.tile) * 54, picture->sourceX);
    EXPECT_TRUE(m_voices.empty()) << "heard once it lies on the table";
    Advance(20);
    EXPECT_EQ(1, m_rec->Count(CVariantTableScene::CMD_OWN_DISCARD_SHOWN));
    EXPECT_FALSE(m_scene->OwnDiscardMoving());
    EXPECT_FALSE(moving->IsVisible());
    EXPECT_EQ(std::vector<std::string>{c.voice}, m_voices);
    EXPECT_EQ(c.tile, m_model.Tiles().GetTileRecord(MJ_ZONE_PLAYED, SIDE_OWN, 0)->tileId);
    // The server tells everybody of the discard, the player too.
    Discard(0, c.tile);
    Advance(40);
    EXPECT_EQ(std::vector<std::string>{c.voice}, m_voices) << "the echo is not heard again";
  }
  // A refused discard keeps the tile where it is: nothing moves and nothing is heard.
  EndHand();
  Deal(Hand(), true);
  Advance(3000);
  m_voices.clear();
  m_rec->steps.clear();
  m_connection.replies.clear();
  const int place = PlaceOf(Id(0, 5, 0));
  m_connection.answers[REQ_DISCARD] = 229450;
  EXPECT_EQ(0, m_turn.DoDiscard(place));
  Advance(40);
  EXPECT_FALSE(m_scene->OwnDiscardMoving());
  EXPECT_EQ(0, m_rec->Count(CVariantTableScene::CMD_OWN_DISCARD_SHOWN));
  EXPECT_TRUE(m_voices.empty());
  EXPECT_EQ(place, PlaceOf(Id(0, 5, 0)));
}

// Whatever comes while the drawn tile slides in ends the slide at once, exactly once: a
// notification, a resync, a press on the table or the countdown's tick find the tile in its place
// (a joker with its mark, once), the slide's own end no longer comes, and the picture that slid
// stays hidden. The echo of the own draw changes nothing on the table and lets it slide on.
TEST_F(TableInputPicturesTest, ANoticeOrInputDuringTheSlideEndsItOnce) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  m_joker1 = Id(2, 5, 0);
  const int joker = Id(2, 5, 3), wallPlace = 118;
  enum Interruption { NOTICE, RESYNC, CLICK, CLOCK_TICK, ECHO };
  struct Case {
    const char* what;
    Interruption by;
    bool ends;
    bool tileStays;
  } cases[] = {
      {"another player's peng announced", NOTICE, true, true},
      {"a resync", RESYNC, true, false},
      {"a press on the table", CLICK, true, true},
      {"the countdown's tick", CLOCK_TICK, true, true},
      {"the echo of the own draw", ECHO, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndHand();
    std::vector<int> hand = Hand();
    hand.erase(hand.begin());
    Deal(hand, false);
    Advance(3000);
    AnswerDraw(joker, wallPlace);
    ASSERT_EQ(1, m_turn.DrawTileForTurn());
    ASSERT_TRUE(m_scene->DrawnTileSliding());
    m_rec->steps.clear();
    switch (c.by) {
      case NOTICE: {
        testbed::ChairNote note;
        note.id.chair = 2;
        const testbed::BodyData body = note.Write();
        ASSERT_TRUE(m_model.OnPengAnnounced(body.data(), body.size()));
        break;
      }
      case RESYNC:
        m_model.RebuildFromGameInfo();
        break;
      case CLICK:
        // A press on the table (off the start button and the bars).
        SendMessageA(m_view.Window(), WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
        SendMessageA(m_view.Window(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
        Advance(10);  // the press reaches the scene with the next step, which the slide outlasts
        break;
      case CLOCK_TICK:
        m_scene->OnTimer(CVariantTableScene::CLOCK_TIMER);
        break;
      case ECHO: {
        testbed::DrawRecord echo;
        echo.chair = 0;
        echo.tile = joker;
        echo.wallIndex = wallPlace;
        const testbed::BodyData body = echo.Write();
        ASSERT_TRUE(m_model.OnTileDrawn(body.data(), body.size()));
        break;
      }
    }
    EXPECT_EQ(!c.ends, m_scene->DrawnTileSliding());
    if (c.ends) {
      EXPECT_FALSE(m_scene->SlidingTile()->IsVisible());
      EXPECT_EQ(c.tileStays, m_scene->JokerMarkShown()) << "the joker's mark as it is in its place";
    }
    const POINT rest{m_scene->SlidingTile()->GetX(), m_scene->SlidingTile()->GetY()};
    Advance(1300);
    EXPECT_FALSE(m_scene->DrawnTileSliding());
    EXPECT_FALSE(m_scene->SlidingTile()->IsVisible());
    EXPECT_FALSE(m_scene->JokerMarkShown());
    EXPECT_EQ(c.tileStays ? 1 : 0, m_rec->Count(CVariantTableScene::CMD_JOKER_MARK_END)) << "the mark came once";
    if (c.ends) {
      EXPECT_EQ(0, m_rec->Count(CVariantTableScene::CMD_DRAWN_TILE_SLID)) << "the ended slide's end never comes";
      EXPECT_EQ(rest.x, m_scene->SlidingTile()->GetX()) << "nothing moves the picture after the slide ended";
      EXPECT_EQ(rest.y, m_scene->SlidingTile()->GetY());
    }
    if (c.tileStays) {
      EXPECT_EQ(joker, Own(CTileTable::DRAWN_PLACE)->tileId);
      Entity* placed = m_scene->Binder().RowEntity(Own(CTileTable::DRAWN_PLACE)->nObject);
      ASSERT_NE(placed, nullptr);
      EXPECT_TRUE(placed->IsVisible());
    }
  }
}

// The table closes while the drawn tile slides in: the slide's pending end goes with the
// scene's world (the sanitizer run checks that nothing is left behind or used after it went).
TEST_F(TableInputPicturesTest, TheTableClosesWhileTheDrawnTileSlides) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  m_joker1 = Id(2, 5, 0);
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  AnswerDraw(Id(2, 5, 3), 118);
  ASSERT_EQ(1, m_turn.DrawTileForTurn());
  Advance(10);
  ASSERT_TRUE(m_scene->DrawnTileSliding());
  DestroyWindow(m_view.Window());
  EXPECT_FALSE(m_scene->DrawnTileSliding());
  EXPECT_EQ(nullptr, m_scene->SlidingTile());
  EXPECT_FALSE(m_scene->JokerMarkShown()) << "no mark starts on a table that closes";
}

// A tile that comes under a resting mouse answers to it at once: the player who discards each
// drawn tile with a click where the drawn tile stands can click again for the next one without
// moving the mouse first.
TEST_F(TableInputPicturesTest, ATileDrawnUnderTheRestingMouseTakesItsClick) {
  ASSERT_TRUE(m_scene->Pictures().Loaded());
  std::vector<int> hand = Hand();
  hand.erase(hand.begin());
  Deal(hand, false);
  Advance(3000);  // the sweep that sorts the hand as play starts is over
  const int tiles[2] = {Id(1, 6, 2), Id(2, 8, 1)};
  LPARAM at = 0;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    AnswerDraw(tiles[k], 118 - k);
    ASSERT_EQ(1, m_turn.DrawTileForTurn());
    for (int t = 0; t < 2000 && m_scene->DrawnTileSliding(); t += 10) Advance(10);
    Advance(60);
    m_connection.codes.clear();
    m_connection.bodies.clear();
    if (k == 0) {
      at = Centre(m_scene->OwnTileRect(CTileTable::DRAWN_PLACE));
      Move(at);
    }
    // The mouse has not moved since the last click.
    SendMessageA(m_view.Window(), WM_LBUTTONDOWN, 0, at);
    SendMessageA(m_view.Window(), WM_LBUTTONUP, 0, at);
    Advance(40);
    ASSERT_EQ(std::vector<int>{REQ_DISCARD}, m_connection.codes);
    EXPECT_EQ(tiles[k], SentTile(0));
    EXPECT_FALSE(Own(CTileTable::DRAWN_PLACE)->present);
  }
}

// A player who started shows his ready icon at his seat while the table waits; the icons go as
// the next hand is dealt, with its hand start or without it.
TEST_F(TableInputPicturesTest, ReadyIconsStandUntilTheHandIsDealt) {
  ASSERT_TRUE(m_scene->Extras().Built());
  for (bool handStart : {true, false}) {
    SCOPED_TRACE(handStart ? "with the hand start" : "dealt whole");
    EndHand();
    m_forward.handStart = handStart;
    for (int chair = 1; chair < 4; ++chair) EXPECT_TRUE(m_scene->ShowReadyIcon(chair)) << chair;
    Advance(40);
    int shown = 0;
    for (int side = 0; side < 4; ++side) {
      ASSERT_NE(m_scene->Extras().ReadyIcon(side), nullptr);
      shown += m_scene->Extras().ReadyIcon(side)->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(3, shown) << "the three players who started";
    NewHand(Hand(), true, {3, 5, 0, 0});
    for (int side = 0; side < 4; ++side) EXPECT_FALSE(m_scene->Extras().ReadyIcon(side)->IsVisible()) << side;
    PlayHandStart();
  }
  m_forward.handStart = true;
}

// The turn clock stands on the table from the start of play: while the dice roll and the hands
// are dealt its place shows the table as between hands.
TEST_F(TableInputPicturesTest, TheClockShowsOnceThePlayStarts) {
  const RECT clock = m_scene->Binder().Metrics().GetClockRect();
  auto clockPixels = [&](const char* name) {
    const std::vector<uint32_t> pixels = Capture(name);
    std::vector<uint32_t> area;
    for (int y = clock.top; y < clock.bottom; y += 4)
      for (int x = clock.left; x < clock.right; x += 4) area.push_back(At(pixels, x, y));
    return area;
  };
  const std::vector<uint32_t> idle = clockPixels("clock-idle");
  NewHand(Hand(), true, {3, 5, 0, 0});
  Advance(3000);  // the dice have gone; the hands are being dealt
  ASSERT_TRUE(m_scene->HandStartRunning());
  EXPECT_EQ(idle, clockPixels("clock-dealing")) << "no clock while the hand is dealt";
  PlayHandStart();
  EXPECT_NE(idle, clockPixels("clock-playing")) << "the clock once play started";
}

}  // namespace
