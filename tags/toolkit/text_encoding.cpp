#include "tags/toolkit/text_encoding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "tags/toolkit/frequent_hanzi.h"
#include "tags/toolkit/text_codec.h"

namespace tags {
namespace {

// One character of a double-byte code: where it starts and how long it is.
struct Unit {
  std::size_t begin;
  std::size_t length;
};

std::u32string CodePoints(std::string_view validUtf8) {
  std::u32string out;
  for (std::size_t i = 0; i < validUtf8.size();) {
    const auto b = static_cast<unsigned char>(validUtf8[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len && i + k < validUtf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(validUtf8[i + k]) & 0x3F);
    }
    out += c;
    i += len;
  }
  return out;
}

// Rank of a character among the frequent ones of one script.
std::optional<int> FrequencyRank(char32_t c, bool traditional) {
  using Ranks = std::unordered_map<char32_t, int>;
  auto build = [](const char* table) {
    Ranks map;
    const std::u32string chars = CodePoints(table);
    for (std::size_t i = 0; i < chars.size(); ++i) map.emplace(chars[i], static_cast<int>(i));
    return map;
  };
  static const Ranks simplified = build(kFrequentHanziSimplified);
  static const Ranks traditionalRanks = build(kFrequentHanziTraditional);
  const Ranks& ranks = traditional ? traditionalRanks : simplified;
  const auto it = ranks.find(c);
  if (it == ranks.end()) return std::nullopt;
  return it->second;
}

bool IsIdeograph(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation and letters that Chinese and Japanese titles use beside
// ideographs: CJK punctuation, kana, full-width forms, the middle dot.
bool IsEastAsianCompanion(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF01 && c <= 0xFF5E) || c == 0x00B7 || c == 0x2014 ||
         c == 0x2026 || (c >= 0x2018 && c <= 0x201D) || (c >= 0xAC00 && c <= 0xD7AF);
}

bool IsPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

// Cost of a frequent character, from 1 for the most frequent to 4; nullopt
// for the others. Real names lean on the frequent end of the table.
std::optional<double> FrequentCost(char32_t c, bool traditional) {
  const auto rank = FrequencyRank(c, traditional);
  if (!rank) return std::nullopt;
  return 1.0 + *rank / 1000.0;
}

std::optional<double> FrequentCostEitherScript(char32_t c) {
  const auto simplified = FrequentCost(c, false);
  const auto traditional = FrequentCost(c, true);
  if (simplified && traditional) return std::min(*simplified, *traditional);
  return simplified ? simplified : traditional;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// neighbourLetter: an ASCII letter stands right before or after the
// character; accented letters live inside words.
double Utf8CharCost(char32_t c, bool neighbourLetter) {
  if (c < 0x80) return 0;
  if (c < 0xA0) return 8;  // C1 control characters
  if (c < 0xC0) return 2;
  if (c <= 0x17F) return (c == 0xD7 || c == 0xF7) ? 2 : neighbourLetter ? 1 : 3;
  if (c >= 0x300 && c <= 0x36F) return 1;  // combining accents of decomposed letters
  if ((c >= 0x391 && c <= 0x3C9) || (c >= 0x401 && c <= 0x45F)) return 2;
  if ((c >= 0x2010 && c <= 0x206F) || c == 0x20AC || c == 0x2122) return 1;
  if (IsIdeograph(c)) return FrequentCostEitherScript(c).value_or(4.5);
  if (IsEastAsianCompanion(c)) return 2;
  if (c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF)) return 2;
  if (IsPrivateUse(c)) return 12;
  return 6;
}

std::optional<double> Utf8Cost(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return std::nullopt;
  const std::u32string chars = CodePoints(bytes);
  double cost = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const bool neighbourLetter =
        (i > 0 && IsAsciiLetter(chars[i - 1])) || (i + 1 < chars.size() && IsAsciiLetter(chars[i + 1]));
    cost += Utf8CharCost(chars[i], neighbourLetter);
  }
  return cost;
}

bool IsWindows1252Letter(unsigned char b) {
  return IsAsciiLetter(b) || (b >= 0xC0 && b != 0xD7 && b != 0xF7) || b == 0x8A || b == 0x8C || b == 0x8E ||
         b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F;
}

// Length of the run of letters around position i.
std::size_t WordLength(std::string_view bytes, std::size_t i) {
  std::size_t begin = i;
  std::size_t end = i + 1;
  while (begin > 0 && IsWindows1252Letter(static_cast<unsigned char>(bytes[begin - 1]))) --begin;
  while (end < bytes.size() && IsWindows1252Letter(static_cast<unsigned char>(bytes[end]))) ++end;
  return end - begin;
}

bool NextToAsciiLetter(std::string_view bytes, std::size_t i) {
  return (i > 0 && IsAsciiLetter(static_cast<unsigned char>(bytes[i - 1]))) ||
         (i + 1 < bytes.size() && IsAsciiLetter(static_cast<unsigned char>(bytes[i + 1])));
}

// Accented letters stand inside European words of some length; symbols
// stand apart from letters. Chinese text read as Latin-1 breaks both:
// runs of high bytes, symbols glued to letters, two-letter "words". A
// symbol or capital followed by another high byte is the most telling.
double Windows1252Cost(std::string_view bytes) {
  double cost = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) continue;
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      cost += 10;  // unassigned
    } else if (IsWindows1252Letter(b)) {
      cost += WordLength(bytes, i) >= 3 ? 1 : 2;
    } else if (b < 0xA0) {
      cost += 2;  // quotes, dashes
    } else {
      cost += NextToAsciiLetter(bytes, i) ? 6 : 3;  // symbols
    }
    if (i == 0) continue;
    const auto prev = static_cast<unsigned char>(bytes[i - 1]);
    if (prev >= 0x80) cost += prev < 0xDF ? 3 : 1;
  }
  return cost;
}

bool InRange(unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Splits `s` into the characters of a multi-byte code; `length(s, i)` is the
// byte count of the character starting at i, 0 when none can start there.
// nullopt when a character is broken.
template <typename Length>
std::optional<std::vector<Unit>> SplitCharacters(std::string_view s, Length length) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = length(s, i);
    if (len == 0) return std::nullopt;
    units.push_back({i, len});
    i += len;
  }
  return units;
}

// The characters of GBK/GB18030 bytes; nullopt when a byte cannot start or
// end one.
std::optional<std::vector<Unit>> SplitGbk(std::string_view s) {
  return SplitCharacters(s, [](std::string_view s, std::size_t i) -> std::size_t {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    if (!InRange(b, 0x81, 0xFE) || i + 1 >= s.size()) return 0;
    const auto t = static_cast<unsigned char>(s[i + 1]);
    if (InRange(t, 0x30, 0x39)) {
      const bool four = i + 3 < s.size() && InRange(static_cast<unsigned char>(s[i + 2]), 0x81, 0xFE) &&
                        InRange(static_cast<unsigned char>(s[i + 3]), 0x30, 0x39);
      return four ? 4 : 0;
    }
    return InRange(t, 0x40, 0x7E) || InRange(t, 0x80, 0xFE) ? 2 : 0;
  });
}

std::optional<std::vector<Unit>> SplitBig5(std::string_view s) {
  return SplitCharacters(s, [](std::string_view s, std::size_t i) -> std::size_t {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    if (!InRange(b, 0x81, 0xFE) || i + 1 >= s.size()) return 0;
    const auto t = static_cast<unsigned char>(s[i + 1]);
    return InRange(t, 0x40, 0x7E) || InRange(t, 0xA1, 0xFE) ? 2 : 0;
  });
}

// Where an ideograph outside the frequent ones sits in the code: the first
// level of each standard holds the common characters, the rest is rarer.
double DoubleByteIdeographCost(LegacyEncoding encoding, unsigned lead, unsigned trail) {
  const unsigned code = (lead << 8) | trail;
  if (encoding == LegacyEncoding::Gbk) {
    if (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1) return 4.5;
    if (lead >= 0xD8 && lead <= 0xF7 && trail >= 0xA1) return 5.5;
    return 7;
  }
  if (code >= 0xA440 && code <= 0xC67E) return 4.5;
  if (code >= 0xC940 && code <= 0xF9D5) return 5.5;
  return 7;
}

const char* IconvName(LegacyEncoding encoding) {
  switch (encoding) {
    case LegacyEncoding::Gbk:
      return "GB18030";
    case LegacyEncoding::Big5:
      return "CP950";
    default:
      return "UTF-8";
  }
}

std::optional<double> DoubleByteCost(std::string_view bytes, LegacyEncoding encoding) {
  const auto units = encoding == LegacyEncoding::Gbk ? SplitGbk(bytes) : SplitBig5(bytes);
  std::string utf8;
  if (!units || !ConvertToUtf8(IconvName(encoding), bytes, utf8)) return std::nullopt;
  const std::u32string chars = CodePoints(utf8);
  if (chars.size() != units->size()) return std::nullopt;
  double cost = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const Unit& unit = (*units)[i];
    if (unit.length == 1) continue;
    // Chinese text sets Latin words apart; a character glued to a Latin
    // letter is more likely an accented letter and its neighbour.
    if ((i > 0 && IsAsciiLetter(chars[i - 1])) || (i + 1 < chars.size() && IsAsciiLetter(chars[i + 1]))) cost += 2;
    if (unit.length == 4) {
      cost += 10;
    } else if (IsIdeograph(c)) {
      const auto frequent = FrequentCost(c, encoding == LegacyEncoding::Big5);
      cost += frequent ? *frequent
                       : DoubleByteIdeographCost(encoding, static_cast<unsigned char>(bytes[unit.begin]),
                                                 static_cast<unsigned char>(bytes[unit.begin + 1]));
    } else if (IsEastAsianCompanion(c)) {
      cost += 2;
    } else if (IsPrivateUse(c)) {
      cost += 12;
    } else {
      cost += 5;
    }
  }
  return cost;
}

std::optional<double> Cost(std::string_view bytes, LegacyEncoding encoding) {
  switch (encoding) {
    case LegacyEncoding::Utf8:
      return Utf8Cost(bytes);
    case LegacyEncoding::Windows1252:
      return Windows1252Cost(bytes);
    default:
      return DoubleByteCost(bytes, encoding);
  }
}

constexpr std::array<LegacyEncoding, 4> kCandidates = {LegacyEncoding::Utf8, LegacyEncoding::Gbk,
                                                      LegacyEncoding::Big5, LegacyEncoding::Windows1252};

constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

const char* LegacyEncodingName(LegacyEncoding encoding) {
  switch (encoding) {
    case LegacyEncoding::Utf8:
      return "UTF-8";
    case LegacyEncoding::Gbk:
      return "GBK";
    case LegacyEncoding::Big5:
      return "Big5";
    case LegacyEncoding::Windows1252:
      return "Windows-1252";
  }
  return "";
}

LegacyEncoding DecideLegacyEncoding(const std::vector<std::string>& texts) {
  std::optional<LegacyEncoding> best;
  double bestCost = 0;
  for (const LegacyEncoding candidate : kCandidates) {
    double total = 0;
    bool decodesAll = true;
    for (const std::string& text : texts) {
      if (IsAscii(text)) continue;
      const auto cost = Cost(text, candidate);
      if (!cost) {
        decodesAll = false;
        break;
      }
      total += *cost;
    }
    if (decodesAll && (!best || total < bestCost)) {
      best = candidate;
      bestCost = total;
    }
  }
  return best.value_or(LegacyEncoding::Windows1252);
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes) {
    text += static_cast<char16_t>(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
  }
  return Utf16ToUtf8(text);
}

std::string DecodeLegacy(std::string_view bytes, LegacyEncoding encoding) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string utf8;
  switch (encoding) {
    case LegacyEncoding::Utf8:
      if (IsValidUtf8(bytes)) return std::string(bytes);
      break;
    case LegacyEncoding::Gbk:
    case LegacyEncoding::Big5:
      if (ConvertToUtf8(IconvName(encoding), bytes, utf8)) return utf8;
      break;
    case LegacyEncoding::Windows1252:
      break;
  }
  return Windows1252ToUtf8(bytes);
}

}  // namespace tags
