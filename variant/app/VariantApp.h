// This game's application: it owns every game object the framework reaches through the
// application (skin settings, connection, notification sink, game description, the table's
// model and scene, seat painter) for the life of the process, keeps the three play settings of
// [GAMESET], joins the objects together, creates the main window through its document template
// and runs the options dialog. The table's dialogs (the player card among them) hang off it.
#pragma once

#include <atomic>
#include <string>

#include "mahjong/app/MJGameApp.h"
#include "mahjong/app/MJGameNotify.h"
#include "variant/scene/LocalNotices.h"
#include "variant/dialogs/TableDialogs.h"
#include "variant/protocol/VariantConnection.h"
#include "variant/app/VariantGameInfo.h"
#include "variant/scene/VariantTableModel.h"
#include "variant/scene/VariantTableScene.h"
#include "variant/app/VariantNotify.h"
#include "variant/app/VariantSeatPainter.h"
#include "variant/app/VariantSkinSettings.h"

class CVariantApp;

// What the notification sink asks of the application, answered by it.
class CVariantNotifyHost : public CMJNotifyHost {
 public:
  explicit CVariantNotifyHost(CVariantApp& app) : m_app(app) {}
  void AppendChat(const std::string& line) override;
  void MarkSeatStarted(int chair) override;
  void StartSeatsForNewHand() override;
  void SetAdvertUrl(const std::string& url) override;
  void RefreshRanking() override;
  void UpdateScoreCells(const BYTE* record, size_t length) override;
  void ShowSeeHandPopup(int userId) override;
  void AddLookCardsLine(const BYTE* body, size_t length) override;
  void AddGameStartedLine(const BYTE* body, size_t length) override;
  int HasMainWindow() override;
  // This game's frame has no advert-bet pane; asking for it refreshes the record board's names.
  void MovedToTableAdvertView(const BYTE* body, size_t length) override;
  const std::string& GetAdvertUrl() const override { return m_url; }
  int IsPlaying() override;
  int GetViewMode() override;
  void RelayoutTableControls() override;
  int RejectsSeeHandRequests() override;
  int IsUnwelcome(int userId) override;
  std::string GetSeatDisplayName(int chair) override;
  int GetOwnUserId() override;
  int IsLookOn() override;
  int SitsOutHand() override;
  void Log(const std::string& line) override;
  // The table pane's one-second clock: a discard starts it again from a full second, a hand's
  // result stops it.
  void RestartCountdown() override;
  void StopCountdown() override;
  // The server makes the player wait for a table: the table says so.
  void ShowWaitingForTable() override;
  // The server closed the table: the main window comes to the front with the box that closes it.
  void ShowDeparture(const std::string& text) override;
  // The server says the connection is broken: the hall hears that the game ends, the player
  // reads why in a box that waits for him, and the main window goes once he has closed it.
  void OnConnectionBroken() override;
  // The table's data is asked for again.
  void TableNotificationRefused(int code) override;

 private:
  CVariantApp& m_app;
  std::string m_url;
};

class CVariantApp : public CMJGameApp {
 public:
  CVariantApp();
  ~CVariantApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  CGameNotifySink* GetNotifySink() override { return &m_notifySink; }
  CSkinSettings* GetSkinSettings() override { return &m_skinSettings; }
  CGameConnection* GetConnection() override { return &m_connection; }
  CMJGameConnection* GetMJConnection() override { return &m_connection; }
  // The rule set's requests.
  CVariantConnection& Connection() { return m_connection; }
  int IsQuickCatch() override { return m_quickCatch != 0 ? 1 : 0; }
  BYTE* GetTableInfo() override { return m_gameInfo.GetTableInfo(); }
  size_t GetTableInfoSize() override { return TableInfoLayout::SIZE; }
  int IsSilence() override { return m_silence; }
  CGameInfo* GetGameInfo() override { return &m_gameInfo; }
  CSeatPainter* GetSeatPainter() override { return &m_seatPainter; }
  CMJTableModel* GetTableModel() override { return &m_table; }
  // The table scene, the one engine scene of the process: start-up takes the view mode from it,
  // and the main frame attaches it to its table pane.
  CMJTableSceneBase* GetTableScene() override { return &m_scene; }
  CVariantTableScene& Scene() { return m_scene; }
  // Whether the player sits out the hand that another plays in his chair (the scene knows).
  int SitsOutHand() const override { return m_scene.SitsOut() ? 1 : 0; }
  // Whether the player looks on at the table now: an onlooker, or a player who sits out the
  // hand that another plays in his chair.
  bool WatchesTable() const { return IsLookOn() != 0 || SitsOutHand() != 0; }
  int IsRejectKanPaiAsk() const { return m_rejectKanPaiAsk; }
  int GetSilenceSetting() const { return m_silence; }
  int GetQuickCatchSetting() const { return m_quickCatch; }
  // The play settings dialog, modal over the main window; OK keeps its settings (written at exit).
  void ShowOptions() override;

  void LoadSettings();
  void SaveSettings();
  void SetSettings(int silence, int rejectKanPaiAsk, int quickCatch) {
    m_silence = silence, m_rejectKanPaiAsk = rejectKanPaiAsk, m_quickCatch = quickCatch;
  }
  CVariantGameInfo& Info() { return m_gameInfo; }
  CVariantSeatPainter& Painter() { return m_seatPainter; }
  CMJTableModel& Table() { return m_table; }
  CLocalNotices& LocalNotices() { return m_localNotices; }
  // The table's dialogs: settlement, leave requests, the exchange activity.
  CTableDialogs& Dialogs() { return m_dialogs; }
  // The engine scene that shows the table, or null to detach it (the frame going away).
  void SetSceneEffects(CTableEffects* scene) { m_effects.SetScene(scene); }

  // What the lower layers take from the game once it runs: the engine finds the main window
  // through the framework, and the screenshot writer tells of its failures in the framework's
  // box. The engine's own message boxes stay the system's: its error box has no owner and is
  // titled "错误", whatever window is open.
  static void ConnectLowerLayers();

  // The main window: the frame with the table pane, made through the single-document template
  // of resource 128 and the shell command of a new document, shown maximised and registered
  // with the hall.
  virtual BOOL CreateMainWindow();
  static constexpr UINT MAIN_FRAME_RESOURCE = 128;
  // A request that failed on another thread (the table's requests are sent beside the UI
  // thread) asks for the resynchronisation here; the UI thread runs it once that request is done.
  void RunWantedResync();
  // The token of the GDI+ start-up that the application made when it was constructed; 0 when
  // GDI+ did not start.
  ULONG_PTR GetGdiplusToken() const { return m_gdiplusToken; }

 private:
  // The table's sounds go through the application; everything else the table asks of the
  // scene goes to the engine scene once the main frame has attached one.
  class Effects : public CTableEffects {
   public:
    explicit Effects(CVariantApp& app) : m_app(app) {}
    void SetScene(CTableEffects* scene) { m_scene = scene; }
    // The table never waits for a sound to end: a sound played to its end would stop the frames
    // and every notification behind it, so each one plays beside the table.
    void PlaySoundResource(int resource, int flags) override {
      m_app.m_gameInfo.PlaySoundResource(resource, flags | SOUND_BESIDE);
    }
    static constexpr int SOUND_BESIDE = 0x0001;
    void PlayTileVoice(int side, int tile) override { if (m_scene) m_scene->PlayTileVoice(side, tile); }
    void PlayActionVoice(int side, const char* name) override { if (m_scene) m_scene->PlayActionVoice(side, name); }
    void ShowHand(int side) override { if (m_scene) m_scene->ShowHand(side); }
    void ShowPlayedTile(int side) override { if (m_scene) m_scene->ShowPlayedTile(side); }
    void ShowWall() override { if (m_scene) m_scene->ShowWall(); }
    void LayOutRiver(int side) override { if (m_scene) m_scene->LayOutRiver(side); }
    void LayOutFlowers(int side) override { if (m_scene) m_scene->LayOutFlowers(side); }
    void ShowClaimButton(int button, int enabled) override { if (m_scene) m_scene->ShowClaimButton(button, enabled); }
    void ShowClaimButtons(int show) override { if (m_scene) m_scene->ShowClaimButtons(show); }
    void PlayWinEffect(int side) override { if (m_scene) m_scene->PlayWinEffect(side); }
    bool SortHandAnimated() override { return m_scene != nullptr && m_scene->SortHandAnimated(); }
    void KV_MoveClockHand(int from, int to) override { if (m_scene) m_scene->KV_MoveClockHand(from, to); }
    void StopTurnTimers() override { if (m_scene) m_scene->StopTurnTimers(); }
    void OnCountdownExpired() override { if (m_scene) m_scene->OnCountdownExpired(); }
    void ClaimOfferClosed() override { if (m_scene) m_scene->ClaimOfferClosed(); }
    void AddChatLine(const std::string& line) override { if (m_scene) m_scene->AddChatLine(line); }
    // A new hand clears the table's notice list and its numbering.
    void NewHandDealt() override {
      m_app.m_localNotices.Clear();
      if (m_scene) m_scene->NewHandDealt();
    }
    void TableNoticeArrived() override { if (m_scene) m_scene->TableNoticeArrived(); }
    void TableRebuilt() override { if (m_scene) m_scene->TableRebuilt(); }
    void HideAllTileEntities() override { if (m_scene) m_scene->HideAllTileEntities(); }
    void Log(const std::string& line) override;

   private:
    CVariantApp& m_app;
    CTableEffects* m_scene = nullptr;
  };
  void JoinMembers();
  void JoinDialogs();

  DWORD m_uiThread = 0;
  std::atomic<bool> m_resyncWanted{false};
  int m_silence = 0;
  int m_rejectKanPaiAsk = 0;
  int m_quickCatch = 0;
  CVariantSkinSettings m_skinSettings;
  CVariantConnection m_connection;
  CVariantGameInfo m_gameInfo;
  Effects m_effects{*this};
  CVariantTableModel m_table{m_gameInfo, m_effects};
  CVariantTableScene m_scene{m_table};
  CVariantSeatPainter m_seatPainter{m_gameInfo};
  CVariantNotifyHost m_notifyHost{*this};
  CLocalNotices m_localNotices;
  CTableDialogs m_dialogs;
  CVariantNotify m_notifySink{m_gameInfo, m_table, m_notifyHost, m_dialogs};
  ULONG_PTR m_gdiplusToken = 0;
};

// The leave dialogs joined to the application: its table-info record's leave counters, its
// connection, chat, names and sounds.
LeaveTable LeaveTableOf(CVariantApp& app);
