// Adds every audio file of a folder to a list the way the window does: the
// folder command reads the files on worker threads while the event loop
// runs. Prints the time per file and the longest time the event loop went
// without answering (a 5 ms timer's largest gap), which is what a click on
// another button waits at most.
//   add_folder_bench FOLDER
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>

#include "core/runs/added_file.h"
#include "core/runs/parallel_reading.h"
#include "gui/file_list.h"
#include "gui/main_window.h"
#include "core/runs/tag_step.h"
#include "core/audio/audio_file.h"
#include "gui/dialogs.h"
#include "core/settings/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  dialogs::RecordingDialogs boxes;  // unsupported files are counted, not shown
  QTreeWidget lv;
  lv.setColumnCount(Tfm_main::ColPath + 1);
  TMainState state;
  TAudioFile2 reader;
  reader.SetEnabled(true);
  std::unique_ptr<TSettingsStore> store;
  TFileList list(lv, state, reader, store);
  list.TagStep = ReadAddedFileTags;
  list.ReadFile = ReadAddedFile;
  list.Threads = TParallelReading::DefaultThreads();

  using Clock = std::chrono::steady_clock;
  auto lastTick = Clock::now();
  double longestGapMs = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
    lastTick = now;
  });

  const auto start = Clock::now();
  lastTick = start;
  tick.start();
  list.AddFolder([&] { return std::string(argv[1]); });
  while (list.Adding()) app.processEvents(QEventLoop::WaitForMoreEvents);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const int rows = lv.topLevelItemCount();
  std::printf("rows %d refused_boxes %zu total_ms %.1f ms_per_file %.3f longest_event_gap_ms %.1f\n", rows,
              boxes.boxes.size(), ms, rows ? ms / rows : 0.0, longestGapMs);
  return rows > 0 ? 0 : 1;
}
