#include "program/commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "config/build_settings.h"
#include "config/configuration.h"
#include "host/desktop/launcher_badge.h"
#include "host/desktop/notifications.h"
#include "platform/environment.h"
#include "program/desktop.h"
#include "program/server_window.h"
#include "program/status_icon.h"
#include "program/trusted_certificate.h"
#include "program/updates.h"
#include "server/server_address.h"
#include "server/server_choice.h"
#include "web/attach_reply.h"
#include "web/notification_tap.h"

namespace kestrow {

namespace {

// What a page that asked for a restart hears when there was none.
std::string restart_failure(const std::string& why) {
  return "Couldn't restart " + std::string(configuration::product_name) + ": " + why;
}

using namespace commands;
using host::CommandResponder;

constexpr const char* json_null = "null";

// What a command's handler may use: the program and the window whose page
// called.
struct Caller {
  Desktop& desktop;
  host::WebWindow& window;
};

// One handler per row of the command table, found by the record's type: a row
// without a handler here fails to build. Each answers its call once; one that
// does not answer (it failed) leaves the page an error.

void run(Caller& caller, const Attach& attach, CommandResponder respond) {
  Shell& state = shell(caller.desktop);
  if (attach.api_origin) {
    // An address that isn't a valid server address is dropped without a word.
    if (auto api_url = parse_server_address(*attach.api_origin))
      admit_api_origin(state.app_origins, state.server_url, *api_url);
  }
  std::optional<std::string> hotkey;
  {
    std::lock_guard lock(state.hotkey_lock);
    hotkey = state.hotkey;
  }
  respond(attach_reply(hotkey, installs_updates(caller.desktop)).dump());
}

void run(Caller& caller, const Notify& notify, CommandResponder respond) {
  host::send_notification(*caller.desktop.app, notify.title, notify.body,
                          notification_extras(notify.path, notify.notification));
  notification_unread(caller.desktop);
  respond(json_null);
}

void run(Caller& caller, const SetBadge& badge, CommandResponder respond) {
  host::set_launcher_badge(*caller.desktop.app, badge.count);
  show_badge_on_status_icon(caller.desktop, badge.count);
  respond(json_null);
}

// Interactive: the page is answered once the user has seen the result.
void run(Caller& caller, const CheckUpdates&, CommandResponder respond) {
  answer_check_updates(caller.desktop, std::move(respond));
}

void run(Caller& caller, const EventListen& listen, CommandResponder respond) {
  respond(std::to_string(caller.window.listeners().add(listen.event)));
}

void run(Caller& caller, const EventUnlisten& unlisten, CommandResponder respond) {
  caller.window.listeners().remove(unlisten.event, unlisten.id);
  respond(json_null);
}

void run(Caller& caller, const WindowClose&, CommandResponder respond) {
  caller.window.close();
  respond(json_null);
}

void run(Caller& caller, const WindowStartDragging&, CommandResponder respond) {
  caller.window.start_dragging();
  respond(json_null);
}

void run(Caller& caller, const WindowToggleMaximize&, CommandResponder respond) {
  caller.window.toggle_maximize();
  respond(json_null);
}

void run(Caller& caller, const ServerSettings&, CommandResponder respond) {
  const ServerSettingsReply reply{
      .url = bare_form(shell(caller.desktop).server_url),
      .default_url = bare_form(*parse_server_address(build::default_server)),
      // Present is enough: a value that was no server address still sets the
      // run's server aside from what is saved.
      .overridden =
          platform::environment_value(configuration::server_environment_variable).has_value()};
  nlohmann::ordered_json settings = server_settings_json(reply);
  settings["certificate"] = trusted_certificate_json(caller.desktop);
  respond(settings.dump());
}

void run(Caller& caller, const ChangeServer&, CommandResponder respond) {
  open_change_server(caller.desktop);
  respond(json_null);
}

// Saves the server and starts the program again on it; a page that sees this
// call succeed is gone with the restart.
void run(Caller& caller, const SetServer& set, CommandResponder respond) {
  Desktop& desktop = caller.desktop;
  auto saved = save_server(desktop.data_directory, set.url, build::default_server);
  if (!saved) return respond(tl::unexpected(saved.error()));
  forget_certificate_of_another_server(desktop);
  auto restarted = desktop.app->restart();
  respond(tl::unexpected(restart_failure(restarted.error())));
}

// Interactive: the page is answered once the person has answered the dialog.
void run(Caller& caller, const TrustCertificate& trust, CommandResponder respond) {
  trust_refused_certificate(caller.desktop, trust.fingerprint, std::move(respond));
}

// The engine keeps a certificate it was given for the whole run, so the
// program starts afresh without it.
void run(Caller& caller, const ForgetCertificate&, CommandResponder respond) {
  Desktop& desktop = caller.desktop;
  auto forgotten = forget_trusted_certificate(desktop.data_directory);
  if (!forgotten) return respond(tl::unexpected(forgotten.error()));
  auto restarted = desktop.app->restart();
  respond(tl::unexpected(restart_failure(restarted.error())));
}

}  // namespace

void handle_command(Desktop& desktop, CommandRequest request, host::WebWindow& window,
                    CommandResponder respond) {
  auto command = accept_command_request(desktop.grants, request);
  if (!command) return respond(tl::unexpected(command.error()));
  Caller caller{desktop, window};
  std::visit([&](const auto& record) { run(caller, record, std::move(respond)); }, *command);
}

}  // namespace kestrow
