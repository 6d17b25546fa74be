/*
 * Shows the progress of a scheduled set of jobs on standard error, acting as the scheduler's
 * observer. Every callback takes mutex_, so jobs on several threads can report at once. On a
 * terminal each printed line first erases the drawn block of running and total lines, writes above
 * it and draws the block again; drawnLines_ records how many rows the next erase must clear.
 * Counters grow with each finished job and feed the total line and the closing summary.
 */
#include "cli/progress_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/runs/list_text.h"
#include "cli/messages.h"
#include "cli/text_table.h"

namespace cli {

namespace {

constexpr int BarCells = 30;
constexpr int DefaultColumns = 80;

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return DefaultColumns;
}

std::string Clock(double seconds) {
  return FormatDuration(static_cast<int32_t>(std::min(seconds, 3.6e8) * 1000));
}

// Progress is in hundredths of a percent: 5000 fills 15 of the 30 cells, and 10000 fills all of
// them.
std::string Bar(int32_t progress) {
  const int filled = static_cast<int>(static_cast<int64_t>(progress) * BarCells / 10000);
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(BarCells - filled), '-') + "]";
}

// Whole percent, right-aligned in four characters: 4567 gives " 45%", and 10000 gives "100%".
std::string Percent(int32_t progress) {
  std::string p = std::to_string(progress / 100) + "%";
  return std::string(4 - std::min<std::size_t>(p.size(), 4), ' ') + p;
}

}  // namespace

// files is kept by reference, so the caller's list must outlive the view; start_ is the zero of
// every elapsed time shown.
ProgressView::ProgressView(const std::vector<ListedFile>& files, bool terminal,
                           std::function<int32_t(std::size_t)> progressOf)
    : files_(files), terminal_(terminal), progressOf_(std::move(progressOf)), start_(std::chrono::steady_clock::now()) {}

void ProgressView::JobStarted(std::size_t job) {
  std::lock_guard lock(mutex_);
  running_.push_back(job);
}

void ProgressView::JobMessage(std::size_t, const messages::Message& message) {
  const std::string text = UserText(message);
  std::lock_guard lock(mutex_);
  // A text already shown, from any job, is dropped. The translation runs before the lock, so the
  // lock is held only for printing.
  if (!printed_.insert(text).second) return;
  EraseLocked();
  WriteLocked("tonvara-cli: " + text + "\n");
  DrawLocked();
}

void ProgressView::JobFinished(std::size_t job, const JobResult& result) {
  std::lock_guard lock(mutex_);
  running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
  ++finished_;
  std::string word;
  switch (result.outcome) {
    case JobOutcome::Done:
      ++done_;
      word = Tr("完成", "done");
      if (result.clipped > 0)
        word += Tr(" (已削波 " + std::to_string(result.clipped) + " 个采样)",
                   " (" + std::to_string(result.clipped) + " samples clipped)");
      break;
    case JobOutcome::Failed:
      ++failed_;
      word = Tr("失败", "failed");
      break;
    case JobOutcome::Stopped:
      ++stopped_;
      word = Tr("已停止", "stopped");
      break;
    case JobOutcome::Skipped:
      ++skipped_;
      word = Tr("已跳过", "skipped");
      break;
  }
  if (terminal_) {
    // Only what went wrong (a failure, or clipped samples) stays on the
    // screen; the total line counts the rest.
    if (result.outcome == JobOutcome::Skipped) return;
    if (result.outcome == JobOutcome::Done && result.clipped == 0) return;
    EraseLocked();
    WriteLocked(word + ": " + files_[job].path + "\n");
    DrawLocked();
    return;
  }
  // Plain output counts finished files in completion order, e.g. "[3/10] done: in.wav -> out.mp3";
  // skipped files show their output path too.
  std::string line = "[" + std::to_string(finished_) + "/" + std::to_string(files_.size()) + "] " + word + ": " +
                     files_[job].path;
  if (result.outcome == JobOutcome::Done || result.outcome == JobOutcome::Skipped) line += " -> " + result.output;
  WriteLocked(line + "\n");
}

void ProgressView::Refresh() {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  EraseLocked();
  DrawLocked();
}

void ProgressView::Finish(int refused) {
  std::lock_guard lock(mutex_);
  EraseLocked();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line = Tr(std::to_string(files_.size()) + " 个文件: " + std::to_string(done_) + " 完成",
                        std::to_string(files_.size()) + (files_.size() == 1 ? " file: " : " files: ") +
                            std::to_string(done_) + " done");
  if (failed_ > 0) line += Tr(", " + std::to_string(failed_) + " 失败", ", " + std::to_string(failed_) + " failed");
  if (skipped_ > 0) line += Tr(", " + std::to_string(skipped_) + " 已跳过", ", " + std::to_string(skipped_) + " skipped");
  // Everything neither done, failed nor skipped is reported as stopped, including files that never
  // finished: 10 files with 6 done, 1 failed and 3 unfinished give "3 stopped".
  const int notDone = static_cast<int>(files_.size()) - done_ - failed_ - skipped_;
  if (stopped_ > 0 || finished_ < static_cast<int>(files_.size()))
    line += Tr(", " + std::to_string(notDone) + " 已停止", ", " + std::to_string(notDone) + " stopped");
  if (refused > 0)
    line += Tr(", " + std::to_string(refused) + " 个不被支持或不存在", ", " + std::to_string(refused) + " not supported or missing");
  line += Tr(", 用时 ", ", time ") + Clock(seconds) + "\n";
  WriteLocked(line);
}

std::string ProgressView::RunningLine(std::size_t job, int columns) const {
  const int32_t progress = std::clamp(progressOf_(job), 0, 10000);
  const std::string tail = "  " + Bar(progress) + " " + Percent(progress);
  // The name gets whatever the tail leaves of the width less one column, but never fewer than 8
  // cells. It is padded with spaces so the bars line up.
  const int nameCells = std::max(8, columns - 1 - DisplayWidth(tail));
  std::string name = FitWidth(files_[job].path, nameCells);
  name.append(static_cast<std::size_t>(std::max(0, nameCells - DisplayWidth(name))), ' ');
  return name + tail;
}

std::string ProgressView::TotalLine() const {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  double work = finished_;
  // Each running file adds its fraction to the whole finished ones. Example: with 4 files, 1
  // finished and one at 5000, work is 1.5 and the fraction is 0.375; after 30 s the estimate left
  // is 30 × 0.625 / 0.375 = 50 s.
  for (std::size_t job : running_) work += std::clamp(progressOf_(job), 0, 10000) / 10000.0;
  const double fraction = files_.empty() ? 1 : work / static_cast<double>(files_.size());
  // Until more than half a percent is done, dashes stand in for the estimate, which also keeps the
  // division away from zero.
  const std::string left = fraction > 0.005 ? Clock(elapsed * (1 - fraction) / fraction) : "--:--:--";
  return Tr("已完成 ", "Done ") + std::to_string(finished_) + "/" + std::to_string(files_.size()) +
         Tr(" 个文件  用时 ", " files  elapsed ") + Clock(elapsed) + Tr("  剩余约 ", "  left about ") + left;
}

// The cursor stays at the start of the line below the drawn block.
void ProgressView::EraseLocked() {
  if (!terminal_ || drawnLines_ == 0) return;
  // Moves the cursor up over the drawn rows and clears from there to the end of the screen.
  WriteLocked("\x1b[" + std::to_string(drawnLines_) + "A\x1b[J");
  drawnLines_ = 0;
}

void ProgressView::DrawLocked() {
  if (!terminal_) return;
  const int columns = TerminalColumns();
  std::string text;
  for (std::size_t job : running_) text += RunningLine(job, columns) + "\n";
  text += FitWidth(TotalLine(), columns - 1) + "\n";
  // The row count assumes each line fits one terminal row, which the width fitting above keeps
  // true; a wrapped line would leave rows behind on the next erase.
  drawnLines_ = static_cast<int>(running_.size()) + 1;
  WriteLocked(text);
}

void ProgressView::WriteLocked(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace cli
