#include "program/updates.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "app/build_settings.h"
#include "app/configuration.h"
#include "host/http_client.h"
#include "host/main_thread.h"
#include "host/message_dialog.h"
#include "host/package_install.h"
#include "program/desktop.h"
#include "program/run.h"
#include "update/application_folder.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/update_settings.h"
#include "update/update_state.h"
#include "url/url.h"

namespace kestrow {

struct Updates {
  std::mutex lock;
  UpdateState state;  // guarded by lock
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

// Runs `work` on the main thread and waits here, on a worker, for its result.
template <typename Result>
Result on_main_thread_and_wait(std::function<Result()> work) {
  auto slot = std::make_shared<std::promise<Result>>();
  std::future<Result> result = slot->get_future();
  host::run_on_main_thread([work = std::move(work), slot] { slot->set_value(work()); });
  return result.get();
}

// Shows `dialog` attached to the main window, which comes forward first, and
// waits for the answer: true for the first button.
bool ask_in_main_window(Desktop& desktop, const MessageDialog& dialog) {
  auto slot = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = slot->get_future();
  host::run_on_main_thread([&desktop, dialog, slot] {
    bring_main_forward(desktop);
    host::show_message_dialog(desktop.app->window(configuration::main_window_label), dialog,
                              [slot](bool first) { slot->set_value(first); });
  });
  return answer.get();
}

// Asks the update server whether there is something newer; `offer` gets it.
UpdateEvent check_update_server(std::optional<UpdateOffer>& offer) {
  auto reply = host::http_get({.url = std::string(configuration::update_endpoint),
                               .accept = update_settings::manifest_accept,
                               .timeout = update_settings::manifest_timeout,
                               .stall_limit = update_settings::stall_limit,
                               .body_limit = update_settings::manifest_size_limit,
                               .redirect_limit = update_settings::redirect_limit});
  tl::expected<std::optional<UpdateOffer>, UpdateError> found =
      reply ? read_check_reply(reply->status, reply->body, configuration::version)
            : tl::unexpected(transfer_error(reply.error().body_too_large, reply.error().text));
  if (!found) {
    std::fprintf(stderr, "kestrow: update check: %s\n", found.error().text.c_str());
    return CheckFailed{found.error().failure_class};
  }
  if (!*found) return NoNewerVersion{};
  offer = std::move(**found);
  return NewerVersion{offer->version};
}

// Downloads, verifies and installs the offer, then restarts into it; returns
// only when something failed.
UpdateError install_and_restart(Desktop& desktop, const Updates& updates,
                                const UpdateOffer& offer) {
  auto folder = host::replaceable_application_folder(updates.executable);
  if (!folder) return folder.error();
  // A build without a key can verify nothing, so it installs nothing; that
  // is known before anything is downloaded.
  if (auto key = read_public_key(configuration::update_public_key); !key)
    return other_error(key.error());

  auto reply = host::http_get({.url = offer.package.url,
                               .accept = update_settings::package_accept,
                               .timeout = update_settings::download_timeout,
                               .stall_limit = update_settings::stall_limit,
                               .body_limit = update_settings::package_size_limit,
                               .redirect_limit = update_settings::redirect_limit});
  if (!reply) return transfer_error(reply.error().body_too_large, reply.error().text);
  if (reply->status < 200 || reply->status > 299) return download_status_error(reply->status);

  // These bytes, held since they arrived, are the ones verified and unpacked.
  const std::span<const std::byte> package = std::as_bytes(std::span(reply->body));
  if (auto verified = verify_package(configuration::update_public_key, offer.package.signature,
                                     package, offer.version);
      !verified)
    return other_error(verified.error());
  if (auto installed = host::install_package(*folder, package); !installed)
    return installed.error();

  auto restarted = on_main_thread_and_wait<tl::expected<void, std::string>>(
      [&desktop] { return desktop.app->restart(); });
  return other_error("the new version is installed, but the program could not restart: " +
                     restarted.error());
}

// One whole check: the updater's rules decide each step, this carries it out.
UpdateOutcome check_for_updates(Desktop& desktop, Updates& updates, bool interactive) {
  UpdateEvent event = CheckRequested{interactive};
  std::optional<UpdateOffer> offer;
  for (;;) {
    const UpdateStep step = advance_record(updates, event);
    if (step.bring_main_forward)
      host::run_on_main_thread([&desktop] { bring_main_forward(desktop); });
    const bool answer = step.dialog && ask_in_main_window(desktop, *step.dialog);
    switch (step.next) {
      case UpdateNext::end:
        return step.outcome.value_or(UpdateOutcome::failed);
      case UpdateNext::fetch_manifest:
        event = check_update_server(offer);
        break;
      case UpdateNext::answer_offer:
        event = OfferAnswered{answer};
        break;
      case UpdateNext::install: {
        const UpdateError error = install_and_restart(desktop, updates, *offer);
        std::fprintf(stderr, "kestrow: installing update %s: %s\n", offer->version.c_str(),
                     error.text.c_str());
        event = InstallFailed{offer->version, error.failure_class};
        break;
      }
    }
  }
}

// Runs a check on a thread of its own and hands its outcome to `done` there.
// A check that fails unexpectedly leaves the record idle, so later checks
// are not answered "busy" for ever, and counts as failed.
void start_check(Desktop& desktop, std::shared_ptr<Updates> updates, bool interactive,
                 Outcome done) {
  std::thread([&desktop, updates = std::move(updates), interactive, done = std::move(done)] {
    UpdateOutcome outcome = UpdateOutcome::failed;
    try {
      outcome = check_for_updates(desktop, *updates, interactive);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kestrow: update check: %s\n", error.what());
      std::lock_guard guard(updates->lock);
      updates->state.phase = UpdatePhase::idle;
      updates->state.version.clear();
    }
    if (done) done(outcome);
  }).detach();
}

}  // namespace

std::shared_ptr<Updates> make_updates(const Desktop& desktop) {
  auto updates = std::make_shared<Updates>();
  updates->executable = desktop.app->executable();
  if (auto website = url::parse(build::website)) updates->website_host = website->hostname();
  return updates;
}

void start_automatic_update_checks(Desktop& desktop) {
  if (desktop.app->executable())
    if (auto folder = application_folder_of(*desktop.app->executable()))
      host::remove_update_leftovers(*folder);
  // The thread only starts checks and sleeps; it ends with the process.
  std::thread([&desktop, updates = desktop.updates] {
    for (;;) {
      start_check(desktop, updates, /*interactive=*/false, nullptr);
      std::this_thread::sleep_for(update_settings::check_interval);
    }
  }).detach();
}

void check_for_updates_from_menu(Desktop& desktop) {
  start_check(desktop, desktop.updates, /*interactive=*/true, nullptr);
}

void answer_check_updates(Desktop& desktop, host::CommandResponder respond) {
  auto responder = std::make_shared<host::CommandResponder>(std::move(respond));
  start_check(desktop, desktop.updates, /*interactive=*/true,
              [responder](UpdateOutcome outcome) mutable {
                // The page is answered on the main thread, where the
                // responder then ends too.
                host::run_on_main_thread([responder = std::move(responder), outcome] {
                  (*responder)(nlohmann::json(outcome_text(outcome)).dump());
                });
              });
}

}  // namespace kestrow
