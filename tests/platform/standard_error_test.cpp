// The program's lines on standard error, read back through a pipe put in its
// place.

#include "platform/standard_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

namespace kestrow::platform {
namespace {

// What `say` wrote on standard error.
template <typename Say>
std::string written_by(Say say) {
  std::array<int, 2> pipe_ends{};
  EXPECT_EQ(::pipe(pipe_ends.data()), 0);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipe_ends[1], STDERR_FILENO);
  say();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(pipe_ends[1]);
  std::string text;
  std::array<char, 256> chunk{};
  for (ssize_t got; (got = ::read(pipe_ends[0], chunk.data(), chunk.size())) > 0;)
    text.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  return text;
}

TEST(StandardError, EachLineStartsWithTheProgramsNameAndEndsOnce) {
  EXPECT_EQ(written_by([] {
              tell({"couldn't save the window state: ", "disk full"});
            }),
            "kestrow: couldn't save the window state: disk full\n");
  EXPECT_EQ(written_by([] { tell("not opening a tel: link"); }),
            "kestrow: not opening a tel: link\n");
  EXPECT_EQ(written_by([] { tell("a line that brings its own end\n"); }),
            "kestrow: a line that brings its own end\n");
}

}  // namespace
}  // namespace kestrow::platform
