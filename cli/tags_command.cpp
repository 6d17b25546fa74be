/*
 * Reads the tags of every file the arguments expand to and prints them to standard output, either
 * as a table or as an indented JSON array. Each file goes through ReadTags into a FileTags record,
 * which both printers read. A file whose tags cannot be read is reported and counted, and the exit
 * status is 1 when any file failed.
 */
#include "cli/tags_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <optional>
#include <utility>

#include "cli/file_set.h"
#include "cli/messages.h"
#include "cli/text_table.h"
#include "tags/tag_error.h"
#include "tags/tag_file.h"

namespace cli {

namespace {

// The field names of the table in output order; a format fills those it has.
constexpr const char* FieldNames[] = {"title", "artist", "album", "year", "genre", "comment", "track"};

// One file's tags as name and value pairs in output order; picture is absent for a format without
// a tag reader.
struct FileTags {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;  // FieldNames, then disc, album artist, composer
  std::optional<tags::TagPicture> picture;  // when the file has a tag reader
};

// Formats without a tag reader give the path alone.
std::optional<FileTags> ReadTags(const std::string& path) {
  std::optional<tags::FileTags> read;
  try {
    read = tags::ReadTagFile(path);
  } catch (const TagError& e) {
    PrintProblem(messages::Message(messages::Id::PathCause, {path, e.message()}));
    return std::nullopt;
  }
  // No error and no reader: the file still gets a row, with every field shown as "-".
  if (!read) return FileTags{path, {}, std::nullopt};
  const AudioFileinfo& r = read->Record;
  return FileTags{path,
                  {{"title", r.Title},
                   {"artist", r.Artist},
                   {"album", r.Album},
                   {"year", r.Year},
                   {"genre", r.Genre},
                   {"comment", r.Comment},
                   {"track", read->Track},
                   {"disc", read->Disc},
                   {"album_artist", read->AlbumArtist},
                   {"composer", read->Composer}},
                  read->Picture};
}

// The picture as its MIME type and size; null when the file has none.
QJsonValue JsonOf(const tags::TagPicture& p) {
  if (p.Empty()) return QJsonValue();
  // Only the type, size and MIME type are written, never the picture's bytes.
  QJsonObject o;
  o["mime"] = QString::fromStdString(p.Mime);
  o["size_bytes"] = static_cast<qint64>(p.Data.size());
  o["type"] = p.Type;
  return o;
}

QJsonObject JsonOf(const FileTags& t) {
  QJsonObject o;
  o["path"] = QString::fromStdString(t.path);
  for (const auto& [name, value] : t.fields) o[QString::fromUtf8(name)] = QString::fromStdString(value);
  if (t.picture) o["picture"] = JsonOf(*t.picture);
  return o;
}

std::string Table(const std::vector<FileTags>& all) {
  TextTable table({Tr("路径", "Path"), Tr("标题", "Title"), Tr("艺术家", "Artist"), Tr("专辑", "Album"),
                   Tr("年份", "Year"), Tr("流派", "Genre"), Tr("备注", "Comment"), Tr("音轨", "Track")});
  for (const FileTags& t : all) {
    std::vector<std::string> row{t.path};
    for (const char* name : FieldNames) {
      std::string value = "-";
      // A field the record lacks stays "-". Disc, album artist and composer have no column and
      // appear only in JSON.
      for (const auto& [n, v] : t.fields)
        if (n == name) value = v;
      row.push_back(value);
    }
    table.AddRow(std::move(row));
  }
  return table.Render();
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int RunTags(const Arguments& args) {
  int failed = 0;
  std::vector<FileTags> all;
  // Read failures add to the same total that ExpandArguments is given; files that failed are left
  // out of the output.
  for (const ListedPath& file : ExpandArguments(args.inputs, args.recursive, PrintProblem, failed)) {
    if (auto t = ReadTags(file.path))
      all.push_back(std::move(*t));
    else
      ++failed;
  }
  // JSON is printed even with no files, as an empty array; the table is printed only when there
  // are rows.
  if (args.json) {
    QJsonArray array;
    for (const FileTags& t : all) array.append(JsonOf(t));
    Print(QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString());
  } else if (!all.empty()) {
    Print(Table(all));
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace cli
