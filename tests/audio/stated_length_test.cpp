// Lengths read without decoding: for every format and variant, the length
// the file states must equal what an independent full decode gives (FFmpeg;
// libvorbisfile for Ogg Vorbis) and what our reader then delivers.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <filesystem>

#include "core/audio/audio_file.h"
#include "core/audio/mapped_file.h"
#include "core/audio/mp3_info_frame.h"
#include "core/audio/stated_length.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/support/vorbisfile_reader.h"
#include "tests/support/temp_dir.h"

using namespace tonvara::test;
using tonvara::audio::MappedFile;

namespace {

std::string Sine(int rate, int channels, double seconds) {
  return "-f lavfi -i \"sine=frequency=440:sample_rate=" + std::to_string(rate) +
         ":duration=" + std::to_string(seconds) + "\" -ac " + std::to_string(channels);
}

bool IsOgg(const std::string& path) { return std::filesystem::path(path).extension() == ".ogg"; }

int64_t IndependentDecode(const std::string& path) {
  return IsOgg(path) ? VorbisfileDecodedFrames(path) : FfmpegDecodedFrames(path);
}

// The reader's count and delivered frames against an independent decode.
void ExpectReaderAgrees(const std::string& path, int64_t expected) {
  TAudioFile2 reader;
  reader.SetEnabled(true);
  reader.OpenRead(path, 0, 1);
  EXPECT_EQ(reader.SampleCount(), expected) << path;
  EXPECT_EQ(ReadAllFrames(reader, 3001), expected) << path;
}

std::optional<tonvara::audio::StatedLength> Stated(const std::string& path) {
  const MappedFile file(path);
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext == ".mp3") return tonvara::audio::Mp3StatedLength(file);
  if (ext == ".wav") return tonvara::audio::WavStatedLength(file);
  if (ext == ".flac") return tonvara::audio::FlacStatedLength(file);
  if (ext == ".opus") return tonvara::audio::OpusStatedLength(file);
  if (ext == ".m4a") return tonvara::audio::Mp4StatedLength(file);
  return std::nullopt;
}

void Truncate(const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); }

struct MpegCase {
  int rate;
  int channels;
  const char* options;
};

class Mp3Lengths : public ::testing::TestWithParam<MpegCase> {};

// Every MPEG sample rate, mono and stereo, CBR with an Info frame, CBR
// without one (a header walk) and VBR with a Xing frame.
TEST_P(Mp3Lengths, StatedLengthIsTheDecodedLength) {
  const MpegCase& c = GetParam();
  TempDir dir;
  const std::string path = (dir / "a.mp3").string();
  ASSERT_TRUE(RunFfmpeg(Sine(c.rate, c.channels, 1.3) + " -c:a libmp3lame " + c.options + " " + ShellQuote(path)));
  const int64_t expected = IndependentDecode(path);
  ASSERT_GT(expected, 0);
  const auto stated = Stated(path);
  ASSERT_TRUE(stated.has_value());
  EXPECT_EQ(stated->frames, expected);
  EXPECT_EQ(stated->rate, c.rate);
  EXPECT_EQ(stated->channels, c.channels);
  ExpectReaderAgrees(path, expected);
}

std::vector<MpegCase> AllMpegCases() {
  std::vector<MpegCase> cases;
  int i = 0;
  for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    const int channels = 1 + (i++ % 2);
    cases.push_back({rate, channels, "-b:a 32k"});
    cases.push_back({rate, 3 - channels, "-b:a 32k -write_xing 0"});
    cases.push_back({rate, channels, "-q:a 4"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Variants, Mp3Lengths, ::testing::ValuesIn(AllMpegCases()), [](const auto& info) {
  std::string mode = std::string(info.param.options).find("-q") != std::string::npos ? "vbr"
                     : std::string(info.param.options).find("xing 0") != std::string::npos ? "cbr_walk"
                                                                                             : "cbr_info";
  return mode + "_" + std::to_string(info.param.rate) + "_" + std::to_string(info.param.channels) + "ch";
});

// Short and damaged files, tags before and after the audio, and the forms a
// header walk cannot trust (where the reader counts by decoding instead).
TEST(StatedLength, EdgeFilesAgreeWithAFullDecode) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string ffmpeg;
    std::uintmax_t cut;  // truncate to this size; 0 keeps the file whole
    bool stated;         // the length must come without decoding
  };
  const std::string cbr48 = Sine(48000, 2, 2.0) + " -c:a libmp3lame -b:a 128k -id3v2_version 0";
  const std::vector<Case> cases = {
      {"tiny.mp3", Sine(44100, 2, 0.01) + " -c:a libmp3lame -b:a 128k", 0, true},
      {"tiny_walk.mp3", Sine(44100, 1, 0.01) + " -c:a libmp3lame -write_xing 0", 0, true},
      {"id3v1.mp3", Sine(44100, 2, 1.0) + " -c:a libmp3lame -id3v2_version 3 -write_id3v1 1 -metadata title=x", 0,
       true},
      // 48 kHz at 128 kbit/s has 384-byte frames and no padding, so the cuts
      // fall on a frame boundary (a walk) and inside a frame (a decode).
      {"cut_on_frame.mp3", cbr48, 384 * 40, true},
      {"cut_in_frame.mp3", cbr48, 384 * 40 + 100, false},
      {"cut.wav", Sine(44100, 2, 1.0) + " -c:a pcm_s16le", 30001, true},
      {"u8.wav", Sine(11025, 1, 1.0) + " -c:a pcm_u8", 0, true},
      {"f64.wav", Sine(44100, 2, 1.0) + " -c:a pcm_f64le", 0, true},
      {"alaw.wav", Sine(8000, 1, 1.0) + " -c:a pcm_alaw", 0, true},
      {"s24_6ch.wav", Sine(48000, 6, 1.0) + " -c:a pcm_s24le", 0, true},
      {"one_page.ogg", Sine(44100, 2, 0.1) + " -c:a libvorbis", 0, true},
      {"mono.ogg", Sine(8000, 1, 3.0) + " -c:a libvorbis", 0, true},
      {"long.ogg", Sine(48000, 2, 20.0) + " -c:a libvorbis -q:a 6", 0, true},
      {"cut.ogg", Sine(44100, 2, 5.0) + " -c:a libvorbis", 30000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    ASSERT_TRUE(RunFfmpeg(c.ffmpeg + " " + ShellQuote(path)));
    if (c.cut > 0) Truncate(path, c.cut);
    const int64_t expected = IndependentDecode(path);
    ASSERT_GT(expected, 0);
    if (!IsOgg(path)) {
      const auto stated = Stated(path);
      EXPECT_EQ(stated.has_value(), c.stated);
      if (stated) {
        EXPECT_EQ(stated->frames, expected);
      }
    }
    ExpectReaderAgrees(path, expected);
  }
}

// A file whose first frame carries a VBRI header (as Fraunhofer's encoder
// writes): the frame holds no audio.
TEST(StatedLength, VbriFrameIsNotAudio) {
  TempDir dir;
  const std::string plain = (dir / "plain.mp3").string();
  ASSERT_TRUE(RunFfmpeg(Sine(48000, 2, 1.0) + " -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0 " +
                        ShellQuote(plain)));
  std::string bytes = ReadFileBytes(plain);
  ASSERT_GT(bytes.size(), 384u * 3);
  std::string tagFrame = bytes.substr(0, 384);
  std::fill(tagFrame.begin() + 4, tagFrame.end(), '\0');
  const std::string vbri = std::string("VBRI\0\1\0\0\0\0", 10);
  tagFrame.replace(36, vbri.size(), vbri);
  const uint32_t size = static_cast<uint32_t>(bytes.size() + 384), frames = static_cast<uint32_t>(bytes.size() / 384);
  for (int i = 0; i < 4; ++i) {
    tagFrame[46 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
    tagFrame[50 + static_cast<std::size_t>(i)] = static_cast<char>(frames >> (24 - 8 * i));
  }
  const std::string path = (dir / "vbri.mp3").string();
  WriteFileBytes(path, tagFrame + bytes);
  const int64_t expected = FfmpegDecodedFrames(path);
  EXPECT_EQ(expected, FfmpegDecodedFrames(plain));
  const auto stated = Stated(path);
  ASSERT_TRUE(stated.has_value());
  EXPECT_EQ(stated->frames, expected);
  ExpectReaderAgrees(path, expected);
}

// A damaged Info frame whose frame count no frames of the stream could fill
// its stated bytes with: the headers are walked instead, and the length is
// still what a decoder delivers.
TEST(StatedLength, ImpossibleInfoFrameCountIsNotTrusted) {
  TempDir dir;
  const std::string path = (dir / "bad_count.mp3").string();
  ASSERT_TRUE(RunFfmpeg(Sine(48000, 2, 1.0) + " -c:a libmp3lame -b:a 128k -id3v2_version 0 " + ShellQuote(path)));
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.substr(36, 4), "Info");
  bytes.replace(44, 4, std::string("\x00\xFF\xFF\xFF", 4));  // the frame count
  WriteFileBytes(path, bytes);
  const int64_t expected = FfmpegDecodedFrames(path);
  const auto stated = Stated(path);
  ASSERT_TRUE(stated.has_value());
  EXPECT_EQ(stated->frames, expected);
  ExpectReaderAgrees(path, expected);
}

// A header that states far more frames than the file's bytes can hold: an
// Ogg Opus or Vorbis file whose last granule position is made huge (3 kB
// and 8 kB files once stated 596 hours, and every read padded that much
// silence). The file is counted by a decode instead.
TEST(StatedLength, ImpossibleStatedLengthIsNotTrusted) {
  for (const bool opus : {true, false}) {
    const std::string codec = opus ? "libopus" : "libvorbis";
    SCOPED_TRACE(codec);
    TempDir dir;
    const std::string path = (dir / (opus ? "bad_granule.opus" : "bad_granule.ogg")).string();
    // Several pages, so the pages before the damaged last one still decode.
    ASSERT_TRUE(RunFfmpeg(Sine(48000, 1, 3.0) + " -c:a " + codec + " -f ogg " + ShellQuote(path)));
    const int64_t whole = FfmpegDecodedFrames(path);
    std::string bytes = ReadFileBytes(path);
    const std::size_t last = bytes.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    bytes.replace(last + 6, 8, std::string("\0\0\0\0\x18\0\0\0", 8));  // 2^36 + 2^35 frames
    // The page's checksum made right again, so every reader takes the page.
    auto* page = reinterpret_cast<unsigned char*>(bytes.data() + last);
    const long headerLength = 27 + page[26];
    long bodyLength = 0;
    for (int i = 0; i < page[26]; ++i) bodyLength += page[27 + i];
    ogg_page og{page, headerLength, page + headerLength, bodyLength};
    ogg_page_checksum_set(&og);
    WriteFileBytes(path, bytes);
    if (opus) {
      const auto stated = Stated(path);
      ASSERT_TRUE(stated.has_value());
      EXPECT_GT(stated->frames, int64_t{1} << 30) << "the header states the huge length";
    }
    TAudioFile2 reader;
    reader.SetEnabled(true);
    reader.OpenRead(path, 0, 1);
    // The damaged last granule no longer trims the last packet's padding.
    EXPECT_GT(reader.SampleCount(), 0);
    EXPECT_LE(reader.SampleCount(), whole + 2048);
    EXPECT_EQ(ReadAllFrames(reader, 3001), reader.SampleCount());
  }
}

// A stream of 4 GiB or more: the Info frame leaves out the 32-bit byte
// count instead of wrapping it, and its LAME tag (found by FFmpeg after
// the shorter Xing part) still gives the exact gapless length.
TEST(StatedLength, InfoFrameBeyondFourGibKeepsNoWrappedSize) {
  TempDir dir;
  const std::string plain = (dir / "plain.mp3").string();
  ASSERT_TRUE(RunFfmpeg(Sine(48000, 2, 1.0) + " -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0 " +
                        ShellQuote(plain)));
  const std::string audio = ReadFileBytes(plain);
  const uint32_t frames = static_cast<uint32_t>(audio.size() / 384);
  tonvara::audio::Mp3StreamInfo stream;
  stream.sample_rate = 48000;
  stream.channel_mode = 1;
  stream.bitrate_kbps = 128;
  const int delay = 576, padding = 1000;
  const auto info = tonvara::audio::BuildInfoFrame(stream, frames, uint64_t{5} << 30, 0, delay, padding);
  EXPECT_EQ(info[36 + 7], 0x0D);  // frames, TOC and quality; no byte count
  const std::string path = (dir / "huge_info.mp3").string();
  WriteFileBytes(path, std::string(info.begin(), info.end()) + audio.substr(0, std::size_t{frames} * 384));
  const int64_t gapless = int64_t{frames} * 1152 - delay - padding;
  EXPECT_EQ(FfmpegDecodedFrames(path), gapless);
  const auto stated = Stated(path);
  ASSERT_TRUE(stated.has_value());
  EXPECT_EQ(stated->frames, gapless);
  ExpectReaderAgrees(path, gapless);
}

// Two Ogg Vorbis streams one after the other: the reader plays both.
TEST(StatedLength, ChainedOggCountsEveryLink) {
  TempDir dir;
  const std::string a = (dir / "a.ogg").string(), b = (dir / "b.ogg").string();
  ASSERT_TRUE(RunFfmpeg(Sine(44100, 2, 1.0) + " -c:a libvorbis " + ShellQuote(a)));
  ASSERT_TRUE(RunFfmpeg(Sine(44100, 2, 0.7) + " -c:a libvorbis " + ShellQuote(b)));
  const std::string path = (dir / "chained.ogg").string();
  WriteFileBytes(path, ReadFileBytes(a) + ReadFileBytes(b));
  ExpectReaderAgrees(path, VorbisfileDecodedFrames(a) + VorbisfileDecodedFrames(b));
}

// FLAC, Opus and MP4 (AAC, ALAC) state their length; hi-res and
// multichannel sources too. A cut file, ADTS AAC, WavPack and Ogg FLAC state
// none and are counted by a decode. AAC in MP4 is as long as its source:
// FFmpeg skips the edit list's priming but decodes the last frame whole, so
// the reader stops at the edit's end, short of FFmpeg's count.
TEST(StatedLength, NewFormatsStateTheirLengthWithoutDecoding) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string ffmpeg;
    std::uintmax_t cut;
    bool stated;
    int64_t sourceFrames;  // the exact length when FFmpeg's decode is longer; 0: FFmpeg's count
  };
  const std::vector<Case> cases = {
      {"s16.flac", Sine(44100, 2, 1.3) + " -c:a flac", 0, true, 0},
      {"s24_96k_6ch.flac", Sine(96000, 6, 1.0) + " -c:a flac -sample_fmt s32", 0, true, 0},
      {"s24_192k_8ch.flac", Sine(192000, 8, 0.5) + " -c:a flac -sample_fmt s32", 0, true, 0},
      {"id3.flac", Sine(44100, 1, 0.7) + " -c:a flac -write_id3v2 1 -metadata title=x", 0, true, 0},
      {"cut.flac", Sine(44100, 2, 2.0) + " -c:a flac", 40000, false, 0},
      {"stereo.opus", Sine(44100, 2, 1.3) + " -c:a libopus -b:a 96k", 0, true, 0},
      {"mono.opus", Sine(16000, 1, 0.35) + " -c:a libopus", 0, true, 0},
      {"six.opus", Sine(48000, 6, 1.0) + " -c:a libopus -mapping_family 1", 0, true, 0},
      {"cut.opus", Sine(48000, 2, 3.0) + " -c:a libopus", 20000, false, 0},
      {"aac.m4a", Sine(44100, 2, 1.3) + " -c:a aac -b:a 128k", 0, true, 57330},
      {"aac_48k_mono.m4a", Sine(48000, 1, 0.61) + " -c:a aac", 0, true, 29280},
      {"aac_6ch.m4a", Sine(48000, 6, 1.0) + " -c:a aac", 0, true, 48000},
      {"alac_24_96k.m4a", Sine(96000, 2, 1.0) + " -c:a alac -sample_fmt s32p", 0, true, 0},
      {"adts.aac", Sine(44100, 2, 1.0) + " -c:a aac -f adts", 0, false, 0},
      {"a.wv", Sine(44100, 2, 1.0) + " -c:a wavpack", 0, false, 0},
      {"flac.oga", Sine(44100, 2, 1.0) + " -c:a flac -f ogg", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    ASSERT_TRUE(RunFfmpeg(c.ffmpeg + " " + ShellQuote(path)));
    if (c.cut > 0) Truncate(path, c.cut);
    const int64_t decoded = FfmpegDecodedFrames(path);
    ASSERT_GT(decoded, 0);
    const int64_t expected = c.sourceFrames > 0 ? c.sourceFrames : decoded;
    const auto stated = Stated(path);
    EXPECT_EQ(stated.has_value(), c.stated);
    const ProbedAudio probed = ProbeAudio(path);
    if (stated) {
      EXPECT_EQ(stated->frames, expected);
      EXPECT_EQ(stated->rate, probed.sample_rate);
      EXPECT_EQ(stated->channels, probed.channels);
    }
    ExpectReaderAgrees(path, expected);
  }
}

}  // namespace
