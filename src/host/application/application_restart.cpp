// Starting the program afresh in this process, for a server change or an
// installed update.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/application/application.h"
#include "host/application/application_private.h"
#include "platform/runtime_folder.h"

namespace kestrow::host {

namespace {

// Asks the session bus for the program's name (take) or gives it back.
bool call_bus_about_name(GDBusConnection* connection, const char* method, const std::string& name,
                         bool take) {
  GVariant* arguments = take ? g_variant_new("(su)", name.c_str(), 4u /* do not queue */)
                             : g_variant_new("(s)", name.c_str());
  platform::GUniquePtr<GError> error;
  platform::GUniquePtr<GVariant> reply(
      g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, platform::GErrorOut(error)));
  if (!reply) return false;
  guint32 result = 0;
  g_variant_get(reply.get(), "(u)", &result);
  // RequestName: 1, the primary owner now. ReleaseName: 1, released.
  return result == 1;
}

}  // namespace

tl::expected<void, std::string> Application::restart() {
  const std::optional<std::filesystem::path>& executable = self_->executable;
  if (!executable) return tl::unexpected(std::string("the program's own file could not be found"));
  // A file that is gone or cannot run is found out before anything is given up.
  if (::access(executable->c_str(), X_OK) != 0)
    return tl::unexpected(executable->string() + ": " + std::strerror(errno));
  save_window_states(*self_);

  // The new start must become the primary instance under the same name: give
  // the name back first rather than leave the bus to notice the connection
  // closing with the exec (the new start could ask before it does). A launch
  // that comes in between finds no primary instance and starts one; the new
  // start then hands its activation to that one. The connection itself
  // stays open until the exec closes it, so that a failed exec can take the
  // name back and the program runs on whole: notifications, menu actions
  // and later launches all reach it by that name.
  GApplication* application = G_APPLICATION(self_->gtk_application.get());
  GDBusConnection* connection = g_application_get_dbus_connection(application);
  if (connection) {
    call_bus_about_name(connection, "ReleaseName", self_->application_id, false);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }
  const std::string path = executable->string();
  char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
  // The new start finds the environment the program was given, and makes a
  // private runtime folder of its own if it needs one.
  const std::vector<std::string> environment = platform::environment_for_restart();
  std::vector<char*> variables;
  for (const std::string& variable : environment)
    variables.push_back(const_cast<char*>(variable.c_str()));
  variables.push_back(nullptr);
  ::execve(path.c_str(), arguments, variables.data());
  std::string failure = path + ": " + std::strerror(errno);
  if (connection && !call_bus_about_name(connection, "RequestName", self_->application_id, true))
    failure += " (and the program's name on the session bus went to another start)";
  return tl::unexpected(std::move(failure));
}

}  // namespace kestrow::host
