// The testbed server's reading of a client connection over arbitrary bytes: the greeting, the
// units with their length words, CRCs and order, the packets joined from them and decoded. The
// bytes arrive in reads of a size the first bytes choose. Either the rest is taken as the bytes
// on the wire, or it describes requests (a code, a body and a way to spoil their units) that are
// encoded as a client would send them behind its greeting, so that the search also reaches the
// packets' layers behind valid units.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "net/WireBytes.h"
#include "testbed/server/WireStreamReader.h"

namespace {

const char GREETING[] = "Hello! Play Harbour.";

testbed::Bytes ClientStream(FuzzInput& in, const testbed::WireParams& params) {
  testbed::Bytes stream(4);
  WriteU32Le(stream.data(), sizeof GREETING - 1);
  stream.insert(stream.end(), GREETING, GREETING + sizeof GREETING - 1);
  DWORD segments = 0;
  DWORD serial = 0;
  while (in.Left() > 0) {
    const uint8_t how = in.Byte();
    const DWORD code = in.U32();
    size_t length = 0;
    const uint8_t* body = in.Take(static_cast<size_t>(in.Byte()) * 40, &length);
    const testbed::Spoil spoil = static_cast<testbed::Spoil>(how % 5);
    testbed::Bytes units = testbed::EncodePacket(params, how & 0x80 ? 2 : 1, ++serial, code,
                                                 testbed::Bytes(body, body + length), &segments, spoil);
    // Some units lose their CRC, as a client may send them without one.
    if ((how & 0x40) && units.size() >= 20) WriteU32Le(units.data() + 12, 0);
    stream.insert(stream.end(), units.begin(), units.end());
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const size_t readSize = 1 + static_cast<size_t>(in.Byte()) * 17;
  testbed::WireParams params;
  params.key = testbed::DefaultPacketKey();
  testbed::Bytes expected;
  if (options & 1) expected.assign(GREETING, GREETING + sizeof GREETING - 1);
  testbed::Bytes stream;
  if (options & 2) {
    stream = ClientStream(in, params);
  } else {
    size_t count = 0;
    const uint8_t* rest = in.Rest(&count);
    stream.assign(rest, rest + count);
  }

  size_t greetings = 0;
  testbed::WireStreamReader reader(
      params, expected,
      [&](const testbed::Bytes& greeting) {
        if (greeting.size() > testbed::WireStreamReader::MAX_GREETING) std::abort();
        if (!expected.empty() && greeting != expected) std::abort();
        ++greetings;
      },
      [&](DWORD serial, bool, const BYTE* encoded, size_t length) {
        if (serial == 0 || length > testbed::WireStreamReader::MAX_PACKET) std::abort();
        DWORD code = 0;
        testbed::Bytes body;
        testbed::DecodePacket(params, encoded, length, &code, &body);
      });
  for (size_t at = 0; at < stream.size(); at += readSize) {
    const size_t n = std::min(readSize, stream.size() - at);
    if (!reader.Feed(stream.data() + at, n)) break;
  }
  if (greetings > 1) std::abort();
  return 0;
}
