// Reads a list of files on worker threads and hands the results out in the
// list's order as soon as each one and all before it are ready.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/runs/added_file.h"

class TParallelReading {
 public:
  using ReadFunction = std::function<TAddedFile(const std::string& path)>;

  // Starts `threads` workers (at least one) on `paths` at once.
  TParallelReading(std::vector<std::string> paths, ReadFunction read, int threads);
  // Stops and waits for the workers.
  ~TParallelReading();
  TParallelReading(const TParallelReading&) = delete;
  TParallelReading& operator=(const TParallelReading&) = delete;

  // The results that are ready in order and were not taken before.
  std::vector<TAddedFile> TakeReady();
  // Blocks until every file that will be read is read.
  void Wait();
  // Workers start no further file; the files being read are finished.
  void Stop();
  // True once every file was read (or Stop ended the reading) and taken.
  bool Done() const;
  std::size_t Total() const { return paths_.size(); }
  std::size_t Taken() const { return taken_; }

  // The worker threads to use on this machine.
  static int DefaultThreads();

 private:
  void Work();

  std::vector<std::string> paths_;
  ReadFunction read_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::optional<TAddedFile>> results_;
  std::size_t taken_ = 0;     // results handed out, all of them in order
  std::size_t claimed_ = 0;   // files a worker started: the last result to wait for
  std::size_t running_ = 0;   // workers still reading
  std::vector<std::thread> workers_;
};
