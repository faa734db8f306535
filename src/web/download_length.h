#pragma once

// Whether a download the engine calls finished holds all of the response.
// The engine takes a response whose connection ends cleanly before the
// length the server announced for a whole one, so a server that goes away
// half-way would leave a truncated file under the real name.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrow {

// The response's headers as the download got them (absent when not sent).
struct DownloadResponse {
  std::optional<std::string_view> content_length;
  std::optional<std::string_view> content_encoding;
};

// Whether `written` bytes are the whole of `response`: at least the length
// its Content-Length announced. A response without a readable length says
// nothing, and neither does one with a content coding, whose announced length
// is that of the coded bytes, not of the file the engine decodes them into.
bool download_is_whole(const DownloadResponse& response, std::uint64_t written);

}  // namespace kestrow
