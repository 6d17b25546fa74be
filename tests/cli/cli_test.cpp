// tonvara-cli end to end: the built program run on generated files, its
// outputs read back by FFmpeg's tools, its JSON parsed with Qt.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tags/id3v2/id3_tag.h"
#include "tags/tag_file.h"
#include "tags/vorbis/ogg_comments.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/wild_sources.h"
#include "tests/cli/cli_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ffmpeg_tool.h"

namespace tonvara::test {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  CliTest() { fs::create_directories(dir / "config"); }

  // A generated source written by our own writer for its extension.
  std::string Source(const std::string& relative, const TSampleBlock& block, int rate = 44100) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    TAudioFile2 writer;
    TAudioFile2LameEnc encoder;
    writer.SetMp3Encoder(&encoder);
    WriteWithOurWriter(writer, path.string(), block, rate);
    return path.string();
  }
  std::string SineSource(const std::string& relative, double seconds, int channels = 2, int rate = 44100,
                         double frequency = 440) {
    return Source(relative, Sine(rate, channels, static_cast<int64_t>(seconds * rate), frequency), rate);
  }
  std::string LevelSource(const std::string& relative, double seconds, float level) {
    TSampleBlock block(2, static_cast<int64_t>(seconds * 44100));
    std::fill(block.Samples().begin(), block.Samples().end(), level);
    return Source(relative, block);
  }
  std::string Garbage(const std::string& relative) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    std::string bytes(6000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
    WriteFileBytes(path, bytes);
    return path.string();
  }
  std::string Out(const std::string& name = "out") const { return (dir / name).string(); }

  CliResult Cli(const std::vector<std::string>& args, CliOptions options = {}) {
    if (options.configHome.empty()) options.configHome = dir / "config";
    return RunCli(args, options);
  }

  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

QJsonArray JsonArray(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  EXPECT_TRUE(doc.isArray()) << text;
  return doc.array();
}

std::string Str(const QJsonObject& o, const char* key) { return o.value(key).toString().toStdString(); }

float Peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  float peak = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

TEST_F(CliTest, UsageErrorsExitTwoWithAOneLineHint) {
  const std::string wav = SineSource("a.wav", 0.2);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"decode", wav},
      {"convert"},
      {"convert", "--bogus", wav},
      {"convert", "-f", "aac", wav},
      {"convert", "--flac-bits", "20", wav},
      {"convert", "--flac-rate", "96000", wav},
      {"convert", "--opus-mode", "fast", wav},
      {"convert", "--opus-bitrate", "5", wav},
      {"convert", "--aac-bitrate", "400", wav},
      {"info", "--flac-level", "5", wav},
      {"convert", "-j", "0", wav},
      {"convert", "--fade-in", "21", wav},
      {"convert", "--fade-out", "x", wav},
      {"convert", wav, "-o"},
      {"convert", "-o", "", wav},
      {"convert", "--output=", wav},
      {"convert", "--json", wav},
      {"info", "--normalize", wav},
      {"convert", "--normalize=louder", wav},
      {"convert", "--target", "-50", wav},
      {"convert", "--true-peak", "1", wav},
      {"convert", "--loudness", wav},
      {"tags", "--title", "T", wav},
      {"info", "--config", (dir / "missing.ini").string(), wav},
      {"--version", "extra"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    const CliResult r = Cli(args);
    EXPECT_EQ(r.code, 2) << joined;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << joined << r.err;
    EXPECT_NE(r.err.find("tonvara-cli --help"), std::string::npos) << joined << r.err;
    EXPECT_TRUE(r.out.empty()) << joined;
  }
  EXPECT_TRUE(Names(Out()).empty());

  const CliResult help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("tonvara-cli convert"), std::string::npos);
  const CliResult version = Cli({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tonvara-cli ", 0), 0u);
}

// A folder adds its audio entries in name order, no subfolders; every file
// passes the tag step (cleaned title as caption) and the property step.
TEST_F(CliTest, InfoJsonListsAFolderLikeTheWindowsFolderCommand) {
  const std::string mp3 = SineSource("music/a.MP3", 1.0);
  ID3StructV2 tag;
  tag.Title = " Song: One ";
  tag.Artist = "歌手";
  tag.Album = "Album";
  tag.Comment = "note";
  WriteID3Tag(mp3, tag);
  const std::string wav = SineSource("music/b.wav", 1.5, 1, 22050);
  WriteFileBytes(dir / "music" / "c.txt", "text");
  SineSource("music/sub/d.wav", 0.5);
  Garbage("music/e.ogg");

  const CliResult r = Cli({"info", "--json", (dir / "music").string()}, {.lang = "zh_CN.UTF-8"});
  EXPECT_EQ(r.code, 1) << "an unsupported file fails the command";
  EXPECT_NE(r.err.find("e.ogg 此文件不被支持."), std::string::npos) << r.err;

  const QJsonArray files = JsonArray(r.out);
  ASSERT_EQ(files.size(), 2);
  const QJsonObject a = files[0].toObject();
  const QJsonObject b = files[1].toObject();
  EXPECT_EQ(Str(a, "path"), mp3);
  EXPECT_EQ(Str(a, "caption"), "Song One");
  EXPECT_EQ(Str(a, "title"), "Song One");
  EXPECT_EQ(Str(a, "artist"), "歌手");
  EXPECT_EQ(Str(a, "album"), "Album");
  EXPECT_EQ(Str(a, "comment"), "note");
  EXPECT_EQ(Str(a, "year"), "") << "no format fills the year";
  EXPECT_EQ(a["sample_rate"].toInt(), 44100);
  EXPECT_EQ(a["channels"].toInt(), 2);
  EXPECT_EQ(a["duration_ms"].toInt(), 1000) << "exact, by the frames decoded";
  EXPECT_NEAR(a["duration_ms"].toInt(), ProbeAudio(mp3).duration * 1000, 60) << "ffprobe counts the encoder's padding";
  EXPECT_EQ(a["size_bytes"].toInteger(), static_cast<qint64>(fs::file_size(mp3)));

  EXPECT_EQ(Str(b, "caption"), "b.wav");
  EXPECT_EQ(Str(b, "title"), "");
  EXPECT_EQ(b["sample_rate"].toInt(), 22050);
  EXPECT_EQ(b["channels"].toInt(), 1);
  EXPECT_EQ(b["duration_ms"].toInt(), 1500);
  EXPECT_EQ(b["size_bytes"].toInteger(), static_cast<qint64>(fs::file_size(wav)));

  // The readable table: a header and one line per file, in the same order.
  const CliResult table = Cli({"info", wav, mp3});
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;
  EXPECT_LT(table.out.find("b.wav"), table.out.find("Song One"));
  EXPECT_NE(table.out.find("22050 Hz"), std::string::npos);
}

TEST_F(CliTest, TagsJsonGivesTheFieldsOfEachFormatsReader) {
  const std::string mp3 = SineSource("t.mp3", 0.5);
  ID3StructV2 id3;
  id3.Title = "标题";
  id3.Artist = "Artist";
  id3.Year = "1999";
  id3.Track = "7";
  id3.Genre = "Rock";
  WriteID3Tag(mp3, id3);
  const std::string ogg = SineSource("t.ogg", 0.5);
  OGGTag comments;
  comments.Title = "Ogg title";
  comments.Date = "2001";
  comments.TrackNumber = "3";
  ASSERT_NO_THROW(WriteOggComments(ogg, comments));
  const std::string wav = SineSource("t.wav", 0.5);

  const CliResult r = Cli({"tags", "--json", mp3, ogg, wav});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonArray files = JsonArray(r.out);
  ASSERT_EQ(files.size(), 3);
  const QJsonObject m = files[0].toObject();
  EXPECT_EQ(Str(m, "path"), mp3);
  EXPECT_EQ(Str(m, "title"), "标题");
  EXPECT_EQ(Str(m, "artist"), "Artist");
  EXPECT_EQ(Str(m, "year"), "1999");
  EXPECT_EQ(Str(m, "track"), "7");
  EXPECT_EQ(Str(m, "genre"), "Rock");
  EXPECT_TRUE(m.contains("comment") && m.contains("album"));
  const QJsonObject o = files[1].toObject();
  EXPECT_EQ(Str(o, "title"), "Ogg title");
  EXPECT_EQ(Str(o, "year"), "2001");
  EXPECT_EQ(Str(o, "track"), "3");
  const QJsonObject w = files[2].toObject();
  EXPECT_EQ(w.keys(), QStringList{"path"}) << "WAV files have no tag reader";

  const CliResult missing = Cli({"tags", (dir / "none.mp3").string(), mp3});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.mp3: no such file or folder."), std::string::npos) << missing.err;
  EXPECT_NE(missing.out.find("标题"), std::string::npos) << "the other files are still shown";
}

// Format, folder and every encoder key come from the settings file, read
// as the window reads it; the file is never written.
TEST_F(CliTest, ConvertTakesItsDefaultsFromTheSettingsFile) {
  const std::string wav = SineSource("src/a.wav", 1.0);
  const fs::path ini = dir / "other.ini";
  const std::string settings = "[Format]\nint=1\nDir=" + Out() + "\n[wav]\nmode=2\nfrequency=3\nchannel=0\nbit=0\n";
  WriteFileBytes(ini, settings);

  CliResult r = Cli({"convert", "--config", ini.string(), "-j", "1", wav});
  ASSERT_EQ(r.code, 0) << r.err;
  ProbedAudio p = ProbeAudio(Out() + "/a.wav");
  EXPECT_EQ(p.codec_name, "pcm_u8");
  EXPECT_EQ(p.sample_rate, 16000);
  EXPECT_EQ(p.channels, 1);
  EXPECT_EQ(ReadFileBytes(ini), settings);

  // The settings file of the window, in the configuration folder; -f and -o
  // override it for this command only.
  fs::create_directories(dir / "config" / "tonvara");
  const fs::path userIni = dir / "config" / "tonvara" / "tonvara.ini";
  const std::string user = "[Format]\nint=1\nDir=" + Out("unused") + "\n[ogg]\nchannel=0\nfrequency=8\n";
  WriteFileBytes(userIni, user);
  r = Cli({"convert", "-f", "ogg", "-o", Out("ogg"), wav});
  ASSERT_EQ(r.code, 0) << r.err;
  p = ProbeAudio(Out("ogg") + "/a.ogg");
  EXPECT_EQ(p.codec_name, "vorbis");
  EXPECT_EQ(p.sample_rate, 48000);
  EXPECT_EQ(p.channels, 1);
  EXPECT_FALSE(fs::exists(Out("unused")));
  EXPECT_EQ(ReadFileBytes(userIni), user);
}

TEST_F(CliTest, FadesAndNormalizationAreThoseOfTheRuns) {
  const std::string src = LevelSource("src/level.wav", 3.0, 0.5f);

  CliResult r = Cli({"convert", "-f", "wav", "-o", Out(), "--fade-in", "1", "--fade-out", "1", src});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<float> s = FfmpegDecodedSamples(Out() + "/level.wav");
  ASSERT_EQ(s.size(), 2u * 3 * 44100);
  EXPECT_LT(Peak(s, 0, 200), 0.01f) << "fade-in starts silent";
  EXPECT_NEAR(s[2 * 22050], 0.25f, 0.01f) << "half way through the one-second fade-in";
  EXPECT_NEAR(Peak(s, 2 * 60000, 2 * 80000), 0.5f, 0.001f) << "the middle is untouched";
  EXPECT_LT(Peak(s, s.size() - 200, s.size()), 0.01f) << "fade-out ends silent";

  // Normalization: "Nor_" copies at the stored target (98 percent by
  // default), no fades, and the next run takes a numbered name.
  for (int run = 0; run < 2; ++run) {
    r = Cli({"convert", "--normalize", "-f", "wav", "-o", Out("nor"), "--fade-in", "1", src});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  EXPECT_EQ(Names(Out("nor")), (std::vector<std::string>{"Nor_level.wav", "Nor_level_1.wav"}));
  s = FfmpegDecodedSamples(Out("nor") + "/Nor_level.wav");
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s.front(), 0.98f, 0.001f);
  EXPECT_NEAR(Peak(s, 0, s.size()), 0.98f, 0.001f);
}

// "As the source" keeps a 24-bit FLAC's depth through a run, sample for
// sample, where the default writes 16 bits.
TEST_F(CliTest, FlacAsTheSourceKeepsA24BitSourceWhole) {
  fs::create_directories(dir / "src");
  const std::string src = (dir / "src" / "deep.flac").string();
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=997:duration=1.5 -ac 2 -c:a flac -sample_fmt s32 "
                        "-bits_per_raw_sample 24 " + ShellQuote(src)));
  ASSERT_EQ(ProbeAudio(src).bits_per_raw_sample, 24);
  for (const auto& [bits, expected] : {std::pair{"source", 24}, std::pair{"16", 16}}) {
    SCOPED_TRACE(bits);
    const std::string out = Out(std::string("out-") + bits);
    const CliResult r = Cli({"convert", "-f", "flac", "--flac-bits", bits, "-o", out, src});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string output = out + "/deep.flac";
    EXPECT_EQ(ProbeAudio(output).bits_per_raw_sample, expected);
    if (expected == 24) {
      EXPECT_EQ(FfmpegDecodedSamples(output), FfmpegDecodedSamples(src));
    }
  }
}

// FLAC, Opus and M4A from -f, their settings from the options (for this run
// only: the settings file is never written) or the settings file; fades,
// "Nor_" copies and numbered names as for the other formats.
TEST_F(CliTest, FlacOpusAndM4aTakeTheirSettingsFromTheOptions) {
  const std::string src = SineSource("src/level.wav", 2.0);
  fs::create_directories(dir / "config" / "tonvara");
  const fs::path userIni = dir / "config" / "tonvara" / "tonvara.ini";
  const std::string user = "[flac]\nlevel=0\n[opus]\napplication=1\n";
  WriteFileBytes(userIni, user);
  struct FormatCase {
    const char* format;
    std::vector<std::string> options;
    const char* codec;
    int rate;
    int bits;  // 0: not checked
    int kbps;  // 0: not checked
  };
  const FormatCase cases[] = {
      {"flac", {"--flac-bits", "24", "--flac-rate", "22050", "--flac-level", "8"}, "flac", 22050, 24, 0},
      {"flac", {}, "flac", 44100, 16, 0},
      {"flac", {"--flac-bits", "source"}, "flac", 44100, 16, 0},  // a 16-bit source
      {"opus", {"--opus-bitrate", "64", "--opus-mode", "cbr", "--opus-application", "music"}, "opus", 48000, 0, 64},
      {"m4a", {"--aac-bitrate", "96"}, "aac", 44100, 0, 96},
  };
  int run = 0;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string out = Out("out" + std::to_string(run++));
    std::vector<std::string> args = {"convert", "-f", c.format, "-o", out, "--fade-in", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src);
    CliResult r = Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string output = out + "/level." + c.format;
    const ProbedAudio p = ProbeAudio(output);
    EXPECT_EQ(p.codec_name, c.codec);
    EXPECT_EQ(p.sample_rate, c.rate);
    EXPECT_EQ(p.channels, 2);
    if (c.bits > 0) {
      EXPECT_EQ(p.bits_per_raw_sample, c.bits);
    }
    if (c.kbps > 0) {
      EXPECT_NEAR(static_cast<double>(fs::file_size(output)) * 8 / 2.0 / 1000, c.kbps, c.kbps * 0.15);
    }
    const std::vector<float> s = FfmpegDecodedSamples(output);
    ASSERT_GT(s.size(), 2u * c.rate);
    EXPECT_LT(Peak(s, 0, 100), 0.02f) << "the fade-in starts silent";
    EXPECT_NEAR(Peak(s, s.size() / 2, s.size() / 2 + 2000), 0.5f, 0.03f);

    // Normalized copies, the second one under a numbered name.
    for (int copy = 0; copy < 2; ++copy) {
      args = {"convert", "--normalize", "-f", c.format, "-o", out + "/nor"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(src);
      r = Cli(args);
      ASSERT_EQ(r.code, 0) << r.err;
    }
    EXPECT_EQ(Names(out + "/nor"), (std::vector<std::string>{std::string("Nor_level.") + c.format,
                                                             std::string("Nor_level_1.") + c.format}));
  }
  EXPECT_EQ(ReadFileBytes(userIni), user);
}

// "info --loudness" measures each file and the list as one album; convert
// levels copies to a loudness, per file or with one gain for the album, and
// tags them with ReplayGain values.
TEST_F(CliTest, LoudnessIsMeasuredAndLevelledFromTheCommandLine) {
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  const std::string a = Source("src/a.wav", Sine(48000, 2, 48000 * 3, 1000, amplitude), 48000);
  const std::string b = Source("src/b.wav", Sine(48000, 2, 48000 * 3, 1000, amplitude / 2), 48000);

  CliResult r = Cli({"info", "--loudness", "--json", a, b});
  ASSERT_EQ(r.code, 0) << r.err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  const QJsonArray files = doc.value("files").toArray();
  ASSERT_EQ(files.size(), 2);
  const QJsonObject first = files[0].toObject().value("loudness").toObject();
  EXPECT_NEAR(first.value("integrated_lufs").toDouble(), -23.0, 0.05);
  EXPECT_NEAR(first.value("true_peak_dbtp").toDouble(), -23.0, 0.1);
  EXPECT_NEAR(files[1].toObject().value("loudness").toObject().value("integrated_lufs").toDouble(), -29.0, 0.1);
  EXPECT_GT(doc.value("album").toObject().value("integrated_lufs").toDouble(), -26.0);
  r = Cli({"info", "--loudness", a});
  EXPECT_NE(r.out.find("-23.0"), std::string::npos) << r.out;

  r = Cli({"convert", "--normalize", "loudness", "--target", "-16", "-f", "ogg", "--replaygain", "-o", Out("each"), a, b});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* name : {"/Nor_a.ogg", "/Nor_b.ogg"}) {
    const FfmpegLoudnessFigures f = FfmpegLoudness(Out("each") + name);
    EXPECT_NEAR(f.integrated, -16.0, 0.2) << name;
    const auto tags = FfprobeTags(Out("each") + name);
    ASSERT_TRUE(tags.count("REPLAYGAIN_TRACK_GAIN")) << name;
    EXPECT_NEAR(std::strtod(tags.at("REPLAYGAIN_TRACK_GAIN").c_str(), nullptr), -2.0, 0.2) << name;
    EXPECT_TRUE(tags.count("REPLAYGAIN_ALBUM_GAIN")) << name;
  }

  r = Cli({"convert", "--normalize=loudness", "--album-gain", "--target", "-18", "-f", "wav", "-o", Out("album"), a, b});
  ASSERT_EQ(r.code, 0) << r.err;
  const double louder = FfmpegLoudness(Out("album") + "/Nor_a.wav").integrated;
  const double softer = FfmpegLoudness(Out("album") + "/Nor_b.wav").integrated;
  EXPECT_NEAR(louder - softer, 6.0, 0.2) << "one gain keeps the files apart";
  EXPECT_GT(louder, -18.0) << "the album as a whole is at the target";
}

// ReplayGain in the TagLib formats, read back by mutagen: FLAC comments and
// M4A freeform atoms carry the four REPLAYGAIN values; Opus carries the
// track and album gains alone as R128 gains (Q7.8 dB towards -23 LUFS).
// Each track gain agrees with FFmpeg's loudness of the output, and both
// files have one album gain.
TEST_F(CliTest, ReplayGainReachesFlacOpusAndM4aOutputsAsTheirPlayersReadIt) {
  const std::string loud = Source("src/loud.wav", Sine(48000, 2, 48000 * 3, 1000, 0.5), 48000);
  const std::string soft = Source("src/soft.wav", Sine(48000, 2, 48000 * 3, 1000, 0.1), 48000);
  // Every gain or peak field as "KEY=value" lines, keys in upper case.
  const auto gainFields = [](const std::string& path) {
    const std::string text = CommandOutput(
        "/usr/bin/python3 -c 'import sys, mutagen\n"
        "for k, v in mutagen.File(sys.argv[1]).tags.items():\n"
        "  k = k.split(\":\")[-1].upper()\n"
        "  v = v[0]\n"
        "  v = bytes(v).decode() if not isinstance(v, str) else v\n"
        "  if \"GAIN\" in k or \"PEAK\" in k: print(k + \"=\" + v)' " +
        ShellQuote(path));
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      fields[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return fields;
  };
  for (const char* format : {"flac", "opus", "m4a"}) {
    SCOPED_TRACE(format);
    const std::string out = Out(format);
    const CliResult r = Cli({"convert", "-f", format, "--replaygain", "-o", out, loud, soft});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string album;
    for (const char* name : {"loud", "soft"}) {
      SCOPED_TRACE(name);
      const std::string path = out + "/" + name + "." + format;
      const auto fields = gainFields(path);
      const FfmpegLoudnessFigures measured = FfmpegLoudness(path);
      ASSERT_TRUE(measured.ok);
      if (std::string(format) == "opus") {
        EXPECT_EQ(fields.size(), 2u) << "R128 gains alone, no REPLAYGAIN_* and no peaks";
        ASSERT_TRUE(fields.count("R128_TRACK_GAIN") && fields.count("R128_ALBUM_GAIN"));
        const std::string& track = fields.at("R128_TRACK_GAIN");
        EXPECT_EQ(track.find_first_not_of("-0123456789"), std::string::npos) << track;
        EXPECT_NEAR(std::stoi(track) / 256.0, -23.0 - measured.integrated, 0.3);
        if (album.empty()) album = fields.at("R128_ALBUM_GAIN");
        EXPECT_EQ(fields.at("R128_ALBUM_GAIN"), album);
      } else {
        EXPECT_EQ(fields.size(), 4u);
        ASSERT_TRUE(fields.count("REPLAYGAIN_TRACK_GAIN") && fields.count("REPLAYGAIN_ALBUM_GAIN"));
        EXPECT_NEAR(std::strtod(fields.at("REPLAYGAIN_TRACK_GAIN").c_str(), nullptr), -18.0 - measured.integrated, 0.3);
        EXPECT_NE(fields.at("REPLAYGAIN_TRACK_GAIN").find(" dB"), std::string::npos);
        EXPECT_TRUE(fields.count("REPLAYGAIN_TRACK_PEAK") && fields.count("REPLAYGAIN_ALBUM_PEAK"));
        if (album.empty()) album = fields.at("REPLAYGAIN_ALBUM_GAIN");
        EXPECT_EQ(fields.at("REPLAYGAIN_ALBUM_GAIN"), album);
      }
    }
  }
}

// M4A outputs are gapless for every kind of player: the edit list states the
// source's length (ffprobe), FFmpeg skips the priming, and the iTunSMPB
// note, read by mutagen, gives priming, padding and length that agree with
// both; a later tag edit keeps the note.
TEST_F(CliTest, M4aOutputsStateTheirGaplessLengthInTheEditListAndTheITunesNote) {
  const int64_t frames = 44100 + 12345;  // not a whole number of AAC frames
  const std::string src = Source("src/odd.wav", Sine(44100, 2, frames));
  CliResult r = Cli({"convert", "-f", "m4a", "-o", Out(), src});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string output = Out() + "/odd.m4a";
  EXPECT_EQ(ProbeAudio(output).duration_ts, frames);

  const auto note = [&output] {
    return CommandOutput("/usr/bin/python3 -c 'import sys, mutagen.mp4; "
                         "print(bytes(mutagen.mp4.MP4(sys.argv[1])[\"----:com.apple.iTunes:iTunSMPB\"][0]).decode())' " +
                         ShellQuote(output));
  };
  const std::string text = note();
  unsigned long long zero = 1, priming = 0, padding = 0, length = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), " %llx %llx %llx %llx", &zero, &priming, &padding, &length), 4) << text;
  EXPECT_EQ(zero, 0u);
  EXPECT_EQ(priming, 1024u) << "the edit list's start: FFmpeg's AAC encoder delay";
  EXPECT_EQ(length, static_cast<unsigned long long>(frames));
  EXPECT_LT(padding, 1024u + 1024u);
  // FFmpeg drops the priming and keeps the last frame whole: what it
  // decodes is the length and the padding.
  EXPECT_EQ(FfmpegDecodedFrames(output), frames + static_cast<int64_t>(padding));
  EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 12) << "twelve fields, each after a space";

  tags::FileTags edited;
  edited.Record.Title = "新标题";
  tags::WriteTagFile(output, edited);
  EXPECT_EQ(note(), text);
  EXPECT_EQ(FfprobeTags(output)["TITLE"], "新标题");
}

// One file the property step refuses, one whose every output name is
// taken: both are named, the command ends with 1, the others are converted.
TEST_F(CliTest, AMixedBatchConvertsTheGoodFilesAndNamesTheBadOnes) {
  SineSource("batch/a.wav", 1.0);
  Garbage("batch/b.mp3");
  SineSource("batch/c.wav", 1.0);
  SineSource("batch/d.wav", 1.0);
  fs::create_directories(Out());
  WriteFileBytes(Out() + "/c.mp3", "");
  for (int n = 1; n <= 100; ++n) WriteFileBytes(Out() + "/c_" + std::to_string(n) + ".mp3", "");

  const CliResult r = Cli({"convert", "-f", "mp3", "-o", Out(), "-j", "2", (dir / "batch").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("b.mp3: this file is not supported."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("batch/c.wav: in the output folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("failed: " + (dir / "batch" / "c.wav").string()), std::string::npos) << r.err;
  for (const char* name : {"a.mp3", "d.mp3"}) {
    const ProbedAudio p = ProbeAudio(Out() + "/" + name);
    EXPECT_EQ(p.codec_name, "mp3") << name;
    EXPECT_NEAR(p.duration, 1.0, 0.1) << name;
  }
  EXPECT_EQ(Names(Out()).size(), 103u) << "nothing else was written, no temporary file is left";
  EXPECT_TRUE(ReadFileBytes(Out() + "/c.mp3").empty()) << "an existing file is never overwritten";
}

// Parallel files give the outputs of one file at a time: the same names in
// list order (same captions numbered, an existing name skipped) and the same
// decoded samples.
TEST_F(CliTest, ParallelConversionGivesTheSameOutputsAsOneAtATime) {
  const std::vector<std::string> sources = {
      SineSource("one/song.wav", 1.0, 2, 44100, 440), SineSource("two/song.wav", 1.0, 2, 44100, 660),
      SineSource("x.wav", 0.7, 1, 22050), SineSource("y.wav", 1.2), SineSource("z.wav", 0.3, 2, 48000)};
  std::vector<std::vector<std::string>> names;
  for (const char* jobs : {"1", "3"}) {
    const std::string out = Out(std::string("out") + jobs);
    fs::create_directories(out);
    WriteFileBytes(out + "/y.mp3", "keep");
    std::vector<std::string> args = {"convert", "-f", "mp3", "-o", out, "-j", jobs};
    args.insert(args.end(), sources.begin(), sources.end());
    const CliResult r = Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out + "/y.mp3"), "keep");
    names.push_back(Names(out));
  }
  EXPECT_EQ(names[0],
            (std::vector<std::string>{"song.mp3", "song_1.mp3", "x.mp3", "y.mp3", "y_1.mp3", "z.mp3"}));
  EXPECT_EQ(names[1], names[0]);
  for (const std::string& name : names[0]) {
    if (name == "y.mp3") continue;
    const std::vector<float> serial = FfmpegDecodedSamples(Out("out1") + "/" + name);
    EXPECT_FALSE(serial.empty()) << name;
    EXPECT_EQ(FfmpegDecodedSamples(Out("out3") + "/" + name), serial) << name;
  }
  // The first of the two songs is the first row's.
  const std::vector<float> first = FfmpegDecodedSamples(Out("out3") + "/song.mp3");
  const std::vector<float> second = FfmpegDecodedSamples(Out("out3") + "/song_1.mp3");
  EXPECT_NE(first, second);
}

// The tag options set every file's record as the tag editor's "all" buttons
// do, and the title becomes the caption: distinct numbered names.
TEST_F(CliTest, TagOptionsReachMp3OggAndWmaOutputs) {
  const std::string a = SineSource("src/a.wav", 0.5);
  const std::string b = SineSource("src/b.wav", 0.5);
  for (const std::string ext : {"mp3", "ogg", "wma"}) {
    const std::string out = Out(ext);
    const CliResult r = Cli({"convert", "-f", ext, "-o", out, "--title", "晚歌: Live", "--artist", "歌手",
                             "--album", "Album", "--year", "2024", "--genre", "Jazz", a, b});
    ASSERT_EQ(r.code, 0) << ext << r.err;
    EXPECT_EQ(Names(out), (std::vector<std::string>{"晚歌 Live." + ext, "晚歌 Live_1." + ext}));
    for (const std::string& name : Names(out)) {
      auto tags = tagtest::ProbeTags(out + "/" + name);
      EXPECT_EQ(tags["title"], "晚歌: Live") << name;
      EXPECT_EQ(tags["artist"], "歌手") << name;
      EXPECT_EQ(tags["album"], "Album") << name;
      EXPECT_EQ(tags["genre"], "Jazz") << name;
      const std::string year = ext == "wma" ? tags["wm/year"] : tags["date"];
      EXPECT_EQ(year, "2024") << name;
    }
  }
}

TEST_F(CliTest, MessagesAndProgressLinesFollowTheLocale) {
  const std::string a = SineSource("src/a.wav", 0.3);
  const std::string gone = (dir / "src" / "gone.wav").string();
  const std::string mp3 = Out() + "/a.mp3";

  CliResult r = Cli({"convert", "-f", "mp3", "-o", Out(), a, gone}, {.lang = "C"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("gone.wav: no such file or folder."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[1/1] done: " + a + " -> " + mp3), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 file: 1 done, 1 not supported or missing"), std::string::npos) << r.err;

  fs::remove(mp3);
  r = Cli({"convert", "-f", "mp3", "-o", Out(), a, gone}, {.lang = "zh_CN.UTF-8"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("gone.wav 不存在."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[1/1] 完成: " + a + " -> " + mp3), std::string::npos) << r.err;
}

// Under an English locale no message of the runs, the audio component or
// the tag library reaches the user in Chinese.
TEST_F(CliTest, EnglishLocalePrintsNoChinese) {
  const std::string a = SineSource("src/a.wav", 0.3);
  const std::string damaged = (dir / "src" / "damaged.mp3").string();
  WriteFileBytes(damaged, std::string(4096, '\x5a'));
  const std::string damagedOgg = (dir / "src" / "damaged.ogg").string();
  WriteFileBytes(damagedOgg, "OggS" + std::string(200, '\x01'));
  const std::string notAFolder = (dir / "plain-file").string();
  WriteFileBytes(notAFolder, "x");
  const std::string missing = (dir / "src" / "missing.wav").string();

  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"convert", "-f", "mp3", "-o", Out(), missing, a}, "missing.wav: no such file or folder."},
      {{"convert", "-f", "mp3", "-o", Out(), damaged, a}, "damaged.mp3: this file is not supported."},
      {{"convert", "-f", "wav", "-o", notAFolder, a}, "Cannot create the output folder: " + notAFolder},
      {{"tags", damagedOgg}, damagedOgg + ": Cannot open " + damagedOgg + ": "},
      {{"convert", "--fade-in", "abc", a}, "invalid value for --fade-in"},
  };
  for (const Case& c : cases) {
    const CliResult r = Cli(c.args, {.lang = "en_US.UTF-8"});
    EXPECT_NE(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    const QString err = QString::fromStdString(r.err);
    for (const QChar ch : err) {
      const char16_t u = ch.unicode();
      const bool chinese = (u >= 0x3000 && u <= 0x303F) || (u >= 0x4E00 && u <= 0x9FFF) ||
                           (u >= 0xFF00 && u <= 0xFFEF) || u == 0x201C || u == 0x201D;
      ASSERT_FALSE(chinese) << r.err;
    }
  }
}

// A stop (SIGTERM, or Ctrl+C on a terminal) ends the running file and
// removes its cut-short output; no further file starts.
TEST_F(CliTest, AStopLeavesNoOutputThatLooksFinished) {
  const std::string a = SineSource("src/long.wav", 120.0);
  const std::string b = SineSource("src/next.wav", 1.0);
  // Once the writer has its temporary file, the file is under way.
  const CliResult r = Cli({"convert", "-f", "mp3", "-o", Out(), "-j", "1", a, b},
                          {.stopWhen = [&] { return !Names(Out()).empty(); }});
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_NE(r.err.find("stopped: " + a), std::string::npos) << r.err;
  EXPECT_TRUE(Names(Out()).empty()) << "no partial output and no temporary file";
}

// FIFOs named like audio files never block a command: each is named as not
// supported, the regular files beside it are read or converted.
TEST_F(CliTest, FifosNamedLikeAudioFilesAreRefusedWithoutWaiting) {
  const std::string wav = SineSource("mixed/a.wav", 0.3);
  for (const char* name : {"b.mp3", "c.ogg", "d.wma", "e.wav", "f.vox"})
    ASSERT_EQ(mkfifo((dir / "mixed" / name).c_str(), 0644), 0) << name;
  const std::string folder = (dir / "mixed").string();
  const CliOptions quick{.timeoutMs = 20000};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", "--json", folder}, {"tags", "--json", folder},
        {"tags", (dir / "mixed" / "b.mp3").string()}, {"convert", "-f", "wav", "-o", Out(), folder}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const CliResult r = Cli(args, quick);
    EXPECT_EQ(r.code, 1) << "ended on its own with failures named: " << r.err;
    EXPECT_NE(r.err.find("b.mp3"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Names(Out()), std::vector<std::string>{"a.wav"});
}

// A file the user may not read is an error of every tag reader, never a
// file with empty tags. Run as an unprivileged user, since root reads it.
TEST_F(CliTest, AnUnreadableFileIsAnErrorForEveryTagReader) {
  std::vector<std::string> files;
  for (const char* name : {"locked.mp3", "locked.ogg", "locked.wma"}) files.push_back(SineSource(name, 0.2));
  for (const std::string& f : files) fs::permissions(f, fs::perms::none);
  CliOptions options;
  if (geteuid() == 0) {
    // The unprivileged user must reach the program, its settings and the files.
    for (const fs::path& p : {dir.Path(), dir / "config"})
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    options.asNobody = true;
  }
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const CliResult r = Cli({"tags", "--json", f}, options);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(std::strerror(EACCES)), std::string::npos) << r.err;
    EXPECT_EQ(JsonArray(r.out).size(), 0) << r.out;
  }
}

// A float spike of 1e8 used to stop the whole program inside the MP3
// encoder, taking the file beside it down too: now both files of a
// two-at-a-time run finish and the clipped one says how much was clipped.
TEST_F(CliTest, AFileWithSamplesFarBeyondFullScaleConvertsBesideTheOthers) {
  const fs::path spike = dir / "wild" / "spike.wav";
  fs::create_directories(spike.parent_path());
  WriteFileBytes(spike, FloatWavWithSpike(44100, 2, 44100, 1e8f));
  const std::string calm = SineSource("wild/calm.wav", 2.0);
  const CliResult r = Cli({"convert", "-f", "mp3", "-o", Out(), "-j", "2", spike.string(), calm});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("done (1 samples clipped): " + spike.string()), std::string::npos) << said;
  EXPECT_EQ(Names(Out()), (std::vector<std::string>{"calm.mp3", "spike.mp3"}));
  EXPECT_GT(FfmpegDecodedFrames(Out() + "/spike.mp3"), 40000);
}

}  // namespace
}  // namespace tonvara::test

namespace tonvara::test {
namespace {

// A 3-second 1 kHz tone written as headerless VOX at `rate`.
std::string VoxSource(const fs::path& path, int rate) {
  TAudioFile2 writer;
  writer.SetVoxFormat(rate);
  WriteWithOurWriter(writer, path.string(), Sine(rate, 1, 3 * rate, 1000), rate);
  return path.string();
}

TEST(CliVox, VoxSourcesAreReadAtTheReadRateOfTheOptionOrTheSettings) {
  struct Case {
    int rate;
    std::string settings;             // the settings file's VOX section
    std::vector<std::string> option;  // --vox-rate, when given
  };
  const Case cases[] = {
      {8000, "", {}},                             // the default read rate
      {6000, "[VOX]\nread rate=0\n", {}},         // the stored one
      {6000, "", {"--vox-rate", "6000"}},         // the option
      {8000, "[VOX]\nread rate=0\n", {"--vox-rate=8000"}},  // the option wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.settings);
    TempDir dir;
    fs::create_directories(dir / "config" / "tonvara");
    WriteFileBytes(dir / "config" / "tonvara" / "tonvara.ini", c.settings);
    const std::string source = VoxSource(dir / "Call.vox", c.rate);
    CliOptions options;
    options.configHome = dir / "config";

    std::vector<std::string> info = {"info", "--json"};
    info.insert(info.end(), c.option.begin(), c.option.end());
    info.push_back(source);
    const CliResult listed = RunCli(info, options);
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("\"duration_ms\": 3000"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"sample_rate\": " + std::to_string(c.rate)), std::string::npos) << listed.out;

    std::vector<std::string> convert = {"convert", "-f", "wav", "-o", (dir / "out").string()};
    convert.insert(convert.end(), c.option.begin(), c.option.end());
    convert.push_back(source);
    const CliResult converted = RunCli(convert, options);
    ASSERT_EQ(converted.code, 0) << converted.err;
    // Written at 44.1 kHz (CD quality): three seconds, the tone still 1 kHz.
    const std::vector<float> s = FfmpegDecodedSamples((dir / "out" / "Call.wav").string());
    EXPECT_NEAR(static_cast<double>(s.size()) / 2 / 44100, 3.0, 0.01);
    int crossings = 0;
    for (std::size_t i = 2 * 4410; i + 2 < 2 * 48510; i += 2) crossings += (s[i] < 0) != (s[i + 2] < 0);
    EXPECT_NEAR(crossings, 2000, 20);  // one second of 1 kHz
  }
  const CliResult bad = RunCli({"info", "--vox-rate", "7000", "x.vox"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--vox-rate"), std::string::npos) << bad.err;
}

TEST(CliWma, AnEntryThatCannotBeMadeAsListedIsSaidAndMadeAsSaid) {
  struct Case {
    int format;               // stored position
    const char* said;         // in the notice; empty: no notice
    int kbps;
  };
  const Case cases[] = {
      {9, "", 128},
      {17, "encoded as WMA v2 (wmav2), constant 24 kbit/s (not 20: the encoder's lowest rate), 44100 Hz, mono", 24},
      {42, "encoded as WMA v2 (wmav2), constant 128 kbit/s (no WMA VBR encoder here), 44100 Hz, stereo", 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    fs::create_directories(dir / "config" / "tonvara");
    WriteFileBytes(dir / "config" / "tonvara" / "tonvara.ini", "[wma]\nformat=" + std::to_string(c.format) + "\n");
    TAudioFile2 writer;
    const std::string source = (dir / "Tone.wav").string();
    WriteWithOurWriter(writer, source, Sine(44100, 2, 44100), 44100);
    CliOptions options;
    options.configHome = dir / "config";
    const CliResult r = RunCli({"convert", "-f", "wma", "-o", (dir / "out").string(), source}, options);
    ASSERT_EQ(r.code, 0) << r.err;
    if (*c.said) EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    else EXPECT_EQ(r.err.find("encoded as"), std::string::npos) << r.err;
    const ProbedAudio probed = ProbeAudio((dir / "out" / "Tone.wma").string());
    EXPECT_EQ(probed.codec_name, "wmav2");
    EXPECT_NEAR(probed.bit_rate / 1000.0, c.kbps, c.kbps * 0.05);
  }
}

}  // namespace
}  // namespace tonvara::test
