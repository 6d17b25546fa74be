// The file list: rows of `lv` with their tag records in FileInfos, kept in
// step through every add, drop, removal and clear.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/runs/added_file.h"
#include "core/runs/file_properties.h"
#include "core/runs/folder_listing.h"
#include "core/runs/main_state.h"

class IAudioFile2;
class QTimer;
class QTreeWidget;
class TParallelReading;
class QTreeWidgetItem;
class TSettingsStore;

class TFileList {
 public:
  // The store may be empty (before start-up); the VOX read rate then is the key's default.
  TFileList(QTreeWidget& lv, TMainState& state, IAudioFile2& reader, const std::unique_ptr<TSettingsStore>& store);
  ~TFileList();

  // Adds the files chosen in the file-open dialog.
  void AddFiles();
  // Adds the audio files of the folder that `chooseFolder` returns (empty:
  // nothing), with `recursive` those of all its subfolders too.
  void AddFolder(const std::function<std::string()>& chooseFolder, bool recursive = false);
  // Adds files and folders dropped on the list.
  void AddDropped(const QStringList& paths);
  void RemoveSelected();
  void ClearList();
  // Sizes the columns so that every text a cell can show fits; run once the
  // list has its font and size.
  void FitColumns();
  void FitTitleColumn();
  // The rate VOX sources are read at (the list's, the preview's).
  int32_t VoxReadRate() const;
  // The row's source folder below the folder it was added with ("" for a
  // file added on its own).
  std::string RowSubfolder(int row) const;
  static std::string SubfolderOf(const QTreeWidgetItem* item);

  // Adding runs in the background: the files are read on worker threads,
  // their rows appear in order as they are ready, and the window answers
  // all the while. True from an add until its last row is listed.
  bool Adding() const { return state_.Adding; }
  // Ends the adding: the files being read are finished and listed, no
  // further one is read; the rows already listed stay.
  void StopAdding();
  // Waits (handling events) until the adding has ended.
  void WaitUntilAdded();

  // Reads the tags of a just-added file into its record and may replace the
  // row's caption; it runs before the property step. Returning false
  // refuses the file like an unsupported one.
  std::function<bool(const std::string& path, std::string& caption, AudioFileinfo& record)> TagStep;
  // Reads one file (tag step and property step) on a worker thread; the
  // list reads on `Threads` threads at once. Unset: TagStep and the list's
  // own reader, on one worker.
  std::function<TAddedFile(const std::string& path, int32_t voxRate)> ReadFile;
  int Threads = 1;
  // How far the adding is, 0..10000, and its end.
  std::function<void(int32_t value)> ShowAddProgress;
  std::function<void()> EndAddProgress;

 private:
  // One add: its files and the lines its report starts with.
  struct Add {
    std::vector<ListedPath> files;
    std::vector<std::string> report;
  };
  bool RefusedWhileBusy() const;
  void AppendFolder(const std::string& folder, bool recursive, Add& add);
  void AddPaths(std::vector<std::string> paths);
  void AddPaths(Add add);
  void StartNextAdd();
  void TakeReadFiles();
  void ListFile(const TAddedFile& file);
  void FinishAdd();
  TAddedFile ReadWithOwnReader(const std::string& path, int32_t voxRate);
  void DropRow(int row);
  bool NeedsVerticalScrollBar() const;

  QTreeWidget& lv_;
  TMainState& state_;
  IAudioFile2& reader_;
  const std::unique_ptr<TSettingsStore>& store_;
  // The adds waiting for the one being read, each with its own report.
  std::deque<Add> waiting_;
  // The subfolder of each file of the add being read, and how many of its
  // files have been taken.
  std::vector<std::string> subfolders_;
  std::size_t listed_ = 0;
  std::unique_ptr<TParallelReading> reading_;
  std::vector<std::string> unsupported_;  // lines of this add's report
  std::unique_ptr<QTimer> poll_;
};
