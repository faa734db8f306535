#include "platform/system_opener.h"

#include <gio/gio.h>

#include "platform/gobject_ptr.h"
#include "platform/runtime_folder.h"

namespace kestrow::platform {

void open_with_default_handler(const std::string& uri) {
  // The handler starts with the environment the program was given, not the
  // program's private runtime folder, which goes when the program ends.
  auto context = GObjectPtr<GAppLaunchContext>::adopt(g_app_launch_context_new());
  give_the_given_runtime_folder(context.get());
  g_app_info_launch_default_for_uri(uri.c_str(), context.get(), nullptr);
}

}  // namespace kestrow::platform
