// A client of the game protocol on a plain socket, for tests of the testbed server's wire: it
// writes the greeting and request packets as the client's bytes and reads only when the test
// says so, so that it can stop reading altogether, as a client that misbehaves does. Its socket
// may be given a small receive buffer, which sets the window it offers the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testbed/server/WireCodec.h"

namespace testsupport {

class RawWireClient {
 public:
  using Bytes = testbed::Bytes;

  // A packet the server sent: a reply (kind 2, its serial that of the request) or a notification.
  struct Packet {
    DWORD kind = 0;
    DWORD serial = 0;
    DWORD code = 0;
    Bytes data;
  };

  // Connects to 127.0.0.1:port; a receive buffer of `receiveBuffer` bytes (0: the system's) is
  // asked for before connecting, where it sets the window the client offers.
  explicit RawWireClient(uint16_t port, int receiveBuffer = 0);
  ~RawWireClient();
  RawWireClient(const RawWireClient&) = delete;
  RawWireClient& operator=(const RawWireClient&) = delete;

  bool Connected() const { return m_connected; }
  int Fd() const { return m_fd; }
  void Close();

  // The game's greeting as the client writes it: a length word and the text.
  static Bytes Greeting();
  // The units of a request that wants a reply, under the next request serial of this client
  // (which the second form also gives).
  Bytes Request(DWORD code, const Bytes& body);
  Bytes Request(DWORD code, const Bytes& body, DWORD* serial);

  // Writes the bytes in pieces of `piece` bytes, waiting as long as the socket needs.
  bool Write(const Bytes& bytes, size_t piece);
  // Writes what the socket takes now of the bytes and returns how many it took.
  size_t WriteWhatFits(const Bytes& bytes);
  // Exactly n bytes, or fewer when the server closed or nothing came for a long while.
  Bytes Read(size_t n);
  // The next packet the server sent; false when none came whole.
  bool ReadPacket(Packet* packet);
  // Sends a request and reads until its reply, passing over the notifications before it.
  bool Ask(DWORD code, const Bytes& body, Packet* reply);
  // Whether the server closes the connection (with nothing more to read) within a long while.
  bool ClosedByServer();
  // Reads and drops whatever comes until the server has ended the connection; false when it
  // still runs after a long while without anything to read.
  bool ReadToTheEnd();

 private:
  testbed::WireParams m_params;
  int m_fd = -1;
  bool m_connected = false;
  DWORD m_segmentSerial = 0;
  DWORD m_requestSerial = 0;
};

}  // namespace testsupport
