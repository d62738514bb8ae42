/*
 * ScriptValue keeps every value as its text plus a type tag and a flag byte. The From* builders
 * format numbers into that text, and the To* readers parse it again on each use. Each arithmetic
 * and comparison operator picks its reading from the left operand's type alone. INT, UNSIGNED and
 * BOOL are read through ToInt with 32-bit wrapping, DOUBLE through strtod, and any other type
 * works on the bytes: + and * concatenate, - and / search for a substring, and comparisons order
 * the bytes. The flag of a result comes from the left operand for integer results and
 * concatenation, from the right for doubles, and is 0 for a found substring.
 */
#include "engine/script/ScriptValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "%f" always prints six decimals, so 1.5 gives "1.500000". snprintf returns the full length it
// needed, so a value like 1e100, whose integer digits overflow 64 bytes, takes a second pass into
// a buffer one byte longer for the NUL, which the resize then drops.
std::string FormatDouble(double value) {
  char small[64];
  const int length = std::snprintf(small, sizeof small, "%f", value);
  if (length >= 0 && length < static_cast<int>(sizeof small)) return small;
  // Large magnitudes print every integer digit.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f", value);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

ScriptValue ScriptValue::FromInt(int32_t value, uint8_t flag) {
  return ScriptValue(std::to_string(value), SCRIPT_TYPE_INT, flag);
}

ScriptValue ScriptValue::FromBool(int value, uint8_t flag) {
  return ScriptValue(value ? "TRUE" : "FALSE", SCRIPT_TYPE_BOOL, flag);
}

ScriptValue ScriptValue::FromDouble(double value, uint8_t flag) {
  return ScriptValue(FormatDouble(value), SCRIPT_TYPE_DOUBLE, flag);
}

ScriptValue ScriptValue::FromUnsigned(uint32_t value, uint8_t flag) {
  return ScriptValue(std::to_string(value), SCRIPT_TYPE_UNSIGNED, flag);
}

// Only digits, dots in any place and a sign at index 0 keep the text numeric. "-3.5" becomes
// DOUBLE, "12" INT, "1-2" STRING, and "1.2.3" DOUBLE. Empty text runs no loop and becomes INT.
void ScriptValue::InferType() {
  bool dot = false;
  for (size_t i = 0; i < m_text.size(); i++) {
    const char c = m_text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      dot = true;
      continue;
    }
    if ((c == '+' || c == '-') && i == 0) continue;
    m_type = SCRIPT_TYPE_STRING;
    return;
  }
  m_type = dot ? SCRIPT_TYPE_DOUBLE : SCRIPT_TYPE_INT;
}

// Reading stops at the first non-digit after leading blanks and one sign, so "12ab" gives 12 and
// text without digits gives 0. For "-2147483649" the sum reaches 2147483649, is negated and is
// clamped to INT32_MIN.
int32_t ScriptValue::ToInt() const {
  const char* p = m_text.c_str();
  while (IsBlank(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    // Past 32 bits the value only saturates, so the sum never overflows.
    if (value <= 0x80000000LL) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double ScriptValue::ToDouble() const { return std::strtod(m_text.c_str(), nullptr); }

// Only exact upper-case "TRUE" and "FALSE" are words here, so "true" falls through to ToInt and
// gives 0.
int32_t ScriptValue::ToBool() const {
  if (m_text == "TRUE") return 1;
  if (m_text == "FALSE") return 0;
  return ToInt();
}

// A miss returns the text's size, not npos, so callers compare against the length.
size_t ScriptValue::FindUnquoted(char byte, size_t start) const {
  bool quoted = false;
  for (size_t i = start; i < m_text.size(); i++) {
    const char c = m_text[i];
    if (c == '"') {
      quoted = !quoted;
      // A quote searched for is found only outside quotes: the one that opens them counts.
      if (byte == '"' && quoted) return i;
      continue;
    }
    if (c == byte && !quoted) return i;
  }
  return m_text.size();
}

// Unlike AssignText, this also clears the flag.
void ScriptValue::AssignString(const std::string& text) {
  m_text = text;
  m_type = SCRIPT_TYPE_STRING;
  m_flag = 0;
}

void ScriptValue::AssignText(const char* text) {
  m_text = text ? text : "";
  m_type = SCRIPT_TYPE_STRING;
}

// The result takes the type and flag of the appended value, not the ones it had before.
ScriptValue& ScriptValue::Append(const ScriptValue& other) {
  m_text += other.m_text;
  m_type = other.m_type;
  m_flag = other.m_flag;
  return *this;
}

ScriptValue& ScriptValue::Append(const char* text) {
  if (text) m_text += text;
  m_type = SCRIPT_TYPE_STRING;
  return *this;
}

ScriptValue& ScriptValue::Append(int32_t value) {
  m_text += std::to_string(value);
  m_type = SCRIPT_TYPE_INT;
  return *this;
}

ScriptValue& ScriptValue::Append(double value) {
  m_text += FormatDouble(value);
  m_type = SCRIPT_TYPE_DOUBLE;
  return *this;
}

ScriptValue& ScriptValue::Append(uint32_t value) {
  m_text += std::to_string(value);
  m_type = SCRIPT_TYPE_UNSIGNED;
  return *this;
}

ScriptValue::Reading ScriptValue::ReadingOf() const {
  switch (m_type) {
    case SCRIPT_TYPE_INT:
    case SCRIPT_TYPE_UNSIGNED:
    case SCRIPT_TYPE_BOOL:
      return Reading::Integer;
    case SCRIPT_TYPE_DOUBLE:
      return Reading::Double;
    default:
      return Reading::Text;
  }
}

ScriptValue ScriptValue::Concatenate(const ScriptValue& right) const {
  return ScriptValue(m_text + right.m_text, SCRIPT_TYPE_STRING, m_flag);
}

// A hit returns just the matched part, which equals the right text. "abc" - "bc" gives "bc" with
// flag 0, while "abc" - "x" gives "abc" unchanged, flag included.
ScriptValue ScriptValue::Substring(const ScriptValue& right) const {
  const size_t at = m_text.find(right.m_text);
  if (at == std::string::npos) return *this;
  return ScriptValue(m_text.substr(at, right.m_text.size()), SCRIPT_TYPE_STRING, 0);
}

namespace {

// 32-bit integer results wrap.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

// Only the left type matters. INT "3" + STRING "x" reads "x" as 0 and gives 3, while STRING "3" +
// INT "4" gives "34".
ScriptValue ScriptValue::operator+(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      // The sum is taken in 64 bits and then wrapped, so 2147483647 + 1 gives -2147483648.
      return FromInt(Wrap(int64_t(ToInt()) + right.ToInt()), m_flag);
    case Reading::Double:
      return FromDouble(ToDouble() + right.ToDouble(), right.m_flag);
    default:
      return Concatenate(right);
  }
}

ScriptValue ScriptValue::operator-(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      return FromInt(Wrap(int64_t(ToInt()) - right.ToInt()), m_flag);
    case Reading::Double:
      return FromDouble(ToDouble() - right.ToDouble(), right.m_flag);
    default:
      return Substring(right);
  }
}

ScriptValue ScriptValue::operator*(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      return FromInt(Wrap(int64_t(ToInt()) * right.ToInt()), m_flag);
    case Reading::Double:
      return FromDouble(ToDouble() * right.ToDouble(), right.m_flag);
    default:
      return Concatenate(right);
  }
}

ScriptValue ScriptValue::operator/(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer: {
      const int64_t divisor = right.ToInt();
      // Division by zero has no value of its own in the language; 0 keeps the script running.
      if (divisor == 0) return FromInt(0, m_flag);
      // INT32_MIN / -1 is 2147483648 in 64 bits and wraps back to INT32_MIN. The quotient
      // truncates toward zero.
      return FromInt(Wrap(int64_t(ToInt()) / divisor), m_flag);
    }
    case Reading::Double:
      return FromDouble(ToDouble() / right.ToDouble(), right.m_flag);
    default:
      return Substring(right);
  }
}

// With a DOUBLE on the left, "1.0" equals "1"; with a STRING on the left, the same pair differs.
bool ScriptValue::operator==(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      return ToInt() == right.ToInt();
    case Reading::Double:
      return ToDouble() == right.ToDouble();
    default:
      return m_text == right.m_text;
  }
}

bool ScriptValue::operator<(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      return ToInt() < right.ToInt();
    case Reading::Double:
      return ToDouble() < right.ToDouble();
    default:
      // std::string compares its bytes as unsigned char, and a prefix is the smaller.
      return m_text.compare(right.m_text) < 0;
  }
}

bool ScriptValue::operator>=(const ScriptValue& right) const {
  switch (ReadingOf()) {
    case Reading::Integer:
      return ToInt() >= right.ToInt();
    case Reading::Double:
      return ToDouble() >= right.ToDouble();
    default:
      return m_text.compare(right.m_text) >= 0;
  }
}

// A null pointer compares as unequal.
int ScriptValue::EqualsText(const char* text) const { return text && m_text == text ? 1 : 0; }

// A null left side counts as empty text, and the result is always a STRING with flag 0.
ScriptValue operator+(const char* left, const ScriptValue& right) {
  return ScriptValue(std::string(left ? left : "") + right.Text(), SCRIPT_TYPE_STRING, 0);
}
