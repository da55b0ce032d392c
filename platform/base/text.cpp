#include "platform/base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace Zovoru {
namespace {

struct Escape {
  char plain;
  std::string_view encoded;
};

constexpr std::array kEscapes{Escape{'&', "&amp-"}, Escape{'|', "&vtl-"}, Escape{',', "&cma-"},
                              Escape{';', "&semi-"}};

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Introduces a byte in a stored name.
constexpr char32_t kNameEscape = 0xFFFF;
constexpr std::string_view kNameEscapeBytes = "\xEF\xBF\xBF";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The lowest code point that takes two, three and four bytes.
constexpr std::array<char32_t, 3> kLowestCodePoint{0x80, 0x800, 0x10000};

bool isCodePoint(char32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

// Takes one character off the front of the text, or one byte when that starts no valid character.
std::optional<char32_t> takeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  const size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (lead < 0xC0 || lead > 0xF7 || text.size() < more) return std::nullopt;
  char32_t value = lead & (0x3FU >> more);
  for (const char byte : text.substr(0, more)) {
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (byte & 0x3F);
  }
  if (value < kLowestCodePoint[more - 1] || !isCodePoint(value)) return std::nullopt;
  text.remove_prefix(more);
  return value;
}

void appendCodePoint(std::string& text, char32_t value) {
  constexpr std::array<char32_t, 4> kLead{0x00, 0xC0, 0xE0, 0xF0};
  auto more = std::ranges::count_if(kLowestCodePoint, [&](char32_t low) { return value >= low; });
  text += static_cast<char>(kLead[more] | value >> (6 * more));
  while (more-- > 0) text += static_cast<char>(0x80 | (value >> (6 * more) & 0x3F));
}

// Each U+FFFF and the two hex digits after it as the byte that they spell. Nothing when one lacks
// its digits.
std::optional<std::string> withoutEscapes(std::string_view name) {
  constexpr auto kNone = std::string_view::npos;
  std::string raw;
  raw.reserve(name.size());
  for (size_t at = 0; (at = name.find(kNameEscapeBytes)) != kNone;) {
    raw.append(name.substr(0, at));
    const std::string_view digits = name.substr(at + kNameEscapeBytes.size(), 2);
    const size_t high = digits.size() < 2 ? kNone : kHexDigits.find(digits[0]);
    const size_t low = digits.size() < 2 ? kNone : kHexDigits.find(digits[1]);
    if (high == kNone || low == kNone) return std::nullopt;
    raw += static_cast<char>(high << 4 | low);
    name.remove_prefix(at + kNameEscapeBytes.size() + digits.size());
  }
  return raw.append(name);
}

// The name whose stored form the text is, if it is one. One name has one stored form, so an escape
// of a byte that needs none makes no stored form.
std::optional<std::string> nameOfStoredForm(std::string_view text) {
  auto raw = withoutEscapes(text);
  if (raw && toStoredName(*raw) != text) raw.reset();
  return raw;
}

const Escape* escapeAtStartOf(std::string_view text) {
  const auto* escape = std::ranges::find_if(
      kEscapes, [&](const Escape& candidate) { return text.starts_with(candidate.encoded); });
  return escape == kEscapes.end() ? nullptr : escape;
}

// from_chars knows the minus sign only.
std::string_view withoutPlus(std::string_view text) {
  return text.starts_with('+') && !text.starts_with("+-") ? text.substr(1) : text;
}

}  // namespace

std::optional<int32_t> parseNumber(std::string_view text) {
  text = withoutPlus(text);
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return number;
}

int32_t leadingNumber(std::string_view text) {
  using Limits = std::numeric_limits<int32_t>;
  text = withoutPlus(text.substr(std::min(text.find_first_not_of(" \t"), text.size())));
  int32_t number = 0;
  if (std::from_chars(text.begin(), text.end(), number).ec == std::errc::result_out_of_range) {
    return text.starts_with('-') ? Limits::min() : Limits::max();
  }
  return number;
}

bool isValidUtf8(std::string_view text) {
  // Every bound text comes through here, and nearly all of them are ASCII.
  if (std::ranges::all_of(text, [](unsigned char byte) { return byte < 0x80; })) return true;
  while (!text.empty()) {
    if (!takeCodePoint(text)) return false;
  }
  return true;
}

std::string toStorableText(std::string_view text) {
  std::string storable;
  storable.reserve(text.size());
  while (!text.empty()) {
    const char32_t value = takeCodePoint(text).value_or(kReplacementCharacter);
    appendCodePoint(storable, value == 0 ? kReplacementCharacter : value);
  }
  return storable;
}

bool isPlainName(std::string_view name) {
  if (std::ranges::all_of(name, [](unsigned char byte) { return byte != 0 && byte < 0x80; })) {
    return true;
  }
  while (!name.empty()) {
    const auto value = takeCodePoint(name);
    if (!value || *value == 0 || *value == kNameEscape) return false;
  }
  return true;
}

std::string toStoredName(std::string_view name) {
  if (isPlainName(name)) return std::string(name);
  std::string stored;
  stored.reserve(name.size() + 4);
  while (!name.empty()) {
    const std::string_view rest = name;
    const auto value = takeCodePoint(name);
    const std::string_view taken = rest.substr(0, rest.size() - name.size());
    if (value && *value != 0 && *value != kNameEscape) {
      stored.append(taken);
      continue;
    }
    for (const char byte : taken) {
      stored.append(kNameEscapeBytes)
          .append(1, kHexDigits[static_cast<unsigned char>(byte) >> 4])
          .append(1, kHexDigits[static_cast<unsigned char>(byte) & 0x0F]);
    }
  }
  return stored;
}

bool isStoredName(std::string_view text) {
  return isPlainName(text) || nameOfStoredForm(text).has_value();
}

std::string asStoredName(std::string_view name) {
  return isStoredName(name) ? std::string(name) : toStoredName(name);
}

StringList readingsOfName(std::string_view name) {
  if (isPlainName(name)) return {std::string(name)};
  if (!nameOfStoredForm(name)) return {toStoredName(name)};
  return {toStoredName(name), std::string(name)};
}

std::string fromStoredName(std::string_view name) {
  if (isPlainName(name)) return std::string(name);
  return nameOfStoredForm(name).value_or(std::string(name));
}

std::wstring StringToWstring(std::string_view text) {
  std::wstring wide;
  while (!text.empty()) {
    wide += static_cast<wchar_t>(takeCodePoint(text).value_or(kReplacementCharacter));
  }
  return wide;
}

std::string WstringToString(std::wstring_view text) {
  std::string narrow;
  for (const char32_t value : text) {
    appendCodePoint(narrow, isCodePoint(value) ? value : kReplacementCharacter);
  }
  return narrow;
}

std::string makeUpper(std::string_view text) {
  std::string upper(text);
  for (char& letter : upper) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  }
  return upper;
}

std::string replaceString(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  for (size_t at = 0; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
    replaced.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return replaced.append(text);
}

std::string EncodeString(std::string_view text) {
  std::string encoded;
  for (const char& character : text) {
    const auto* escape = std::ranges::find(kEscapes, character, &Escape::plain);
    encoded += escape == kEscapes.end() ? std::string_view(&character, 1) : escape->encoded;
  }
  return encoded;
}

std::string DecodeString(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    const Escape* escape = escapeAtStartOf(text);
    decoded += escape ? escape->plain : text.front();
    text.remove_prefix(escape ? escape->encoded.size() : 1);
  }
  return decoded;
}

std::string StringResize(std::string_view encoded, size_t characters) {
  std::string_view rest = encoded;
  for (; characters > 0 && !rest.empty(); --characters) {
    const Escape* escape = escapeAtStartOf(rest);
    if (escape && escape->encoded.size() > characters) break;
    takeCodePoint(rest);
  }
  return std::string(encoded.substr(0, encoded.size() - rest.size()));
}

std::string List2String(const StringList& values, std::string_view separator, bool encode) {
  std::string joined;
  for (const std::string& value : values) {
    if (&value != &values.front()) joined += separator;
    joined += encode ? EncodeString(value) : value;
  }
  return joined;
}

StringList ZeltUtils::split(std::string_view text, char separator) {
  StringList pieces;
  if (text.empty()) return pieces;
  for (size_t at = 0; (at = text.find(separator)) != std::string_view::npos;) {
    pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.emplace_back(text);
  return pieces;
}

}  // namespace Zovoru
