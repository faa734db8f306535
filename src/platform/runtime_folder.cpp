#include "platform/runtime_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "files/file_descriptor.h"
#include "platform/environment.h"
#include "platform/gobject_ptr.h"

namespace kestrow::platform {

namespace {

constexpr const char* runtime_variable = "XDG_RUNTIME_DIR";
constexpr std::string_view private_folder_prefix = "kestrow-runtime-";
constexpr const char* private_folder_template = "kestrow-runtime-XXXXXX";
// The file in a private folder whose lock says a run holds the folder.
constexpr const char* holder_lock_name = "held";
// A folder with no lock yet may be a start that has only just made it.
constexpr auto lockless_grace = std::chrono::minutes(1);

// What the program's environment said before a private folder took its
// place, and that folder; set once, before any thread but the main one runs.
struct GivenRuntime {
  std::optional<std::string> value;
  std::filesystem::path private_folder;
  // Open for the run, with its lock; closed by an exec.
  int holder_lock = -1;
};
GivenRuntime& given_runtime() {
  static GivenRuntime given;
  return given;
}

bool usable_folder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid() && ::access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

PageSandboxFacts page_sandbox_facts() {
  PageSandboxFacts facts;
  facts.runtime_directory = environment_value(runtime_variable);
  facts.runtime_directory_usable = facts.runtime_directory && !facts.runtime_directory->empty() &&
                                   usable_folder(*facts.runtime_directory);
  return facts;
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

tl::expected<PrivateRuntimeFolder, std::string> use_private_runtime_folder() {
  GUniquePtr<gchar> folder(g_build_filename(g_get_tmp_dir(), private_folder_template, nullptr));
  // mkdtemp makes the folder with mode 0700, under a name nobody had.
  if (!g_mkdtemp(folder.get()))
    return tl::unexpected("couldn't make a private folder for the page sandbox in " +
                          std::string(g_get_tmp_dir()) + ": " +
                          std::system_category().message(errno));
  GivenRuntime& given = given_runtime();
  const std::filesystem::path lock = std::filesystem::path(folder.get()) / holder_lock_name;
  given.holder_lock =
      ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (given.holder_lock < 0 || ::flock(given.holder_lock, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    std::error_code ignored;
    std::filesystem::remove_all(folder.get(), ignored);
    return tl::unexpected("couldn't hold the page sandbox's private folder: " +
                          std::system_category().message(error));
  }
  given.value = environment_value(runtime_variable);
  given.private_folder = folder.get();
  g_setenv(runtime_variable, folder.get(), TRUE);
  // The engine asks GLib, which answers what it first found.
  if (std::string(g_get_user_runtime_dir()) != folder.get()) {
    ::rmdir(folder.get());
    return tl::unexpected(
        std::string("the runtime folder was read before the page sandbox's "
                    "could be set"));
  }
  return PrivateRuntimeFolder(folder.get());
}

void remove_abandoned_runtime_folders() {
  const std::filesystem::path temporary = g_get_tmp_dir();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(private_folder_prefix) ||
        name.size() != std::string_view(private_folder_template).size())
      continue;
    // Only a folder of this user's own, never through a link.
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid())
      continue;
    const std::filesystem::path lock = entry.path() / holder_lock_name;
    FileDescriptor holder(::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (holder.get() < 0) {
      const auto made = std::chrono::system_clock::from_time_t(status.st_mtime);
      if (std::chrono::system_clock::now() - made < lockless_grace) continue;
    } else if (::flock(holder.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;  // a run holds it
    }
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void give_the_given_runtime_folder(GAppLaunchContext* context) {
  const GivenRuntime& given = given_runtime();
  if (given.private_folder.empty()) return;
  if (given.value)
    g_app_launch_context_setenv(context, runtime_variable, given.value->c_str());
  else
    g_app_launch_context_unsetenv(context, runtime_variable);
}

std::vector<std::string> environment_for_restart() {
  const GivenRuntime& given = given_runtime();
  const std::string key = std::string(runtime_variable) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (given.private_folder.empty() || !std::string_view(*entry).starts_with(key))
      environment.emplace_back(*entry);
  }
  if (!given.private_folder.empty() && given.value) environment.push_back(key + *given.value);
  return environment;
}

}  // namespace kestrow::platform
