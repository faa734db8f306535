#include "server/settings_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "window/zoom_ladder.h"

namespace kestrow {

namespace {

using json = nlohmann::json;

// Receives the parser's events for the settings file and keeps "url" and
// "zoom" of the top-level object. Returning false stops the parse, and the
// whole file then counts as unusable.
class StoredReader {
 public:
  bool null() { return accept(Kind::null); }
  bool boolean(bool) { return accept(Kind::other); }
  bool number_integer(json::number_integer_t value) { return number(static_cast<double>(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return number(static_cast<double>(value)); }
  bool number_float(json::number_float_t value, const json::string_t&) { return number(value); }
  bool binary(json::binary_t&) { return false; }

  bool string(json::string_t& value) {
    if (!accept(Kind::string)) return false;
    if (in_top_object() && member_ == Member::url) stored_.url = std::move(value);
    return true;
  }

  bool start_object(std::size_t) {
    if (!levels_.empty() && !accept(Kind::other)) return false;
    levels_.push_back(Level{true, {}});
    return true;
  }

  bool key(json::string_t& name) {
    if (!levels_.back().keys.insert(name).second) return false;
    if (in_top_object()) {
      member_ = name == "url" ? Member::url : name == "zoom" ? Member::zoom : Member::other;
    }
    return true;
  }

  bool end_object() {
    levels_.pop_back();
    return true;
  }

  bool start_array(std::size_t) {
    if (!accept(Kind::other)) return false;
    levels_.push_back(Level{false, {}});
    return true;
  }

  bool end_array() {
    levels_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  Stored take() { return std::move(stored_); }

 private:
  enum class Kind { null, string, number, other };
  enum class Member { url, zoom, other };

  struct Level {
    bool is_object;
    std::set<std::string, std::less<>> keys;  // objects only
  };

  bool in_top_object() const { return levels_.size() == 1; }

  bool number(double value) {
    if (!accept(Kind::number)) return false;
    if (in_top_object() && member_ == Member::zoom) stored_.zoom = value;
    return true;
  }

  // Whether a value of this kind may stand where the parser found it: the
  // text itself must be an object, "url" a string or null, "zoom" a number
  // or null; anything goes inside other members.
  bool accept(Kind kind) const {
    if (levels_.empty()) return false;
    if (!in_top_object()) return true;
    switch (member_) {
      case Member::url:
        return kind == Kind::null || kind == Kind::string;
      case Member::zoom:
        return kind == Kind::null || kind == Kind::number;
      case Member::other:
        return true;
    }
    return false;
  }

  std::vector<Level> levels_;
  Member member_ = Member::other;
  Stored stored_;
};

std::string zoom_text(double zoom) {
  if (!std::isfinite(zoom)) return "null";
  // Plain decimals for every magnitude a zoom factor could have; exponent
  // notation only where plain digits would run long.
  const double magnitude = std::abs(zoom);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16);
  std::array<char, 64> buffer{};
  const auto end = plain ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), zoom,
                                         std::chars_format::fixed)
                         : std::to_chars(buffer.data(), buffer.data() + buffer.size(), zoom);
  std::string text(buffer.data(), end.ptr);
  // A whole number keeps ".0" so that the file says it holds a factor, not a count.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

Stored parse_stored(std::string_view bytes) {
  // The JSON parser would skip a byte order mark, but it is not JSON text,
  // and the file is read strictly.
  if (bytes.starts_with("\xEF\xBB\xBF")) return {};
  // The parser takes a NUL byte for the end of the input, which would let
  // anything after it through; JSON text has no raw NUL anywhere.
  if (bytes.find('\0') != std::string_view::npos) return {};
  // The parser checks that strings are valid UTF-8 and, outside strings,
  // accepts nothing but ASCII; strict parsing refuses trailing text.
  StoredReader reader;
  if (!json::sax_parse(bytes.begin(), bytes.end(), &reader, json::input_format_t::json, true))
    return {};
  return reader.take();
}

Stored read_stored(const std::filesystem::path& data_dir) {
  const auto bytes = read_whole_file(data_dir / settings_file_name);
  if (!bytes) return {};
  return parse_stored(*bytes);
}

std::string serialize_stored(const Stored& stored) {
  std::string text = "{\n  \"url\": ";
  // Replacing invalid UTF-8 keeps the writer total; the program only ever
  // saves ASCII addresses.
  text +=
      stored.url ? json(*stored.url).dump(-1, ' ', false, json::error_handler_t::replace) : "null";
  if (stored.zoom) {
    text += ",\n  \"zoom\": ";
    text += zoom_text(*stored.zoom);
  }
  text += "\n}";
  return text;
}

tl::expected<void, std::string> write_stored(const std::filesystem::path& data_dir,
                                             const Stored& stored) {
  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  if (error) return tl::unexpected(error.message());
  return replace_file(data_dir, settings_file_name, serialize_stored(stored));
}

double initial_zoom(const Stored& stored) {
  return stored.zoom && is_zoom_level(*stored.zoom) ? *stored.zoom : 1.0;
}

double initial_zoom(const std::filesystem::path& data_dir) {
  return initial_zoom(read_stored(data_dir));
}

}  // namespace kestrow
