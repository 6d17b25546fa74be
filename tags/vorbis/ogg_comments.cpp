/*
 * Reads and rewrites the Vorbis comments of an Ogg file through the vcedit layer, which reads the
 * file with StreamRead and writes with StreamWrite. Reading opens the stream, parses each raw
 * comment, lowercases its name and maps aliases, then gathers the values into the OGGTag fields by
 * their index in OggFieldNames. Pictures are handled separately. Writing reopens the file,
 * discards the stream's comment list, and adds the record's fields, then the picture, then the
 * extra comments. The stream goes to a ReplacementFile, which is committed only after the source
 * is closed.
 */
#include "tags/vorbis/ogg_comments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "tags/toolkit/file_io.h"
#include "tags/toolkit/multiple_values.h"
#include "tags/tag_error.h"
#include "tags/toolkit/text_codec.h"

namespace {

// vcedit_clear frees the state, so a TagError thrown after OpenStream still releases it.
struct StateDeleter {
  void operator()(vcedit_state* s) const { vcedit_clear(s); }
};
using StatePtr = std::unique_ptr<vcedit_state, StateDeleter>;

// The OGGTag fields in the order of OggFieldNames.
constexpr std::array<std::string OGGTag::*, 12> kFields = {
    &OGGTag::Album,      &OGGTag::Title,     &OGGTag::Artist,     &OGGTag::Comment,
    &OGGTag::Genre,      &OGGTag::Date,      &OGGTag::TrackNumber, &OGGTag::TrackTotal,
    &OGGTag::DiscNumber, &OGGTag::DiscTotal, &OGGTag::AlbumArtist, &OGGTag::Composer};

// Other names programs use for the same fields.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"album artist", "albumartist"}, {"totaltracks", "tracktotal"}, {"totaldiscs", "disctotal"}};

// A METADATA_BLOCK_PICTURE value; a front cover replaces any other picture.
void TakePicture(OGGTag& tag, const std::string& base64) {
  // Once a front cover is held, later pictures are ignored. Otherwise the first picture stays
  // until a front cover comes. For example, a back cover then a front cover keeps the front cover,
  // and a second front cover is dropped.
  if (!tag.Picture.Empty() && tag.Picture.Type == tags::kFrontCover) return;
  const auto block = tags::Base64Decode(base64);
  if (!block) return;
  auto picture = tags::ParseFlacPictureBlock(*block);
  if (!picture || picture->Empty()) return;
  // A recognised sniffed type overrides the MIME type the block declares.
  if (const std::string sniffed = tags::SniffImageMime(picture->Data); !sniffed.empty()) picture->Mime = sniffed;
  if (tag.Picture.Empty() || picture->Type == tags::kFrontCover) tag.Picture = std::move(*picture);
}

// Index 3 is "comment" in OggFieldNames and &OGGTag::Comment in kFields.
constexpr std::size_t kCommentIndex = 3;

// Vorbis comment field names are bytes 0x20..0x7D other than "=".
bool IsFieldName(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7D || c == '=') return false;
  }
  return true;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    // Only ASCII letters change, so the bytes of UTF-8 sequences pass through untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string ErrorText(const vcedit_state* state) {
  const char* text = vcedit_error(state);
  // vcedit_error gives null when no error text is set; the empty result lets callers choose a
  // message without a cause.
  return text ? text : "";
}

tags::FilePtr OpenSource(const std::string& fileName) {
  std::string error;
  tags::FilePtr f = tags::OpenForReading(fileName, &error);
  if (!f) throw TagError(messages::Message(messages::Id::TagCannotOpen, {fileName, error}));
  return f;
}

// A state with the file's stream opened, or TagError "Cannot open ...".
StatePtr OpenStream(const std::string& fileName, std::FILE* source) {
  StatePtr state(vcedit_new_state());
  if (vcedit_open_callbacks(state.get(), source, StreamRead, StreamWrite) != 0) {
    throw TagError(messages::Message(messages::Id::TagCannotOpen, {fileName, ErrorText(state.get())}));
  }
  return state;
}

}  // namespace

TStrComments ParseComments(const vorbis_comment& comments) {
  TStrComments list;
  for (int i = 0; i < comments.comments; ++i) {
    // The length comes from comment_lengths, so bytes after an embedded NUL are kept.
    const std::string_view text(comments.user_comments[i], static_cast<std::size_t>(comments.comment_lengths[i]));
    TStrComment c;
    const auto equals = text.find('=');
    // Text with no '=' or with an invalid name, such as "a\x01b=x", becomes a nameless comment
    // whose Value is the whole text.
    if (equals != std::string_view::npos && IsFieldName(text.substr(0, equals))) {
      c.Name = std::string(text.substr(0, equals));
      c.Value = tags::SanitizeUtf8(text.substr(equals + 1));
    } else {
      c.Value = tags::SanitizeUtf8(text);
    }
    c.Entry = c.Name.empty() ? c.Value : c.Name + "=" + c.Value;
    list.push_back(std::move(c));
  }
  return list;
}

// Swapping with an empty vector releases the capacity as well as the elements.
void FreeComments(TStrComments& list) { TStrComments().swap(list); }

void AddComment(const std::string& text, vcedit_state* state) {
  vorbis_comment_add(vcedit_comments(state), tags::SanitizeUtf8(text).c_str());
}

std::size_t StreamRead(void* buffer, std::size_t size, std::size_t count, void* source) {
  if (size == 0 || count == 0 || !source) return 0;
  // The byte count divided by size gives whole items. For example, size 4 with 10 bytes read
  // returns 2.
  return std::fread(buffer, 1, size * count, static_cast<std::FILE*>(source)) / size;
}

std::size_t StreamWrite(const void* buffer, std::size_t size, std::size_t count, void* destination) {
  if (size == 0 || count == 0 || !destination) return 0;
  return std::fwrite(buffer, 1, size * count, static_cast<std::FILE*>(destination)) / size;
}

OGGTag ReadOggComments(const std::string& fileName) {
  std::array<std::string, kFields.size()> values;
  std::string description;
  OGGTag tag;
  tags::FilePtr source = OpenSource(fileName);
  StatePtr state = OpenStream(fileName, source.get());
  TStrComments list = ParseComments(*vcedit_comments(state.get()));
  for (const TStrComment& c : list) {
    if (c.Name.empty()) continue;
    std::string name = LowerAscii(c.Name);
    // "TotalTracks" becomes "totaltracks" here and is then looked up as "tracktotal".
    for (const auto& [alias, canonical] : kAliases) {
      if (name == alias) name = canonical;
    }
    if (name == "metadata_block_picture") {
      TakePicture(tag, c.Value);
      continue;
    }
    // Picture values skip this trimming; every other value is trimmed before the empty check.
    const std::string value = tags::TrimControl(c.Value);
    // Some programs keep the comment under DESCRIPTION.
    if (name == "description" && !value.empty()) tags::AppendValue(description, value);
    for (std::size_t i = 0; i < OggFieldNames.size(); ++i) {
      // Empty values are skipped, and repeated names are joined by AppendValue into one field.
      if (name == OggFieldNames[i] && !value.empty()) {
        tags::AppendValue(values[i], value);
        break;
      }
    }
  }
  FreeComments(list);
  // DESCRIPTION fills Comment only when no non-empty comment field was found.
  if (values[kCommentIndex].empty()) values[kCommentIndex] = description;
  for (std::size_t i = 0; i < kFields.size(); ++i) tag.*kFields[i] = values[i];
  return tag;
}

void WriteOggComments(const std::string& fileName, OGGTag tag, const OggExtraComments& extra) {
  tags::FilePtr source = OpenSource(fileName);
  StatePtr state = OpenStream(fileName, source.get());

  // Every comment the stream held is dropped, so names outside the record and extra are not
  // written back.
  vorbis_comment_clear(vcedit_comments(state.get()));
  const std::pair<const char*, const std::string*> written[] = {
      {"Title=", &tag.Title}, {"Artist=", &tag.Artist}, {"Album=", &tag.Album},
      {"TrackNumber=", &tag.TrackNumber}, {"Date=", &tag.Date}, {"Genre=", &tag.Genre},
      {"Comment=", &tag.Comment}, {"TrackTotal=", &tag.TrackTotal}, {"DiscNumber=", &tag.DiscNumber},
      {"DiscTotal=", &tag.DiscTotal}, {"AlbumArtist=", &tag.AlbumArtist}, {"Composer=", &tag.Composer}};
  for (const auto& [name, value] : written) {
    if (value->empty()) continue;
    // Joined artists and genres go back as one comment each.
    const bool several = value == &tag.Artist || value == &tag.Genre || value == &tag.AlbumArtist ||
                         value == &tag.Composer;
    // Only these four fields are split into one comment per value; the others are written whole
    // even if joined.
    for (const std::string& part : several ? tags::SplitValues(*value) : std::vector<std::string>{*value}) {
      AddComment(name + part, state.get());
    }
  }
  if (!tag.Picture.Empty()) {
    tags::TagPicture picture = tag.Picture;
    // An empty MIME type is filled by sniffing the image data before the block is built.
    if (picture.Mime.empty()) picture.Mime = tags::SniffImageMime(picture.Data);
    AddComment("METADATA_BLOCK_PICTURE=" + tags::Base64Encode(tags::FlacPictureBlock(picture)), state.get());
  }
  for (const auto& [name, value] : extra) AddComment(name + "=" + value, state.get());

  std::string error;
  tags::ReplacementFile out(fileName);
  if (!out.Open(&error)) throw TagError(messages::Message(messages::Id::CannotWriteCommentsCause, {error}));
  // errno is cleared so that a value left over from earlier calls is not reported as the cause.
  errno = 0;
  if (vcedit_write(state.get(), out.Stream()) != 0) {
    // A refused write of the system (a full disk) is named by its cause.
    const int err = errno;
    // The system's text is used only if the output stream has its error flag set and errno was
    // set. Otherwise vcedit's text is used, and if that is empty the message has no cause.
    error = std::ferror(out.Stream()) && err != 0 ? std::strerror(err) : ErrorText(state.get());
    throw TagError(error.empty() ? messages::Message(messages::Id::CannotWriteComments)
                                  : messages::Message(messages::Id::CannotWriteCommentsCause, {error}));
  }
  // vcedit_write reads the rest of the input, so the source can be closed only after it returns
  // and before the replacement is committed.
  source.reset();
  if (!out.Commit(&error)) throw TagError(messages::Message(messages::Id::CannotWriteCommentsCause, {error}));
}
