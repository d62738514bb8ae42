#include "tests/support/RawWireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/WireBytes.h"

namespace testsupport {

namespace {
// A wait for the server's next bytes; far beyond anything a loaded machine takes.
const int QUIET_LIMIT_MS = 10000;
}  // namespace

RawWireClient::RawWireClient(uint16_t port, int receiveBuffer) {
  m_params.key = testbed::DefaultPacketKey();
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

RawWireClient::~RawWireClient() { Close(); }

void RawWireClient::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

RawWireClient::Bytes RawWireClient::Greeting() {
  static const char text[] = "Hello! Play Harbour.";
  Bytes g(4 + sizeof text);
  WriteU32Le(g.data(), sizeof text);
  std::memcpy(g.data() + 4, text, sizeof text);
  return g;
}

RawWireClient::Bytes RawWireClient::Request(DWORD code, const Bytes& body) {
  DWORD serial = 0;
  return Request(code, body, &serial);
}

RawWireClient::Bytes RawWireClient::Request(DWORD code, const Bytes& body, DWORD* serial) {
  *serial = ++m_requestSerial;
  Bytes units = testbed::EncodePacket(m_params, 1, *serial, code, body, &m_segmentSerial);
  // The request's head says that a reply is wanted (the kind-1 encoding leaves it 0); the
  // changed unit goes without its CRC.
  for (size_t at = 0; at + 48 <= units.size(); at += ReadU32Le(units.data() + at) + 4) {
    WriteU32Le(units.data() + at + 44, 1);
    WriteU32Le(units.data() + at + 12, 0);
  }
  return units;
}

bool RawWireClient::Write(const Bytes& bytes, size_t piece) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(piece, bytes.size() - at);
    if (send(m_fd, bytes.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
    at += n;
  }
  return true;
}

size_t RawWireClient::WriteWhatFits(const Bytes& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  return at;
}

RawWireClient::Bytes RawWireClient::Read(size_t n) {
  Bytes out;
  while (out.size() < n) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, QUIET_LIMIT_MS) <= 0) break;
    BYTE chunk[4096];
    const ssize_t got = recv(m_fd, chunk, std::min(sizeof chunk, n - out.size()), 0);
    if (got <= 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

bool RawWireClient::ReadPacket(Packet* packet) {
  Bytes joined;
  testbed::UnitView view;
  for (;;) {
    Bytes unit = Read(4);
    if (unit.size() != 4) return false;
    const Bytes rest = Read(ReadU32Le(unit.data()));
    unit.insert(unit.end(), rest.begin(), rest.end());
    if (testbed::ReadUnit(m_params, unit.data(), unit.size(), &view) != static_cast<long>(unit.size())) return false;
    joined.insert(joined.end(), view.payload, view.payload + view.payloadLength);
    if (view.lastFlag) break;
  }
  packet->kind = view.kind;
  packet->serial = view.requestSerial;
  return testbed::DecodePacket(m_params, joined.data(), joined.size(), &packet->code, &packet->data) == 1;
}

bool RawWireClient::Ask(DWORD code, const Bytes& body, Packet* reply) {
  DWORD serial = 0;
  if (!Write(Request(code, body, &serial), 1 << 20)) return false;
  while (ReadPacket(reply)) {
    if (reply->kind == 2 && reply->serial == serial) return true;
  }
  return false;
}

bool RawWireClient::ClosedByServer() {
  pollfd p{m_fd, POLLIN, 0};
  if (poll(&p, 1, QUIET_LIMIT_MS) <= 0) return false;
  BYTE byte;
  return recv(m_fd, &byte, 1, 0) == 0;
}

bool RawWireClient::ReadToTheEnd() {
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, QUIET_LIMIT_MS) <= 0) return false;
    BYTE chunk[65536];
    if (recv(m_fd, chunk, sizeof chunk, 0) <= 0) return true;
  }
}

}  // namespace testsupport
