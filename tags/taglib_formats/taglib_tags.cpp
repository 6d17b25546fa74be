#include "tags/taglib_formats/taglib_tags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

#include "tags/taglib_formats/mp4_gapless.h"
#include "tags/taglib_formats/planning_stream.h"
#include "tags/tag_error.h"
#include "tags/toolkit/file_extension.h"
#include "tags/toolkit/file_io.h"
#include "tags/toolkit/file_patch.h"
#include "tags/toolkit/multiple_values.h"
#include "tags/toolkit/number_and_total.h"

namespace tags::taglib_formats {

namespace {

// One opened file and the tag of it that is read and written: Vorbis
// comments (FLAC, Ogg), iTunes atoms (MP4) or an APEv2 tag.
struct Opened {
  std::unique_ptr<TagLib::IOStream> stream;
  std::unique_ptr<TagLib::File> file;
  TagLib::Ogg::XiphComment* xiph = nullptr;
  TagLib::FLAC::File* flac = nullptr;  // set beside xiph for native FLAC
  TagLib::MP4::Tag* mp4 = nullptr;
  TagLib::APE::Tag* ape = nullptr;
};

std::string Utf8(const TagLib::String& s) { return s.to8Bit(true); }
TagLib::String Text(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

const char* FormatName(const std::string& ext) {
  if (ext == ".flac") return "FLAC";
  if (ext == ".opus") return "Opus";
  if (ext == ".oga") return "Ogg";
  if (ext == ".m4a") return "MP4";
  if (ext == ".ape") return "Monkey's Audio";
  return "WavPack";
}

// The tag objects of a file TagLib found valid; false for any other.
bool TakeFile(Opened& o, std::unique_ptr<TagLib::File> file, bool create) {
  if (!file || !file->isValid()) return false;
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file.get())) {
    o.flac = f;
    o.xiph = f->xiphComment(create);
  } else if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(file.get())) {
    o.xiph = f->tag();
  } else if (auto* f = dynamic_cast<TagLib::Ogg::FLAC::File*>(file.get())) {
    o.xiph = f->tag();
  } else if (auto* f = dynamic_cast<TagLib::MP4::File*>(file.get())) {
    o.mp4 = f->tag();
  } else if (auto* f = dynamic_cast<TagLib::APE::File*>(file.get())) {
    o.ape = f->APETag(create);
  } else if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file.get())) {
    o.ape = f->APETag(create);
  }
  o.file = std::move(file);
  return true;
}

// The first bytes of each format (after an ID3v2 tag some taggers put in
// front of FLAC and Monkey's Audio): TagLib alone takes some files of text
// for WavPack or Monkey's Audio and would append a tag to them.
bool StartsAsItsFormat(TagLib::IOStream& s, const std::string& ext) {
  s.seek(0);
  TagLib::ByteVector head = s.readBlock(12);
  if ((ext == ".flac" || ext == ".ape") && head.startsWith("ID3") && head.size() >= 10) {
    const long tagSize = ((head[6] & 0x7F) << 21) | ((head[7] & 0x7F) << 14) | ((head[8] & 0x7F) << 7) | (head[9] & 0x7F);
    s.seek(10 + tagSize + ((head[5] & 0x10) ? 10 : 0));
    head = s.readBlock(12);
  }
  s.seek(0);
  if (head.size() < 12) return false;
  if (ext == ".flac") return head.startsWith("fLaC");
  if (ext == ".opus" || ext == ".oga") return head.startsWith("OggS");
  if (ext == ".m4a") return head.mid(4, 4) == "ftyp";
  if (ext == ".ape") return head.startsWith("MAC ");
  if (ext == ".wv") return head.startsWith("wvpk");
  return false;
}

// Opens the file as the extension says (".oga": Ogg FLAC or Ogg Opus), on
// the given stream over it; the temporary copy being written has the
// original's extension passed. `create` makes the tag where the file has none.
Opened OpenOn(std::unique_ptr<TagLib::IOStream> stream, const std::string& path, const std::string& ext, bool create) {
  if (!stream->isOpen())
    throw TagError(messages::Message(messages::Id::TagCannotOpen, {path, std::string(std::strerror(errno ? errno : EIO))}));
  Opened o;
  o.stream = std::move(stream);
  TagLib::IOStream* s = o.stream.get();
  bool valid = false;
  if (!StartsAsItsFormat(*s, ext)) {
    valid = false;
  } else if (ext == ".flac") {
    valid = TakeFile(o, std::make_unique<TagLib::FLAC::File>(s, TagLib::ID3v2::FrameFactory::instance(), false), create);
  } else if (ext == ".opus") {
    valid = TakeFile(o, std::make_unique<TagLib::Ogg::Opus::File>(s, false), create);
  } else if (ext == ".oga") {
    valid = TakeFile(o, std::make_unique<TagLib::Ogg::FLAC::File>(s, false), create) ||
            TakeFile(o, std::make_unique<TagLib::Ogg::Opus::File>(s, false), create);
  } else if (ext == ".m4a") {
    valid = TakeFile(o, std::make_unique<TagLib::MP4::File>(s, false), create);
  } else if (ext == ".ape") {
    valid = TakeFile(o, std::make_unique<TagLib::APE::File>(s, false), create);
  } else if (ext == ".wv") {
    valid = TakeFile(o, std::make_unique<TagLib::WavPack::File>(s, false), create);
  }
  if (!valid) throw TagError(messages::Message(messages::Id::TagNotValidFile, {path, std::string(FormatName(ext))}));
  return o;
}

void RequireRegularFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw TagError(messages::Message(messages::Id::TagCannotOpen, {path, std::string(NotRegularFileText)}));
}

Opened Open(const std::string& path, const std::string& ext, bool forWriting) {
  RequireRegularFile(path);
  return OpenOn(std::make_unique<TagLib::FileStream>(path.c_str(), !forWriting), path, ext, forWriting);
}

// ---- reading ----

// The first of the keys the file holds, its several values joined by "; ".
std::string First(const TagLib::PropertyMap& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) continue;
    std::string joined;
    for (const TagLib::String& value : it->second) AppendValue(joined, Utf8(value));
    return joined;
  }
  return {};
}

TagPicture FromFlacPicture(const TagLib::FLAC::Picture& p) {
  TagPicture picture;
  picture.Data.assign(p.data().data(), p.data().size());
  picture.Mime = Utf8(p.mimeType());
  if (picture.Mime.empty()) picture.Mime = SniffImageMime(picture.Data);
  picture.Type = static_cast<std::uint8_t>(p.type());
  picture.Description = Utf8(p.description());
  return picture;
}

// The front cover, or the first picture when there is no front cover.
TagPicture ChosenPicture(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  const TagLib::FLAC::Picture* chosen = nullptr;
  for (const TagLib::FLAC::Picture* p : pictures) {
    if (p->data().isEmpty()) continue;
    if (!chosen || (p->type() == TagLib::FLAC::Picture::FrontCover && chosen->type() != TagLib::FLAC::Picture::FrontCover))
      chosen = p;
  }
  return chosen ? FromFlacPicture(*chosen) : TagPicture{};
}

TagPicture Mp4Picture(const TagLib::MP4::Tag& tag) {
  if (!tag.contains("covr")) return {};
  const TagLib::MP4::CoverArtList covers = tag.item("covr").toCoverArtList();
  for (const TagLib::MP4::CoverArt& cover : covers) {
    if (cover.data().isEmpty()) continue;
    TagPicture picture;
    picture.Data.assign(cover.data().data(), cover.data().size());
    picture.Mime = cover.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                   : cover.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                   : cover.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                   : cover.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                                                                   : SniffImageMime(picture.Data);
    picture.Type = kFrontCover;
    return picture;
  }
  return {};
}

// APEv2 pictures are binary items "Cover Art (...)": a file name, a zero
// byte, the image.
constexpr const char* kApeFrontCover = "COVER ART (FRONT)";

TagPicture ApePicture(const TagLib::APE::Tag& tag) {
  const TagLib::APE::ItemListMap& items = tag.itemListMap();
  auto chosen = items.find(kApeFrontCover);
  if (chosen == items.end())
    chosen = std::find_if(items.begin(), items.end(), [](const auto& item) {
      return item.first.upper().startsWith("COVER ART") && item.second.type() == TagLib::APE::Item::Binary;
    });
  if (chosen == items.end() || chosen->second.type() != TagLib::APE::Item::Binary) return {};
  const TagLib::ByteVector bytes = chosen->second.binaryData();
  const int zero = bytes.find('\0');
  if (zero < 0) return {};
  TagPicture picture;
  picture.Description = std::string(bytes.data(), static_cast<std::size_t>(zero));
  picture.Data.assign(bytes.data() + zero + 1, bytes.size() - static_cast<unsigned>(zero) - 1);
  picture.Mime = SniffImageMime(picture.Data);
  picture.Type = chosen->first.upper() == kApeFrontCover ? kFrontCover : 0;
  if (picture.Data.empty()) return {};
  return picture;
}

TagLib::PropertyMap PropertiesOf(const Opened& o) {
  if (o.xiph) return o.xiph->properties();
  if (o.mp4) return o.mp4->properties();
  if (o.ape) return o.ape->properties();
  return {};
}

TagPicture PictureOf(const Opened& o) {
  if (o.flac) {
    TagPicture picture = ChosenPicture(o.flac->pictureList());
    if (!picture.Empty()) return picture;
  }
  if (o.xiph) return ChosenPicture(o.xiph->pictureList());
  if (o.mp4) return Mp4Picture(*o.mp4);
  if (o.ape) return ApePicture(*o.ape);
  return {};
}

FileTags TagsOf(const Opened& o) {
  const TagLib::PropertyMap map = PropertiesOf(o);
  FileTags t;
  t.Record.Title = First(map, {"TITLE"});
  t.Record.Artist = First(map, {"ARTIST"});
  t.Record.Album = First(map, {"ALBUM"});
  t.Record.Year = First(map, {"DATE", "YEAR"});
  t.Record.Genre = First(map, {"GENRE"});
  t.Record.Comment = First(map, {"COMMENT", "DESCRIPTION"});
  t.Record.Track = JoinedNumber(First(map, {"TRACKNUMBER"}), First(map, {"TRACKTOTAL", "TOTALTRACKS"}));
  t.Disc = JoinedNumber(First(map, {"DISCNUMBER"}), First(map, {"DISCTOTAL", "TOTALDISCS"}));
  t.AlbumArtist = First(map, {"ALBUMARTIST", "ALBUM ARTIST"});
  t.Composer = First(map, {"COMPOSER"});
  t.Picture = PictureOf(o);
  t.Track = t.Record.Track;
  return t;
}

// ---- writing ----

bool IsReplayGainName(const std::string& upper) { return upper.rfind("REPLAYGAIN_", 0) == 0; }

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A field with several values joined by "; " goes in as those values.
void Put(TagLib::PropertyMap& map, const char* key, const std::string& value) {
  TagLib::StringList values;
  for (const std::string& part : SplitValues(value)) values.append(Text(part));
  if (!values.isEmpty()) map.insert(key, values);
}

// The record's fields as property names; Vorbis comments keep the totals
// in fields of their own, as the Ogg Vorbis writer does.
TagLib::PropertyMap RecordProperties(const FileTags& t, bool separateTotals) {
  TagLib::PropertyMap map;
  Put(map, "TITLE", t.Record.Title);
  Put(map, "ARTIST", t.Record.Artist);
  Put(map, "ALBUM", t.Record.Album);
  Put(map, "DATE", t.Record.Year);
  Put(map, "GENRE", t.Record.Genre);
  Put(map, "COMMENT", t.Record.Comment);
  Put(map, "ALBUMARTIST", t.AlbumArtist);
  Put(map, "COMPOSER", t.Composer);
  if (separateTotals) {
    const auto [track, trackTotal] = SplitNumber(t.Record.Track);
    const auto [disc, discTotal] = SplitNumber(t.Disc);
    Put(map, "TRACKNUMBER", track);
    Put(map, "TRACKTOTAL", trackTotal);
    Put(map, "DISCNUMBER", disc);
    Put(map, "DISCTOTAL", discTotal);
  } else {
    Put(map, "TRACKNUMBER", t.Record.Track);
    Put(map, "DISCNUMBER", t.Disc);
  }
  return map;
}

TagLib::FLAC::Picture* NewFlacPicture(const TagPicture& p) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setData(TagLib::ByteVector(p.Data.data(), static_cast<unsigned>(p.Data.size())));
  picture->setMimeType(Text(p.Mime.empty() ? SniffImageMime(p.Data) : p.Mime));
  picture->setType(static_cast<TagLib::FLAC::Picture::Type>(p.Type));
  picture->setDescription(Text(p.Description));
  return picture;
}

void WriteXiph(Opened& o, const FileTags& t, const TagFields& extra) {
  const bool opus = dynamic_cast<TagLib::Ogg::Opus::File*>(o.file.get()) != nullptr;
  const TagLib::Ogg::FieldListMap fields = o.xiph->fieldListMap();
  for (const auto& field : fields) o.xiph->removeFields(field.first);
  o.xiph->removeAllPictures();
  for (const auto& [key, values] : RecordProperties(t, true))
    for (const TagLib::String& value : values) o.xiph->addField(key, value, false);
  for (const auto& [name, value] : extra) {
    const std::string upper = Upper(name);
    if (opus && IsReplayGainName(upper)) {
      // Opus players read R128 gains towards -23 LUFS and no peaks.
      const std::string r128 = R128GainText(value);
      if (upper == "REPLAYGAIN_TRACK_GAIN" && !r128.empty()) o.xiph->addField("R128_TRACK_GAIN", r128);
      if (upper == "REPLAYGAIN_ALBUM_GAIN" && !r128.empty()) o.xiph->addField("R128_ALBUM_GAIN", r128);
      continue;
    }
    o.xiph->addField(Text(upper), Text(value));
  }
  if (o.flac) {
    // Native FLAC holds its pictures as blocks of their own, and an ID3 tag
    // some taggers put in front would hide the comments from others.
    o.flac->removePictures();
    o.flac->strip(TagLib::FLAC::File::ID3v1 | TagLib::FLAC::File::ID3v2);
    if (!t.Picture.Empty()) o.flac->addPicture(NewFlacPicture(t.Picture));
  } else if (!t.Picture.Empty()) {
    o.xiph->addPicture(NewFlacPicture(t.Picture));
  }
}

TagLib::MP4::CoverArt::Format Mp4Format(const TagPicture& p) {
  const std::string mime = p.Mime.empty() ? SniffImageMime(p.Data) : p.Mime;
  if (mime == "image/png") return TagLib::MP4::CoverArt::PNG;
  if (mime == "image/bmp") return TagLib::MP4::CoverArt::BMP;
  if (mime == "image/gif") return TagLib::MP4::CoverArt::GIF;
  return TagLib::MP4::CoverArt::JPEG;
}

// `gapless` is the iTunSMPB note the file's edit list gives. A note the
// file has already is its encoder's and is kept; one restated from the edit
// list is written where there is none, for players that read only the note.
void WriteMp4(Opened& o, const FileTags& t, const TagFields& extra, const std::string& gapless) {
  const TagLib::MP4::ItemMap items = o.mp4->itemMap();
  const auto kept = items.find(kGaplessItem);
  const TagLib::MP4::Item note = kept != items.end() ? kept->second
                                 : gapless.empty()   ? TagLib::MP4::Item()
                                                     : TagLib::MP4::Item(TagLib::StringList(Text(gapless)));
  for (const auto& item : items) o.mp4->removeItem(item.first);
  if (note.isValid()) o.mp4->setItem(kGaplessItem, note);
  o.mp4->setProperties(RecordProperties(t, false));
  for (const auto& [name, value] : extra) {
    // Freeform atoms, named in lower case as other taggers write them.
    const std::string atom = "----:com.apple.iTunes:" + (IsReplayGainName(Upper(name)) ? Lower(name) : name);
    o.mp4->setItem(Text(atom), TagLib::MP4::Item(TagLib::StringList(Text(value))));
  }
  if (!t.Picture.Empty()) {
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(Mp4Format(t.Picture),
                                        TagLib::ByteVector(t.Picture.Data.data(), static_cast<unsigned>(t.Picture.Data.size()))));
    o.mp4->setItem("covr", TagLib::MP4::Item(covers));
  }
}

void WriteApe(Opened& o, const FileTags& t, const TagFields& extra) {
  const TagLib::APE::ItemListMap items = o.ape->itemListMap();
  for (const auto& item : items) o.ape->removeItem(item.first);
  o.ape->setProperties(RecordProperties(t, false));
  for (const auto& [name, value] : extra) o.ape->addValue(Text(Upper(name)), Text(value), true);
  if (!t.Picture.Empty()) {
    const std::string name = SniffImageMime(t.Picture.Data) == "image/png" ? "cover.png" : "cover.jpg";
    TagLib::ByteVector bytes(name.data(), static_cast<unsigned>(name.size()));
    bytes.append('\0');
    bytes.append(TagLib::ByteVector(t.Picture.Data.data(), static_cast<unsigned>(t.Picture.Data.size())));
    o.ape->setItem(kApeFrontCover, TagLib::APE::Item(kApeFrontCover, bytes, true));
  }
}

void Fail(const std::string& path, const std::string& cause) {
  throw TagError(messages::Message(messages::Id::TagCannotWriteTo, {path, cause}));
}

// The whole file copied to the replacement's stream.
void CopyInto(const std::string& path, ReplacementFile& out) {
  std::string error;
  FilePtr in = OpenForReading(path, &error);
  if (!in) throw TagError(messages::Message(messages::Id::TagCannotOpen, {path, error}));
  if (!out.Open(&error)) Fail(path, error);
  if (!CopyRest(in.get(), out.Stream()) || std::fflush(out.Stream()) != 0) Fail(path, std::strerror(errno ? errno : EIO));
}

void WriteInto(Opened& o, const FileTags& tags, const TagFields& extra, const std::string& gapless) {
  if (o.xiph) WriteXiph(o, tags, extra);
  else if (o.mp4) WriteMp4(o, tags, extra, gapless);
  else if (o.ape) WriteApe(o, tags, extra);
}

// A file written with new tags must read back as a whole file of its
// format with the new title and picture.
bool ReadsBackWith(const std::string& path, const std::string& ext, const FileTags& tags) {
  try {
    const FileTags back = TagsOf(Open(path, ext, false));
    return back.Record.Title == tags.Record.Title && back.Picture.Data.size() == tags.Picture.Data.size();
  } catch (const TagError&) {
    return false;
  }
}

// When the new tags take the room the old ones had (their padding
// included), TagLib's save, tried first on a stream that only keeps what it
// would write, rewrites bytes of the file in their place and nothing else;
// then only the bytes that change are written, where they are, instead of
// copying the whole file, and put back if the file does not read back with
// its new tags. False, with the file untouched, when the save would grow,
// move or cut the file.
bool WriteInPlace(const std::string& path, const std::string& ext, const FileTags& tags, const TagFields& extra,
                  const std::string& gapless) {
  // An Ogg stream's comment packet never keeps its length, and its save
  // goes on to renumber the pages that follow: no use trying. A file
  // without write permission is replaced, as before.
  if (ext == ".opus" || ext == ".oga" || !FilePatcher::Writable(path)) return false;
  std::vector<BytePatch> patches;
  {
    auto stream = std::make_unique<PlanningStream>(path.c_str());
    const PlanningStream* plan = stream.get();
    Opened o = OpenOn(std::move(stream), path, ext, true);
    WriteInto(o, tags, extra, gapless);
    if (!o.file->save() || !plan->InPlace()) return false;
    patches = plan->Patches();
  }
  FilePatcher file(path);
  std::string error;
  if (!file.Apply(patches, &error)) {
    file.Undo(nullptr);
    Fail(path, error);
  }
  if (!ReadsBackWith(path, ext, tags)) {
    file.Undo(nullptr);
    throw TagError(messages::Message(messages::Id::TagSaveFailed, {path}));
  }
  return true;
}

// The whole file copied beside it, the copy's tags written and read back,
// and the copy renamed over the file.
void WriteByCopy(const std::string& path, const std::string& ext, const FileTags& tags, const TagFields& extra,
                 const std::string& gapless) {
  ReplacementFile out(path);
  CopyInto(path, out);
  const std::string& copy = out.TemporaryPath();
  {
    Opened o = Open(copy, ext, true);
    WriteInto(o, tags, extra, gapless);
    if (!o.file->save()) throw TagError(messages::Message(messages::Id::TagSaveFailed, {path}));
  }
  if (!ReadsBackWith(copy, ext, tags)) throw TagError(messages::Message(messages::Id::TagSaveFailed, {path}));
  std::string error;
  if (!out.Commit(&error)) Fail(path, error);
}

}  // namespace

bool Handles(const std::string& ext) {
  return ext == ".flac" || ext == ".opus" || ext == ".oga" || ext == ".m4a" || ext == ".ape" || ext == ".wv";
}

FileTags Read(const std::string& path) { return TagsOf(Open(path, LowerExtension(path), false)); }

void Write(const std::string& path, const FileTags& tags, const TagFields& extra) {
  // Refused before anything is written: a file that is not what its
  // extension says stays as it is.
  const std::string ext = LowerExtension(path);
  std::string gapless;
  {
    Opened original = Open(path, ext, false);
    if (original.mp4) gapless = Mp4GaplessText(*original.stream);
  }
  if (!WriteInPlace(path, ext, tags, extra, gapless)) WriteByCopy(path, ext, tags, extra, gapless);
}

std::string R128GainText(const std::string& replayGain) {
  const char* begin = replayGain.data();
  while (begin < replayGain.data() + replayGain.size() && *begin == ' ') ++begin;
  if (begin < replayGain.data() + replayGain.size() && *begin == '+') ++begin;
  double db = 0;
  const auto [end, ec] = std::from_chars(begin, replayGain.data() + replayGain.size(), db);
  if (ec != std::errc() || end == begin || !std::isfinite(db)) return {};
  // ReplayGain levels to -18 LUFS, R128 to -23 LUFS: 5 dB less.
  const double q78 = std::round((db - 5.0) * 256.0);
  return std::to_string(static_cast<int>(std::clamp(q78, -32768.0, 32767.0)));
}

}  // namespace tags::taglib_formats
