#pragma once

// A piece of work the main loop runs once after a delay, unless it is
// cancelled first. It is cancelled when the Timeout goes, so the work may
// use whatever owns the Timeout.

#include <chrono>
#include <functional>

namespace kestrow::platform {

class Timeout {
 public:
  Timeout() = default;
  ~Timeout() { cancel(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;

  // Runs `work` on the main thread after `delay`, in place of any work still
  // waiting. Main thread only.
  void start(std::chrono::milliseconds delay, std::function<void()> work);
  void cancel();
  bool pending() const { return source_ != 0; }

 private:
  static int fire(void* data) noexcept;

  unsigned source_ = 0;
  std::function<void()> work_;
};

}  // namespace kestrow::platform
