#include "program/updates.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "config/build_settings.h"
#include "config/configuration.h"
#include "host/window/message_dialog.h"
#include "platform/http_client.h"
#include "platform/main_thread.h"
#include "platform/package_install.h"
#include "platform/standard_error.h"
#include "platform/worker_threads.h"
#include "program/desktop.h"
#include "program/main_window.h"
#include "update/application_folder.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/self_update.h"
#include "update/update_settings.h"
#include "update/update_state.h"
#include "url/url.h"

namespace kestrow {

struct Updates {
  std::mutex lock;
  UpdateState state;  // guarded by lock
  std::once_flag automatic_checks;
  // Fixed when the program starts.
  std::optional<std::filesystem::path> executable;
  std::string website_host;

  UpdateTexts texts() const { return {configuration::version, website_host}; }
};

namespace {

using namespace update_events;
using Outcome = std::function<void(UpdateOutcome)>;

// The record's one way to change: the rules, under the lock, which is never
// held across a dialog or a request.
UpdateStep advance_record(Updates& updates, const UpdateEvent& event) {
  std::lock_guard guard(updates.lock);
  UpdateTransition transition = advance(updates.state, event, updates.texts());
  updates.state = std::move(transition.state);
  return std::move(transition.step);
}

// Runs `work` on the main thread and waits here, on a worker, for its
// result: nothing when the program ends first.
template <typename Result>
std::optional<Result> on_main_thread_and_wait(std::function<Result()> work, std::stop_token stop) {
  auto result = std::make_shared<platform::Handover<Result>>();
  platform::run_on_main_thread([work = std::move(work), result] { result->give(work()); });
  return result->take(stop);
}

// Shows `dialog` attached to the main window, which comes forward first, and
// waits for the answer: true for the first button; nothing when the program
// ends first.
std::optional<bool> ask_in_main_window(Desktop& desktop, const MessageDialog& dialog,
                                       std::stop_token stop) {
  auto answer = std::make_shared<platform::Handover<bool>>();
  platform::run_on_main_thread([&desktop, dialog, answer] {
    bring_main_forward(desktop);
    host::show_message_dialog(desktop.app->window(configuration::main_window_label), dialog,
                              [answer](bool first) { answer->give(first); });
  });
  return answer->take(stop);
}

// Asks the update server whether there is something newer; `offer` gets it.
UpdateEvent check_update_server(std::optional<UpdateOffer>& offer, std::stop_token stop) {
  auto reply = platform::http_get({.url = std::string(configuration::update_endpoint),
                                   .accept = update_settings::manifest_accept,
                                   .timeout = update_settings::manifest_timeout,
                                   .stall_limit = update_settings::stall_limit,
                                   .body_limit = update_settings::manifest_size_limit,
                                   .redirect_limit = update_settings::redirect_limit,
                                   .stop = stop});
  tl::expected<std::optional<UpdateOffer>, UpdateError> found =
      reply ? read_check_reply(reply->status, reply->body, configuration::version)
            : tl::unexpected(transfer_error(reply.error().body_too_large, reply.error().text));
  if (!found) {
    platform::tell({"update check: ", found.error().text});
    return CheckFailed{found.error().failure_class};
  }
  if (!*found) return NoNewerVersion{};
  offer = std::move(**found);
  return NewerVersion{offer->version};
}

// Downloads, verifies and installs the offer in place of the program.
tl::expected<void, UpdateError> install_offer(const Updates& updates, const UpdateOffer& offer,
                                              std::stop_token stop) {
  auto folder = platform::replaceable_application_folder(updates.executable);
  if (!folder) return tl::unexpected(folder.error());

  auto reply = platform::http_get({.url = offer.package.url,
                                   .accept = update_settings::package_accept,
                                   .timeout = update_settings::download_timeout,
                                   .stall_limit = update_settings::stall_limit,
                                   .body_limit = update_settings::package_size_limit,
                                   .redirect_limit = update_settings::redirect_limit,
                                   .stop = stop});
  if (!reply)
    return tl::unexpected(transfer_error(reply.error().body_too_large, reply.error().text));
  if (reply->status < 200 || reply->status > 299)
    return tl::unexpected(download_status_error(reply->status));

  // These bytes, held since they arrived, are the ones verified and unpacked.
  const std::span<const std::byte> package = std::as_bytes(std::span(reply->body));
  if (auto verified = verify_package(configuration::update_public_key, offer.package.signature,
                                     package, offer.version);
      !verified)
    return tl::unexpected(other_error(verified.error()));
  // Ending now would leave nobody to restart into the new version.
  if (stop.stop_requested()) return tl::unexpected(other_error("the program is ending"));
  return platform::install_package(*folder, package);
}

// Downloads, verifies and installs the offer, then restarts into it; returns
// only when something failed (or the program is ending), with the event
// that says what.
UpdateEvent install_and_restart(Desktop& desktop, const Updates& updates, const UpdateOffer& offer,
                                std::stop_token stop) {
  auto installed = install_offer(updates, offer, stop);
  if (!installed) {
    platform::tell({"installing update ", offer.version, ": ", installed.error().text});
    return InstallFailed{offer.version, installed.error().failure_class};
  }
  auto restarted = on_main_thread_and_wait<tl::expected<void, std::string>>(
      [&desktop] { return desktop.app->restart(); }, stop);
  if (restarted)
    platform::tell({"installing update ", offer.version,
                    ": it is installed, but the program could not restart: ", restarted->error()});
  return RestartFailed{offer.version};
}

// One whole check: the updater's rules decide each step, this carries it out.
// Nothing when the program ends before the check does.
std::optional<UpdateOutcome> check_for_updates(Desktop& desktop, Updates& updates, bool interactive,
                                               std::stop_token stop) {
  UpdateEvent event = CheckRequested{interactive};
  std::optional<UpdateOffer> offer;
  for (;;) {
    const UpdateStep step = advance_record(updates, event);
    if (stop.stop_requested()) return std::nullopt;
    if (step.bring_main_forward)
      platform::run_on_main_thread([&desktop] { bring_main_forward(desktop); });
    std::optional<bool> answer = false;
    if (step.dialog) answer = ask_in_main_window(desktop, *step.dialog, stop);
    if (!answer) return std::nullopt;
    switch (step.next) {
      case UpdateNext::end:
        return step.outcome.value_or(UpdateOutcome::failed);
      case UpdateNext::fetch_manifest:
        event = check_update_server(offer, stop);
        break;
      case UpdateNext::answer_offer:
        event = OfferAnswered{*answer};
        break;
      case UpdateNext::install:
        event = install_and_restart(desktop, updates, *offer, stop);
        break;
    }
  }
}

// Runs a check on a worker thread and hands its outcome to `done` there,
// unless the program ends first. A check that fails unexpectedly leaves the
// record idle, so later checks are not answered "busy" for ever, and counts
// as failed.
void start_check(Desktop& desktop, bool interactive, Outcome done) {
  desktop.workers.start(
      [&desktop, interactive, done = std::move(done)](std::stop_token stop) mutable {
        Updates& updates = *desktop.updates;
        std::optional<UpdateOutcome> outcome = UpdateOutcome::failed;
        try {
          outcome = check_for_updates(desktop, updates, interactive, stop);
        } catch (const std::exception& error) {
          platform::tell({"update check: ", error.what()});
          std::lock_guard guard(updates.lock);
          updates.state.phase = UpdatePhase::idle;
          updates.state.version.clear();
        }
        if (outcome && done) return done(*outcome);
        // What `done` holds (a page's call) belongs to the main thread, and goes
        // there; the program is ending, so it is simply never answered.
        if (done) platform::run_on_main_thread([done = std::move(done)] {});
      });
}

// Whether the package manager's mark is in the program's folder: a file
// only the system package installs there.
bool installed_by_package_manager(const std::optional<std::filesystem::path>& executable) {
  const auto folder = executable ? application_folder_of(*executable) : std::nullopt;
  std::error_code error;
  return folder && std::filesystem::is_regular_file(*folder / package_manager_mark_name, error);
}

}  // namespace

std::shared_ptr<Updates> make_updates(const Desktop& desktop) {
  auto updates = std::make_shared<Updates>();
  updates->executable = desktop.app->executable();
  if (auto website = url::parse(build::website)) updates->website_host = website->hostname();
  // A build without a key can verify nothing, so it installs nothing; a
  // program the package manager installed leaves its updates to it.
  updates->state.self_update = decide_self_update(
      {.has_update_key = read_public_key(configuration::update_public_key).has_value(),
       .installed_by_package_manager = installed_by_package_manager(updates->executable)});
  return updates;
}

bool installs_updates(const Desktop& desktop) {
  std::lock_guard guard(desktop.updates->lock);
  return desktop.updates->state.self_update == SelfUpdate::on;
}

void remove_update_leftovers(const Desktop& desktop) {
  if (desktop.app->executable())
    if (auto folder = application_folder_of(*desktop.app->executable()))
      platform::remove_update_leftovers(*folder);
}

void start_automatic_update_checks(Desktop& desktop) {
  if (desktop.updates->state.self_update != SelfUpdate::on) return;
  std::call_once(desktop.updates->automatic_checks, [&desktop] {
    // The thread only starts checks and sleeps.
    desktop.workers.start([&desktop](std::stop_token stop) {
      do start_check(desktop, /*interactive=*/false, nullptr);
      while (platform::sleep_unless_stopped(update_settings::check_interval, stop));
    });
  });
}

void check_for_updates_from_menu(Desktop& desktop) {
  start_check(desktop, /*interactive=*/true, nullptr);
}

void answer_check_updates(Desktop& desktop, host::CommandResponder respond) {
  auto responder = std::make_shared<host::CommandResponder>(std::move(respond));
  start_check(desktop, /*interactive=*/true, [responder](UpdateOutcome outcome) mutable {
    // The page is answered on the main thread, where the
    // responder then ends too.
    platform::run_on_main_thread([responder = std::move(responder), outcome] {
      (*responder)(nlohmann::json(outcome_text(outcome)).dump());
    });
  });
}

}  // namespace kestrow
