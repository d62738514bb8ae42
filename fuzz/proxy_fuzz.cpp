// The proxy handshake over arbitrary replies: a loopback "proxy" answers every connection with the
// fuzz bytes and then closes its side, while the client runs a SOCKS4, SOCKS4a, SOCKS5 (with or
// without a login) or HTTP CONNECT handshake against it, to connect or to listen through it (the
// two answers of a SOCKS bind). Every reply must end in a tunnel or a failure, never in a crash
// or a wait for the time-out.
#include <string>
#include <thread>

#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptedPeer.h"
#include "net/ProxySocket.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
#include "platform/winsock/WinSock.h"

namespace {

struct Listener {
  int fd = -1;
  uint16_t port = 0;
};

const Listener& TheListener() {
  static const Listener listener = [] {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    Listener l;
    l.fd = fuzzpeer::Listen(&l.port);
    return l;
  }();
  return listener;
}

// A listen through the proxy that ends when the tunnel is up or the handshake has failed.
class Listening : public CProxySocket {
 public:
  void OnProxyFailed(int) override { done = true; }
  void OnListenFinished(DWORD, WORD) override {}
  bool done = false;

 protected:
  void OnSend(int error) override {
    CProxySocket::OnSend(error);
    if (m_mode == 0) done = true;
  }
};

// Starts a listen through the fuzz proxy; false when it cannot start (HTTP cannot listen).
bool StartListen(Listening* socket, int kind, bool login) {
  if (!socket->Create(0, SOCK_STREAM, FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE, nullptr))
    return false;
  if (login) {
    socket->SetProxyAuth(kind, "127.0.0.1", TheListener().port, "player", "secret");
  } else {
    socket->SetProxy(kind, "127.0.0.1", TheListener().port);
  }
  return socket->ListenViaProxy("127.0.0.1", 9);
}

// Dispatches the socket's events until the handshake has ended. The peer closes its side after
// the reply, so every handshake ends; the limit only keeps a fault from hanging the run.
void RunListen(Listening* socket) {
  const DWORD start = GetTickCount();
  while (!socket->done && GetTickCount() - start < 10000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (!socket->done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  socket->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Listener& listener = TheListener();
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  static const int KINDS[] = {PROXY_KIND_SOCKS4, PROXY_KIND_SOCKS4A, PROXY_KIND_SOCKS5, PROXY_KIND_HTTP};
  const int kind = KINDS[options & 3];
  const bool login = (options & 4) != 0;
  const bool listen = (options & 8) != 0;
  size_t count = 0;
  const uint8_t* bytes = in.Rest(&count);

  const std::string reply(reinterpret_cast<const char*>(bytes), count);
  if (listen) {
    // The peer is started only for a listen that reaches it, so that it does not wait in vain.
    Listening socket;
    if (StartListen(&socket, kind, login)) {
      std::thread proxy(fuzzpeer::Answer, listener.fd, reply);
      RunListen(&socket);
      proxy.join();
    }
    return 0;
  }
  std::thread proxy(fuzzpeer::Answer, listener.fd, reply);
  {
    CProxyConnectSocket socket;
    socket.ConnectWithTimeout("127.0.0.1", 9, kind, "127.0.0.1", listener.port, login ? "player" : nullptr,
                              login ? "secret" : nullptr, 10);
    socket.Close();
  }
  proxy.join();
  return 0;
}
