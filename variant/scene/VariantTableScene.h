// This rule set's table scene: the engine scene that the table pane runs, the last level over
// the mahjong table (CMJTableScene, which holds the model, the turn and the metrics). It draws
// the table from the table model (wall, hands, melds, rivers, flowers, played tiles, name plates
// and the turn clock) onto the board plane; every redraw request marks the board stale, and the
// next frame paints it again. A frame also repaints when the model's state changed by a path
// that asked for no redraw, so that the picture never lags the table. The own standing tiles
// and the claim buttons answer to the mouse through engine controls (the tile control pool and
// the claim buttons' controls); the clock's countdown and the player's own tile actions are the
// turn's, reached through the hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/game/GameBase.h"
#include "mahjong/scene/MJTableScene.h"
#include "mahjong/scene/TableMetrics.h"
#include "mahjong/scene/TableModel.h"
#include "mahjong/scene/WallLayout.h"
#include "mahjong/scene/TilePictureSet.h"
#include "variant/board/DragPicture.h"
#include "variant/board/ManagedBanner.h"
#include "variant/board/TableBars.h"
#include "variant/board/TableExtras.h"
#include "variant/board/WinMark.h"
#include "variant/board/TableSidePanels.h"
#include "variant/board/TableStakePanel.h"
#include "variant/scene/TableTimers.h"
#include "variant/board/TileControlPool.h"
#include "variant/board/TilePictureBinder.h"

class CPlayerTables;
class CSeatLayout;
class CTableStepRecorder;

class CVariantTableScene : public CMJTableScene {
 public:
  // The mahjong table's hooks (sounds, log, onlooker, voices) and the rule set's own.
  struct Hooks : CMJTableScene::Hooks {
    // The name shown on a side's plate; empty for an empty seat.
    std::function<std::string(int side)> sideName;
    // The player pressed the start button: the ready request goes to the server. Returns 0
    // when the request failed, and the button stays for another try.
    std::function<int()> start;
    // The game ini whose [SKIN] section chooses the style; without it the table loads the
    // default style.
    std::function<std::string()> iniPath;
    // Whether the player of a side has started (pressed start) for the coming hand.
    std::function<bool(int side)> isStarted;
    // The side a chair sits on, -1 for no seat of this table.
    std::function<int(int chair)> chairToSide;
    // The table view's window timers.
    std::function<void(uintptr_t id, UINT ms)> setTimer;
    std::function<void(uintptr_t id)> killTimer;
    // The ready request the settlement's end makes by itself.
    std::function<void()> autoReady;
    // A player in a room where the system seats the players waits for his table instead of
    // pressing start.
    std::function<bool()> waitsForTable;
    // A command that neither the start button nor the bars take (the activity button's, the
    // exchange panels').
    std::function<void(uint32_t code)> otherCommand;
    // The round's end as the settlement closes: whether the main window is there, the table
    // status and the seats' banker and started marks cleared, whether managed play is on,
    // whether the player must stay for more hands, whether the system seats the players.
    std::function<bool()> hasMainWindow;
    std::function<void()> resetSeats;
    std::function<bool()> managedOn;
    std::function<bool()> mustStay;
    std::function<bool()> systemSeats;
    // The note under a side's name (a player who left), and the record board filled again
    // (true: the ready icons stay hidden).
    std::function<void(int side, const std::string& note)> setSeatNote;
    std::function<void(bool holdReadyIcons)> refillRecordBoard;
    // Whether the settlement dialog is open: the start button waits for it to close.
    std::function<bool()> settlementOpen;
    // Ends the program's message loop.
    std::function<void()> quit;
    // A hand ended (the table stopped playing).
    std::function<void()> handEnded;
    // Playing by itself: whether to get ready now (unset: always).
    std::function<bool()> mayGetReady;
    // The four dice values of the hand (0: no die).
    std::function<void(int dice[4])> dice;
    // The scene's data init (its table and entities are made): the table's dialogs add their
    // panels to its world, and the server is asked about the ticket-exchange activity.
    std::function<void(GameBase& scene)> dataInit;
    // The scene's game starts: the table's dialogs make a new settlement dialog.
    std::function<void(GameBase& scene)> started;
    // Whether the table's data came with the enter reply (an onlooker always gets it): a hand
    // under way is then taken up from it instead of waiting for the next deal.
    std::function<bool()> enteredWithTableData;
    // A player took up a running hand: the server hears that he is back (never an onlooker's),
    // and the seats show the hand's banker and players.
    std::function<void()> returnToGame;
    std::function<void()> refreshSeats;
    // The seat records (names, genders and voice folders) taken again from the seated players:
    // at the game's start and whenever somebody sits down.
    std::function<void()> seatsChanged;
    // A line of the table's chat (markup), and the game description's player name of a chair.
    std::function<void(const std::string& line)> chat;
    std::function<std::string(int chair)> playerName;
    // The table pane's not-started kick count-down: started when the start button comes up at
    // the start of the game.
    std::function<void()> setKickTimer;
  };

  // The start button's command: the engine picture button raises it when it is clicked.
  static constexpr uint32_t CMD_START = CTableBars::CMD_START;
  // Ends the program (a command of the rule set's own).
  static constexpr uint32_t CMD_QUIT = 210064;
  // While managed play is on, the root's click and right press anywhere on the table: the root
  // sees every mouse event before the control under the mouse, so managed play ends first and
  // then the control (a tile, a bar's button, a claim button, the start button) acts as it would
  // without it. Off, the root has neither binding.
  static constexpr uint32_t CMD_ROOT_CLICK = CTableBars::CMD_MANAGED_CLICK;
  static constexpr uint32_t CMD_ROOT_RPRESS = CTableBars::CMD_MANAGED_RPRESS;
  // The view's one-second countdown timer.
  static constexpr uintptr_t CLOCK_TIMER = 10000;
  // The hand start, one engine command after the other: the dice end (the deal starts), a side
  // is dealt, the deal is over, a side's flowers are revealed, play starts.
  static constexpr uint32_t CMD_DEAL = 210002;
  static constexpr uint32_t CMD_SIDE_DEALT = 210003;
  static constexpr uint32_t CMD_DEAL_OVER = 210004;
  static constexpr uint32_t CMD_FLOWERS_REVEALED = 210005;
  static constexpr uint32_t CMD_PLAY = 210006;
  // The replacement tile of an accepted own gang or flower replacement, 200 ms after it.
  static constexpr uint32_t CMD_GANG_REPLACEMENT = 210007;
  static constexpr uint32_t CMD_FLOWER_REPLACEMENT = 210008;
  static constexpr uint32_t REPLACEMENT_MS = 200;
  // The joker mark on a drawn joker goes after a second.
  static constexpr uint32_t CMD_JOKER_MARK_END = 210062;
  static constexpr uint32_t JOKER_MARK_MS = 1000;
  // The own drawn tile slides into its place: from a little above and left of it, at the
  // engine's speed 4 (pixels a step), raising this command as it arrives.
  static constexpr uint32_t CMD_DRAWN_TILE_SLID = 210058;
  static constexpr int SLIDE_FROM = 10;
  static constexpr int SLIDE_SPEED = 4;
  // The own discard lies on the table: the tile that left the hand is shown there and voiced.
  static constexpr uint32_t CMD_OWN_DISCARD_SHOWN = 210059;
  // The own discard's tile stands above the hand's tiles while it leaves its place.
  static constexpr int DISCARD_LEVEL = 1800;
  // The root's leave: the mouse left the table (or what it rested on), and the cursor is the
  // arrow again, whatever the table showed under it.
  static constexpr uint32_t CMD_MOUSE_LEFT = 210054;

  explicit CVariantTableScene(CMJTableModel& model) : CMJTableScene(model) {}
  void SetHooks(Hooks hooks) {
    // A player who follows the hand that another plays in his chair sees it as an onlooker of
    // his chair does; he is no onlooker all the same.
    m_onlooker = hooks.isLookOn;
    hooks.isLookOn = [this, lookOn = hooks.isLookOn] { return m_sittingOut || (lookOn && lookOn()); };
    CMJTableScene::SetHooks(hooks);
    m_hooks = std::move(hooks);
  }
  // Records every new picture of the table with its state (null: none). Not owned.
  void SetStepRecorder(CTableStepRecorder* recorder) { m_recorder = recorder; }
  // The bars' hooks; the scene answers their style loading itself.
  void SetBarHooks(CTableBars::Hooks hooks);
  CTableBars& Bars() { return m_bars; }
  CTableSidePanels& SidePanels() { return m_panels; }
  CTableExtras& Extras() { return m_extras; }
  CTableStakePanel& StakePanel() { return m_stake; }
  // The banner that shows while managed play is on.
  CManagedBanner& ManagedBanner() { return m_banner; }
  // The stake panel as play starts: the banker's side gets the banker's coin beside its name,
  // the centre panel shows the hand's stake and the treasure panel the treasure tile, all from
  // the game description. Without the table's pictures nothing is shown.
  void ShowStakePanel();
  // Both panels put away: a new hand is dealt, or the round ended.
  void HideStakePanel();
  // Loads another style's tile pictures and draws the table with them; false when the style
  // folder has none.
  bool LoadStyle(const std::string& folder);
  // The automatic ready request in 15 seconds (a settlement closed while the player may not
  // leave yet); once per call.
  void StartAutoReady();

  // The round's end and the seats between hands.
  void OnSettlementClosed();
  // A player took a seat or left it (chairs outside the table are ignored); the system seated
  // everybody anew; the ready icons go away before a new deal.
  void OnPlayerSeated(int chair);
  // The ready icon of a chair's seat once its player started; false for a chair that is no seat
  // here or while the icons are held back.
  bool ShowReadyIcon(int chair);
  void OnPlayerLeft(int chair, const std::string& name);
  void OnRandomSeated();
  void ClearReadyIcons();
  bool SeatNoteSet(int chair) const { return chair >= 0 && chair < SIDE_COUNT && m_seatNoteSet[chair] != 0; }
  // The name plate a side shows now (empty: none), as last painted.
  std::string PlateText(int side) const;
  // Plays by itself: gets ready for every hand and plays it in managed play.
  void SetAutoPlay(bool on) { m_autoPlay = on; }
  // Takes up the hand the game description holds as under way: the table rebuilt from it (wall,
  // rivers, played tile, flowers, melds, hands), the clock at the chair in turn with its time,
  // the own turn's offers, and the server told the player is back. False when no hand runs.
  // When the own tiles are hidden the hand is another player's: a computer player (or a player
  // who left) plays the own chair to the hand's end, and the player sits out that hand: he sees
  // it as an onlooker of his chair does and sits in for the next one.
  bool ResumeHand() override;
  // Whether the player sits out the running hand. It ends with the hand: he sits in, and his
  // table is a player's from then on, as if he had come between hands (the system bar, a
  // player's tiles and claim buttons, managed play, the start button with the room's kick
  // count-down behind it). The hand's result is nobody's he knows at the table, so it has no
  // settlement for him: the table shows how the hand ended for as long as a settlement would
  // count down, and is then cleared as a closed settlement clears it (ResultLookRunning).
  bool SitsOut() const { return m_sittingOut; }
  // Whether the user came to the table as an onlooker (a player who sits out a hand is none).
  bool IsOnlookerNow() const { return m_onlooker && m_onlooker(); }
  // The look at the result of a hand the player sat out runs; its end clears the table and
  // brings the start button.
  bool ResultLookRunning() const { return m_resultLook; }
  // How long that look lasts (a client that plays by itself looks as long as at a settlement).
  void SetResultLook(UINT ms) { m_resultLookMs = ms; }
  // How many times a running hand was taken up on entry.
  int HandsResumed() const { return m_handsResumed; }

  // The game's flow between and around the hands, as the notifications drive it.
  // A new hand: the ready icons go, the table is cleared and dealt, nobody is absent any more and
  // the automatic ready of the last settlement is not sent. False when the model refused it.
  bool ResetRound();
  // A hand's result: the hands laid open, the winner's voice, and managed play ends. False when
  // the model refused the body.
  bool OnHandResult(const BYTE* body, size_t length) override;
  // A player came back (kind 1) or dropped out of the running hand (kind 2): his absent mark and
  // the chat line; the banker was followed (kind 6): the sound and who paid what. Other kinds
  // change nothing.
  void ShowSystemChat(const BYTE* body, size_t length);
  // Whether a chair's player is away from the running hand: this client then plays that chair's
  // turns after a wait (CTableTurn::StartTurnTimers).
  int AbsentFlag(int chair) const { return chair >= 0 && chair < SIDE_COUNT ? m_absentFlags[chair] : 0; }
  // The marks the game description holds for a hand taken up on entry (the own chair's cleared).
  void TakeAbsentFlags();
  // The text that tells a player seated by the system to wait, unless a hand is played.
  void ShowWaitingForTable();
  // The start button, with the table pane's kick count-down behind it.
  void ShowStartWithKick();

  // GameBase.
  // The screen exists: the common pictures and the style the game ini chooses are loaded, with
  // the music and dialect settings.
  void OnScreenReady() override;
  // The data init, logged at its start and end: the table's pictures, when the screen-ready step
  // has not loaded them.
  void InitGameData() override;
  void OnGameStart() override;
  void OnFrame() override;
  void OnLayout() override;
  void OnShutdown() override;
  // The table's buttons (210023-210039): the start button, the root's presses that end managed
  // play, the see-hand button, the claim buttons and the system bar's. Returns 1.
  int OnButtonCommand(const Event& event) override;
  // The hand start's steps and the replacement tiles.
  int OnSequenceCommand(const Event& event) override;
  // The clock hand's step and the tiles' effects: the drawn tile's slide, the own discard laid on
  // the table, the end of the joker mark; the system bar's slide, hover and hints.
  int OnClockCommand(const Event& event) override;
  // The end of the program, the dialect button, the activity's and the exchange panels'.
  int OnGameCommand(const Event& event) override;
  void OnTimer(uintptr_t timerId) override;
  // Any press on the table first takes in what is on its way to the own hand (a replacement
  // tile, the drawn tile's slide), before the engine hands the press to the control under it.
  void OnLButtonDown(uint32_t flags, int32_t x, int32_t y) override;
  void OnRButtonDown(uint32_t flags, int32_t x, int32_t y) override;

  // CTableEffects: the rule set's win mark, the tile pictures let go, and the hand start.
  void PlayWinEffect(int side) override;
  bool SortHandAnimated() override { return m_bars.SortHandAnimated(); }
  void HideAllTileEntities() override;
  void NewHandDealt() override;
  void TableNoticeArrived() override;
  void TableRebuilt() override;

  // The hand start: while it runs, the table shows only what it has dealt and revealed so far.
  bool HandStartRunning() const { return m_handStart; }
  bool IsHandShown(int side) const { return side >= 0 && side < SIDE_COUNT && m_handShown[side]; }
  bool AreFlowersShown(int side) const { return side >= 0 && side < SIDE_COUNT && m_flowersShown[side]; }
  // The replacement tile of an own gang or flower replacement (its 32-byte draw record) comes
  // into the drawn place 200 ms later; any input, timer or notification before then takes it
  // in at once, so nothing acts on a hand that lacks it.
  void ReplacementLater(uint32_t command, const BYTE* record);
  bool ReplacementPending() const { return m_replacement.has_value(); }
  // The own draw's tile is in the drawn place: its picture slides there on the engine's clock,
  // the place itself staying free until it arrives; then the hand shows it (with the joker
  // mark for a drawn joker). Without a running pictured table it is there at once. Any input,
  // timer, notification, resync or close before it arrived ends the slide at once, and the
  // slide's own end then does nothing.
  void SlideDrawnTile();
  bool DrawnTileSliding() const { return m_slide; }
  // The picture that slides (null before the table is built).
  Entity* SlidingTile() const { return m_slideTile; }
  // The own accepted discard of a tile, before it leaves the hand: the moving tile takes its
  // face where the tile stands, and the next engine command (CMD_OWN_DISCARD_SHOWN) puts it
  // away, shows the own played tile and voices it. Without a running table the voice comes at
  // once.
  void ShowOwnDiscard(int tile);
  // Whether the moving tile shows the own discard on its way out of the hand.
  bool OwnDiscardMoving() const { return m_discardMoving; }
  // The own drawn tile shows the joker mark for a second.
  void PlayJokerEffect();
  bool JokerMarkShown() const { return m_jokerMark; }
  // While set, a frame only paints: no hand starts or ends and nothing is sent.
  void SetDrawOnly(bool on) { m_drawOnly = on; }

  // The own tiles and the claim buttons answer to the mouse through engine controls: each own
  // standing tile takes a control of the tile pool, whose events come back as the tile commands
  // (OnTileCommand); the claim buttons raise their own codes while they are active.
  int OnTileCommand(const Event& event) override;
  const CTileControlPool& TileControls() const { return m_controls; }
  CTileControlPool& TileControls() { return m_controls; }
  // The claim button of a type (1 peng .. 5 pass), null before the table is built.
  ControlRecord* ClaimButton(int type) const { return type >= 1 && type <= 5 ? m_claimButtons[type] : nullptr; }
  // Where an active claim button stands (empty while it is idle or hidden), and where the board
  // put the own tiles at its last paint (empty for places that were not drawn).
  RECT ClaimButtonRect(int type) const;
  RECT OwnTileRect(int index) const {
    return index >= 0 && index < CTileTable::HAND_SIZE ? m_ownRects[index] : RECT{};
  }
  int DragIndex() const { return m_dragIndex; }
  // The dragged tile's picture, which follows the mouse along the own hand while a drag runs; a
  // drag that leaves the hand ends there as if the button had been let go.
  const CDragPicture& DragPicture() const { return m_drag; }
  void CancelHandDrag() override;
  // Managed play on: the "托管" button lets go of its click (the root's click ends managed play,
  // so the button would switch it on again) and the root takes the click and the right press;
  // off: the root lets go of both and the button clicks again.
  void OnManagedPlaySwitched(bool on) override;
  // The right button let go at a point of the scene while a drag runs: the tile goes to the
  // place that point gives (the same as the release over the tile). Always lets the mouse go.
  int OnHandMouseUp(UINT flags, int x, int y) override;
  // An onlooker's mouse over a tile of the watched hand: the tile goes a little transparent,
  // the cursor becomes the hand and the hover sound plays; leaving it brings it back whole
  // under the arrow. The own standing tile under the mouse, or -1.
  void OnLookerTileEnter(Entity* tile);
  void OnLookerTileLeave(Entity* tile);
  int LookHoverIndex() const { return m_lookHover; }
  static constexpr double LOOK_HOVER_ALPHA = 0.8;
  // The dice thrown at the start of a hand: one throw of two dice, and a second when both of its
  // dice have a value; each die rolls through its strip, rests on its value and goes. A value
  // outside 1-6 shows no die. Returns the strips on the table now (die index, strip, frame).
  struct DieShown {
    int die;
    int strip;
    int frame;
  };
  std::vector<DieShown> DiceShown() const;
  static constexpr uint32_t THROW_MS = 1600;
  static constexpr uint32_t ROLL_FRAME_MS = 60;
  int HandsEnded() const { return m_handsEnded; }

  // Paints the board now from the model; the frame does this when the board is stale.
  void PaintBoard();
  // How many times the board was painted (tests check that a change reached the picture).
  uint32_t Paints() const { return m_paints; }
  // The start button's picture (its engine control makes it a picture button).
  Entity* StartButton() const { return m_startButton; }
  const CTilePictureBinder& Binder() const { return m_binder; }
  // The start button's press, as a click on it makes it.
  void PressStart();
  int WinnerSide() const { return m_winnerSide; }
  const CWinMark& WinMark() const { return m_winMark; }

  // The tile's label on its face ("5万", "东", "花3"), empty for no tile.
  static std::string FaceLabel(int tile);
  // The name a side's plate shows: the display name of the player seated in the side's chair
  // (a computer player's too), empty for a free chair.
  static std::string PlateName(const CPlayerTables& tables, const CSeatLayout& layout, int side);

 private:
  void ClearSeatNote(int chair);
  void LoadTablePictures();
  void OnVoicePlayed(const std::string& path) override;
  uint64_t ModelFingerprint() const;
  void BuildBoard();
  void FillRect(int x, int y, int w, int h, uint32_t colour);
  void DrawTile(int x, int y, bool vertical, const MJTile& tile, bool faceUp, uint32_t frame);
  void DrawWall();
  // The wall's segments as the plain board lays them out, from the own chair.
  CWallLayout PlainWall() const;
  // The standing wall places the table shows in front of each side.
  void WallSideCounts(int out[4]) const;
  void DrawHand(int side);
  void DrawRow(int side, int zone, int count, int ox, int oy, int perRow);
  void DrawPlates();
  void DrawClock();
  void DrawClockPicture();
  void DrawCloth();
  void DrawLogo();
  void BuildClaimButtons();
  void SyncClaimButtons();
  void DrawClaimLabel(int type);
  void SyncPlates();
  TileBindingState BindingState() const;
  void TakeTileControl(TileEntityRow& row);
  // The tile router's actions on the own tile of a place.
  void EndManagedPlay();
  // The right-button drag of an own tile: the grab; the picture following the mouse along the
  // hand each frame (a mouse that left the hand drops the tile where it was last seen inside);
  // the drop at a point of the scene, which moves the tile to the place that point gives, unless
  // the grabbed record no longer holds the grabbed tile; the drag given up, the hand unchanged;
  // and the hand's pictures as they stand again once the drag is over (`from`: the grabbed
  // place).
  bool BeginTileDrag(int index);
  void DragTile(int x, int y);
  bool EndTileDrag(int x, int y);
  void GiveUpTileDrag();
  void RestoreHandPictures(int from);
  // Every tile's picture let go (a reset, a rebuild or a new hand under the tiles, a new style,
  // new seats or a new size), and with them every tile control. A drag in progress is given up
  // first: its control goes too, and the engine lets go of the pointer it kept on it.
  void ReleaseAllTiles();
  // Where the dragged picture follows the mouse: the own hand area (on the plain board, the span
  // of the own tiles it drew, with room for a raised one).
  RECT DragArea() const;
  // After a paint: a drag whose grabbed place no longer holds the grabbed tile, or holds it
  // dimmed, is given up. The board drew that place anew, and with the tile pictures its row let
  // go of the control the engine keeps the drag on, so no release would reach the drag any more.
  void GiveUpLostDrag();
  // The plain board's insertion index for a point (the own tiles as it drew them); INT_MIN
  // when the point is on no tile.
  int PlainInsertIndex(int x, int y) const;
  int OwnTileAt(int x, int y, int skip) const;
  void DrawBanner();
  void DrawDice();
  void ReleaseDiceStrips();
  void NoteOwnTileRects();
  Entity* OwnTileEntity(int index) const;
  void AutoPlay(bool playing);
  // The hand the player sat out is over: he is the player of his chair again, and the controls
  // that followed the onlooker's view while he sat out are laid out as a player's.
  void SitIn();
  // The look at the sat-out hand's result is over: the table as a closed settlement leaves it,
  // with the start button and the room's kick count-down. (A next hand dealt before then ends
  // the look by clearing the table itself.)
  void EndResultLook();
  void SideOrigin(int side, int* x, int* y, bool* vertical) const;

  // The hand start's steps (each ends by starting the next through an engine wait).
  void RollDice();
  void StartDeal();
  void ShowDealtHand(int side);
  void ScheduleFlowerReveal();
  void RevealFlowers(int side);
  void StartPlay();
  // Shows at once everything the hand start has still to show and starts play.
  void FinishHandStart();
  void ShowWholeTable();
  // The scene closes: whatever is on its way is complete now.
  void StopHandStart();
  void FlushReplacement();
  void TakeReplacement(const BYTE* record);
  // The drawn tile's slide ends: the moving picture goes, the place shows its tile; with
  // `effects` a joker gets its mark (not while the table closes or a new hand is dealt).
  void FinishDrawSlide(bool effects);
  // The dice's timed steps on the engine: a die rolls through its strip, then rests and goes.
  static int ApplyDieRoll(Entity* target, ApplyParams* params, World* world, uint32_t now);
  static int ApplyDieRest(Entity* target, ApplyParams* params, World* world, uint32_t now);
  void AddDieStep(int position, int die, bool roll, bool lands, uint32_t endCode);

  Hooks m_hooks;
  CTableStepRecorder* m_recorder = nullptr;
  void ShowStartButton(bool show);
  // The start button at a point: an engine picture button of the start picture (without the
  // table's pictures, of a plane that writes the word), raising CMD_START when clicked.
  ControlRecord* CreateStartButton(int x, int y);
  static constexpr int START_WIDTH = 80;
  static constexpr int START_HEIGHT = 30;

  CTilePictureBinder m_binder;
  bool m_picturesTried = false;
  CTableBars m_bars{*this, m_model};
  CTableSidePanels m_panels{*this};
  CTableExtras m_extras{*this};
  CWinMark m_winMark{*this};
  CTableStakePanel m_stake{*this};
  CManagedBanner m_banner{*this};
  CDragPicture m_drag{*this};
  POINT m_dragPoint{};
  int m_seatNoteSet[4] = {};
  int m_absentFlags[4] = {};
  // The name each noted seat shows.
  std::string m_seatNotes[4];
  std::string m_plateText[4];
  bool m_barsStarted = false;
  bool m_barHooksSet = false;
  bool m_waitingForTable = false;
  bool m_sittingOut = false;
  // The scene's look-on hook as the application gives it: an onlooker by his entry.
  std::function<bool()> m_onlooker;
  bool m_resultLook = false;
  UINT m_resultLookMs = CTableTimers::RESULT_LOOK_MS;
  bool m_dialogsStarted = false;
  bool m_dataInitDone = false;

  Entity* m_startButton = nullptr;
  ControlRecord* m_startControl = nullptr;
  uint64_t m_fingerprint = 0;
  uint32_t m_paints = 0;
  int m_winnerSide = -1;
  CTileControlPool m_controls;
  TileBindingState m_bound{};
  // Without tile pictures the board draws the own tiles; a clear plate over each place carries
  // its tile control.
  TileEntityRow m_plates[CTileTable::HAND_SIZE];
  ControlRecord* m_claimButtons[6] = {};
  // The claim buttons stand in the bars' operation bar.
  bool m_claimsInBar = false;
  bool m_claimActive[6] = {};
  int m_claimFrame[6] = {};
  uint32_t m_claimStrip = 0;
  RECT m_ownRects[CTileTable::HAND_SIZE] = {};
  // The drag: the grabbed place (-1: no drag) and the grabbed record's words at the grab.
  int m_dragIndex = -1;
  MJTile m_dragRecord{};
  int m_hoverIndex = -1;
  int m_lookHover = -1;
  int m_handsEnded = 0;
  int m_handsResumed = 0;
  bool m_autoPlay = false;
  bool m_drawOnly = false;
  int m_dice[4] = {};
  // The two places where the dice of a throw show (the first and third die, the second and
  // fourth), each with its die, strip and frame while shown.
  struct DiePlace {
    int die = -1;
    int strip = -1;
    int frame = 0;
    bool shown = false;
  };
  DiePlace m_diePlaces[2];
  uint32_t m_dieKeys[2] = {};
  // The hand start: its generation (a step of an earlier one is ignored), whether it runs, and
  // what it has shown so far.
  int m_handStartGeneration = 0;
  bool m_handStart = false;
  bool m_handShown[SIDE_COUNT] = {true, true, true, true};
  bool m_flowersShown[SIDE_COUNT] = {true, true, true, true};
  struct Replacement {
    BYTE record[32];
    int ticket;
  };
  std::optional<Replacement> m_replacement;
  int m_replacementTicket = 0;
  bool m_jokerMark = false;
  int m_jokerTicket = 0;
  Entity* m_slideTile = nullptr;
  bool m_slide = false;
  // The moving tile shows the own discard until its command comes (the ticket of the latest).
  bool m_discardMoving = false;
  int m_discardTicket = 0;
  int m_slideTicket = 0;
  uint32_t m_lastAutoStart = 0;
  bool m_autoStarted = false;
  bool m_wasPlaying = false;
  int m_width = 0;
  int m_height = 0;
};
