/*
 * Checks that guarded passes a callback's answer through, and that an exception becomes one line
 * on standard error plus a fallback. The fallback is tried as a plain value, as a callable that
 * yields the answer, as a callable that only acts, and left out altogether. Standard error is
 * captured around the calls, and each capture is read before the next begins, because GoogleTest
 * allows one at a time.
 */
#include "platform/c_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrow::platform {
namespace {

// What a callback answered and what it wrote to standard error.
struct Seen {
  int answer;
  std::string line;
};

Seen run_guarded(const std::function<int()>& work) {
  testing::internal::CaptureStderr();
  // The fallback -1 differs from the 7 of the succeeding case, so the answer shows which path ran.
  const int answer = guarded("a test callback failed", -1, [&] { return work(); });
  return {answer, testing::internal::GetCapturedStderr()};
}

TEST(Guarded, AFailureIsOneLineAndTheRefusal) {
  struct Case {
    const char* name;
    std::function<int()> work;
    Seen seen;
  };
  // A thrown int carries no message, so its expected line ends after the description, without a
  // second colon.
  const std::vector<Case> cases = {
      {"answers", [] { return 7; }, {7, ""}},
      {"a standard exception",
       []() -> int { throw std::runtime_error("the disk is full"); },
       {-1, "kestrow: a test callback failed: the disk is full\n"}},
      {"anything else thrown",
       []() -> int { throw 42; },
       {-1, "kestrow: a test callback failed\n"}},
  };
  for (const Case& c : cases) {
    const Seen seen = run_guarded(c.work);
    EXPECT_EQ(seen.answer, c.seen.answer) << c.name;
    EXPECT_EQ(seen.line, c.seen.line) << c.name;
  }
}

TEST(Guarded, ARefusalThatActsRunsOnlyOnFailure) {
  int refusals = 0;
  auto refuse = [&refusals]() noexcept {
    ++refusals;
    return false;
  };
  // One capture spans both calls, so the exact match below also shows that the succeeding call
  // wrote nothing.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(guarded("deciding failed", refuse, [] { return true; }));
  EXPECT_EQ(refusals, 0);
  EXPECT_FALSE(guarded("deciding failed", refuse, []() -> bool { throw std::logic_error("no"); }));
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrow: deciding failed: no\n");

  // A callback that answers nothing may still act on failure, as a scheme
  // request is finished with an error.
  bool finished = false;
  testing::internal::CaptureStderr();
  guarded(
      "serving failed", [&finished]() noexcept { finished = true; },
      [] { throw std::runtime_error("gone"); });
  EXPECT_TRUE(finished);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrow: serving failed: gone\n");
}

TEST(Guarded, WorkWithoutAnAnswerIsContained) {
  int calls = 0;
  testing::internal::CaptureStderr();
  guarded("a timed task failed", [&calls] { ++calls; });
  guarded("a timed task failed", [&calls] {
    ++calls;
    throw std::runtime_error("late");
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrow: a timed task failed: late\n");
}

}  // namespace
}  // namespace kestrow::platform
