#pragma once
// The one boundary between game texts (16-bit code units, one kana letter each) and the UTF-8 that
// labels, logs and files store. Invalid input never throws: bad bytes become U+FFFD.
#include <string>
#include <string_view>

namespace eng {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view utf8);

}  // namespace eng
