// The encoding of tag text that does not say which one it is in: ID3 text
// frames of encoding 0, the ID3v1 tag. Taggers on Windows wrote the system's
// code page there, so a real collection holds Windows-1252 (Latin-1), GBK,
// Big5 and UTF-8 under the same label. All of one file's 8-bit text is
// judged together: a title alone can be two bytes, the file is rarely less
// than ten.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tags {

enum class LegacyEncoding { Utf8, Gbk, Big5, Windows1252 };

const char* LegacyEncodingName(LegacyEncoding encoding);

// The most plausible encoding of the texts taken together. Each candidate
// that decodes every text is scored character by character (frequent
// Chinese characters, accented letters inside words and common punctuation
// are cheap; rare characters, symbols, private-use codes and runs of
// accented letters are dear) and the cheapest wins; on a tie the order of
// LegacyEncoding decides. Pure ASCII carries no evidence and gives Utf8.
LegacyEncoding DecideLegacyEncoding(const std::vector<std::string>& texts);

// UTF-8 text of bytes in the given encoding. Bytes the encoding cannot
// decode are read as Windows-1252 instead, so nothing is dropped.
std::string DecodeLegacy(std::string_view bytes, LegacyEncoding encoding);

// Windows-1252 to UTF-8; its five unassigned bytes keep their Latin-1
// (control character) meaning.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace tags
