// What arrives on one client connection of the testbed server, taken apart as it comes: the
// greeting (a length word and that many bytes) first, then the units of each request packet,
// which are checked and joined; every complete packet is handed on still encoded. The reader
// keeps the bytes of a unit that has not arrived whole for the next read.
#pragma once

#include <functional>

#include "testbed/server/WireCodec.h"

namespace testbed {

class WireStreamReader {
 public:
  // A greeting is a short text; anything longer is not a client of this protocol.
  static constexpr DWORD MAX_GREETING = 1024;
  // The joined payloads of one packet may hold at most this many bytes.
  static constexpr size_t MAX_PACKET = 1024 * 1024;

  using GreetingHandler = std::function<void(const Bytes& greeting)>;
  // `encoded` is the packet's payloads joined; it is valid during the call only.
  using PacketHandler = std::function<void(DWORD requestSerial, bool replyWanted, const BYTE* encoded, size_t length)>;

  // An empty `expectedGreeting` takes any greeting.
  WireStreamReader(const WireParams& params, Bytes expectedGreeting, GreetingHandler onGreeting,
                   PacketHandler onPacket);

  // Room for at least `count` more received bytes, behind those kept.
  BYTE* Space(size_t count);
  // Takes the `count` bytes just written to Space and hands on the greeting and every packet
  // they complete. False when the connection is to be closed: a greeting too long or not the
  // expected one, a unit that is not valid, a unit out of its packet's order, a packet too large.
  bool Received(size_t count);
  // Space and Received in one, for bytes that are at hand.
  bool Feed(const BYTE* bytes, size_t count);

  bool Greeted() const { return m_greeted; }

 private:
  WireParams m_params;
  Bytes m_expectedGreeting;
  GreetingHandler m_onGreeting;
  PacketHandler m_onPacket;
  // Received bytes not yet taken as units are m_stream[0, m_have).
  Bytes m_stream;
  size_t m_have = 0;
  bool m_greeted = false;
  DWORD m_packetSerial = 0;
  bool m_packetReplyWanted = false;
  DWORD m_packetUnits = 0;
  // The payloads of a packet of several units, joined; a packet of one unit is handed on where
  // it lies in the stream.
  Bytes m_joined;
};

}  // namespace testbed
