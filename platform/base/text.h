// Text helpers. Narrow text is UTF-8, and none of these depends on the locale.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/export.h"

namespace Zovoru {

using StringList = std::list<std::string>;

inline bool isAllDigitNumStr(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The number that the whole text spells, with an optional sign, if it fits into 32 bits.
ZOVORU_PLATFORM_API std::optional<int32_t> parseNumber(std::string_view text);

// The number at the start of the text, after any blanks; 0 when there is none. One that does not
// fit into 32 bits gives the nearest that does.
ZOVORU_PLATFORM_API int32_t leadingNumber(std::string_view text);

inline std::string LongToString(int64_t number) { return std::to_string(number); }
inline std::wstring changeNumber2Wstring(int64_t number) { return std::to_wstring(number); }

ZOVORU_PLATFORM_API bool isValidUtf8(std::string_view text);

// What both databases can hold of a text: each byte that is not UTF-8, and each NUL, becomes
// U+FFFD.
ZOVORU_PLATFORM_API std::string toStorableText(std::string_view text);

// Names of NEs and objects, as the inventory and devices give them, are bytes. The tables hold them
// in their stored form, which is UTF-8 without NUL and tells every two names apart: valid UTF-8
// stays as it is, but for U+FFFF, and each byte of anything else (each byte that is not UTF-8, a
// NUL, and the three bytes of U+FFFF) becomes U+FFFF followed by the byte in two upper-case hex
// digits. ".Caf\xe9" is stored as ".Caf\uFFFFE9", and ".Caf\xe8" as ".Caf\uFFFFE8". U+FFFF is a
// noncharacter, which no name has in practice, so a name that was stored by an earlier version,
// U+FFFD included, reads as the valid name that it is.
ZOVORU_PLATFORM_API std::string toStoredName(std::string_view name);
// Whether toStoredName leaves the name as it is.
ZOVORU_PLATFORM_API bool isPlainName(std::string_view name);
// Whether the text is the stored form of some name.
ZOVORU_PLATFORM_API bool isStoredName(std::string_view text);
// For an operation that takes a name in either form: a stored form stays, and any other name is
// taken as the inventory's and made one. Both agree but for names that hold U+FFFF.
ZOVORU_PLATFORM_API std::string asStoredName(std::string_view name);
// For an operation that takes a name in either form, the stored forms that it may stand for, the
// inventory's own name first: two for a name that holds U+FFFF and reads as the stored form of
// another name, which its own stored form then escapes, and one for any other.
ZOVORU_PLATFORM_API StringList readingsOfName(std::string_view name);
// The name as the inventory and devices know it. A text that is no stored form, such as one with
// bytes that are not UTF-8, is that name already.
ZOVORU_PLATFORM_API std::string fromStoredName(std::string_view name);

// Bytes that are not UTF-8 become U+FFFD.
ZOVORU_PLATFORM_API std::wstring StringToWstring(std::string_view text);
ZOVORU_PLATFORM_API std::string WstringToString(std::wstring_view text);

// Changes ASCII letters only.
ZOVORU_PLATFORM_API std::string makeUpper(std::string_view text);

ZOVORU_PLATFORM_API std::string replaceString(std::string_view text, std::string_view from,
                                              std::string_view to);

// Escapes "&", "|", "," and ";", which rule texts use to separate their parts.
ZOVORU_PLATFORM_API std::string EncodeString(std::string_view text);
ZOVORU_PLATFORM_API std::string DecodeString(std::string_view text);

// The start of an encoded text, up to that many characters. It ends inside no character or escape.
ZOVORU_PLATFORM_API std::string StringResize(std::string_view encoded, size_t characters);

ZOVORU_PLATFORM_API std::string List2String(const StringList& values, std::string_view separator,
                                            bool encode = false);

namespace ZeltUtils {

// The pieces between the separators, empty ones included. The empty text has no piece.
ZOVORU_PLATFORM_API StringList split(std::string_view text, char separator);

}  // namespace ZeltUtils
}  // namespace Zovoru
