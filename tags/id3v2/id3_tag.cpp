#include "tags/id3v2/id3_tag.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tags/toolkit/byte_order.h"
#include "tags/toolkit/file_io.h"
#include "tags/toolkit/multiple_values.h"
#include "tags/tag_error.h"
#include "tags/toolkit/text_codec.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kPaddingSize = 10;
constexpr std::size_t kCommentIndex = 6;
constexpr std::size_t kAlwaysWritten = 7;
constexpr std::uint32_t kMaxSyncSafe = (1u << 28) - 1;

std::uint32_t SyncSafe(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) | b[3];
}

bool ReadExactly(std::FILE* f, std::int64_t offset, void* buffer, std::size_t size) {
  return fseeko(f, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, f) == size;
}

// Bytes of a text frame: the encoding byte, then ISO-8859-1 bytes when all
// is ASCII and UTF-16 with byte-order mark otherwise. Several values (two
// artists) stand one after another, each ended by a terminator but the
// last, as readers of several values expect them.
std::string EncodedText(const std::vector<std::string>& values, bool isComment) {
  const bool ascii = std::all_of(values.begin(), values.end(), [](const std::string& v) { return tags::IsAscii(v); });
  std::string data(1, ascii ? '\0' : '\1');
  if (isComment) {
    data += "eng";
    data += ascii ? std::string(1, '\0') : std::string("\xFF\xFE\0\0", 4);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) data += ascii ? std::string(1, '\0') : std::string(2, '\0');
    data += ascii ? values[i] : "\xFF\xFE" + tags::Utf16ToBytes(tags::Utf8ToUtf16(values[i]), false);
  }
  return data;
}

// Frames whose joined values go back one by one.
bool HoldsSeveral(std::string_view id) { return id == "TPE1" || id == "TPE2" || id == "TCOM" || id == "TCON"; }

// A TXXX frame's data: the encoding byte, the description with its
// terminator, then the value, both in the one encoding.
std::string UserTextData(const std::string& description, const std::string& value) {
  if (tags::IsAscii(description) && tags::IsAscii(value)) return std::string(1, '\0') + description + '\0' + value;
  auto wide = [](const std::string& text) {
    return std::string("\xFF\xFE") + tags::Utf16ToBytes(tags::Utf8ToUtf16(text), false);
  };
  return std::string(1, '\1') + wide(description) + std::string(2, '\0') + wide(value);
}

using tags::AppendBigEndian32;

// An APIC frame's data: encoding, MIME type, picture type, description,
// then the image bytes.
std::string PictureData(const tags::TagPicture& picture) {
  const bool ascii = tags::IsAscii(picture.Description);
  std::string data(1, ascii ? '\0' : '\1');
  data += (picture.Mime.empty() ? tags::SniffImageMime(picture.Data) : picture.Mime) + '\0';
  data += static_cast<char>(picture.Type);
  if (ascii) {
    data += picture.Description + '\0';
  } else {
    data += "\xFF\xFE" + tags::Utf16ToBytes(tags::Utf8ToUtf16(picture.Description), false) + std::string(2, '\0');
  }
  return data + picture.Data;
}

void AppendSyncSafe(std::string& out, std::uint32_t v) {
  for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((v >> shift) & 0x7F);
}

// Size of an ID3v2 tag at the start of the file (header and footer
// included), or 0 when there is none that fits inside the file.
std::int64_t ExistingTagSize(std::FILE* f, std::int64_t fileSize) {
  unsigned char header[kHeaderSize];
  if (!ReadExactly(f, 0, header, kHeaderSize) || std::memcmp(header, "ID3", 3) != 0) return 0;
  if (header[3] < 2 || header[3] > 4 || header[3] == 0xFF || header[4] == 0xFF) return 0;
  for (int i = 6; i < 10; ++i) {
    if (header[i] & 0x80) return 0;
  }
  std::int64_t size = kHeaderSize + std::int64_t{SyncSafe(header + 6)};
  if (header[3] == 4 && (header[5] & 0x10)) size += kHeaderSize;  // footer
  return size <= fileSize ? size : 0;
}

}  // namespace

std::string BuildID3Tag(const ID3StructV2& tag, const ID3UserTexts& userTexts) {
  std::string frames;
  auto appendFrame = [&frames](const char* id, const std::string& data) {
    frames += id;
    AppendBigEndian32(frames, static_cast<std::uint32_t>(data.size()));
    frames += std::string(2, '\0');
    frames += data;
  };
  for (std::size_t i = 0; i < ID3FrameIds.size(); ++i) {
    const std::string& text = tag.*ID3FrameIds[i].field;
    if (i >= kAlwaysWritten && text.empty()) continue;
    const bool several = HoldsSeveral(ID3FrameIds[i].id) && !text.empty();
    appendFrame(ID3FrameIds[i].id,
                EncodedText(several ? tags::SplitValues(text) : std::vector<std::string>{text}, i == kCommentIndex));
  }
  if (!tag.Picture.Empty()) appendFrame("APIC", PictureData(tag.Picture));
  for (const auto& [description, value] : userTexts) appendFrame("TXXX", UserTextData(description, value));
  frames += std::string(kPaddingSize, '\0');
  if (frames.size() > kMaxSyncSafe) throw TagError(messages::Id::Id3TagTooLarge);
  std::string out("ID3\x03\x00\x00", 6);
  AppendSyncSafe(out, static_cast<std::uint32_t>(frames.size()));
  return out + frames;
}

void WriteID3Tag(const std::string& fileName, ID3StructV2 tag, const ID3UserTexts& userTexts) {
  std::string error;
  tags::FilePtr in = tags::OpenForReading(fileName, &error);
  if (!in) throw TagError(messages::Message(messages::Id::TagCannotOpen, {fileName, error}));
  const std::string newTag = BuildID3Tag(tag, userTexts);
  const std::int64_t audioStart = ExistingTagSize(in.get(), tags::FileLength(in.get()));

  tags::ReplacementFile out(fileName);
  if (!out.Open(&error)) throw TagError(messages::Message(messages::Id::TagCannotWriteTo, {fileName, error}));
  const bool copied = std::fwrite(newTag.data(), 1, newTag.size(), out.Stream()) == newTag.size() &&
                      fseeko(in.get(), audioStart, SEEK_SET) == 0 && tags::CopyRest(in.get(), out.Stream());
  if (!copied) {
    error = std::strerror(errno ? errno : EIO);
    throw TagError(messages::Message(messages::Id::TagCannotWriteTo, {fileName, error}));
  }
  if (!out.Commit(&error)) throw TagError(messages::Message(messages::Id::TagCannotWriteTo, {fileName, error}));
}
