// The table scene's life: its hooks and style, its start, layout and close, the commands the
// engine raises, the frame that follows the table model, and a running hand taken up on entry.
#include "variant/scene/VariantTableScene.h"

#include <algorithm>

#include "engine/controls/AdvancedButton.h"
#include "engine/world/PlaneEntity.h"
#include "engine/screen/Screen.h"
#include "mahjong/rules/TileRules.h"
#include "mahjong/scene/TurnControl.h"
#include "variant/board/TableControlsLayout.h"
#include "variant/scene/TableScenePlain.h"
#include "variant/scene/TableStepRecorder.h"
#include "variant/scene/TableTurn.h"

using namespace PlainBoard;

void CVariantTableScene::SetBarHooks(CTableBars::Hooks hooks) {
  m_barHooksSet = true;
  hooks.loadStyle = [this](const std::string& folder) { return LoadStyle(folder); };
  if (!hooks.isLookOn) hooks.isLookOn = [this] { return IsLookOnNow(); };
  if (!hooks.isOnlooker) hooks.isOnlooker = [this] { return IsOnlookerNow(); };
  if (!hooks.iniPath) hooks.iniPath = [this] { return m_hooks.iniPath ? m_hooks.iniPath() : std::string(); };
  // The managed-play button, the time-out count and the claim that keeps the hand busy belong
  // to the turn, once one is attached.
  if (!hooks.toggleManaged) hooks.toggleManaged = [this] {
    if (m_turn != nullptr) m_turn->ToggleManagedPlay();
    m_stale = true;
  };
  if (!hooks.resetTimeouts) hooks.resetTimeouts = [this] {
    if (m_turn != nullptr) m_turn->Control().OnUserAction();
  };
  // No sort while a claim waits for the player's choice, nor while the hand is dimmed for a
  // choice with none pending (a flower to replace after the own draw).
  if (!hooks.handBusy) hooks.handBusy = [this] { return m_model.Clock().pendingClaim != 0 || m_model.IsHandDimmed() != 0; };
  if (!hooks.ownTilePicture) hooks.ownTilePicture = [this](int place) -> Entity* {
    const MJTile* t = m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, place);
    return t != nullptr && t->nObject != 0 ? static_cast<Entity*>(m_binder.Row(t->nObject).entity) : nullptr;
  };
  // The claim buttons raise their codes only while they are active; the turn sends the claim.
  if (!hooks.playButton) hooks.playButton = [this](uint32_t code) {
    const int type = code == CTableBars::CMD_PENG   ? CLAIM_PENG
                     : code == CTableBars::CMD_GANG ? CLAIM_GANG
                     : code == CTableBars::CMD_CHI  ? CLAIM_CHI
                     : code == CTableBars::CMD_HU   ? CLAIM_HU
                                                    : CLAIM_PASS;
    FlushReplacement();
    if (m_turn != nullptr && !m_turn->IsLookOn()) m_turn->PressClaimButton(type);
    m_stale = true;
  };
  m_bars.SetHooks(std::move(hooks));
}

bool CVariantTableScene::LoadStyle(const std::string& folder) {
  // A tile sliding in comes to its place before the tiles take the new style.
  FinishDrawSlide(true);
  int index = 0;
  for (int i = 0; i < CTilePictureSet::STYLE_COUNT; ++i)
    if (m_bars.StyleFolder(i) == folder) index = i;
  if (!m_pictures.SwitchStyle(*this, folder, index, m_metrics.IsSmallScreen())) return false;
  if (m_board != nullptr) {
    // Every row takes its picture again from the new tile set.
    m_binder.Init(*this, m_pictures, [this](const std::string& line) { Log(line); });
    ReleaseAllTiles();
    PaintBoard();
  }
  return true;
}

void CVariantTableScene::OnScreenReady() { LoadTablePictures(); }

void CVariantTableScene::InitGameData() {
  // The style's tile pictures, once: the table's entities are made from them as it is built.
  Log("游戏数据初始化开始");
  LoadTablePictures();
  if (m_hooks.dataInit && !m_dataInitDone) m_hooks.dataInit(*this);
  m_dataInitDone = true;
  CMJTableScene::InitGameData();
  Log("游戏数据初始化完毕");
}

void CVariantTableScene::LoadTablePictures() {
  if (m_picturesTried) return;
  m_picturesTried = true;
  m_bars.ReadSettings();
  const std::string ini = m_hooks.iniPath ? m_hooks.iniPath() : std::string();
  if (!m_pictures.Load(*this, ini.empty() ? nullptr : ini.c_str(), m_metrics.IsSmallScreen()))
    Log("tile pictures of the style " + m_pictures.Style() + " are missing; the table draws plain tiles");
}

void CVariantTableScene::OnGameStart() {
  // The seats as the table has them: the names, and the folders the players' voices come from.
  if (m_hooks.seatsChanged) m_hooks.seatsChanged();
  // Bars nobody gave hooks to still know the onlooker and the game ini from the scene.
  if (!m_barHooksSet) SetBarHooks(CTableBars::Hooks{});
  // A scene started without its data init still gets its pictures.
  LoadTablePictures();
  // Entered into a hand under way (back after a lost connection, or looking on): the table shows
  // that hand at once and plays on from it.
  const bool withTableData = m_hooks.enteredWithTableData && m_hooks.enteredWithTableData();
  const bool resumed = withTableData && ResumeHand();
  if (withTableData) TakeAbsentFlags();
  if (!m_barsStarted && !m_model.IsPlaying() && !IsLookOnNow() && m_hooks.waitsForTable && m_hooks.waitsForTable())
    m_waitingForTable = true;
  BuildBoard();
  if (resumed) {
    // The hand's banker and stake, as a hand dealt in front of the player shows them.
    m_panels.ResetSideEffects();
    ResetClockHand();
    HideStakePanel();
    ShowStakePanel();
  }
  // The server hears of the return once the table is drawn: its reply is waited for with the
  // table showing.
  if (resumed && !IsLookOnNow() && m_hooks.returnToGame) m_hooks.returnToGame();
  if (!m_barsStarted) {
    m_barsStarted = true;
    if (m_waitingForTable) {
      ShowWaitingForTable();
    } else if (!resumed && !IsLookOnNow()) {
      // A player who came to a table without a hand gets the start button, and the room's kick
      // if he never presses it.
      ShowStartWithKick();
    }
    m_bars.OnGameStart();
  }
  if (m_hooks.started && !m_dialogsStarted) {
    m_dialogsStarted = true;
    m_hooks.started(*this);
  }
}

void CVariantTableScene::HideAllTileEntities() {
  ReleaseAllTiles();
  m_stale = true;
}

bool CVariantTableScene::ResumeHand() {
  if (!m_model.Info().IsHandRunning()) return false;
  if (!IsLookOnNow()) {
    // A player's own tiles come face up. Hidden ones mean that the hand is not his: another
    // player (a computer player who had the chair, or a player who left it) plays his chair
    // until it ends. He follows it as an onlooker of his chair does, and sits in for the next.
    int ids[32];
    const int listed = std::clamp(m_model.Info().GetOwnTileList(ids), 0, 32);
    bool known = false;
    for (int i = 0; i < listed; ++i) known = known || (ids[i] >= 0 && ids[i] != MJ_TILE_HIDDEN);
    if (!known) {
      Log("the hand under way is another player's: the player follows it as an onlooker and sits in for the "
          "next one");
      m_sittingOut = true;
    }
  }
  StopTurnTimers();
  m_model.SetLookOn(IsLookOnNow());
  m_model.RebuildFromGameInfo();
  if (!m_model.IsPlaying()) {
    m_sittingOut = false;
    m_model.SetLookOn(IsLookOnNow());
    return false;
  }
  if (m_hooks.refreshSeats) m_hooks.refreshSeats();
  // The hand is joined, not started: no dice are thrown and no winner of the last hand is marked.
  m_winnerSide = -1;
  m_winMark.Hide();
  ++m_handStartGeneration;
  ShowWholeTable();
  for (int& d : m_dice) d = 0;
  m_wasPlaying = true;
  if (m_turn != nullptr) m_turn->StartHand();
  ++m_handsResumed;
  m_stale = true;
  Log("a hand under way was taken up from the table data");
  return true;
}

void CVariantTableScene::OnLayout() {
  if (m_board == nullptr) return;
  if (GetLogicalWidth() == m_width && GetLogicalHeight() == m_height) return;
  BuildBoard();
  RefreshZone(ZONE_ALL);
}

void CVariantTableScene::OnShutdown() {
  StopHandStart();
  CMJTableScene::OnShutdown();
  // The engine deletes its controls and entities with the world.
  m_controls.Forget();
  for (ControlRecord*& c : m_claimButtons) c = nullptr;
  m_claimsInBar = false;
  for (TileEntityRow& plate : m_plates) plate = TileEntityRow{};
  m_bars.OnShutdown();
  m_bars.Forget();
  m_panels.Forget();
  m_extras.Forget();
  m_stake.Forget();
  m_banner.Forget();
  m_drag.Forget();
  m_dragIndex = -1;
  m_board = nullptr;
  m_startButton = nullptr;
  m_startControl = nullptr;
  m_slideTile = nullptr;
  m_winMark.Forget();
}

int CVariantTableScene::OnButtonCommand(const Event& event) {
  switch (event.code) {
    case CMD_START:
      // The start button sets the time-out count itself: not while managed play is on.
      PressStart();
      return 1;
    case CMD_ROOT_CLICK:
    case CMD_ROOT_RPRESS:
      // The root's bindings only stand while managed play is on, but a click and a right press
      // queued together would both come here: each only ends it, never switches it on again.
      EndManagedPlay();
      return 1;
    default:
      if (event.code > CTableBars::CMD_READY_RANDOM) return OnGameCommand(event);
      m_bars.OnCommand(event);
      return 1;
  }
}

void CVariantTableScene::OnLButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_board != nullptr) FlushReplacement();
  GameBase::OnLButtonDown(flags, x, y);
}

void CVariantTableScene::OnRButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_board != nullptr) FlushReplacement();
  GameBase::OnRButtonDown(flags, x, y);
}

void CVariantTableScene::OnManagedPlaySwitched(bool on) {
  BindMouseEvent(CTRL_EVENT_CLICK, on ? CMD_ROOT_CLICK : 0, 0);
  BindMouseEvent(CTRL_EVENT_RDOWN, on ? CMD_ROOT_RPRESS : 0, 0);
  if (AdvancedButton* managed = m_bars.ManagedButton()) {
    if (on) {
      BindControlEvent(managed->GetControlRecord(), CTRL_EVENT_CLICK, 0);
    } else {
      managed->BindOwnEvent(CTRL_EVENT_CLICK, CTRL_EVENT_CLICK, nullptr);
    }
  }
  m_stale = true;
}

int CVariantTableScene::OnGameCommand(const Event& event) {
  if (event.code == CMD_QUIT) {
    // The own hand is drawn once more before the program's loop ends.
    m_stale = true;
    if (m_hooks.quit) m_hooks.quit();
    return 1;
  }
  // The system bar's own commands (the dialect button's), then the activity's and the
  // exchange panels'.
  if (!m_bars.OnCommand(event) && m_hooks.otherCommand) m_hooks.otherCommand(event.code);
  return 1;
}

void CVariantTableScene::BuildBoard() {
  // A new size lays every tile out anew: a drag in progress is given up, the hand unchanged,
  // and a drawn tile on its way is in its place.
  GiveUpTileDrag();
  FinishDrawSlide(true);
  m_width = GetLogicalWidth();
  m_height = GetLogicalHeight();
  m_metrics.sceneWidth = m_width;
  m_metrics.sceneHeight = m_height;
  GetScreen()->SetBackgroundColor(FELT);
  if (m_board == nullptr) {
    m_board = CreatePlane(1, m_width / 2, m_height / 2, m_width, m_height, FELT, "board");
  } else {
    PlaneEntity::Resize(m_board, m_width, m_height);
    m_board->MoveTo(m_width / 2, m_height / 2);
  }
  // The start button stands in the middle, six sevenths down the view.
  TableControlsInput view;
  view.viewWidth = m_width;
  view.viewHeight = m_height;
  const ControlPoint start = LayOutTableControls(view).start;
  if (m_startControl == nullptr) {
    m_startControl = CreateStartButton(start.x, start.y);
    m_startButton = m_startControl != nullptr ? m_startControl->entity : nullptr;
    // Above every tile (the wall and the rivers lie under it on a small table after a hand).
    if (m_startButton != nullptr) m_startButton->SetLevel(3500);
    BindMouseEvent(CTRL_EVENT_LEAVE, CMD_MOUSE_LEFT, 0);
  } else {
    MoveControl(m_startControl, start.x, start.y);
  }
  ShowStartButton(!m_model.IsPlaying());
  m_bars.BuildTable(m_metrics);
  // Once the system bar exists, the own hand stands above it.
  const Entity* systemBar = m_bars.SystemBar() != nullptr ? m_bars.SystemBar()->GetAnchor() : nullptr;
  if (systemBar != nullptr && systemBar->GetHeight() != m_metrics.systemBarHeight) {
    m_metrics.systemBarHeight = systemBar->GetHeight();
    m_bars.Layout(m_metrics);
  }
  PlaceHandRecords();
  if (UsePictures() && !m_panels.Built() && m_pictures.Id(TPIC_BUFF) != 0) m_panels.Build(m_pictures.Id(TPIC_BUFF));
  if (UsePictures()) m_stake.Build(m_metrics, m_pictures.Id(TPIC_BUFF));
  if (UsePictures()) m_banner.Build(m_metrics);
  if (UsePictures()) {
    m_extras.Build(m_metrics, SIDE_COUNT, [this](int chair) { return m_hooks.chairToSide ? m_hooks.chairToSide(chair) : chair; });
  }
  // The tile controls, made once; the own tiles take them as they are drawn.
  m_controls.Create(*this, [this](const std::string& line) { Log(line); });
  if (UsePictures()) {
    // A new size moves every tile: the rows are let go and the next paint places them anew.
    m_binder.SetLayout(m_metrics, m_model.GetTileCount());
    m_binder.SetFlowerCount(m_model.GetFlowerCount());
    m_binder.Init(*this, m_pictures, [this](const std::string& line) { Log(line); });
    m_binder.SetControlHooks([this](TileEntityRow& row) { TakeTileControl(row); },
                             [this](TileEntityRow& row) { m_controls.Release(row); });
    m_binder.SetJokerRule([this](int tile) {
      const CGameInfo& info = m_model.Info();
      return IsJokerTile(tile, info.GetJokerTile1(), info.GetJokerTile2(), m_model.GetRuleFlags()) != 0;
    });
    ReleaseAllTiles();
    if (m_winMark.Mark() == nullptr) {
      SetResourceFolder("skins\\Common");
      m_winMark.Build(m_pictures.Id(TPIC_HU), LoadImageResource("partical.png", 1, nullptr, CTilePictureSet::KEY, 1));
    }
    if (m_slideTile == nullptr) {
      // The picture of the own drawn tile on its way from the wall.
      const int w = m_metrics.Metric(METRIC_LARGE_WIDTH), h = m_metrics.Metric(METRIC_LARGE_HEIGHT);
      m_slideTile = CreatePicture(CTilePictureBinder::LAYER, -100, -100, m_pictures.Id(TPIC_LARGE), 0, 0, w, h, "麻将",
                                  CTilePictureSet::KEY);
      if (m_slideTile != nullptr) ShowEntity(m_slideTile, 0);
    }
  } else {
    for (TileEntityRow& plate : m_plates) {
      if (plate.entity != nullptr) continue;
      Entity* e = CreatePlane(2, -100, -100, OWN_W, OWN_H + 10, DEFAULT_KEY_COLOR, "麻将");
      if (e == nullptr) continue;
      PlaneEntity::Clear(e);
      e->SetAlpha(0.0);
      e->SetLevel(3400);
      ShowEntity(e, 0);
      plate.entity = e;
    }
  }
  BuildClaimButtons();
  // Managed play may have gone on before the bars existed.
  OnManagedPlaySwitched(m_turn != nullptr && m_turn->IsManagedPlay());
  // A new plane's font is half its height; the board writes small labels and names.
  PlaneEntity::SetFont(m_board, 14, 400, "宋体");
  ShowEntity(m_board, 1);
  InvalidateAll();
  PaintBoard();
}

void CVariantTableScene::OnFrame() {
  // The last frame has been rendered: a step painted then is complete now.
  if (m_recorder != nullptr && GetScreen() != nullptr) m_recorder->TakePicture(GetScreen()->GetBackBuffer());
  if (m_drawOnly) {
    if (m_stale || ModelFingerprint() != m_fingerprint) PaintBoard();
    return;
  }
  // A new hand clears the last hand's winner mark.
  const bool playing = m_model.IsPlaying() != 0;
  if (playing && !m_wasPlaying) {
    m_winnerSide = -1;
    m_winMark.Hide();
    m_extras.HideReadyIcons();
    // A new hand starts play (the clock, the offers, the banker and the stake) at the end of its
    // hand start; a hand joined while it runs (or dealt before the table ran) is played from its
    // first frame.
    if (!m_handStart) {
      m_panels.ResetSideEffects();
      ResetClockHand();
      HideStakePanel();
      if (m_turn != nullptr) m_turn->StartHand();
      ShowStakePanel();
    }
  }
  const bool satIn = !playing && m_wasPlaying && m_sittingOut;
  if (!playing && m_wasPlaying) {
    if (satIn) {
      // The hand that the player sat out is over; it was not his to count. The next one is.
      SitIn();
    } else {
      ++m_handsEnded;
    }
    if (m_turn != nullptr) m_turn->EndHand();
    if (m_hooks.handEnded) m_hooks.handEnded();
  }
  if (playing && m_waitingForTable) {
    // Seated and dealt: the waiting text goes with the engine's pending entities.
    m_waitingForTable = false;
    ProcessPendingIds();
  }
  // The start button comes back once a hand has ended; while the hand's settlement is open it
  // waits for the settlement to close (which brings it back), so that the result is seen
  // before the next hand is asked for, and so does the look at a sat-out hand's result. A hand
  // that ended without either brings it back at once; for a player who sat that hand out it is
  // his first start at this table, with the room's kick count-down behind it.
  if (!playing && m_wasPlaying && !(m_hooks.settlementOpen && m_hooks.settlementOpen()) && !m_resultLook) {
    if (satIn) {
      ShowStartWithKick();
    } else {
      ShowStartButton(true);
    }
  }
  if (playing) ShowStartButton(false);
  m_wasPlaying = playing;
  // Managed play starts with play, not while the hand is still being dealt.
  if (m_autoPlay && !m_handStart) AutoPlay(playing);
  // The tiles' click follows the clock and the claim that is open; the claim buttons follow
  // the turn's offers.
  const TileBindingState bound = BindingState();
  if (bound.lookOn != m_bound.lookOn || bound.pointTo != m_bound.pointTo || bound.pendingClaim != m_bound.pendingClaim ||
      bound.hasDrawnTile != m_bound.hasDrawnTile) {
    m_bound = bound;
    m_controls.RefreshTileControls(bound);
  }
  SyncClaimButtons();
  // A dragged tile's picture goes with the mouse along the hand.
  POINT mouse{};
  GetMousePos(&mouse);
  DragTile(mouse.x, mouse.y);
  const uint64_t print = ModelFingerprint();
  if (print != m_fingerprint) m_stale = true;
  if (m_stale && m_board != nullptr) PaintBoard();
  if (m_recorder != nullptr && m_board != nullptr) {
    int walls[4];
    WallSideCounts(walls);
    auto shown = [](const Entity* e) { return e != nullptr && e->IsVisible() ? "1" : "0"; };
    const BUTTONFRAME* bar = m_bars.SystemBar();
    const ControlRecord* seeHand = m_bars.SeeHandButton();
    m_recorder->Painted(CTableStepRecorder::Describe(m_model, m_winnerSide, walls, m_winMark.Shown()) +
                        (m_bars.HandCursorShown() ? " sweep=1" : " sweep=0") + " start=" + shown(m_startButton) +
                        " system=" + shown(bar != nullptr ? bar->GetAnchor() : nullptr) +
                        " seehand=" + shown(seeHand != nullptr ? seeHand->entity : nullptr));
  }
}

uint64_t CVariantTableScene::ModelFingerprint() const {
  // FNV-1a over what the board shows: the places' tiles, faces and presence, and the clock.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int v) {
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  };
  const CTileTable& t = m_model.Tiles();
  for (int i = 0; i < CTileTable::WALL_PLACES; ++i) {
    const MJTile* p = t.GetTileRecord(MJ_ZONE_WALL, 0, i);
    mix(p->present);
  }
  for (int side = 0; side < CTileTable::SIDES; ++side) {
    for (int i = 0; i < CTileTable::HAND_PLACES; ++i) {
      const MJTile* p = t.GetTileRecord(MJ_ZONE_HAND, side, i);
      mix(p->tileId), mix(p->present), mix(p->nFace), mix(p->attrA);
    }
    mix(t.RiverCount(side));
    mix(t.FlowerCount(side));
    const MJTile* played = t.GetTileRecord(MJ_ZONE_PLAYED, side, 0);
    mix(played->tileId), mix(played->present);
  }
  const TurnClock& c = m_model.Clock();
  mix(c.pointTo), mix(c.remainingSeconds), mix(c.turnActive), mix(m_winnerSide);
  if (m_turn != nullptr) {
    for (int b = CLAIM_PENG; b <= CLAIM_PASS; ++b) mix(m_turn->IsButtonActive(b)), mix(m_turn->ButtonFrame(b));
    mix(m_turn->IsManagedPlay());
  }
  for (int i = 0; i < CTileTable::HAND_SIZE; ++i) mix(m_model.Tiles().GetTileRecord(MJ_ZONE_HAND, SIDE_OWN, i)->attrB);
  mix(m_hoverIndex);
  return h;
}

ControlRecord* CVariantTableScene::CreateStartButton(int x, int y) {
  // The common pictures' start button, 80 x 30; a table without its pictures writes the word.
  if (UsePictures()) {
    SetResourceFolder("skins\\Common");
    ResourceFrame frame{};
    GameBase::GetResourceFrame(&frame, LoadImageResource("start.bmp", 1, nullptr, CTilePictureSet::KEY, 1), 0);
    if (frame.resourceId != 0 && frame.width > 0) {
      frame.width = START_WIDTH, frame.height = START_HEIGHT;
      if (ControlRecord* button = m_bars.CreatePictureButton(x, y, frame, CMD_START, CTilePictureSet::KEY))
        return button;
    }
    Log("start.bmp is missing: the start button writes its word");
  }
  Entity* plane = CreatePlane(4, x, y, START_WIDTH, START_HEIGHT, 0x2080e0, "start");
  PlaneEntity::SetFont(plane, 16, 700, "宋体");
  PlaneEntity::DrawBorder(plane, 0xffffff);
  PlaneEntity::DrawText(plane, 24, 6, "<color=16777215;size=16>开始");
  return m_bars.MakePictureButton(plane, CMD_START);
}
