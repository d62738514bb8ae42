/*
 * Plays the table's music through MCI command strings and its effects through either the
 * platform's wave calls or samples of the optional sound library held by ResourceManager.
 * OpenMusic and PlayEffectFile put the folder stored by SetSoundFolder before each name, so the
 * folder is set first. OpenMusic opens the device by the file's short path and PlayMusic starts
 * it. PollMusic, called each tick, restarts the music from the start once the device reports it
 * stopped. m_musicOpen and m_musicPlaying gate every music call.
 */
#include "engine/resources/GameSound.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/EngineUtil.h"
#include "engine/resources/ResourceManager.h"
#include "platform/base/Gbk.h"
#include "platform/kernel/Files.h"
#include "platform/media/MMSystem.h"
#include "platform/user/WinUser.h"

namespace {

// Joins two texts into a MAX_PATH buffer; false (and the buffer left alone) when they do not fit,
// so that a cut path never names another file.
bool JoinPath(char (&out)[MAX_PATH], const char* a, const char* b) {
  // Both lengths plus the terminator must fit: with MAX_PATH at 260, 200 + 59 bytes fit and 200 +
  // 60 are refused.
  const size_t la = std::strlen(a);
  const size_t lb = std::strlen(b);
  if (la + lb >= MAX_PATH) return false;
  std::memcpy(out, a, la);
  std::memcpy(out + la, b, lb + 1);
  return true;
}

}  // namespace

GameSound::~GameSound() {
  CloseMusic();
  ClearEngineFlag();
}

int GameSound::SetSoundFolder(const char* folder) {
  if (!folder) folder = "";
  // strnlen stops at 259 bytes so the terminator always fits, and GbkSafeCut may shorten that
  // length so a double-byte character is not split. A null folder stores the empty text and
  // returns 1.
  const size_t length = GbkSafeCut(folder, strnlen(folder, MAX_PATH - 1));
  std::memcpy(m_soundFolder, folder, length);
  m_soundFolder[length] = 0;
  return static_cast<int>(length) + 1;
}

void GameSound::SendMci(const char* verb, const char* tail) {
  // The music path sits between verb and tail, e.g. "status " + path + " mode".
  const std::string command = std::string(verb) + m_musicPath + tail;
  // Emptied first so that a reply left by an earlier command is not read as this one's.
  m_reply[0] = 0;
  mciSendStringA(command.c_str(), m_reply, sizeof m_reply, nullptr);
}

void GameSound::OpenMusic(const char* name) {
  if (m_musicOpen) CloseMusic();
  if (!name) return;
  char path[MAX_PATH];
  if (!JoinPath(path, m_soundFolder, name)) {
    WriteLog("音乐路径过长:%.200s", name);
    return;
  }
  std::memcpy(m_musicPath, path, sizeof m_musicPath);
  // Overwrites the path in place with its short form, which has no spaces and so stays one word in
  // the command string.
  GetShortPathNameA(m_musicPath, m_musicPath, MAX_PATH);
  MciOpen();
}

void GameSound::MciOpen() {
  if (m_musicOpen) return;
  SendMci("open ", "");
  // The music counts as open even when the device refused the file: closing it later and the
  // poll's questions then fail quietly.
  m_musicOpen = 1;
}

void GameSound::PlayMusic() {
  if (!m_musicOpen) return;
  SendMci("play ", "");
  m_musicPlaying = 1;
  m_pollCounter = m_pollInterval;
}

void GameSound::CloseMusic() {
  if (!m_musicOpen) return;
  SendMci("close ", "");
  m_musicOpen = 0;
  m_musicPlaying = 0;
}

void GameSound::MciSeekStart() { SendMci("seek ", " to start"); }

// With the interval at 100, PlayMusic sets the counter to 100, the next 100 calls only count it
// down, and the 101st asks for the mode and sets it back to 100.
void GameSound::PollMusic() {
  if (!m_musicPlaying) return;
  if (m_pollCounter > 0) {
    m_pollCounter--;
    return;
  }
  m_pollCounter = m_pollInterval;
  SendMci("status ", " mode");
  if (std::strcmp(m_reply, "stopped") == 0) {
    // Clearing the flag first means PlayMusic sets it again only while the device still counts as
    // open.
    m_musicPlaying = 0;
    MciSeekStart();
    PlayMusic();
  }
}

void GameSound::PlayEffect(const char* path) {
  if (!path) return;
  // With engine sound on, a path that yields no sample plays nothing; the wave call is not tried
  // instead.
  if (m_engineSound) {
    const DWORD sample = FindSound(path);
    if (sample) PlaySample(sample);
    return;
  }
  sndPlaySoundA(path, EFFECT_FILE_FLAGS);
}

void GameSound::PlayEffectFile(const char* name) {
  if (!name) return;
  char path[MAX_PATH];
  if (!JoinPath(path, m_soundFolder, name)) {
    WriteLog("音效路径过长:%.200s", name);
    return;
  }
  PlayEffect(path);
}

void GameSound::PlaySystemEffect(DWORD number, const char* type) {
  if (m_engineSound) {
    const DWORD sample = FindSystemSound(number, type);
    if (sample) PlaySample(sample);
    return;
  }
  // MAKEINTRESOURCEA takes a 16-bit resource number, so only the low word of number is used.
  PlaySoundA(MAKEINTRESOURCEA(number & 0xFFFF), nullptr, EFFECT_RESOURCE_FLAGS);
}

int GameSound::EnableEngineSound() {
  if (!ResourceManager::Instance()->LoadSoundLibrary()) return 0;
  m_engineSound = 1;
  return 1;
}

DWORD GameSound::FindSound(const char* path) {
  if (!m_engineSound || !path) return 0;
  ResourceManager* manager = ResourceManager::Instance();
  const DWORD sample = manager->FindSoundSample(path);
  // A cached sample is used first; otherwise the library loads it, and 0 comes back when that
  // fails too.
  return sample ? sample : manager->LoadSoundSample(path);
}

DWORD GameSound::FindSystemSound(DWORD number, const char* type) {
  if (!m_engineSound || !type) return 0;
  char name[MAX_PATH];
  const int length = std::snprintf(name, sizeof name, "系统音效%d%s%s", static_cast<int>(number), type, ".sound");
  // A type too long for the name would give a cut name that another sound may own.
  if (length < 0 || length >= static_cast<int>(sizeof name)) return 0;
  ResourceManager* manager = ResourceManager::Instance();
  const DWORD sample = manager->FindSoundSample(name);
  return sample ? sample : manager->LoadSoundFromModule(number, name, type);
}

void GameSound::PlaySample(DWORD sample) {
  ResourceManager* manager = ResourceManager::Instance();
  const SoundLibraryApi& api = manager->GetSoundLibrary();
  if (!(manager->GetFlags() & RESMGR_SOUND_READY) || !sample) return;
  // The older library set plays the sample directly at m_effectVolume; the other takes a channel
  // of the sample and plays that.
  if (manager->GetFlags() & RESMGR_SOUND_OLD_SET) {
    api.samplePlayEx(sample, 0, -1, m_effectVolume, -101, -1);
    return;
  }
  const DWORD channel = api.sampleGetChannel(sample, FALSE);
  api.channelPlay(channel, TRUE);
}
