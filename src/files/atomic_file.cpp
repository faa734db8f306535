/*
 * Reads whole files and replaces them through a temporary file in the same folder. A replacement
 * runs in a fixed order: create, write, flush, close, rename, flush the folder. Each step starts
 * only if the one before it succeeded, and a failure up to the rename removes the temporary file.
 */
#include "files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "files/file_descriptor.h"

namespace kestrow {

namespace {

tl::unexpected<std::string> os_error(int code) {
  return tl::unexpected(std::system_category().message(code));
}

// Creates a file of a fresh name in the folder, open for writing, with
// permissions 0666 before the umask like any file the program creates.
tl::expected<std::pair<FileDescriptor, std::string>, std::string> create_temporary(
    int folder, std::string_view final_name) {
  // Shared by all threads, so two saves in one process get different names: process 4321 saving
  // "state" tries ".state.4321-0", then ".state.4321-1".
  static std::atomic<std::uint64_t> counter{0};
  for (;;) {
    std::string name = "." + std::string(final_name) + "." + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    // O_EXCL makes an existing name fail with EEXIST instead of opening, and later truncating or
    // mixing with, another file's content.
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.is_open()) return std::pair{std::move(file), std::move(name)};
    // A name left behind by an earlier process with the same id: take the next one.
    if (errno != EEXIST) return os_error(errno);
  }
}

// Takes the descriptor by value, so it is closed on every return, before the caller renames or
// unlinks the file.
tl::expected<void, std::string> write_all_and_sync(FileDescriptor file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(file.get(), bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // A write may take fewer bytes than asked: after 4096 of 10000, the loop goes on with the
    // remaining 5904.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  if (::fsync(file.get()) != 0) return os_error(errno);
  if (!file.close()) return os_error(errno);
  return {};
}

}  // namespace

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
    // Zero means end of file, so an empty file gives an empty string, not nothing.
    if (count == 0) return bytes;
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

tl::expected<void, std::string> replace_file(const std::filesystem::path& folder_path,
                                             std::string_view name, std::string_view bytes) {
  FileDescriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return os_error(errno);
  auto temporary = create_temporary(folder.get(), name);
  if (!temporary) return tl::unexpected(temporary.error());
  auto& [file, temporary_name] = *temporary;
  auto written = write_all_and_sync(std::move(file), bytes);
  if (written && ::renameat(folder.get(), temporary_name.c_str(), folder.get(),
                            std::string(name).c_str()) != 0) {
    // The message is taken before the unlink below, which could overwrite errno.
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

}  // namespace kestrow
