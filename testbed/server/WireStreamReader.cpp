/*
 * Turns one connection's received bytes into a checked greeting and whole request packets.
 * Received consumes each complete greeting or unit from the front of m_stream and passes it to the
 * callbacks. The unfinished rest moves down, and packet state persists, so units may arrive split
 * across reads.
 */
#include "testbed/server/WireStreamReader.h"

#include <cstring>

#include "net/WireBytes.h"

namespace testbed {

WireStreamReader::WireStreamReader(const WireParams& params, Bytes expectedGreeting, GreetingHandler onGreeting,
                                   PacketHandler onPacket)
    : m_params(params),
      m_expectedGreeting(std::move(expectedGreeting)),
      m_onGreeting(std::move(onGreeting)),
      m_onPacket(std::move(onPacket)),
      m_stream(8192) {}

BYTE* WireStreamReader::Space(size_t count) {
  // The buffer only grows; data() may move, so a pointer from an earlier Space call is stale.
  if (m_stream.size() < m_have + count) m_stream.resize(m_have + count);
  return m_stream.data() + m_have;
}

bool WireStreamReader::Feed(const BYTE* bytes, size_t count) {
  if (count == 0) return true;
  std::memcpy(Space(count), bytes, count);
  return Received(count);
}

bool WireStreamReader::Received(size_t count) {
  m_have += count;
  size_t taken = 0;
  if (!m_greeted) {
    // A length word of 5 needs 9 bytes before anything is taken; until then the partial greeting
    // stays buffered.
    if (m_have < 4) return true;
    const DWORD n = ReadU32Le(m_stream.data());
    if (n > MAX_GREETING) return false;
    if (m_have < 4 + static_cast<size_t>(n)) return true;
    Bytes greeting(m_stream.begin() + 4, m_stream.begin() + 4 + n);
    taken = 4 + static_cast<size_t>(n);
    if (!m_expectedGreeting.empty() && greeting != m_expectedGreeting) return false;
    m_greeted = true;
    if (m_onGreeting) m_onGreeting(greeting);
  }
  UnitView unit;
  long size = 0;
  bool bad = false;
  while ((size = ReadUnit(m_params, m_stream.data() + taken, m_have - taken, &unit)) > 0) {
    taken += static_cast<size_t>(size);
    if (unit.kind != 1 || unit.requestSerial == 0 || unit.segmentNumber == 0) {
      bad = true;
      break;
    }
    if (unit.segmentNumber == 1) {
      m_joined.clear();
      m_packetUnits = 0;
      m_packetSerial = unit.requestSerial;
      m_packetReplyWanted = unit.replyWanted != 0;
    } else if (unit.requestSerial != m_packetSerial || unit.segmentNumber != m_packetUnits + 1) {
      bad = true;
      break;
    }
    ++m_packetUnits;
    // A one-unit packet is handed on in place in m_stream, without copying into m_joined.
    if (m_packetUnits == 1 && unit.lastFlag) {
      if (m_onPacket) m_onPacket(m_packetSerial, m_packetReplyWanted, unit.payload, unit.payloadLength);
      m_packetUnits = 0;
      continue;
    }
    if (m_joined.size() + unit.payloadLength > MAX_PACKET) {
      bad = true;
      break;
    }
    m_joined.insert(m_joined.end(), unit.payload, unit.payload + unit.payloadLength);
    if (unit.lastFlag) {
      if (m_onPacket) m_onPacket(m_packetSerial, m_packetReplyWanted, m_joined.data(), m_joined.size());
      m_joined.clear();
      m_packetUnits = 0;
    }
  }
  // A negative size from ReadUnit closes the connection; zero leaves the partial unit for the next
  // read.
  if (bad || size < 0) return false;
  // What is left of a unit moves to the front for the next read.
  if (taken > 0) {
    std::memmove(m_stream.data(), m_stream.data() + taken, m_have - taken);
    m_have -= taken;
  }
  return true;
}

}  // namespace testbed
