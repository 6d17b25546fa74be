/*
 * Carries out the info command: the listed files are shown as a text table or as JSON. With
 * --loudness, every file is measured and the figures of all of them as one album are added. Files
 * that could not be measured show "?" in the table and null in JSON. Refused and unmeasured files
 * make the exit status 1.
 */
#include "cli/info_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <optional>
#include <sstream>

#include "core/runs/file_properties.h"
#include "core/runs/list_text.h"
#include "cli/file_set.h"
#include "cli/messages.h"
#include "cli/loudness_survey.h"
#include "cli/text_table.h"
#include "core/audio/audio_file.h"
#include "core/audio/loudness_meter.h"
#include "core/settings/settings_store.h"

using tonvara::audio::LoudnessFigures;
using tonvara::audio::LoudnessMeter;

namespace cli {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The size is cast to qint64 because QJsonValue has no constructor for larger unsigned integers.
QJsonObject JsonOf(const ListedFile& f) {
  QJsonObject o;
  o["path"] = Q(f.path);
  o["caption"] = Q(f.caption);
  o["sample_rate"] = f.properties.SampleRate;
  o["channels"] = f.properties.Channels;
  o["duration_ms"] = f.properties.DurationMs;
  o["size_bytes"] = static_cast<qint64>(f.properties.SizeBytes);
  o["title"] = Q(f.record.Title);
  o["artist"] = Q(f.record.Artist);
  o["album"] = Q(f.record.Album);
  o["year"] = Q(f.record.Year);
  o["genre"] = Q(f.record.Genre);
  o["comment"] = Q(f.record.Comment);
  o["track"] = Q(f.record.Track);
  return o;
}

// The list's channel text in the user's language, without its leading blank.
std::string ChannelsText(int32_t channels) {
  // Only 1 gives the mono text; any other count, including 0 or 6, gives the stereo text.
  // substr(1) drops the message's first character, which must therefore be the blank.
  return UserText(channels == 1 ? messages::Id::ListMono : messages::Id::ListStereo).substr(1);
}

std::string Table(const std::vector<ListedFile>& files) {
  TextTable table({Tr("文件标题", "Title"), Tr("频率", "Rate"), Tr("声道", "Channels"), Tr("时间", "Duration"),
                   Tr("大小", "Size"), Tr("艺术家", "Artist"), Tr("专辑", "Album"), Tr("路径", "Path")});
  for (const ListedFile& f : files)
    table.AddRow({f.caption, RateText(f.properties.SampleRate), ChannelsText(f.properties.Channels),
                  FormatDuration(f.properties.DurationMs), SizeText(f.properties.SizeBytes), f.record.Artist,
                  f.record.Album, f.path});
  return table.Render();
}

// fwrite prints the bytes as they are, with no format string to interpret.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// One decimal; "-inf" for silence.
std::string Figure(double value) {
  if (!std::isfinite(value)) return "-inf";
  std::ostringstream text;
  // Values within 0.05 of zero print as "0.0", not "-0.0"; for example -0.04 gives "0.0". NaN also
  // fails isfinite and prints "-inf".
  text << std::fixed << std::setprecision(1) << (std::fabs(value) < 0.05 ? 0.0 : value);
  return text.str();
}

// Non-finite values become JSON null, since JSON has no infinity.
QJsonValue JsonFigure(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

QJsonObject JsonOf(const LoudnessFigures& f) {
  QJsonObject o;
  o["integrated_lufs"] = JsonFigure(f.integrated);
  o["loudness_range_lu"] = JsonFigure(f.range);
  o["sample_peak_dbfs"] = JsonFigure(f.SamplePeakDb());
  o["true_peak_dbtp"] = JsonFigure(f.TruePeakDb());
  return o;
}

std::vector<std::string> LoudnessCells(const std::optional<LoudnessFigures>& f) {
  // A file without figures fills all four columns with "?".
  if (!f) return {"?", "?", "?", "?"};
  return {Figure(f->integrated), Figure(f->range), Figure(f->SamplePeakDb()), Figure(f->TruePeakDb())};
}

std::string LoudnessTable(const std::vector<ListedFile>& files, const LoudnessReport& report) {
  TextTable table({Tr("文件标题", "Title"), Tr("响度 LUFS", "Loudness LUFS"), Tr("响度范围 LU", "Range LU"),
                   Tr("采样峰值 dBFS", "Sample peak dBFS"), Tr("真峰值 dBTP", "True peak dBTP"), Tr("路径", "Path")});
  auto add = [&table](const std::string& title, const std::optional<LoudnessFigures>& f, const std::string& path) {
    std::vector<std::string> row{title};
    for (std::string& cell : LoudnessCells(f)) row.push_back(std::move(cell));
    row.push_back(path);
    table.AddRow(row);
  };
  // report.files must line up with files by index. The album row appears only when there is more
  // than one file, and its path cell is left empty.
  for (std::size_t i = 0; i < files.size(); ++i) add(files[i].caption, report.files[i], files[i].path);
  if (report.album && files.size() > 1) add(Tr("(全部, 作为一张专辑)", "(all, as one album)"), report.album, "");
  return table.Render();
}

}  // namespace

int RunInfo(const Arguments& args, const TSettingsStore& store) {
  const FileSet set = ListFiles(args.inputs, args.recursive, store, args.voxRate, PrintProblem);
  int failed = set.refused;
  std::optional<LoudnessReport> loudness;
  if (args.loudness) {
    loudness = MeasureAll(set.files, store, args.voxRate);
    // Each file without figures adds one to the failures, next to the refused ones.
    for (const auto& figures : loudness->files) failed += figures ? 0 : 1;
  }
  // With --loudness the JSON is an object holding "files" and "album"; without it, the JSON is a
  // bare array. An empty set still prints "[]", while the table form then prints nothing.
  if (args.json) {
    QJsonArray array;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
      QJsonObject o = JsonOf(set.files[i]);
      if (loudness) o["loudness"] = loudness->files[i] ? QJsonValue(JsonOf(*loudness->files[i])) : QJsonValue();
      array.append(o);
    }
    if (loudness) {
      // The files and, with the loudness, the figures of all of them as one album.
      QJsonObject document;
      document["files"] = array;
      document["album"] = loudness->album ? QJsonValue(JsonOf(*loudness->album)) : QJsonValue();
      Print(QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString());
    } else {
      Print(QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString());
    }
  } else if (!set.files.empty()) {
    Print(loudness ? LoudnessTable(set.files, *loudness) : Table(set.files));
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace cli
