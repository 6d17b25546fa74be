// The runs driven through the real main window on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "gui/settings/settings_dialog.h"
#include "gui/skin/skin.h"
#include "gui/skin/skin_widget.h"
#include "tests/support/audio_test_util.h"
#include "tests/support/ffprobe_helper.h"
#include "tests/runs/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

class WindowRunsTest : public ::testing::Test, protected WindowFixture {
 protected:
  // After a run, the state flags are cleared, Timer1 has stopped and the skin's "pb" element has
  // zero width.
  void ExpectAtRest() {
    EXPECT_FALSE(window.State().Busy);
    EXPECT_FALSE(window.State().NormalizeRunning);
    EXPECT_FALSE(window.Timer1().isActive());
    ISkinObject* root = window.Skin1()->GetWindowRoot(&window);
    ASSERT_NE(root, nullptr);
    auto* pb = QueryInterface<ISkinElementPlacement>(root->FindChild("pb"));
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->GetPlacement().Right, pb->GetPlacement().Left) << "the bar is empty after a run";
  }

};

TEST_F(WindowRunsTest, ConvertsTheListedFilesFromTheContextMenu) {
  Add({Source("Alpha.wav", 44100), Source("Beta.wav", 22050)});
  ASSERT_EQ(window.lv()->topLevelItemCount(), 2);
  QAction* convert = window.ListMenu()->findChild<QAction*>("listConvert");
  ASSERT_NE(convert, nullptr);
  ASSERT_TRUE(convert->isEnabled());
  convert->trigger();
  // The message after << is built only when the check fails, so front() is reached only when a box
  // exists.
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"完成", "完成"}));
  // The fixture's settings pick WAV output, so every source frame (1 s and 0.5 s) should come back
  // unchanged.
  EXPECT_EQ(FfmpegDecodedFrames((Out() / "Alpha.wav").string()), 44100);
  EXPECT_EQ(FfmpegDecodedFrames((Out() / "Beta.wav").string()), 22050);
  ExpectAtRest();

  // An empty list is refused with its message.
  window.ClearList();
  // The list is empty after ClearList, so the run is refused with an Info box and does not start.
  window.RunConversion();
  EXPECT_EQ(boxes.Texts(dialogs::RecordingDialogs::Kind::Info), std::vector<std::string>{"请添加文件!"});
}

TEST_F(WindowRunsTest, ARunStopsAPlayingPreviewFirst) {
  Add({Source("Song.wav", 44100)});
  window.lv()->topLevelItem(0)->setSelected(true);
  window.PlayPreview();
  ASSERT_TRUE(window.State().Playing);
  // RunConversion returns only after the run ends, so the checks below see its final state.
  window.RunConversion();
  EXPECT_FALSE(window.State().Playing);
  EXPECT_EQ(Statuses(), std::vector<std::string>{"完成"});
  EXPECT_TRUE(fs::exists(Out() / "Song.wav"));
}

TEST_F(WindowRunsTest, NormalizesWithTheTimerAndStopsThroughStopWork) {
  Add({Source("Song.wav", 44100)});
  window.State().NorVolume = 50;
  // NorVolume 50 should bring the output's peak to 0.5, checked within 0.005 below.
  window.RunNormalization();
  EXPECT_EQ(Statuses(), std::vector<std::string>{"完成"});
  const std::vector<float> s = FfmpegDecodedSamples((Out() / "Nor_Song.wav").string());
  ASSERT_FALSE(s.empty());
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5f, 0.005f);
  ExpectAtRest();

  // A stop while the worker runs ends the run after that row.
  window.ClearList();
  Add({Source("Long.wav", 30 * 44100), Source("Next.wav", 4410)});
  QTimer stopper;
  int stops = 0;
  // The 1 ms timer fires while the run processes events. Exactly one stop shows that
  // NormalizeRunning is false again before the timer's next tick.
  QObject::connect(&stopper, &QTimer::timeout, &window, [&] {
    if (!window.State().NormalizeRunning) return;
    ++stops;
    window.StopWork();
  });
  stopper.start(1);
  window.RunNormalization();
  EXPECT_EQ(stops, 1);
  // The row being worked on when the stop came still finishes and writes Nor_Long.wav; Next is
  // never started.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"完成", "未转换"}));
  EXPECT_TRUE(fs::exists(Out() / "Nor_Long.wav"));
  EXPECT_FALSE(fs::exists(Out() / "Nor_Next.wav"));
  ExpectAtRest();
}

// Several rows at once: each shows "正在转换" and its own percentage while
// it runs, and the window ends at rest.
TEST_F(WindowRunsTest, SeveralRowsRunAtOnce) {
  // Four 20-second sources encoded to MP3 keep rows running long enough for the 5 ms watcher to
  // see three at once.
  Add({Source("A.wav", 20 * 44100), Source("B.wav", 20 * 44100), Source("C.wav", 20 * 44100),
       Source("D.wav", 20 * 44100)});
  window.State().ParallelFiles = 3;
  window.State().OutputFormat = FormatMp3;
  QTimer watcher;
  int mostAtOnce = 0;
  QString tip;
  QObject::connect(&watcher, &QTimer::timeout, &window, [&] {
    const auto s = Statuses();
    const int running = static_cast<int>(std::count(s.begin(), s.end(), "正在转换"));
    mostAtOnce = std::max(mostAtOnce, running);
    for (int i = 0; i < window.lv()->topLevelItemCount(); ++i)
      if (s[i] == "正在转换" && tip.isEmpty()) tip = window.lv()->topLevelItem(i)->toolTip(Tfm_main::ColStatus);
  });
  watcher.start(5);
  window.RunConversion();
  // Exactly 3 running rows were seen, matching ParallelFiles and never more.
  EXPECT_EQ(mostAtOnce, 3);
  EXPECT_TRUE(tip.startsWith(QStringLiteral("正在转换 "))) << tip.toStdString();
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_EQ(Statuses(), std::vector<std::string>(4, "完成"));
  for (const char* name : {"A.mp3", "B.mp3", "C.mp3", "D.mp3"})
    EXPECT_EQ(ProbeAudio((Out() / name).string()).codec_name, "mp3") << name;
  // Once the run ends, the running row's tooltip is cleared.
  EXPECT_TRUE(window.lv()->topLevelItem(0)->toolTip(Tfm_main::ColStatus).isEmpty());
  ExpectAtRest();
}

// The settings dialog's output page reaches both kinds of run: the folder
// tree kept, the pattern's folders made, and a second run skipping what is there.
TEST_F(WindowRunsTest, TheOutputPageReachesTheRuns) {
  Tfm_set set(&window);
  window.AttachWindows(nullptr, nullptr, &set, nullptr);
  fs::create_directories(dir / "src" / "lib" / "专辑");
  fs::rename(Source("A.wav", 4410), dir / "src" / "lib" / "专辑" / "A.wav");
  fs::rename(Source("B.wav", 4410), dir / "src" / "lib" / "B.wav");
  // The zero-delay shot fires inside the loop of the dialog that ShowSettings opens. It sets the
  // options and confirms them with OkClick, so ShowSettings can return.
  QTimer::singleShot(0, &set, [&set] {
    set.ck_keeptree->setChecked(true);
    set.ed_namepattern->setText(QStringLiteral("{artist}/{filename}"));
    set.cb_existing->setCurrentIndex(1);
    set.OkClick();
  });
  window.ShowSettings();
  EXPECT_TRUE(window.State().KeepTree);
  EXPECT_EQ(window.State().NamePattern, "{artist}/{filename}");
  EXPECT_EQ(window.State().Existing, 1);

  window.FileList().AddFolder([&] { return (dir / "src" / "lib").string(); }, true);
  window.FileList().WaitUntilAdded();
  // The first pass writes both outputs with one row at a time. The second, with two at once, finds
  // them there and, since Existing is 1, marks both "已跳过".
  for (int files : {1, 2}) {
    window.State().ParallelFiles = files;
    window.RunConversion();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    const std::vector<std::string> expected(2, files == 1 ? "完成" : "已跳过");
    EXPECT_EQ(Statuses(), expected);
  }
  // The kept tree gives A its "专辑" subfolder, and the pattern's "{artist}" becomes the "未知艺术家"
  // folder for both sources.
  EXPECT_EQ(FfmpegDecodedFrames((Out() / "专辑" / "未知艺术家" / "A.wav").string()), 4410);
  EXPECT_EQ(FfmpegDecodedFrames((Out() / "未知艺术家" / "B.wav").string()), 4410);
  // Five entries: 专辑, 专辑/未知艺术家, its A.wav, 未知艺术家 and its B.wav. The skipped second pass left
  // nothing extra.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Out()), fs::recursive_directory_iterator()), 5);
}

// Closing the window during a run stops every running row, starts no other
// and keeps the settings.
TEST_F(WindowRunsTest, ClosingDuringARunStopsItAndSavesTheSettings) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(Source("S" + std::to_string(i) + ".wav", 30 * 44100));
  Add(paths);
  window.State().ParallelFiles = 2;
  window.State().OutputFormat = FormatMp3;  // slow enough to close in the middle
  QTimer closer;
  bool closed = false;
  // The window is closed once, as soon as two rows show "正在转换".
  QObject::connect(&closer, &QTimer::timeout, &window, [&] {
    const auto s = Statuses();
    if (closed || std::count(s.begin(), s.end(), "正在转换") < 2) return;
    closed = true;
    window.close();
  });
  closer.start(5);
  window.RunConversion();
  ASSERT_TRUE(closed);
  // The two running rows end, finished and shortened; a row whose start was
  // not yet shown when the window closed may have run too, no later one.
  const auto s = Statuses();
  const auto done = std::count(s.begin(), s.end(), "完成");
  const auto notStarted = std::count(s.begin(), s.end(), "未转换");
  // Every row is either finished or never started; no row failed or was left running.
  EXPECT_EQ(done + notStarted, 6);
  EXPECT_GE(done, 2);
  EXPECT_GE(notStarted, 2);
  int outputs = 0;
  // Outputs whose names start with "." would be temporary files still left in the folder.
  for (const auto& e : fs::directory_iterator(Out())) {
    EXPECT_NE(e.path().filename().string().front(), '.') << "no temporary file is left";
    ++outputs;
  }
  EXPECT_EQ(outputs, done);
  EXPECT_FALSE(window.State().Busy);
  std::ifstream file(dir / "config" / "tonvara" / "tonvara.ini");
  const std::string ini{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // ParallelFiles 2 was written to the settings file when the window closed.
  EXPECT_NE(ini.find("files=2"), std::string::npos) << ini;
}

}  // namespace
