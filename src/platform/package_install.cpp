#include "platform/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_descriptor.h"
#include "platform/package_unpack.h"
#include "update/application_folder.h"

namespace kestrow::platform {

namespace {

// Removes the folder it holds when it goes away, unless released.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

tl::unexpected<UpdateError> system_failure(std::string_view what) {
  return tl::unexpected(file_system_error(errno, what));
}

// Writes everything under `folder` to the disk: a power cut after the swap
// must not leave the new program's files empty.
tl::expected<void, UpdateError> flush_to_disk(const std::filesystem::path& folder) {
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.get() < 0 || ::syncfs(handle.get()) != 0)
    return system_failure("writing " + folder.string() + " to the disk");
  return {};
}

// The folder's record, when it is a plain file of a sensible size; it is read
// without following a link, which could name any file.
std::optional<std::string> read_record(const std::filesystem::path& folder) {
  constexpr std::size_t record_limit = 64 * 1024;
  const std::filesystem::path path = folder / folder_record_name;
  FileDescriptor handle(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (handle.get() < 0 || ::fstat(handle.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) > record_limit)
    return std::nullopt;
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = ::read(handle.get(), text.data() + length, text.size() - length);
    if (got <= 0) return std::nullopt;
    length += static_cast<std::size_t>(got);
  }
  return text;
}

// Whether `folder` is one an install of the program made, by its record.
tl::expected<void, std::string> check_own_folder(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    entries.push_back(entry.path().filename().string());
  if (error) return tl::unexpected("can't be read: " + error.message());
  return check_own_application_folder(entries, read_record(folder));
}

}  // namespace

tl::expected<CheckedFolder, UpdateError> replaceable_application_folder(
    const std::optional<std::filesystem::path>& executable) {
  const auto folder = executable ? application_folder_of(*executable) : std::nullopt;
  if (!folder)
    return tl::unexpected(location_error("the program does not run from a folder of its own (" +
                                         executable_in_folder() + " in it)"));
  // Which folder is looked at first, so that the one checked is the one
  // remembered.
  struct stat status {};
  if (::lstat(folder->c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return tl::unexpected(location_error(folder->string() + " is not a folder"));
  if (auto own = check_own_folder(*folder); !own)
    return tl::unexpected(location_error(folder->string() + " " + own.error()));
  return CheckedFolder{.path = *folder, .device = status.st_dev, .inode = status.st_ino};
}

tl::expected<void, UpdateError> install_package(const CheckedFolder& checked,
                                                std::span<const std::byte> package) {
  const std::filesystem::path& folder = checked.path;
  const std::filesystem::path parent = folder.parent_path();
  std::string pattern =
      (parent / (update_folder_prefix(folder.filename().string()) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return system_failure("making a folder beside " + folder.string());
  TemporaryFolder staging{std::filesystem::path(pattern)};

  struct stat installed {};
  struct stat unpacked {};
  if (::stat(folder.c_str(), &installed) != 0 || ::stat(staging.path().c_str(), &unpacked) != 0)
    return system_failure("looking at " + folder.string());
  if (installed.st_dev != unpacked.st_dev)
    return tl::unexpected(
        location_error(folder.string() + " is a file system of its own, so it cannot be swapped"));

  if (auto unpacked_package = unpack_package(package, staging.path()); !unpacked_package)
    return tl::unexpected(unpacked_package.error());
  // What goes in must be a folder the next update can replace in turn.
  if (auto own = check_own_folder(staging.path()); !own)
    return tl::unexpected(other_error("the package's folder " + own.error()));
  // The new folder is open to whoever could open the old one.
  if (::chmod(staging.path().c_str(), installed.st_mode & 07777) != 0)
    return system_failure("setting the permissions of " + staging.path().string());
  if (auto flushed = flush_to_disk(staging.path()); !flushed)
    return tl::unexpected(flushed.error());

  // The download took a while: whatever took the folder's name meanwhile (a
  // folder moved there, a link) is not the program's to take away.
  struct stat now {};
  if (::lstat(folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode) || now.st_dev != checked.device ||
      now.st_ino != checked.inode)
    return tl::unexpected(other_error(folder.string() +
                                      " is no longer the folder that was checked, so it is left "
                                      "as it is"));
  // One step: the folder's name holds the old program or the new one, never
  // neither. File systems that cannot exchange names refuse (EINVAL).
  if (::renameat2(AT_FDCWD, staging.path().c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) !=
      0) {
    if (errno == EINVAL || errno == ENOSYS)
      return tl::unexpected(location_error("the file system of " + folder.string() +
                                           " cannot swap two folders in one step"));
    return system_failure("swapping " + folder.string() + " for the new one");
  }
  // The swap lasts through a power cut once the folder that holds both does.
  FileDescriptor parent_handle(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent_handle.get() >= 0) ::fsync(parent_handle.get());
  // `staging` now holds the old program, and goes with it.
  return {};
}

void remove_update_leftovers(const std::filesystem::path& folder) {
  // Only a folder of the program's own has leftovers of its updates beside it.
  if (!check_own_folder(folder)) return;
  const std::string name = folder.filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path(), error)) {
    if (!is_update_leftover(name, entry.path().filename().string())) continue;
    std::error_code ignored;
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace kestrow::platform
