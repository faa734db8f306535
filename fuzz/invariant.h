#pragma once

// What every fuzz target uses to report a broken invariant: the message and
// the detail on stderr, then abort, so that libFuzzer keeps the input as a
// finding just as it keeps one that crashes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kestrow::fuzz {

[[noreturn]] inline void broken(std::string_view what, std::string_view detail = {}) {
  // Written byte for byte: the detail may hold any byte, NUL included.
  std::fputs("invariant broken: ", stderr);
  std::fwrite(what.data(), 1, what.size(), stderr);
  std::fputs("\n  ", stderr);
  std::fwrite(detail.data(), 1, detail.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

inline void require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) broken(what, detail);
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kestrow::fuzz
