/*
 * Encodes and decodes the fixed-layout bodies of the table's requests and notifications. Each
 * Write builds a TableBodyWriter of the layout's size, puts 4-byte words at fixed byte offsets and
 * hands the buffer back with Take. Each Read wraps the incoming span in a TableBodyReader, returns
 * nullopt when the body is shorter than it needs, and reads the same offsets back. Most layouts
 * open with the four identity words, which one pair of helpers writes and reads so that every body
 * places them alike. The discard and hand-refresh bodies carry a count followed by that many tile
 * words.
 */
#include "testbed/table/TableBodies.h"

namespace testbed {

namespace {

// The identity fills the first 16 bytes, one word each for user, room, table and chair, so every
// layout that uses it puts its own fields at offset 16 or later.
void WriteIdentity(TableBodyWriter& w, const Identity& id) {
  w.Int(0, id.userId).Int(4, id.roomId).Int(8, id.table).Int(12, id.chair);
}

// Does no length check of its own; every caller first makes sure the body has at least 16 bytes.
Identity ReadIdentity(const TableBodyReader& r) {
  return Identity{r.Int(0), r.Int(4), r.Int(8), r.Int(12)};
}

}  // namespace

BodyData IdentityBody::Write() const {
  // The body is never shorter than the layout: a size of 32 gives 32 bytes with only the first 16
  // set, and a size of 8 still gives 16.
  TableBodyWriter w(size < SIZE ? SIZE : size);
  WriteIdentity(w, id);
  return w.Take();
}

std::optional<IdentityBody> IdentityBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  IdentityBody b;
  b.id = ReadIdentity(r);
  // Keeps the received length so that a 16-byte body and a 32-byte body can be told apart and
  // written back at the same length.
  b.size = r.Size();
  return b;
}

BodyData PassBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, offerChair).Int(20, tile);
  return w.Take();
}

std::optional<PassBody> PassBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return PassBody{ReadIdentity(r), r.Int(16), r.Int(20)};
}

BodyData MeldRecord::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, otherChair);
  // The four tile words sit at 20, 24, 28 and 32, ending just before the kind at 36; bytes 48 to
  // 63 are not set here.
  for (size_t k = 0; k < tiles.size(); ++k) w.Int(20 + 4 * k, tiles[k]);
  w.Int(36, kind).Int(40, replacement).Int(44, replacementWall);
  return w.Take();
}

std::optional<MeldRecord> MeldRecord::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  MeldRecord m;
  m.id = ReadIdentity(r);
  m.otherChair = r.Int(16);
  for (size_t k = 0; k < m.tiles.size(); ++k) m.tiles[k] = r.Int(20 + 4 * k);
  m.kind = r.Int(36);
  m.replacement = r.Int(40);
  m.replacementWall = r.Int(44);
  return m;
}

BodyData HuBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, offerChair).Int(20, tile).Int(24, kind).Int(28, robbedKind);
  return w.Take();
}

std::optional<HuBody> HuBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return HuBody{ReadIdentity(r), r.Int(16), r.Int(20), r.Int(24), r.Int(28)};
}

BodyData DiscardBody::Write() const {
  // Tiles beyond MAX_TILES are dropped, and the count at +100 is the clamped number, so count and
  // length agree: 70 tiles give 64 tile words and a body of 104 + 256 = 360 bytes.
  const size_t n = tiles.size() > MAX_TILES ? MAX_TILES : tiles.size();
  TableBodyWriter w(SIZE + 4 * n);
  WriteIdentity(w, seat);
  w.Int(16, forOther).Int(20, senderTable).Int(24, senderChair).Int(28, senderUserId);
  w.Text(32, 32, machineId);
  w.Int(80, own).Int(100, static_cast<int>(n));
  for (size_t k = 0; k < n; ++k) w.Int(SIZE + 4 * k, tiles[k]);
  return w.Take();
}

std::optional<DiscardBody> DiscardBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  const int n = r.Int(100);
  // A count outside 0..64, or a body too short for that many tile words, refuses the whole body;
  // for example, n = 3 needs at least 116 bytes.
  if (n < 0 || n > MAX_TILES || !r.Has(SIZE + 4 * static_cast<size_t>(n))) return std::nullopt;
  DiscardBody d;
  d.seat = ReadIdentity(r);
  d.forOther = r.Int(16);
  d.senderTable = r.Int(20);
  d.senderChair = r.Int(24);
  d.senderUserId = r.Int(28);
  // The machine id is taken byte by byte from offsets 32 to 63 up to the first zero byte; a
  // 32-byte id with no zero is taken whole. Reading the span directly is covered by the earlier
  // 104-byte check.
  for (size_t k = 0; k < 32 && body[32 + k] != 0; ++k) d.machineId.push_back(static_cast<char>(body[32 + k]));
  d.own = r.Int(80);
  for (int k = 0; k < n; ++k) d.tiles.push_back(r.Int(SIZE + 4 * static_cast<size_t>(k)));
  return d;
}

BodyData DrawBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, seat);
  w.Int(16, forOther).Int(20, senderTable).Int(24, senderChair).Int(28, senderUserId);
  return w.Take();
}

std::optional<DrawBody> DrawBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return DrawBody{ReadIdentity(r), r.Int(16), r.Int(20), r.Int(24), r.Int(28)};
}

BodyData FlowerBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, flower);
  return w.Take();
}

std::optional<FlowerBody> FlowerBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return FlowerBody{ReadIdentity(r), r.Int(16)};
}

BodyData PermissionBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, watcherUserId).Int(20, allow);
  return w.Take();
}

std::optional<PermissionBody> PermissionBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return PermissionBody{ReadIdentity(r), r.Int(16), r.Int(20)};
}

BodyData ReturnBody::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, value);
  return w.Take();
}

std::optional<ReturnBody> ReturnBody::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return ReturnBody{ReadIdentity(r), r.Int(16)};
}

BodyData DrawRecord::Write() const {
  TableBodyWriter w(SIZE);
  // This record has no identity: the chair is the first word, and flags is a bit set in which
  // MAY_WIN is 0x8.
  w.Int(0, chair).Int(4, tile).Int(8, wallIndex).Int(12, flags);
  return w.Take();
}

std::optional<DrawRecord> DrawRecord::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return DrawRecord{r.Int(0), r.Int(4), r.Int(8), r.Int(12)};
}

BodyData TileDiscardedNote::Write() const {
  TableBodyWriter w(SIZE);
  w.Int(0, userId).Int(4, chair);
  // The four claim words sit at 24, 28, 32 and 36 and the tile at 84; bytes 8 to 23 and 40 to 83
  // are not set here.
  for (size_t k = 0; k < words.size(); ++k) w.Int(24 + 4 * k, words[k]);
  w.Int(84, tile);
  return w.Take();
}

std::optional<TileDiscardedNote> TileDiscardedNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  TileDiscardedNote n;
  n.userId = r.Int(0);
  n.chair = r.Int(4);
  for (size_t k = 0; k < n.words.size(); ++k) n.words[k] = r.Int(24 + 4 * k);
  n.tile = r.Int(84);
  return n;
}

BodyData ChairNote::Write() const {
  // As with IdentityBody, the stored size sets the written length, and Read records the received
  // length in it.
  TableBodyWriter w(size < SIZE ? SIZE : size);
  WriteIdentity(w, id);
  w.Int(16, kind);
  return w.Take();
}

std::optional<ChairNote> ChairNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return ChairNote{ReadIdentity(r), r.Int(16), r.Size()};
}

BodyData GangAnnouncedNote::Write() const {
  TableBodyWriter w(SIZE);
  w.Int(0, actor).Int(4, giver).Int(8, tile).Int(12, kind);
  // The four claim words at 16 to 28 end exactly at the 32-byte size.
  for (size_t k = 0; k < words.size(); ++k) w.Int(16 + 4 * k, words[k]);
  return w.Take();
}

std::optional<GangAnnouncedNote> GangAnnouncedNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  GangAnnouncedNote n{r.Int(0), r.Int(4), r.Int(8), r.Int(12)};
  for (size_t k = 0; k < n.words.size(); ++k) n.words[k] = r.Int(16 + 4 * k);
  return n;
}

BodyData FlowerNote::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  w.Int(16, flower).Int(20, replacement).Int(24, wallIndex);
  return w.Take();
}

std::optional<FlowerNote> FlowerNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  // Accepts a 28-byte body, since its last word ends at offset 28, although Write always produces
  // 32 bytes.
  if (!r.Has(28)) return std::nullopt;
  return FlowerNote{ReadIdentity(r), r.Int(16), r.Int(20), r.Int(24)};
}

BodyData PlayerStartedNote::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  return w.Take();
}

std::optional<PlayerStartedNote> PlayerStartedNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  // Only the identity is read, so 16 bytes are enough, while Write produces 32.
  if (!r.Has(16)) return std::nullopt;
  return PlayerStartedNote{ReadIdentity(r)};
}

BodyData SeeHandAskNote::Write() const {
  TableBodyWriter w(SIZE);
  w.Int(0, watcherUserId);
  return w.Take();
}

std::optional<SeeHandAskNote> SeeHandAskNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  // One word is read, so 4 bytes suffice, while Write produces 16.
  if (!r.Has(4)) return std::nullopt;
  return SeeHandAskNote{r.Int(0)};
}

BodyData HandShownNote::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, player);
  w.Int(16, watcherUserId).Int(20, allow);
  return w.Take();
}

std::optional<HandShownNote> HandShownNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return HandShownNote{ReadIdentity(r), r.Int(16), r.Int(20)};
}

BodyData HandRefreshNote::Write() const {
  const size_t n = tiles.size() > MAX_TILES ? MAX_TILES : tiles.size();
  TableBodyWriter w(SIZE + 4 * n);
  // The count sits at +8 and the tiles follow from offset 12; more than 14 tiles are clamped, for
  // example 20 become 14 words and a 68-byte body.
  w.Int(0, userId).Int(4, chair).Int(8, static_cast<int>(n));
  for (size_t k = 0; k < n; ++k) w.Int(SIZE + 4 * k, tiles[k]);
  return w.Take();
}

std::optional<HandRefreshNote> HandRefreshNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  const int n = r.Int(8);
  // The reader accepts counts up to 32, higher than the writer's cap of 14, provided the body
  // holds that many tile words.
  if (n < 0 || n > 32 || !r.Has(SIZE + 4 * static_cast<size_t>(n))) return std::nullopt;
  HandRefreshNote h{r.Int(0), r.Int(4), {}};
  for (int k = 0; k < n; ++k) h.tiles.push_back(r.Int(SIZE + 4 * static_cast<size_t>(k)));
  return h;
}

BodyData LeaveAnswerNote::Write() const {
  TableBodyWriter w(SIZE);
  WriteIdentity(w, id);
  // The asker is at +16 and the agree flag at +20; bytes 24 to 39 of the 40-byte body are not set
  // here.
  w.Int(16, askerUserId).Int(20, agree);
  return w.Take();
}

std::optional<LeaveAnswerNote> LeaveAnswerNote::Read(std::span<const BYTE> body) {
  TableBodyReader r(body);
  if (!r.Has(SIZE)) return std::nullopt;
  return LeaveAnswerNote{ReadIdentity(r), r.Int(16), r.Int(20)};
}

}  // namespace testbed
