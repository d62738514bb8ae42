/*
 * Owns a zeroed byte buffer, mapping anonymous pages for buffers of 64 KiB or more and using
 * calloc below that. m_mapped records which path was taken, so that Clear releases the buffer with
 * munmap or free to match. Copies duplicate the bytes; moves hand over the pointer and leave the
 * source empty.
 */
#include "platform/gdi/PixelStore.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace gdi {

namespace {
// From this size on a buffer is mapped; smaller ones come from the heap, where a mapping's
// page rounding and system call would cost more than they save.
constexpr size_t MAPPED_PIXELS_BYTES = 64 * 1024;
}  // namespace

PixelStore::PixelStore(const PixelStore& other) {
  // An empty source leaves this store empty. If Reset fails, the copy also stays empty.
  if (other.m_size != 0 && Reset(other.m_size)) std::memcpy(m_data, other.m_data, m_size);
}

PixelStore& PixelStore::operator=(const PixelStore& other) {
  if (this == &other) return *this;
  // The copy is made first and then moved in, and the move assignment releases the old buffer.
  PixelStore copy(other);
  *this = std::move(copy);
  return *this;
}

PixelStore::PixelStore(PixelStore&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_mapped(other.m_mapped) {
  other.m_data = nullptr;
  other.m_size = 0;
  other.m_mapped = false;
}

PixelStore& PixelStore::operator=(PixelStore&& other) noexcept {
  if (this == &other) return *this;
  // This store's own buffer is released before it takes the other's pointer, so that buffer is not
  // leaked.
  Clear();
  m_data = other.m_data;
  m_size = other.m_size;
  m_mapped = other.m_mapped;
  other.m_data = nullptr;
  other.m_size = 0;
  other.m_mapped = false;
  return *this;
}

bool PixelStore::Reset(size_t bytes) {
  Clear();
  if (bytes == 0) return true;
  // Anonymous mappings read as zero, so no memset is needed; calloc zeroes the small buffers.
  if (bytes >= MAPPED_PIXELS_BYTES) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<uint8_t*>(p);
    m_mapped = true;
  } else {
    m_data = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (m_data == nullptr) return false;
  }
  m_size = bytes;
  return true;
}

void PixelStore::Clear() {
  if (m_data != nullptr) {
    if (m_mapped) {
      // munmap is given m_size, the same length that was mapped.
      munmap(m_data, m_size);
    } else {
      std::free(m_data);
    }
  }
  m_data = nullptr;
  m_size = 0;
  m_mapped = false;
}

}  // namespace gdi
