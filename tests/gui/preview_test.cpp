/*
 * Tests TPreview, which plays one list row through an IAudioPlayer2. The fixture hands the preview
 * its own QTreeWidget, TMainState, reader TAudioFile2 and a RecordingPlayer that logs every player
 * call and keeps all loaded samples, so tests check both the order of calls and the exact audio.
 * Rows hold only the paths of generated 8000 Hz mono WAV files. The last test uses the whole
 * window and its real player.
 */
#include "gui/preview.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>

#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/temp_dir.h"

using Kind = dialogs::RecordingDialogs::Kind;

namespace {

class RecordingPlayer : public IAudioPlayer2 {
 public:
  void SetFormat(int32_t rate, int32_t channels) override { log.push_back("format " + std::to_string(rate) + " " + std::to_string(channels)); }
  void Play() override { log.push_back("play"); }
  void LoadSamples(const TSampleBlock& block) override {
    log.push_back("load " + std::to_string(block.Frames()));
    samples.insert(samples.end(), block.Samples().begin(), block.Samples().end());
  }
  void Stop() override { log.push_back("stop"); }
  std::vector<std::string> log;
  std::vector<float> samples;
};

class PreviewTest : public ::testing::Test {
 protected:
  // preview is declared last, so it is constructed after the state, list, reader and player it is
  // given, since members initialise in declaration order.
  PreviewTest() : preview(state, lv, reader, player) {
    // The list needs enough columns for the hidden path column to hold text.
    lv.setColumnCount(Tfm_main::ColPath + 1);
    // The reader is switched on here, as window start-up does.
    reader.SetEnabled(true);
  }
  // Rows for WAV files of the given lengths (frames, 8000 Hz mono).
  void AddFiles(std::initializer_list<int64_t> lengths) {
    for (int64_t frames : lengths) {
      // Files are named after the current row count, so successive calls never overwrite each
      // other.
      const std::string path = (dir / ("f" + std::to_string(lv.topLevelItemCount()) + ".wav")).string();
      TAudioFile2 writer;
      writer.SetWavFormat(8000, 1, 16);
      tonvara::test::WriteWithOurWriter(writer, path, tonvara::test::Sine(8000, 1, frames), 8000);
      auto* item = new QTreeWidgetItem(&lv);
      item->setText(Tfm_main::ColPath, QString::fromStdString(path));
    }
  }
  std::string Status(int row) const { return lv.topLevelItem(row)->text(Tfm_main::ColStatus).toStdString(); }

  TempDir dir;
  QTreeWidget lv;
  TMainState state;
  TAudioFile2 reader;
  RecordingPlayer player;
  dialogs::RecordingDialogs boxes;
  TPreview preview;
};

TEST_F(PreviewTest, WithoutASelectionTheLastRowPlaysInBlocksOfItsSamples) {
  // 441500 frames make two blocks: a full 441000 and the 500 left over.
  AddFiles({100, 441000 + 500});
  preview.PlayPreview();
  EXPECT_TRUE(state.Playing);
  // With no row selected the last row plays.
  EXPECT_EQ(state.CurrentRow, 1);
  EXPECT_EQ(Status(1), "播放中");
  EXPECT_EQ(player.log, (std::vector<std::string>{"format 8000 1", "play", "load 441000", "load 500"}));
  // Past the end of the file each request loads an empty block and the row still reads as playing.
  preview.QueueNextBlock();  // the end of the file: empty blocks, still playing
  EXPECT_EQ(player.log.back(), "load 0");
  EXPECT_EQ(Status(1), "播放中");

  TAudioFile2 direct;
  direct.SetEnabled(true);
  direct.OpenRead(lv.topLevelItem(1)->text(Tfm_main::ColPath).toStdString(), 0, 1);
  // Reading the whole file directly (1000000 frames is more than it holds) must give the same
  // samples the player was fed.
  const TSampleBlock all = direct.ReadSamples(1000000);
  EXPECT_EQ(player.samples, all.Samples());
}

TEST_F(PreviewTest, ASecondPlayChangesNothingAndTheStopsWriteTheirStatus) {
  AddFiles({100, 100, 100});
  lv.topLevelItem(0)->setSelected(true);
  preview.PlayPreview();
  ASSERT_EQ(state.CurrentRow, 0);
  lv.topLevelItem(0)->setSelected(false);
  const auto logged = player.log.size();
  // A second play while one is running changes neither the row nor the player, even after the
  // selection has gone.
  preview.PlayPreview();
  EXPECT_EQ(state.CurrentRow, 0);
  EXPECT_EQ(player.log.size(), logged);

  // StopPlaying returns true only when something was playing, and writes the text it is given into
  // the status column.
  EXPECT_TRUE(preview.StopPlaying("Stop"));
  EXPECT_FALSE(state.Playing);
  EXPECT_EQ(Status(0), "Stop");
  EXPECT_FALSE(preview.StopPlaying("Stop")) << "nothing plays";
  state.CurrentRow = 1;
  lv.topLevelItem(1)->setSelected(true);
  preview.PlayPreview();
  preview.StopPlaying("停止");
  EXPECT_EQ(Status(1), "停止");
}

TEST_F(PreviewTest, NothingStartsWhileBusyAndAnEmptyListIsRefused) {
  // An empty list gives one info box and nothing plays.
  preview.PlayPreview();
  EXPECT_EQ(boxes.Texts(Kind::Info), (std::vector<std::string>{"请添加文件!"}));
  AddFiles({100});
  state.Busy = true;
  preview.PlayPreview();
  EXPECT_FALSE(state.Playing);
  state.Busy = false;
  // While files are being added, playing is refused just as while busy.
  state.Adding = true;  // files are being added
  preview.PlayPreview();
  EXPECT_FALSE(state.Playing);
  EXPECT_TRUE(player.log.empty());
}

TEST_F(PreviewTest, ARowBeyondTheListPlaysTheSelectedRowAndABadFileNeverLooksPlaying) {
  AddFiles({100, 100});
  // Row 7 lies beyond the two rows, so the selected row 0 is used instead.
  state.CurrentRow = 7;
  lv.topLevelItem(0)->setSelected(true);
  preview.PlayPreview();
  EXPECT_EQ(state.CurrentRow, 0);
  preview.StopPlaying("Stop");

  // The path now points at a file that does not exist.
  lv.topLevelItem(1)->setText(Tfm_main::ColPath, QString::fromStdString((dir / "gone.wav").string()));
  lv.topLevelItem(0)->setSelected(false);
  lv.topLevelItem(1)->setSelected(true);
  state.CurrentRow = 1;
  preview.PlayPreview();
  // Opening fails with one error box, and the row never takes the playing status.
  EXPECT_FALSE(state.Playing);
  EXPECT_EQ(boxes.Texts(Kind::Error).size(), 1u);
  EXPECT_NE(Status(1), "播放中");
}

TEST(PreviewOnTheSilentDevice, AShortFilePlayedToItsEndKeepsPlayingUntilStopped) {
  TempDir configHome;
  // The full window reads and writes settings, so they are kept inside a temporary config home.
  setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);
  dialogs::RecordingDialogs boxes;
  TempDir dir;
  const std::string path = (dir / "short.wav").string();
  TAudioFile2 writer;
  writer.SetWavFormat(8000, 1, 16);
  tonvara::test::WriteWithOurWriter(writer, path, tonvara::test::Sine(8000, 1, 800), 8000);

  Tfm_main w;
  w.show();
  auto* item = new QTreeWidgetItem(w.lv());
  item->setText(Tfm_main::ColPath, QString::fromStdString(path));
  w.State().FileInfos.emplace_back();
  w.PlayPreview();
  ASSERT_TRUE(w.State().Playing);
  // 800 frames at 8000 Hz last 100 ms; after 500 ms the preview must still be playing at the end
  // of the file.
  QTest::qWait(500);  // the file lasts 100 ms
  EXPECT_TRUE(w.State().Playing);
  EXPECT_EQ(item->text(Tfm_main::ColStatus).toStdString(), "播放中");
  // Only an explicit stop ends the preview and writes Stop into the status column.
  w.SkinStop();
  EXPECT_FALSE(w.State().Playing);
  EXPECT_EQ(item->text(Tfm_main::ColStatus).toStdString(), "Stop");
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
