#include "platform/worker_threads.h"

#include "platform/c_boundary.h"

namespace kestrow::platform {

bool WorkerThreads::start(std::function<void(std::stop_token)> work) {
  std::lock_guard guard(lock_);
  if (stopping_.stop_requested()) return false;
  // Threads that are done are joined here, at once, so they don't pile up
  // through a long run.
  for (auto worker = workers_.begin(); worker != workers_.end();) {
    if (!worker->finished->load()) {
      ++worker;
      continue;
    }
    worker->thread.join();
    worker = workers_.erase(worker);
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // A thread's work that fails ends only that work, with a line; an
  // exception leaving the thread would end the program.
  std::thread thread([work = std::move(work), token = stopping_.get_token(), finished] {
    guarded("a worker thread's work", [&] { work(token); });
    finished->store(true);
  });
  workers_.push_back(Worker{std::move(thread), std::move(finished)});
  return true;
}

void WorkerThreads::stop() {
  std::list<Worker> workers;
  {
    std::lock_guard guard(lock_);
    stopping_.request_stop();
    workers.swap(workers_);
  }
  for (Worker& worker : workers)
    if (worker.thread.joinable()) worker.thread.join();
}

bool sleep_unless_stopped(std::chrono::milliseconds delay, std::stop_token stop) {
  std::mutex lock;
  std::condition_variable_any never;
  std::unique_lock guard(lock);
  return !never.wait_for(guard, stop, delay, [] { return false; }) && !stop.stop_requested();
}

}  // namespace kestrow::platform
