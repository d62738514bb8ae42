#include "mahjong/app/MJNotifyHost.h"

void CMJNotifyHost::AppendChat(const std::string&) {}
void CMJNotifyHost::MarkSeatStarted(int) {}
void CMJNotifyHost::StartSeatsForNewHand() {}
void CMJNotifyHost::UpdateScoreCells(const BYTE*, size_t) {}
void CMJNotifyHost::RestartCountdown() {}
void CMJNotifyHost::StopCountdown() {}
int CMJNotifyHost::GetViewMode() { return 2; }
void CMJNotifyHost::RelayoutTableControls() {}
void CMJNotifyHost::SetAdvertUrl(const std::string&) {}
const std::string& CMJNotifyHost::GetAdvertUrl() const { return m_noUrl; }
void CMJNotifyHost::RefreshRanking() {}
int CMJNotifyHost::IsPlaying() { return 0; }
int CMJNotifyHost::HasMainWindow() { return 0; }
void CMJNotifyHost::MovedToTableAdvertView(const BYTE*, size_t) {}
void CMJNotifyHost::ShowWaitingForTable() {}
int CMJNotifyHost::RejectsSeeHandRequests() { return 0; }
int CMJNotifyHost::IsUnwelcome(int) { return 0; }
void CMJNotifyHost::ShowSeeHandPopup(int) {}
void CMJNotifyHost::AddLookCardsLine(const BYTE*, size_t) {}
void CMJNotifyHost::AddGameStartedLine(const BYTE*, size_t) {}
void CMJNotifyHost::ShowDeparture(const std::string&) {}
void CMJNotifyHost::OnConnectionBroken() {}
void CMJNotifyHost::TableNotificationRefused(int) {}
std::string CMJNotifyHost::GetSeatDisplayName(int) { return ""; }
int CMJNotifyHost::GetOwnUserId() { return 0; }
int CMJNotifyHost::IsLookOn() { return 0; }
int CMJNotifyHost::SitsOutHand() { return 0; }
void CMJNotifyHost::Log(const std::string&) {}
