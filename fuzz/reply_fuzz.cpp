// The server's replies to the framework's requests as the client reads them: the game server's
// own refusal text, the version words, the table data, the refusal texts of leaving, rewards,
// the safe box and the allowance, and every value read from a reply body. A connection whose
// transport is replaced hands each request the next reply of the input: a result code (one of
// those the catalogue tells apart, or any) and a body of arbitrary bytes.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "framework/app/GameApp.h"
#include "framework/app/GameConnection.h"
#include "fuzz/FuzzInput.h"
#include "net/SharedKeys.h"
#include "platform/kernel/Files.h"

namespace {

struct FuzzReply {
  int code = 0;
  std::vector<BYTE> body;
};

// The application without its windows: the boxes of a silver check are not shown, and the table
// data has a block of the game's size.
class FuzzApp : public CGameApp {
 public:
  FuzzApp() : CGameApp("Fuzz", 31380, 2, 0) {}
  BYTE* GetTableInfo() override { return m_tableInfo; }
  size_t GetTableInfoSize() override { return sizeof m_tableInfo; }
  void OnSilverTooLow(const BYTE*, size_t) override {}
  void OnSilverTooHigh(const BYTE*, size_t) override {}

 private:
  BYTE m_tableInfo[5080] = {};
};

class FuzzConnection : public CGameConnection {
 public:
  FuzzConnection() : CGameConnection(PacketKey(), 128, 0x100, 0) {}
  std::deque<FuzzReply> replies;

  int IsConnected() override { return 1; }
  int SendAndWait(const PacketEnvelope*, const PacketRecord*, PacketRecord* reply, int* timedOut, DWORD, DWORD,
                  DWORD, DWORD, const char*, int) override {
    if (replies.empty()) {
      *timedOut = 1;
      return 0;
    }
    FuzzReply next = std::move(replies.front());
    replies.pop_front();
    reply->head.code = static_cast<uint32_t>(next.code);
    reply->length = static_cast<int32_t>(next.body.size());
    reply->data = nullptr;
    if (!next.body.empty()) {
      reply->data = new BYTE[next.body.size()];
      std::memcpy(reply->data, next.body.data(), next.body.size());
    }
    return 1;
  }
};

FuzzApp& App() {
  static FuzzApp* app = [] {
    // The daily log goes to a folder that does not exist, so its lines are dropped.
    platform::SetModuleFileNameOverride("/nonexistent-pxqd-fuzz/pxqd");
    return new FuzzApp();
  }();
  return *app;
}

// The result codes the catalogue tells apart, so that the search reaches each branch.
const int CODES[] = {10, 60031, 200500, 200510, 210087, 210030, 60092, 60093, 60094, 201125, 201126,
                     200040, 200041, 200042, 214000, 214001, 214002, 0, -1, 1030};

void CheckText(const CString& text) {
  if (static_cast<size_t>(text.GetLength()) != std::strlen(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  FuzzInput in(data, size);
  FuzzConnection connection;
  std::vector<uint8_t> picks;
  while (in.Left() > 0) {
    const uint8_t pick = in.Byte();
    const uint8_t how = in.Byte();
    FuzzReply reply;
    reply.code = (how & 0x80) ? static_cast<int>(in.U32()) : CODES[how % (sizeof CODES / sizeof CODES[0])];
    size_t length = 0;
    const uint8_t* body = in.Take(in.Byte() % 200, &length);
    reply.body.assign(body, body + length);
    connection.replies.push_back(std::move(reply));
    picks.push_back(pick);
  }
  for (uint8_t pick : picks) {
    CString text;
    int a = 0, b = 0;
    BYTE block[128] = {};
    switch (pick % 16) {
      case 0: connection.QueryGameRunning(); break;
      case 1: connection.GetGameData(); break;
      case 2: connection.CheckVersion(text, &a, &b); break;
      case 3: connection.ClaimSilverReward(text, 100); break;
      case 4: connection.SendReady(text); break;
      case 5: connection.LeaveGame(text, 1, 0); break;
      case 6: connection.ChangeTable(text); break;
      case 7: connection.SendReadyChecked(text); break;
      case 8: connection.SendReadyRandom(text); break;
      case 9: connection.OpenSafe(text, block); break;
      case 10: a = 500; connection.DepositSilver(text, &a, &b); break;
      case 11: connection.WithdrawSilver(text, 500, 1234); break;
      case 12: connection.QueryProtectPassword(text, block, &a); break;
      case 13: connection.GetAllowanceConfig(text, 1, block); break;
      case 14: connection.ClaimAllowance(text, 1, 2, &a); break;
      case 15: connection.ClaimAllowance2(text, 1, 2, &a); break;
    }
    CheckText(text);
  }
  return 0;
}
