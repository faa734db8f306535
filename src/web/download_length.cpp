/*
 * Judges whether a finished download is complete by comparing the bytes written with the announced
 * length. Wherever the headers give no usable length, the answer is that it is whole.
 */
#include "web/download_length.h"

#include <charconv>

namespace kestrow {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> announced_length(std::string_view header) {
  header = trim(header);
  if (header.empty()) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(header.data(), header.data() + header.size(), length);
  // The digits must fill the header: "12, 12" stops early and an overflowing number sets an error,
  // so both count as unreadable.
  if (error != std::errc() || end != header.data() + header.size()) return std::nullopt;
  return length;
}

bool is_identity(std::string_view coding) {
  coding = trim(coding);
  if (coding.empty()) return true;
  constexpr std::string_view identity = "identity";
  if (coding.size() != identity.size()) return false;
  // Setting bit 0x20 lowers ASCII capitals, so "Identity" matches too.
  for (std::size_t i = 0; i < identity.size(); ++i)
    if ((coding[i] | 0x20) != identity[i]) return false;
  return true;
}

}  // namespace

bool download_is_whole(const DownloadResponse& response, std::uint64_t written) {
  if (!response.content_length) return true;
  if (response.content_encoding && !is_identity(*response.content_encoding)) return true;
  std::optional<std::uint64_t> length = announced_length(*response.content_length);
  // With 1000 announced, 999 written is incomplete.
  return !length || written >= *length;
}

}  // namespace kestrow
