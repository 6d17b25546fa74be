// Damaged and misnamed inputs: the reader throws a clear error or opens
// with a consistent count (DurationMs 0 when nothing decodes); it never
// crashes, hangs or changes the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <chrono>
#include <random>

#include "core/audio/audio_file.h"
#include "core/audio/lame_encoder.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/wild_sources.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;
namespace fs = std::filesystem;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// A valid file of the given extension written by our writers.
std::string ValidBytes(const TempDir& dir, const std::string& ext) {
  std::string path = (dir / ("valid" + ext)).string();
  TAudioFile2 writer;
  writer.SetWavFormat(22050, 2, 16);
  writer.SetWmaProfile(13);
  writer.SetOggFormat(22050, 2, 0, 0, 0, 300);
  WriteWithOurWriter(writer, path, Sine(22050, 2, 22050), 22050);
  std::string bytes = ReadFileBytes(path);
  fs::remove(path);
  return bytes;
}

std::string Truncated(const std::string& bytes, double part) {
  return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * part));
}

// A WAV header whose data chunk claims far more than the file holds.
std::string LyingWav(const std::string& wav) {
  std::string bytes = wav;
  auto at = bytes.find("data");
  uint32_t huge = 0x7ffffff0;
  if (at != std::string::npos) std::memcpy(&bytes[at + 4], &huge, 4);
  uint32_t riff = 0x7ffffff8;
  std::memcpy(&bytes[4], &riff, 4);
  return bytes;
}

// A WAV header claiming zero channels.
std::string NoChannelWav(const std::string& wav) {
  std::string bytes = wav;
  auto at = bytes.find("fmt ");
  if (at != std::string::npos) bytes[at + 10] = bytes[at + 11] = 0;
  return bytes;
}

void ExpectSafeRead(const std::string& path) {
  std::string before = ReadFileBytes(path);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  try {
    reader.OpenRead(path, 0, 1);
  } catch (const AudioError& e) {
    EXPECT_NE(std::string(e.what()).find(fs::path(path).filename().string()), std::string::npos) << e.what();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(ReadFileBytes(path), before);
    return;
  }
  // Opened: the count is still what the blocks deliver.
  int64_t count = reader.SampleCount();
  EXPECT_EQ(ReadAllFrames(reader, 4096), count);
  if (count == 0) {
    EXPECT_EQ(reader.DurationMs(), 0);
  }
  reader.Close();
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(BadInput, DamagedAndMisnamedFilesAreHandledSafely) {
  TempDir dir;
  const std::string mp3 = ValidBytes(dir, ".mp3");
  const std::string ogg = ValidBytes(dir, ".ogg");
  const std::string wma = ValidBytes(dir, ".wma");
  const std::string wav = ValidBytes(dir, ".wav");
  const std::string rm = ReadFileBytes(std::string(TONVARA_AUDIO_TEST_DATA) + "/sine.rm");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"random.mp3", RandomBytes(20000, 1)},
      {"random.ogg", RandomBytes(20000, 2)},
      {"random.wma", RandomBytes(20000, 3)},
      {"random.rm", RandomBytes(20000, 4)},
      {"random.wav", RandomBytes(20000, 5)},
      {"tiny.mp3", "\xff\xfb"},
      {"empty.mp3", ""},
      {"empty.vox", ""},
      {"half.mp3", Truncated(mp3, 0.5)},
      {"header.mp3", Truncated(mp3, 0.02)},
      {"half.ogg", Truncated(ogg, 0.5)},
      {"header.ogg", Truncated(ogg, 0.05)},
      {"half.wma", Truncated(wma, 0.5)},
      {"header.wma", Truncated(wma, 0.05)},
      {"half.rm", Truncated(rm, 0.5)},
      {"header.rm", Truncated(rm, 0.1)},
      {"half.wav", Truncated(wav, 0.5)},
      {"lying.wav", LyingWav(wav)},
      {"nochannels.wav", NoChannelWav(wav)},
      {"wav-named.mp3", wav},
      {"mp3-with-junk.mp3", mp3 + RandomBytes(5000, 6)},
      {"junk-then-mp3.mp3", RandomBytes(3000, 7) + mp3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir / c.name).string();
    WriteFileBytes(path, c.bytes);
    ExpectSafeRead(path);
  }
}

// The formats read through FFmpeg and their header readers: random bytes,
// random bytes behind the format's own signature, a file cut in half or to
// its headers, and a stream with a byte flipped in every kilobyte.
TEST(BadInput, DamagedFilesOfTheNewFormatsFailOrReadSafely) {
  TempDir dir;
  struct Format {
    const char* ext;
    const char* ffmpeg;
    std::string signature;
  };
  const std::vector<Format> formats = {
      {".flac", "-c:a flac", "fLaC"},
      {".opus", "-c:a libopus", "OggS"},
      {".oga", "-c:a flac -f ogg", "OggS"},
      {".m4a", "-c:a aac", std::string("\0\0\0\x18" "ftypM4A ", 12)},
      {".aac", "-c:a aac -f adts", "\xff\xf1"},
      {".wv", "-c:a wavpack", "wvpk"},
      {".ape", nullptr, "MAC "},
  };
  unsigned seed = 100;
  for (const Format& f : formats) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {"random", RandomBytes(20000, ++seed)},
        {"signed", f.signature + RandomBytes(20000, ++seed)},
    };
    if (f.ffmpeg) {
      const std::string made = (dir / (std::string("made") + f.ext)).string();
      ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=1.5 -ac 2 " + std::string(f.ffmpeg) + " " + ShellQuote(made)));
      const std::string valid = ReadFileBytes(made);
      fs::remove(made);
      std::string flipped = valid;
      for (std::size_t i = 700; i < flipped.size(); i += 1024) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
      cases.push_back({"half", Truncated(valid, 0.5)});
      cases.push_back({"header", Truncated(valid, 0.02)});
      cases.push_back({"flipped", flipped});
    }
    for (const auto& [name, bytes] : cases) {
      const std::string path = (dir / (name + f.ext)).string();
      SCOPED_TRACE(path);
      WriteFileBytes(path, bytes);
      // Headers that look whole can still hide damage the decoder meets
      // later: that is an error naming the file too, as a run reports it.
      try {
        ExpectSafeRead(path);
      } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      }
      EXPECT_EQ(ReadFileBytes(path), bytes);
    }
  }
}

TEST(BadInput, LyingWavHeaderStillCountsWhatIsThere) {
  TempDir dir;
  std::string path = (dir / "lying.wav").string();
  WriteFileBytes(path, LyingWav(ValidBytes(dir, ".wav")));
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(reader.SampleCount(), 22050);
  EXPECT_EQ(reader.DurationMs(), 1000);
}

TEST(BadInput, MissingFilesAndFoldersAreErrorsNamingThem) {
  TempDir dir;
  fs::create_directory(dir / "x.mp3");
  for (const std::string& name : {(dir / "x.mp3").string(), (dir / "absent.mp3").string(),
                                  (dir / "absent.vox").string()}) {
    TAudioFile2 reader;
    reader.SetEnabled(true);
    try {
      reader.OpenRead(name, 0, 1);
      ADD_FAILURE() << name << " opened";
    } catch (const AudioError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
    }
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.DurationMs(), 0);
  }
}

TEST(BadInput, ReadingAndWritingWithoutAnOpenFileIsSafe) {
  TAudioFile2 file;
  file.SetEnabled(true);
  EXPECT_EQ(file.ReadSamples(100).UpperBound(), -1);
  EXPECT_THROW(file.WriteSamples(Sine(8000, 1, 10)), AudioError);
  EXPECT_NO_THROW(file.Close());
  EXPECT_EQ(file.SampleCount(), 0);
}

// A tag of 20,000 frames in front of an MP3 is refused as damaged before
// FFmpeg parses it (which would take minutes); one of a few hundred frames,
// as real files have, is read as usual.
TEST(BadInput, AnId3TagOfTensOfThousandsOfFramesIsRefusedAtOnce) {
  TempDir dir;
  const std::string mp3 = ValidBytes(dir, ".mp3");
  const std::string huge = (dir / "many.mp3").string();
  const std::string usual = (dir / "usual.mp3").string();
  WriteFileBytes(huge, ManyFrameId3Tag(20000) + mp3);
  WriteFileBytes(usual, ManyFrameId3Tag(300) + mp3);
  TAudioFile2 reader;
  reader.SetEnabled(true);
  const auto start = std::chrono::steady_clock::now();
  try {
    reader.OpenRead(huge, 0, 1);
    ADD_FAILURE() << "opened";
  } catch (const AudioError& e) {
    EXPECT_NE(std::string(e.what()).find("ID3 标签的帧数超过 2048"), std::string::npos) << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "refused without the slow parse";
  reader.OpenRead(usual, 0, 1);
  EXPECT_EQ(reader.SampleRate(), 22050);
  reader.Close();
}

}  // namespace
