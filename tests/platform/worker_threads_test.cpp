// Worker threads: a work that fails ends only itself.

#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace kestrow::platform {
namespace {

TEST(WorkerThreads, AWorkThatFailsEndsItselfAndTheOthersRunOn) {
  WorkerThreads workers;
  std::atomic<bool> failed_ran = false;
  std::atomic<bool> next_ran = false;
  ASSERT_TRUE(workers.start([&](std::stop_token) {
    failed_ran = true;
    throw std::runtime_error("the update server's answer was cut off");
  }));
  ASSERT_TRUE(workers.start([&](std::stop_token) { next_ran = true; }));
  workers.stop();
  EXPECT_TRUE(failed_ran);
  EXPECT_TRUE(next_ran);
  // Stopped workers take no more work.
  EXPECT_FALSE(workers.start([](std::stop_token) {}));
}

}  // namespace
}  // namespace kestrow::platform
