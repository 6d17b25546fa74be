/*
 * Converts between the byte encodings tag files use and UTF-8, with a hand-written UTF-8 validator
 * at its core and iconv for the Chinese code pages. Utf8SequenceLength checks one sequence and is
 * shared by the validity check, the sanitizer, the CJK test and the UTF-16 encoder, while
 * AppendUtf8 writes code points back. The converters that cannot fail turn invalid input into
 * U+FFFD; the others return false.
 */
#include "tags/toolkit/text_codec.h"

#include "tags/toolkit/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace tags {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence at the start of s, or 0.
std::size_t Utf8SequenceLength(std::string_view s, char32_t* code = nullptr) {
  // s must not be empty; every caller checks first. Example: C3 A9 gives c = 0xE9 and length 2.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len;
  char32_t c;
  if (b0 < 0x80) {
    if (code) *code = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not valid.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    // E0 80 80 decodes to 0, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000; all
    // three end here.
    return 0;
  }
  if (code) *code = c;
  return len;
}

// Writes the shortest form of c. Callers in this file pass only valid values or U+FFFD, which
// becomes EF BF BD.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Owns one iconv conversion descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // False when the input holds an invalid or incomplete sequence.
  bool Convert(std::string_view in, std::string& out) {
    // Allows four output bytes per input byte plus slack. Output that still does not fit makes
    // iconv return -1, so Convert fails rather than truncating.
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    // An invalid sequence, or an incomplete one at the end, also returns -1; out is then left
    // untouched.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    out.assign(buffer.data(), buffer.size() - dstLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t len = Utf8SequenceLength(bytes);
    if (len == 0) return false;
    bytes.remove_prefix(len);
  }
  return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t len = Utf8SequenceLength(bytes);
    if (len == 0) {
      // One U+FFFD per bad byte, so a truncated E2 82 gives two of them.
      AppendUtf8(out, kReplacement);
      bytes.remove_prefix(1);
    } else {
      out.append(bytes.substr(0, len));
      bytes.remove_prefix(len);
    }
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // Each byte is its own code point: 0xE9 becomes C3 A9, hence the doubled reserve.
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

bool ConvertToUtf8(const char* charset, std::string_view bytes, std::string& utf8) {
  Converter converter("UTF-8", charset);
  return converter.ok() && converter.Convert(bytes, utf8);
}

bool Gb18030ToUtf8(std::string_view bytes, std::string& utf8) { return ConvertToUtf8("GB18030", bytes, utf8); }

bool HoldsCjk(std::string_view utf8) {
  while (!utf8.empty()) {
    char32_t c = 0;
    const std::size_t len = Utf8SequenceLength(utf8, &c);
    // Invalid UTF-8 ends the scan as false, even when CJK would follow.
    if (len == 0) return false;
    utf8.remove_prefix(len);
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
        (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF) ||
        (c >= 0x20000 && c <= 0x2FFFF)) {
      return true;
    }
  }
  return false;
}

std::string Decode8Bit(std::string_view bytes) {
  // Copied because the detector takes a vector of strings.
  const std::string text(bytes);
  return DecodeLegacy(bytes, DecideLegacyEncoding({text}));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone half, or a low half before a high one, becomes U+FFFD.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c = 0;
    std::size_t len = Utf8SequenceLength(utf8, &c);
    // An invalid byte is replaced and skipped alone, resynchronising at the next byte.
    if (len == 0) c = kReplacement, len = 1;
    utf8.remove_prefix(len);
    // 0x1F600 minus 0x10000 is 0xF600, giving a high unit of D800 + 0x3D and a low unit of DC00 +
    // 0x200.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}

std::string Utf16ToBytes(std::u16string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::string CutUtf8(std::string_view utf8, std::size_t maxBytes) {
  // Assumes valid UTF-8. utf8[end] exists because the text is longer than maxBytes.
  if (utf8.size() <= maxBytes) return std::string(utf8);
  std::size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  // For 61 C3 A9 cut to 2 bytes, byte 2 is a continuation, so end steps back to 1 and only "a"
  // remains.
  return std::string(utf8.substr(0, end));
}

std::string TrimControl(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  // Bytes of 0x80 and above are never trimmed, so UTF-8 characters at either end survive.
  return std::string(text.substr(begin, end - begin));
}

}  // namespace tags
