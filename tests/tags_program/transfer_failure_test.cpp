// A tag writer that fails inside a run: one error box naming the file, the
// row marked failed, its output removed, and the run goes on.
#include <gtest/gtest.h>

#include "core/runs/conversion_run.h"
#include "tags/vorbis/ogg_comments.h"
#include "tests/runs/run_fixture.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

// Our writer, except that the output of one name is spoiled when it is
// finished, so that the tag writer cannot read it as Ogg Vorbis.
class SpoilingWriter : public IAudioFile2 {
 public:
  // Wraps our own writer and forwards every call to it; only Close adds anything.
  explicit SpoilingWriter(std::string spoiled) : spoiled_(std::move(spoiled)) {}

  // The name is kept so that Close knows which file has just been finished.
  void OpenWrite(const std::string& name, int32_t a) override {
    inner_.OpenWrite(name, a);
    name_ = name;
  }
  void Close() override {
    inner_.Close();
    // The bytes are replaced after the inner writer has closed, so nothing it still writes can
    // restore the Ogg data; an empty name covers a Close without a preceding OpenWrite.
    if (!name_.empty() && fs::path(name_).filename() == spoiled_) WriteFileBytes(name_, "no longer an Ogg stream");
    // Clearing the name keeps a second Close from spoiling the file again.
    name_.clear();
  }
  void OpenRead(const std::string& name, int32_t a, int32_t b) override { inner_.OpenRead(name, a, b); }
  TSampleBlock ReadSamples(int64_t frames) override { return inner_.ReadSamples(frames); }
  void WriteSamples(const TSampleBlock& block) override { inner_.WriteSamples(block); }
  void SetInputFormat(int32_t rate, int32_t channels) override { inner_.SetInputFormat(rate, channels); }
  void SetWavFormat(int32_t rate, int32_t channels, int32_t bits) override { inner_.SetWavFormat(rate, channels, bits); }
  void SetVoxFormat(int32_t rate) override { inner_.SetVoxFormat(rate); }
  void SetWmaProfile(int32_t number) override { inner_.SetWmaProfile(number); }
  void SetOggFormat(int32_t rate, int32_t channels, int32_t bitrate, int32_t minimum, int32_t maximum,
                    int16_t quality) override {
    inner_.SetOggFormat(rate, channels, bitrate, minimum, maximum, quality);
  }
  void SetMp3Encoder(IAudioFile2LameEnc* encoder) override { inner_.SetMp3Encoder(encoder); }
  int64_t SampleCount() const override { return inner_.SampleCount(); }
  int32_t SampleRate() const override { return inner_.SampleRate(); }
  int32_t Channels() const override { return inner_.Channels(); }
  int32_t DurationMs() const override { return inner_.DurationMs(); }
  int32_t StreamSampleRate() const override { return inner_.StreamSampleRate(); }
  int32_t StreamChannels() const override { return inner_.StreamChannels(); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void SetEnabled(bool enabled) override { inner_.SetEnabled(enabled); }

 private:
  TAudioFile2 inner_;
  std::string spoiled_;
  std::string name_;
};

class TransferFailureTest : public RunFixture {};

TEST_F(TransferFailureTest, AFailingTagWriterFailsOnlyItsRow) {
  // Two rows, each with an 8000 Hz sine source; the captions decide the output names.
  AddRow("坏", SineSource("bad.wav", 8000));
  AddRow("好", SineSource("good.wav", 8000));
  // Each record's title is set to the row's caption, so the check of the good output below has a
  // value to find.
  for (FakeRow& row : host.rows) row.record.Title = row.caption;
  state.OutputFormat = FormatOgg;
  // Only the first row's output is spoiled.
  SpoilingWriter spoiling("坏.ogg");
  spoiling.SetEnabled(true);
  // The same context as the fixture's, but with the spoiling writer in place of its own.
  TRunContext spoilingContext{state, store, reader, spoiling, encoder, transform, host};
  TConversionRun run(spoilingContext);
  run.Run();

  // The run shows exactly one error box, and it names the spoiled output by its full path.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find((OutDir() / "坏.ogg").string()), std::string::npos) << host.errors[0];
  // The first row ends with the failed status and the second with the finished one.
  EXPECT_EQ(host.Statuses(), (std::vector<std::string>{"失败", "完成"}));
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"好.ogg"}) << "the untagged output is removed";
  OGGTag tag;
  // The good output must still carry the title taken from its row.
  tag = ReadOggComments(Out("好.ogg").string());
  EXPECT_EQ(tag.Title, "好");
  // The run clears the busy flag even though one row failed.
  EXPECT_FALSE(state.Busy);
}

}  // namespace
