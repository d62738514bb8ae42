/*
 * Reads the content of one '<...>' tag for TextFont. FindTag gives the content's length. Read
 * lowercases a bounded copy of it and sorts it into a script tag, a comment tag or a list of
 * key=value items separated by ';'. KeyOf maps each key to a MarkupKey by exact match against the
 * lowercase table. ParseNumber and ParseRgb read the values, and IsApplicable and IsAccepted judge
 * a tag by its first item alone.
 */
#include "engine/text/TextMarkup.h"

#include <cstdint>
#include <cstring>

#include "engine/base/EngineUtil.h"

namespace {

struct KeyName {
  const char* name;
  MarkupKey key;
};

// Names must match exactly after Read lowercases the tag; each end tag's name is its start tag's
// name with a leading '/'.
const KeyName TEXT_MARKUP_TAGS[] = {
    {"color", MarkupKey::Color},
    {"c", MarkupKey::C},
    {"rgb", MarkupKey::Rgb},
    {"/color", MarkupKey::EndColor},
    {"size", MarkupKey::Size},
    {"/size", MarkupKey::EndSize},
    {"fontname", MarkupKey::FontName},
    {"/fontname", MarkupKey::EndFontName},
    {"bold", MarkupKey::Bold},
    {"/bold", MarkupKey::EndBold},
    {"underline", MarkupKey::Underline},
    {"/underline", MarkupKey::EndUnderline},
    {"italic", MarkupKey::Italic},
    {"/italic", MarkupKey::EndItalic},
    {"rowspace", MarkupKey::RowSpace},
    {"/rowspace", MarkupKey::EndRowSpace},
    {"pitch", MarkupKey::Pitch},
    {"/pitch", MarkupKey::EndPitch},
    {"rightmargin", MarkupKey::RightMargin},
    {"/rightmargin", MarkupKey::EndRightMargin},
    {"leftmargin", MarkupKey::LeftMargin},
    {"/leftmargin", MarkupKey::EndLeftMargin},
    {"break", MarkupKey::Break},
};

}  // namespace

// Returns the length of the content between the '<' at pos and the first '>', at most
// MAX_TAG_CONTENT bytes: "<b>x" at 0 gives 1. It returns 0, meaning no tag, when pos is not at
// '<', when no '>' is in reach, when a 0 byte comes first, or for an empty "<>".
size_t TextMarkup::FindTag(const char* text, size_t length, size_t pos) {
  if (!text || pos >= length || text[pos] != '<') return 0;
  const size_t limit = pos + 1 + MAX_TAG_CONTENT;
  for (size_t i = pos + 1; i < length && i <= limit; i++) {
    if (text[i] == '>') return i - pos - 1;
    if (text[i] == 0) return 0;
  }
  return 0;
}

// Skips leading spaces and returns the text up to the first separator, with pos set past it or to
// the end: "script:go" gives "script" and pos 7. Without a separator the head is the whole rest,
// so "script" alone is a script tag and "//:note" is a comment, but "// note" is not.
std::string ReadTagHead(const std::string& text, size_t* pos, char separator) {
  size_t i = *pos;
  while (i < text.size() && text[i] == ' ') i++;
  const size_t end = text.find(separator, i);
  std::string head = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
  *pos = end == std::string::npos ? text.size() : end + 1;
  return head;
}

// Skips spaces and ';', then reads up to '=', ';' or the end; consumed stops at that byte, not
// past it. Trailing spaces stay, so "size =12" gives the key "size ", which no table name matches.
std::string ReadTagKey(const char* text, size_t* consumed) {
  size_t i = 0;
  while (text[i] == ' ' || text[i] == ';') i++;
  const size_t begin = i;
  while (text[i] && text[i] != '=' && text[i] != ';') i++;
  *consumed = i;
  return std::string(text + begin, i - begin);
}

// A value is read only when it starts at '='. Otherwise nothing is consumed, and the next key read
// skips the ';'. Every '=' and space after the first '=' is skipped, and the value runs to ';'
// with trailing spaces kept: "=  12;" gives "12".
std::string ReadTagValue(const char* text, size_t* consumed) {
  size_t i = 0;
  if (text[i] != '=') {
    *consumed = 0;
    return std::string();
  }
  while (text[i] == '=' || text[i] == ' ') i++;
  const size_t begin = i;
  while (text[i] && text[i] != ';') i++;
  *consumed = i;
  return std::string(text + begin, i - begin);
}

MarkupTag TextMarkup::Read(const char* content, size_t length) {
  MarkupTag tag;
  // The content is copied into a zeroed buffer of 256 bytes, so that it ends at its first 0 byte
  // and after 255 bytes at most.
  char buffer[MAX_TAG_CONTENT + 1] = {};
  if (content) std::memcpy(buffer, content, length < MAX_TAG_CONTENT ? length : MAX_TAG_CONTENT);
  AsciiLower(buffer);
  tag.text = buffer;
  size_t pos = 0;
  const std::string head = ReadTagHead(tag.text, &pos, ':');
  if (head == "script") {
    tag.kind = MarkupTag::Script;
    return tag;
  }
  if (head == "//") {
    tag.kind = MarkupTag::Comment;
    return tag;
  }
  const size_t size = tag.text.size();
  pos = 0;
  // Each pass consumes at least one byte: an empty key stops at '=', which the value read takes,
  // and the key read skips a ';'. "size=12;bold" gives size with 12, then bold with an empty
  // value.
  while (pos < size) {
    size_t consumed = 0;
    MarkupItem item;
    item.key = ReadTagKey(buffer + pos, &consumed);
    pos += consumed;
    if (pos >= size) {
      // A key that reaches the end is applied once with the empty value.
      tag.items.push_back(item);
      break;
    }
    item.value = ReadTagValue(buffer + pos, &consumed);
    pos += consumed;
    tag.items.push_back(item);
  }
  // Empty content gives one empty item, which no table name matches.
  if (tag.items.empty()) tag.items.push_back(MarkupItem());
  return tag;
}

// Linear search; MarkupKey::None for anything not in the table.
MarkupKey TextMarkup::KeyOf(const std::string& key) {
  for (const KeyName& k : TEXT_MARKUP_TAGS) {
    if (key == k.name) return k.key;
  }
  return MarkupKey::None;
}

// Reads like atoi but saturates: once the magnitude passes 2^31, further digits stop adding. So
// "99999999999" gives INT32_MAX, "-2147483648" gives exactly INT32_MIN, and text without digits
// gives 0.
int TextMarkup::ParseNumber(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (value <= 0x80000000LL) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

// Needs exactly three parts from SplitList. Each part is masked to 0–255, so 256 becomes 0 and -1
// becomes 255. Parts 255, 0 and 128 give 0x008000FF in 0x00BBGGRR.
bool TextMarkup::ParseRgb(const std::string& text, DWORD* colour) {
  std::vector<std::string> parts;
  if (SplitList(text.c_str(), parts) != 3) return false;
  const DWORD r = static_cast<DWORD>(ParseNumber(parts[0])) & 255;
  const DWORD g = static_cast<DWORD>(ParseNumber(parts[1])) & 255;
  const DWORD b = static_cast<DWORD>(ParseNumber(parts[2])) & 255;
  if (colour) *colour = r + g * 256 + b * 65536;
  return true;
}

bool TextMarkup::IsApplicable(const MarkupItem& item) {
  const MarkupKey key = KeyOf(item.key);
  if (key == MarkupKey::None) return false;
  if (key == MarkupKey::Rgb) return ParseRgb(item.value, nullptr);
  return true;
}

// Script and comment tags are always accepted. An item tag is accepted only when its first item is
// a known key and, for rgb, its value reads as a triple.
bool TextMarkup::IsAccepted(const MarkupTag& tag) {
  if (tag.kind != MarkupTag::Items) return true;
  return !tag.items.empty() && IsApplicable(tag.items[0]);
}
