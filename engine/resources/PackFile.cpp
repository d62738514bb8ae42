/*
 * Reads a resource package's header and index once, in the constructor, and closes the file again;
 * each later entry read reopens it by the stored path. A non-empty m_path is the only mark of a
 * package that was read, and it is set last, after every check has passed. The index is walked
 * with a cursor (Rewind, NextEntry, GetCurrentEntry) or read at random by entry number. Each
 * random read is checked against the file size recorded at open.
 */
#include "engine/resources/PackFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/EngineUtil.h"
#include "platform/kernel/Files.h"

namespace {

// Little-endian: the bytes 01 02 00 00 give 0x201.
DWORD Get32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Size of an open file, or -1.
long long SizeOf(FILE* file) {
  // Leaves the position at the end; ReadAt seeks before every read.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  return size < 0 ? -1 : size;
}

// Reads `length` bytes at `offset`; false for a seek or read that falls short.
bool ReadAt(FILE* file, unsigned long long offset, BYTE* buffer, DWORD length) {
  if (offset > 0x7fffffffffffffffull) return false;
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, length, file) == length;
}

}  // namespace

PackIndexEntry ReadPackIndexEntry(const BYTE* b) {
  PackIndexEntry e;
  e.hash1 = Get32(b);
  e.hash2 = Get32(b + 4);
  e.hash3 = Get32(b + 8);
  e.offset = Get32(b + 12);
  e.length = Get32(b + 16);
  e.extensionHash = Get32(b + 20);
  std::memcpy(e.reserved, b + 24, sizeof e.reserved);
  return e;
}

PackFile::PackFile(const char* path) {
  // A null path becomes empty and opens nothing, so the package stays not open; forward slashes
  // become backslashes before opening.
  std::string converted = path ? path : "";
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  FILE* file = converted.empty() ? nullptr : PlatformFopen(converted.c_str(), "rb");
  if (!file) return;
  bool ok = false;
  const long long size = SizeOf(file);
  if (size >= PACK_HEADER_SIZE && ReadAt(file, 0, m_header.bytes, PACK_HEADER_SIZE)) {
    m_header.entryCount = Get32(m_header.bytes + PACK_ENTRY_COUNT_OFFSET);
    m_header.indexCount = Get32(m_header.bytes + PACK_INDEX_COUNT_OFFSET);
    // Computed in 64 bits so a huge index count cannot wrap: 0x10000000 entries need 8 GiB and
    // fail the size check instead.
    const unsigned long long indexBytes = static_cast<unsigned long long>(m_header.indexCount) * PACK_INDEX_ENTRY_SIZE;
    if (PACK_HEADER_SIZE + indexBytes <= static_cast<unsigned long long>(size)) {
      // At least one byte is asked for here and one entry below, so a package with an index count
      // of 0 still opens.
      BYTE* raw = static_cast<BYTE*>(std::malloc(indexBytes ? indexBytes : 1));
      if (raw && ReadAt(file, PACK_HEADER_SIZE, raw, static_cast<DWORD>(indexBytes))) {
        m_index = static_cast<PackIndexEntry*>(
            std::calloc(m_header.indexCount ? m_header.indexCount : 1, sizeof(PackIndexEntry)));
        if (m_index) {
          for (DWORD i = 0; i < m_header.indexCount; i++) m_index[i] = ReadPackIndexEntry(raw + i * PACK_INDEX_ENTRY_SIZE);
          ok = true;
        }
      }
      std::free(raw);
    }
  }
  std::fclose(file);
  if (!ok) {
    FreeTables();
    return;
  }
  // E.g. an entry count of 50 with an index count of 40 leaves 40 usable entries.
  m_entryCount = m_header.entryCount < m_header.indexCount ? m_header.entryCount : m_header.indexCount;
  m_fileSize = static_cast<unsigned long long>(size);
  m_path = converted;
  m_cursor = 0;
}

PackFile::~PackFile() { FreeTables(); }

void PackFile::FreeTables() {
  std::free(m_index);
  m_index = nullptr;
  m_header = {};
  m_entryCount = 0;
}

int PackFile::IsOpen() { return m_path.empty() ? 0 : 1; }

DWORD PackFile::GetCurrentType() const {
  return m_cursor < m_entryCount ? m_index[m_cursor].extensionHash : 0;
}

int PackFile::NextEntry(DWORD filter) {
  // The entry at the cursor itself is never tested: after Rewind, entry 0 is current without a
  // call. With hashes [A, B, C] and the cursor at 0, filter C moves to 2 and gives 1; filter D
  // stops at 2 and gives 0, with the cursor left on the last entry.
  if (m_entryCount == 0 || m_cursor >= m_entryCount - 1) return 0;
  m_cursor++;
  if (filter == 0) return 1;
  while (m_index[m_cursor].extensionHash != filter) {
    if (m_cursor == m_entryCount - 1) return 0;
    m_cursor++;
  }
  return 1;
}

PackIndexEntry* PackFile::GetCurrentEntry(PackIndexEntry* out) const {
  if (m_cursor < m_entryCount) {
    *out = m_index[m_cursor];
  } else {
    std::memset(out, 0, sizeof *out);
  }
  return out;
}

const PackIndexEntry* PackFile::CheckedEntry(DWORD index) const {
  if (index >= m_entryCount) return nullptr;
  const PackIndexEntry& e = m_index[index];
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 with length 0x20 gives 0x100000010, beyond the
  // file, instead of wrapping to 0x10.
  if (static_cast<unsigned long long>(e.offset) + e.length > m_fileSize) return nullptr;
  return &e;
}

int PackFile::ReadEntry(DWORD index, BYTE* buffer, DWORD bufferLength) {
  const PackIndexEntry* e = CheckedEntry(index);
  if (!e || !buffer || bufferLength < e->length) return 0;
  // The package file is not kept open between reads, so each read pays an open and a close.
  FILE* file = PlatformFopen(m_path.c_str(), "rb");
  if (!file) return 0;
  const bool ok = ReadAt(file, e->offset, buffer, e->length);
  std::fclose(file);
  return ok ? 1 : 0;
}

BYTE* PackFile::ReadEntryAlloc(DWORD index) {
  if (!IsOpen()) return nullptr;
  const PackIndexEntry* e = CheckedEntry(index);
  if (!e) return nullptr;
  // A zero-length entry still gets a one-byte buffer, so null always means failure.
  BYTE* buffer = static_cast<BYTE*>(std::malloc(e->length ? e->length : 1));
  if (!buffer) return nullptr;
  if (!ReadEntry(index, buffer, e->length)) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

const char* GetImageExtension(DWORD hash) {
  static const char* const EXTENSIONS[] = {".pps", ".bmp", ".png", ".gif", ".jpg", ".ico",
                                           ".tga", ".tif", ".mng", ".pcx", ".wbmp", ".wmf"};
  for (const char* ext : EXTENSIONS) {
    // Hashes every candidate on each call and returns the first match.
    if (RSHash(ext) == hash) return ext;
  }
  return "";
}
