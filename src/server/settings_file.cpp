#include "server/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "menu/zoom_ladder.h"

namespace kestrow {

namespace {

using json = nlohmann::json;

// Owns a file descriptor and closes it when it goes away.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }

  // Closes now and reports whether close succeeded: on network file systems
  // close is where a failed write may first show.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

tl::unexpected<std::string> os_error(int code) {
  return tl::unexpected(std::system_category().message(code));
}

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

// The whole content of a file, or nothing when it cannot be read to the end.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.is_open()) return std::nullopt;
  std::string bytes;
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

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

// Creates a file of a fresh name in the folder, open for writing, with
// permissions 0666 before the umask like any file the program creates.
tl::expected<std::pair<FileDescriptor, std::string>, std::string> create_temporary(int folder) {
  static std::atomic<std::uint64_t> counter{0};
  for (;;) {
    std::string name = "." + std::string(settings_file_name) + "." + std::to_string(::getpid()) +
                       "-" + std::to_string(counter.fetch_add(1));
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.is_open()) return std::pair{std::move(file), std::move(name)};
    // A name left behind by an earlier process with the same id: take the next one.
    if (errno != EEXIST) return os_error(errno);
  }
}

tl::expected<void, std::string> write_all_and_sync(FileDescriptor file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(file.get(), bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  if (::fsync(file.get()) != 0) return os_error(errno);
  if (!file.close()) return os_error(errno);
  return {};
}

// Puts the bytes in the folder under the name so that the name holds either
// the old content or the whole new content, even after a crash, a full disk
// or a power cut part-way: the bytes go to a file of their own that is
// flushed to the disk before a rename puts it in place.
tl::expected<void, std::string> replace_file(const std::filesystem::path& folder_path,
                                             std::string_view name, std::string_view bytes) {
  FileDescriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return os_error(errno);
  auto temporary = create_temporary(folder.get());
  if (!temporary) return tl::unexpected(temporary.error());
  auto& [file, temporary_name] = *temporary;
  auto written = write_all_and_sync(std::move(file), bytes);
  if (written && ::renameat(folder.get(), temporary_name.c_str(), folder.get(),
                            std::string(name).c_str()) != 0) {
    written = os_error(errno);
  }
  if (!written) {
    ::unlinkat(folder.get(), temporary_name.c_str(), 0);
    return written;
  }
  // The rename itself reaches the disk only with the folder.
  if (::fsync(folder.get()) != 0) return os_error(errno);
  return {};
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
