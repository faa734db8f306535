#include "host/page_sandbox.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <system_error>

#include "host/application.h"
#include "host/environment.h"
#include "host/gobject_ptr.h"

namespace kestrow::host {

namespace {

constexpr const char* runtime_variable = "XDG_RUNTIME_DIR";
constexpr const char* private_folder_template = "kestrow-runtime-XXXXXX";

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

// The engine refuses (fatally) once a page process runs, so this must come
// before the first web view loads anything.
void sandbox_page_processes(Application& app) {
  webkit_web_context_set_sandbox_enabled(app.web_context(), TRUE);
}

}  // namespace kestrow::host
