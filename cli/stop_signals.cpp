#include "cli/stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace cli {

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  done_ = true;
  // Wakes the watcher at once with a signal of the set sent to it alone;
  // it sees `done_` and ends without calling `stop`.
  pthread_kill(watcher_.native_handle(), SIGINT);
  watcher_.join();
  // A signal that came after the run was over is dropped, not delivered.
  timespec none{0, 0};
  while (sigtimedwait(&signals_, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::Watch() {
  while (!done_) {
    if (sigwaitinfo(&signals_, nullptr) > 0 && !done_) stop_();
  }
}

}  // namespace cli
