#pragma once

// The program's worker threads (update checks and their downloads, the
// periodic check), owned so that none outlives what it uses: when the
// program ends, every one is asked to stop and waited for before the state
// it reaches goes. Work that waits (a request, a dialog's answer, a sleep)
// waits on the stop token too, so stopping takes a second at most.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace kestrow::platform {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads() { stop(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a thread of its own; false (and nothing runs) once the
  // threads are stopping.
  bool start(std::function<void(std::stop_token)> work);
  // Asks every thread to stop and waits for them all. Not from a worker.
  void stop();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  std::mutex lock_;
  std::stop_source stopping_;
  std::list<Worker> workers_;  // guarded by lock_
};

// Waits for `delay` to pass; false when asked to stop first.
bool sleep_unless_stopped(std::chrono::milliseconds delay, std::stop_token stop);

// One value handed from one thread to another, waited for unless the waiter
// is asked to stop.
template <typename Value>
class Handover {
 public:
  void give(Value value) {
    {
      std::lock_guard guard(lock_);
      if (!value_) value_ = std::move(value);
    }
    given_.notify_all();
  }
  // The value, or nothing when `stop` came first.
  std::optional<Value> take(std::stop_token stop) {
    std::unique_lock guard(lock_);
    given_.wait(guard, stop, [this] { return value_.has_value(); });
    return std::exchange(value_, std::nullopt);
  }

 private:
  std::mutex lock_;
  std::condition_variable_any given_;
  std::optional<Value> value_;
};

}  // namespace kestrow::platform
