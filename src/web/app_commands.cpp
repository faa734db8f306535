/*
 * Runs the commands a page sends through the bridge and handles clicks on notifications. A call is
 * first turned into typed arguments by the grant and argument check, then dispatched on their type
 * to a helper or directly to the calling window. Each path answers through the responder, with
 * JSON text on success or an error. Notification clicks take a separate route, through a handler
 * installed on the application.
 */
#include "web/app_commands.h"

#include <variant>

#include "app/desktop.h"
#include "app/main_window.h"
#include "app/run.h"
#include "server/server_address.h"
#include "web/app_origins.h"
#include "web/attach_reply.h"
#include "web/command_request.h"
#include "web/notification_tap.h"
#include "web/page_events.h"

namespace kestrow {

namespace {

constexpr const char* json_null = "null";

// Merges several lambdas into one callable: the using declaration puts their call operators in a
// single overload set, from which std::visit picks by argument type.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// The reply is the same whether the API origin was admitted, refused or absent, so the page cannot
// tell from it.
void attach(Desktop& desktop, const AttachArguments& arguments, host::CommandResponder& respond) {
  Shell& state = shell(desktop);
  if (arguments.api_origin) {
    // An address that isn't a valid server address is dropped without a word.
    if (auto api_url = parse_server_address(*arguments.api_origin))
      admit_api_origin(state.app_origins, state.server_url, *api_url);
  }
  respond(attach_reply(state.hotkey_registered).dump());
}

void notify(Desktop& desktop, const NotifyArguments& arguments, host::CommandResponder& respond) {
  desktop.app->send_notification(arguments.title, arguments.body,
                                 notification_extras(arguments.path, arguments.notification));
  respond(json_null);
}

void set_badge(Desktop& desktop, const SetBadgeArguments& arguments,
               host::CommandResponder& respond) {
  auto result = desktop.app->set_badge(arguments.count);
  if (!result) return respond(tl::unexpected(result.error()));
  respond(json_null);
}

}  // namespace

void handle_command(Desktop& desktop, host::CommandCall call, host::CommandResponder respond) {
  // The views copy no text, so the call they are taken from has to stay alive while the request is
  // checked; it is a by-value parameter and lasts until this function returns.
  std::optional<std::string_view> origin;
  if (call.origin) origin = *call.origin;
  std::optional<std::string_view> referrer;
  if (call.referrer) referrer = *call.referrer;
  auto arguments = accept_command_request(
      desktop.grants, CommandRequest{call.command, call.window_label, origin, referrer, call.body});
  if (!arguments) return respond(tl::unexpected(arguments.error()));

  // The pointer is dereferenced without a test, so an accepted call must carry a window.
  host::WebWindow& window = *call.window;
  std::visit(Overloaded{
                 [&](const AttachArguments& args) { attach(desktop, args, respond); },
                 [&](const NotifyArguments& args) { notify(desktop, args, respond); },
                 [&](const SetBadgeArguments& args) { set_badge(desktop, args, respond); },
                 [&](const ListenArguments& args) {
                   // The listener's id goes back as a bare JSON number, for instance 7, and
                   // unlisten takes such an id together with the event name.
                   respond(std::to_string(window.add_listener(args.event)));
                 },
                 [&](const UnlistenArguments& args) {
                   window.remove_listener(args.event, args.id);
                   respond(json_null);
                 },
                 [&](const CloseWindowArguments&) {
                   window.close();
                   respond(json_null);
                 },
                 [&](const StartDraggingArguments&) {
                   window.start_dragging();
                   respond(json_null);
                 },
                 [&](const ToggleMaximizeArguments&) {
                   window.toggle_maximize();
                   respond(json_null);
                 },
                 [&](const auto&) {
                   // Overload resolution prefers the exact lambdas above to this generic one, so
                   // it gets only argument types without a handler of their own. A new command
                   // type therefore still compiles without a handler and is answered with this
                   // error.
                   respond(tl::unexpected("command " + call.command + " is not available"));
                 },
             },
             *arguments);
}

// The handler keeps a reference to the desktop, which must outlive every notification click that
// can still arrive.
void install_notification_tap_handler(Desktop& desktop) {
  desktop.app->set_notification_action_handler([&desktop](host::Application& app,
                                                          const std::string& action,
                                                          host::NotificationExtras extras) {
    NotificationTap tap = decide_notification_tap(action, extras);
    if (!tap.bring_main_forward) return;
    bring_main_forward(desktop);
    // A tap without a payload only raises the window and leaves the page where it is.
    if (tap.command_payload)
      app.emit(main_window_label, std::string(command_event), tap.command_payload->dump());
  });
}

}  // namespace kestrow
