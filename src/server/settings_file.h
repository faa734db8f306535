#pragma once

// The settings file, server.json in the data directory: the server the user
// chose and the zoom factor of the main window.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

// What the settings file holds. An absent field means nothing was saved.
struct Stored {
  std::optional<std::string> url;  // bare form of the chosen server address
  std::optional<double> zoom;      // zoom factor of the main window

  friend bool operator==(const Stored&, const Stored&) = default;
};

inline constexpr std::string_view settings_file_name = "server.json";

// Reads the settings file in the data directory. A missing, unreadable or
// damaged file gives the empty record: the file is read whole or not at all.
// Never creates the directory.
Stored read_stored(const std::filesystem::path& data_dir);

// The record from the bytes of a settings file, or the empty record when the
// bytes are not exactly one JSON object with valid "url" and "zoom" members
// (a repeated key, a wrong type, invalid UTF-8 or trailing text).
Stored parse_stored(std::string_view bytes);

// The bytes of the settings file for the record.
std::string serialize_stored(const Stored& stored);

// Writes the whole record to the settings file, creating the data directory
// when missing. The new file replaces the old one in a single rename, so a
// failure part-way leaves the old file as it was. The error is the operating
// system's message text.
tl::expected<void, std::string> write_stored(const std::filesystem::path& data_dir,
                                             const Stored& stored);

// The zoom factor the main window starts with: the saved factor when it is
// one of the zoom levels, otherwise 1.0.
double initial_zoom(const Stored& stored);
double initial_zoom(const std::filesystem::path& data_dir);

}  // namespace kestrow
