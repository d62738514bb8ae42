/*
 * Wraps the socket connection used for the game server: it connects directly or through a proxy
 * read from an ini file, then turns each game request into a body, a blocking send-and-wait and a
 * decoded reply. SendRequest carries every request; the other methods build their bodies from
 * MakeContext, which snapshots the app's launch fields, and read replies through CBodyReader.
 * Reply blocks handed out by SendRequest belong to the caller and are released with FreeReply.
 * Several results go straight back into the app (room flags, table data, the game-data flag) or to
 * the table pane, which exists only once the main frame does.
 */
#include "framework/app/GameConnection.h"

#include <cstring>

#include "framework/protocol/BodyReader.h"
#include "framework/app/GameApp.h"
#include "framework/app/GameFrameWnd.h"
#include "framework/protocol/RequestReplies.h"
#include "net/CryptLayer.h"
#include "net/NetLog.h"
#include "net/SharedKeys.h"
#include "platform/kernel/Kernel.h"
#include "platform/mfc/Afx.h"

namespace {

// Frees a reply block that the caller does not hand on.
void FreeReply(BYTE*& data) {
  // Setting the pointer to null afterwards lets a later FreeReply on the same variable do nothing.
  delete[] data;
  data = nullptr;
}

void CopyField(char* field, size_t size, LPCSTR text) {
  // A null text is copied as an empty field rather than read.
  CopyTextField(field, size, text, text != nullptr ? std::strlen(text) : 0);
}

}  // namespace

CGameConnection::CGameConnection(const BYTE* key, DWORD keyBits, DWORD cryptFlags, DWORD zipFlags)
    : CSocketConnection(key, keyBits, cryptFlags, zipFlags, 1, GAME_LARGEST_PAYLOAD) {}

// The worker thread calls this object's operations until the connection is closed, so a
// connection still open when the object goes (the program ends without a lost connection or a
// leave) is closed here, while the whole object still exists.
CGameConnection::~CGameConnection() { CGameConnection::Disconnect(); }

int CGameConnection::InitPacketOptions() {
  // The key length goes in as bits, hence the byte count times 8.
  return SetPacketOptions(PacketKey(), SHARED_KEY_BYTES * 8, CRYPT_LAYER_FLAG, 0);
}

int CGameConnection::Disconnect() {
  // The proxy socket is closed as well, so a connection opened through the proxy leaves nothing
  // behind.
  m_proxySocket.Close();
  return Close();
}

int CGameConnection::ConnectToServer(LPCSTR name, LPCSTR host, int port, int* errorKind) {
  CWaitCursor wait;
  // Any earlier connection is closed first, so a reconnect never leaves two sockets open.
  Close();
  static const char GREETING[] = GAME_GREETING;
  const BYTE* greeting = reinterpret_cast<const BYTE*>(GREETING);
  int connected;
  // With a proxy configured, the proxy socket is connected first (timeout 10) and its socket is
  // then detached and attached to this connection; without one, Connect opens the socket itself.
  if (m_proxyNeeded != 0) {
    if (!m_proxySocket.ConnectWithTimeout(host, port, m_proxyKind, m_proxyHost, m_proxyPort, m_proxyUser,
                                          m_proxyPassword, 10)) {
      // Only a failed proxy connection sets an error kind (1); a failure of Connect or Attach
      // leaves errorKind untouched.
      if (errorKind != nullptr) *errorKind = 1;
      return 0;
    }
    // sizeof(GREETING) counts the array's terminating null, so the greeting is sent with its
    // terminator.
    connected = Attach(m_proxySocket.Detach(), nullptr, m_notifyThread, 0, greeting, sizeof(GREETING), 10000,
                       nullptr, 0, 5);
  } else {
    connected = Connect(host, port, 10, nullptr, m_notifyThread, 0, greeting, sizeof(GREETING), 10000, 0);
  }
  if (connected) {
    // The name, host and port are kept only once a connection succeeds; a failed attempt leaves
    // the previous values.
    m_serverPort = port;
    CopyField(m_connectionName, sizeof(m_connectionName), name);
    CopyField(m_serverHost, sizeof(m_serverHost), host);
  }
  return connected;
}

CString CGameConnection::GetProxyHost() { return CString(m_proxyHost); }

void CGameConnection::SetNotifyThread(DWORD threadId) { m_notifyThread = threadId; }

void CGameConnection::ReadProxySettings(LPCSTR iniPath) {
  // The defaults apply when the PROXY section or a key is missing: no proxy, port 1080, kind 3,
  // and empty host, user and password.
  m_proxyNeeded = static_cast<int>(GetPrivateProfileIntA("PROXY", "Need", 0, iniPath));
  m_proxyPort = static_cast<int>(GetPrivateProfileIntA("PROXY", "Port", 1080, iniPath));
  m_proxyKind = static_cast<int>(GetPrivateProfileIntA("PROXY", "Sock", 3, iniPath));
  GetPrivateProfileStringA("PROXY", "Host", "", m_proxyHost, sizeof(m_proxyHost), iniPath);
  GetPrivateProfileStringA("PROXY", "User", "", m_proxyUser, sizeof(m_proxyUser), iniPath);
  GetPrivateProfileStringA("PROXY", "pwd", "", m_proxyPassword, sizeof(m_proxyPassword), iniPath);
}

void CGameConnection::AddResponseTime(DWORD elapsed) {
  // The total and maximum grow until ReportResponseTimes sends them and resets all three counters.
  ++m_responseCount;
  m_responseTotal += elapsed;
  if (elapsed > m_responseMaximum) m_responseMaximum = elapsed;
}

// length is the body size going in and the reply size coming out; the return value is 1 when an
// answer (or, for wait other than 1, the send) arrived, and 0 with an explanatory text otherwise.
int CGameConnection::SendRequest(CString& text, int code, int* length, const BYTE* body, int* result,
                                 BYTE** replyData, int wait) {
  // The reply pointer is cleared first so every early return leaves the caller nothing to free.
  if (replyData != nullptr) *replyData = nullptr;
  if (!IsConnected()) {
    *result = RESULT_NOT_CONNECTED;
    // result is written through without a null check, so callers always pass a result variable.
    text = "与服务器连接断开。";
    return 0;
  }
  PacketRecord request{};
  request.head.code = static_cast<uint32_t>(code);
  request.length = *length;
  request.data = const_cast<BYTE*>(body);
  PacketEnvelope envelope{};
  envelope.socket = static_cast<uint32_t>(GetSocket());
  envelope.replyWanted = wait;
  PacketRecord reply{};

  // The timeout comes per request code in seconds and is converted to milliseconds for
  // SendAndWait.
  const DWORD timeoutMs = static_cast<DWORD>(GetRequestTimeout(code)) * 1000;
  const DWORD start = GetTickCount();
  int timedOut = 0;
  int sent;
  {
    CWaitCursor wait;
    // The wait cursor lives only in this block, so it goes away before the reply is decoded.
    sent = SendAndWait(&envelope, &request, &reply, &timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
  }
  if (!sent) {
    FreePacketData(&reply);
    // A timeout sets RESULT_TIMEOUT; a plain send failure sets only the text.
    if (timedOut) {
      *result = RESULT_TIMEOUT;
      text = "请求处理超时。";
    } else {
      text = "请求发送失败。";
    }
    return 0;
  }
  // Only requests that waited for an answer and got one add to the response-time statistics.
  if (wait == 1) AddResponseTime(GetTickCount() - start);
  // Fire-and-forget requests (wait other than 1) report success with length and result both 0, and
  // any reply is freed.
  if (wait != 1) {
    FreePacketData(&reply);
    *length = 0;
    *result = 0;
    return 1;
  }
  *length = reply.length;
  *result = static_cast<int>(reply.head.code);
  // A server text is reported as a failure (return 0), and the reply data is freed, so a caller
  // gets no block to read.
  if (*result == RESULT_SERVER_TEXT) {
    // The server's text ends at its terminator or at the end of the data, whichever comes first.
    text = CBodyReader(reply.data, static_cast<size_t>(reply.length)).Text(0, static_cast<size_t>(reply.length) + 1).c_str();
    FreePacketData(&reply);
    *length = 0;
    return 0;
  }
  // Ownership of the reply data moves to the caller; nulling reply.data keeps FreePacketData from
  // freeing it here.
  if (replyData != nullptr) {
    *replyData = reply.data;
    reply.data = nullptr;
  } else {
    FreePacketData(&reply);
  }
  // A successful answer still gets a text for its result code, for callers that show it.
  GetResultText(text, *result);
  return 1;
}

int CGameConnection::GetRequestTimeout(int code) { return GetRequestTimeoutSeconds(code); }

void CGameConnection::GetResultText(CString& text, int code) { GetGenericResultText(text, code); }

CGameApp* CGameConnection::GetApp() { return GetGameApp(); }

CTablePaneHooks* CGameConnection::TablePane() {
  CGameFrameWnd* frame = GetApp()->GetGameFrame();
  // Before the main frame exists there is no table pane, and callers skip the pane's hooks.
  return frame != nullptr ? frame->GetTableView() : nullptr;
}

void CGameConnection::GetSafeResultText(CString& text, int code) { ::GetSafeResultText(text, code); }

void CGameConnection::GetAccountResultText(CString& text, int code) { ::GetAccountResultText(text, code); }

RequestContext CGameConnection::MakeContext() {
  // The context is taken from the app at each call, so a changed table or chair is picked up by
  // the next request.
  RequestContext c;
  CGameApp* app = GetApp();
  c.userId = app->GetUserID();
  c.gameId = app->GetGameId();
  c.roomId = app->GetRoomID();
  c.tableNo = app->GetTableNO();
  c.chair = app->GetChairNO();
  c.lookOn = app->IsLookOn();
  GetMachineId(c.machineId);
  return c;
}

int CGameConnection::QueryGameRunning() {
  RequestBody body = MakeCommonBody(MakeContext());
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  int sent = SendRequest(text, REQ_GAME_RUNNING, &length, body.data(), &result, &reply, 1);
  CBodyReader data(reply, sent ? static_cast<size_t>(length) : 0);
  // When the reply carries at least one word, its first word replaces the room flags, whatever the
  // result code.
  if (data.Has(4)) GetApp()->SetRoomFlags(data.Int(0));
  FreeReply(reply);
  // Only the result code 210030 counts as running; a failed send or any other code gives 0.
  return sent && result == 210030 ? 1 : 0;
}

int CGameConnection::GetGameData() {
  RequestBody body = MakeCommonBody(MakeContext());
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  int sent = SendRequest(text, REQ_GAME_DATA, &length, body.data(), &result, &reply, 1);
  int ok = 0;
  // Table data is stored only on success; the reply is freed either way.
  if (sent && result == RESULT_SUCCESS) {
    StoreTableData(reply, length);
    ok = 1;
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::CheckVersion(CString& text, int* serverMajor, int* serverMinor) {
  int length = 0;
  int result = 0;
  BYTE* reply = nullptr;
  // The version check sends no body, so the length starts at 0.
  int sent = SendRequest(text, REQ_CHECK_VERSION, &length, nullptr, &result, &reply, 1);
  CBodyReader data(reply, sent ? static_cast<size_t>(length) : 0);
  // Both version words must be there; a shorter answer counts as no answer.
  if (!sent || !data.Has(8)) {
    FreeReply(reply);
    text = "服务器繁忙，请稍候再试。";
    return 0;
  }
  const int major = data.Int(0);
  const int minor = data.Int(4);
  FreeReply(reply);
  CGameApp* app = GetApp();
  const int ownMajor = app->GetOwnVersionMajor();
  const int ownMinor = app->GetOwnVersionMinor();
  // Matching versions succeed; otherwise the majors decide first and the minors only when majors
  // agree. With an own version of 2.5, a server at 3.x reports its major, one at 1.x says the
  // service is updating, 2.7 reports minor 7, and 2.3 says updating.
  if (major == ownMajor && minor == ownMinor) return 1;
  if (major > ownMajor) {
    text = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
    if (serverMajor != nullptr) *serverMajor = major;
  } else if (major < ownMajor) {
    text = "服务正在更新中，请稍候再试。";
  } else if (minor > ownMinor) {
    text = "您的游戏程序需要更新。";
    if (serverMinor != nullptr) *serverMinor = minor;
  } else {
    text = "服务正在更新中，请稍候再试。";
  }
  return 0;
}

int CGameConnection::BuildEnterGameRecord(RequestBody* record) {
  CGameApp* app = GetApp();
  // The app's own player record is looked up by the launch user id; when it is missing, null goes
  // into the record builder and 0 is returned.
  const PlayerRecord* own = app->FindPlayer(app->GetUserID());
  *record = EnterGameRecord(MakeContext(), own, app->IsQuickCatch(), app->GetRoomValue());
  return own != nullptr ? 1 : 0;
}

int CGameConnection::BuildWirePlayerRecord(BYTE* record) {
  CGameApp* app = GetApp();
  const PlayerRecord* own = app->FindPlayer(app->GetUserID());
  if (own == nullptr) return 0;
  WirePlayerRecord wire;
  app->PlayerRecordToWire(&wire, *own);
  wire.Write(record);
  return 1;
}

int CGameConnection::StoreTableData(const BYTE* data, int length) {
  // Empty or absent data leaves the game's block untouched, as does a game that has no table-info
  // block.
  if (length <= 0 || data == nullptr) return 0;
  CGameApp* app = GetApp();
  BYTE* info = app->GetTableInfo();
  const size_t size = app->GetTableInfoSize();
  if (info == nullptr || size == 0) return 0;
  // The game's block has a fixed size: more table data than it holds is cut.
  size_t count = static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size;
  std::memcpy(info, data, count);
  return 1;
}

int CGameConnection::EnterGame(CString& text) {
  RequestBody record;
  BYTE wire[WIRE_PLAYER_RECORD_SIZE] = {};
  BuildEnterGameRecord(&record);
  BuildWirePlayerRecord(wire);
  // A record whose first word is 0 is refused here without sending anything.
  if (CBodyReader(record.data(), record.size()).Int(0) == 0) {
    text = "对象不存在。";
    return 0;
  }
  CGameApp* app = GetApp();
  // The wire player record is appended only in rooms whose option bit 6 is set; otherwise the
  // request carries the enter record alone.
  if (app->RoomOptionBit6()) record.insert(record.end(), wire, wire + WIRE_PLAYER_RECORD_SIZE);
  int length = static_cast<int>(record.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_ENTER_GAME, &length, record.data(), &result, &reply, 1)) {
    LogPrintf("the enter request got no answer: %s", static_cast<LPCSTR>(text));
    return 0;
  }
  int entered = 0;
  // On 200500 the kick countdown starts and any table data in the reply is stored; the game-data
  // flag is set only for a seated player who got data, so onlookers and empty replies get 0.
  if (result == 200500) {
    if (CTablePaneHooks* table = TablePane()) table->InitKickCountdown();
    if (reply != nullptr && length > 0) {
      app->SetGameDataFlag(app->IsLookOn() ? 0 : 1);
      StoreTableData(reply, length);
    } else {
      app->SetGameDataFlag(0);
    }
    entered = 1;
  } else if (result == 200510) {
    // On 200510 the reply goes to OnTablePlayers (size 0 when it is empty) and also counts as
    // entered.
    app->OnTablePlayers(reply, length > 0 ? static_cast<size_t>(length) : 0);
    entered = 1;
  } else if (result == 210087) {
    // Any other result keeps the text SendRequest produced for it; only 210087 gets its own text.
    text = "进入游戏失败，请等待本局结果提交。";
  }
  if (entered) {
    LogPrintf("entered room %d table %d chair %d%s%s", app->GetRoomID(), app->GetTableNO(), app->GetChairNO(),
              app->IsLookOn() ? " as an onlooker" : "", app->HasGameData() ? " with the table's data" : "");
  } else {
    LogPrintf("entering room %d table %d chair %d was refused with %d", app->GetRoomID(), app->GetTableNO(),
              app->GetChairNO(), result);
  }
  FreeReply(reply);
  return entered;
}

int CGameConnection::ClaimSilverReward(CString& text, int amount) {
  // A negative amount is rejected without a request.
  if (amount < 0) return 0;
  RequestBody body = MakeSilverRewardBody(MakeContext(), amount);
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_SILVER_REWARD, &length, body.data(), &result, &reply, 1)) return 0;
  int ok = result == RESULT_SUCCESS ? 1 : 0;
  if (!ok) {
    // On failure the text is built from the result code and the reply's body, with the game's
    // name.
    GetSilverRewardFailureText(result, CBodyReader(reply, static_cast<size_t>(length)), GetApp()->GetGameName(),
                               text);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::SendReady(CString& text) {
  text = "";
  RequestBody body = MakeCommonBody(MakeContext());
  int length = static_cast<int>(body.size());
  int result = 0;
  // The ready request does not wait for an answer, so its return only tells whether it was sent.
  return SendRequest(text, REQ_READY, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::LeaveTable(int userId, int chair) {
  RequestBody body = LeaveRequestBody(MakeContext(), userId, chair);
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  return SendRequest(text, REQ_LEAVE_TABLE, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::LeaveGame(CString& text, int userId, int chair) {
  RequestBody body = LeaveRequestBody(MakeContext(), userId, chair);
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_LEAVE_GAME, &length, body.data(), &result, &reply, 1)) return 0;
  // The return is 1 only when the server refused the leave, with its reason in text; a 0 with
  // empty text means the leave was accepted, and a 0 with text means the request itself failed.
  int refused = GetLeaveRefusalText(result, CBodyReader(reply, static_cast<size_t>(length)), text) ? 1 : 0;
  if (!refused) text = "";
  FreeReply(reply);
  return refused;
}

int CGameConnection::SendChat(LPCSTR line) {
  RequestBody body = MakeChatBody(MakeContext(), line);
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  return SendRequest(text, REQ_CHAT, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::SendChatQuiet(LPCSTR line) {
  RequestBody body = MakeChatBody(MakeContext(), line);
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  // The same chat body as SendChat, sent under another request code.
  return SendRequest(text, REQ_CHAT_QUIET, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::CallPlayer(int calledUserId) {
  // The called player's chair comes from the app's player tables at the time of the call.
  RequestBody body = MakeCallBody(MakeContext(), calledUserId, GetApp()->GetPlayerChair(calledUserId));
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  return SendRequest(text, REQ_CALL_PLAYER, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::SendSeatValue(int value) {
  RequestBody body = MakeSeatValueBody(MakeContext(), value);
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  return SendRequest(text, REQ_SEAT_VALUE, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::ReportResponseTimes() {
  // The average is total divided by count, 0 when nothing was timed; both values are capped. For
  // example, answers of 100, 200 and 600 ms give an average of 300 and a maximum of 600.
  DWORD average = m_responseCount != 0 ? m_responseTotal / m_responseCount : 0;
  DWORD maximum = m_responseMaximum;
  if (average > RESPONSE_TIME_CAP) average = RESPONSE_TIME_CAP;
  if (maximum > RESPONSE_TIME_CAP) maximum = RESPONSE_TIME_CAP;
  // The counters are reset before sending, so each report covers the requests since the previous
  // one even when this send fails.
  m_responseTotal = 0;
  m_responseCount = 0;
  m_responseMaximum = 0;
  RequestBody body = MakeResponseReportBody(GetApp()->GetUserID(), average, maximum);
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  return SendRequest(text, REQ_RESPONSE_REPORT, &length, body.data(), &result, nullptr, 0);
}

int CGameConnection::SendNamedRecordA() {
  CGameApp* app = GetApp();
  RequestBody body = MakeNamedRecordBody(MakeContext(), app->GetPlayerName(app->GetUserID()));
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  // The send's outcome is ignored and 1 is always returned, as in SendNamedRecordB.
  SendRequest(text, REQ_NAMED_RECORD_A, &length, body.data(), &result, nullptr, 0);
  return 1;
}

int CGameConnection::SendNamedRecordB() {
  CGameApp* app = GetApp();
  RequestBody body = MakeNamedRecordBody(MakeContext(), app->GetPlayerName(app->GetUserID()));
  CString text;
  int length = static_cast<int>(body.size());
  int result = 0;
  SendRequest(text, REQ_NAMED_RECORD_B, &length, body.data(), &result, nullptr, 0);
  return 1;
}

int CGameConnection::SendReadyWithCheck(CString& text, int code) {
  RequestBody body = MakeCommonBody(MakeContext());
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, code, &length, body.data(), &result, &reply, 1)) return 0;
  int ok = 0;
  CGameApp* app = GetApp();
  // The hooks below receive a size of 0 when there is no reply or no length, together with the
  // possibly null reply.
  const size_t size = reply != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
  if (result == RESULT_SUCCESS) {
    // A successful ready stops the table pane's kick timer.
    if (CTablePaneHooks* table = TablePane()) table->KillKickTimer();
    ok = 1;
  } else if (result == 210090) {
    // 210090 and 210091 hand the reply to the app's too-little and too-much silver handlers; all
    // other failures return 0 with SendRequest's text.
    app->OnSilverTooLow(reply, size);
  } else if (result == 210091) {
    app->OnSilverTooHigh(reply, size);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::SendReadyChecked(CString& text) { return SendReadyWithCheck(text, REQ_READY_CHECKED); }

int CGameConnection::SendReadyRandom(CString& text) {
  CGameApp* app = GetApp();
  // A random-table ready is sent only by a seated player in rooms with option bits 1 and 7 both
  // set.
  if (app->IsLookOn() || !app->RoomOptionBit1() || !app->RoomOptionBit7()) return 0;
  return SendReadyWithCheck(text, REQ_READY_RANDOM);
}

int CGameConnection::ChangeTable(CString& text) {
  CGameApp* app = GetApp();
  // Onlookers cannot change tables; 0 comes back without a request.
  if (app->IsLookOn()) return 0;
  RequestBody body = MakeCommonBody(MakeContext());
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_CHANGE_TABLE, &length, body.data(), &result, &reply, 1)) return 0;
  FreeReply(reply);
  if (result == RESULT_SUCCESS) return 1;
  if (result == 210092) {
    // A too-frequent change is also written to the chat pane as a system notice.
    text = " <z=kv系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n";
    app->AddChatText(text);
  }
  return 0;
}

int CGameConnection::OpenSafe(CString& text, BYTE* block32) {
  CGameApp* app = GetApp();
  if (app->IsLookOn()) return 0;
  text = "保险箱打开失败。";
  RequestBody body = SafeQueryBody(MakeContext());
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_OPEN_SAFE, &length, body.data(), &result, &reply, 1)) return 0;
  int ok = 0;
  // Success needs at least 32 bytes of reply; a success with a shorter reply gets the generic
  // failure text, and any other result gets the safe-specific text.
  if (result == RESULT_SUCCESS && reply != nullptr && length >= 32) {
    std::memcpy(block32, reply, 32);
    ok = 1;
  } else if (result == RESULT_SUCCESS) {
    text = TEXT_REQUEST_FAILED;
  } else {
    GetSafeResultText(text, result);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::SendSafeTransfer(CString& text, int amount, int protectAnswer, int direction, int* result,
                                      BYTE** reply, int* replyLength) {
  CGameApp* app = GetApp();
  // The seat's current silver goes into the body, or 0 when the chair has no record.
  const PlayerRecord* seat = app->Tables().Seat(app->GetChairNO());
  RequestBody body = SafeTransferBody(MakeContext(), amount, protectAnswer, seat != nullptr ? seat->silver : 0,
                                      direction);
  *replyLength = static_cast<int>(body.size());
  // Direction 1 selects the deposit request; any other value selects withdrawal.
  return SendRequest(text, direction == 1 ? REQ_DEPOSIT_SILVER : REQ_WITHDRAW_SILVER, replyLength, body.data(),
                     result, reply, 1);
}

int CGameConnection::DepositSilver(CString& text, int* amount, int* result) {
  // Without bank permission nothing is sent and 0 is returned.
  if (!GetApp()->MayUseBank()) return 0;
  text = "";
  int localResult = 0;
  // result is optional; a local variable takes the result when the caller passes none.
  int* out = result != nullptr ? result : &localResult;
  BYTE* reply = nullptr;
  int length = 0;
  if (!SendSafeTransfer(text, *amount, 0, 1, out, &reply, &length)) return 0;
  int ok = *out == RESULT_SUCCESS ? 1 : 0;
  if (!ok) {
    // The amount goes in as a pointer, together with the reply body, to build the failure text.
    GetDepositFailureText(*out, CBodyReader(reply, static_cast<size_t>(length)), GetApp()->GetGameName(), amount,
                          text);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::WithdrawSilver(CString& text, int amount, int protectAnswer) {
  if (!GetApp()->MayUseBank()) return 0;
  int result = 0;
  BYTE* reply = nullptr;
  int length = 0;
  if (!SendSafeTransfer(text, amount, protectAnswer, 2, &result, &reply, &length)) return 0;
  int ok = result == RESULT_SUCCESS ? 1 : 0;
  if (ok) {
    text = "银子已经成功划入您指定的游戏。";
  } else {
    GetWithdrawFailureText(result, CBodyReader(reply, static_cast<size_t>(length)), GetApp()->GetGameName(), text);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::QueryProtectPassword(CString& text, BYTE* block24, int* result) {
  text = "";
  RequestBody body = SafeQueryBody(MakeContext());
  int length = static_cast<int>(body.size());
  int localResult = 0;
  int* out = result != nullptr ? result : &localResult;
  *out = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_PROTECT_PASSWORD, &length, body.data(), out, &reply, 1)) return 0;
  int ok = 0;
  // At least 24 bytes of reply are needed for the block; shorter successes get the generic failure
  // text.
  if (*out == RESULT_SUCCESS && reply != nullptr && length >= 24) {
    std::memcpy(block24, reply, 24);
    ok = 1;
  } else if (*out == RESULT_SUCCESS) {
    text = TEXT_REQUEST_FAILED;
  } else {
    GetSafeResultText(text, *out);
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::GetAllowanceConfig(CString& text, int argument, BYTE* block124) {
  text = "";
  RequestBody body = MakeAllowanceConfigBody(MakeContext(), argument);
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  if (!SendRequest(text, REQ_ALLOWANCE_CONFIG, &length, body.data(), &result, &reply, 1)) return 0;
  int ok = 0;
  // The config block needs at least 124 bytes; a failing result leaves the text SendRequest set.
  if (result == RESULT_SUCCESS && reply != nullptr && length >= 124) {
    std::memcpy(block124, reply, 124);
    ok = 1;
  } else if (result == RESULT_SUCCESS) {
    text = TEXT_REQUEST_FAILED;
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::SendClaimAllowance(CString& text, int argument, int kind, int* value, bool withMachineId) {
  text = "";
  // value is zeroed first, so every failing path leaves it at 0.
  if (value != nullptr) *value = 0;
  CGameApp* app = GetApp();
  // Only seated players with kind 0 or 1 send a claim; anything else returns 0 without a request.
  if (app->IsLookOn() || (kind != 0 && kind != 1)) return 0;
  RequestBody body =
      MakeClaimAllowanceBody(MakeContext(), app->GetPlayerName(app->GetUserID()), argument, kind, withMachineId);
  int length = static_cast<int>(body.size());
  int result = 0;
  BYTE* reply = nullptr;
  // withMachineId picks the second claim request code; MakeClaimAllowanceBody is told which form
  // to build.
  if (!SendRequest(text, withMachineId ? REQ_CLAIM_ALLOWANCE2 : REQ_CLAIM_ALLOWANCE, &length, body.data(), &result,
                   &reply, 1)) {
    return 0;
  }
  int ok = 0;
  CBodyReader data(reply, static_cast<size_t>(length));
  // Success needs at least one word of reply, which becomes the claimed value.
  if (result == RESULT_SUCCESS && data.Has(4)) {
    if (value != nullptr) *value = data.Int(0);
    ok = 1;
  } else if (result == RESULT_SUCCESS) {
    text = TEXT_REQUEST_FAILED;
  }
  FreeReply(reply);
  return ok;
}

int CGameConnection::ClaimAllowance(CString& text, int argument, int kind, int* value) {
  return SendClaimAllowance(text, argument, kind, value, false);
}

int CGameConnection::ClaimAllowance2(CString& text, int argument, int kind, int* value) {
  return SendClaimAllowance(text, argument, kind, value, true);
}
