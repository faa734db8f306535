#pragma once

// The updater's one record for the whole process, and the rules by which a
// check moves it on. The record makes sure that only one check, offer or
// installation runs at a time, and that a version the user put off is not
// offered again by the automatic checks. `advance` is the only way the record
// changes; the program holds its lock around each call and carries out the
// returned step without the lock (dialogs and network requests take long).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "update/self_update.h"
#include "update/update_dialogs.h"
#include "update/update_failure.h"
#include "window/message_dialog_text.h"

namespace kestrow {

enum class UpdatePhase {
  idle,
  checking,    // a check is running
  offering,    // the offer dialog is open for `version`
  installing,  // `version` downloads and installs
};

struct UpdateState {
  UpdatePhase phase = UpdatePhase::idle;
  // The version offered or being installed; empty in the other phases.
  std::string version;
  // Whether the running check, or a request that came while it ran, asked
  // for dialogs. Set when a check starts; only grows while it runs.
  bool interactive = false;
  // The version the user last answered "Later" to, for the rest of the run;
  // also a version installed whose restart failed, which the running
  // program would otherwise be offered again.
  std::optional<std::string> declined;
  // Fixed when the program starts: whether the program updates itself. One
  // that doesn't (a build without the key that verifies updates, a program
  // the package manager owns) offers nothing and asks no server, and a
  // check the user asks for says why.
  SelfUpdate self_update = SelfUpdate::on;

  friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

// The result of one check, as the caller sees it. A successful installation
// has none: the program restarts.
enum class UpdateOutcome { latest, offered, busy, failed };

// "latest", "offered", "busy", "failed": the reply of the check_updates
// command.
std::string_view outcome_text(UpdateOutcome outcome);

// What happens to the record, in the order a check meets it.
namespace update_events {
struct CheckRequested {
  bool interactive = false;
};
struct CheckFailed {
  FailureClass failure_class = FailureClass::other;
};
struct NoNewerVersion {};
struct NewerVersion {
  std::string version;
};
struct OfferAnswered {
  bool install = false;
};
struct InstallFailed {
  std::string version;
  FailureClass failure_class = FailureClass::other;
};
// The version is in place, but the program could not start it.
struct RestartFailed {
  std::string version;
};
}  // namespace update_events

using UpdateEvent = std::variant<update_events::CheckRequested, update_events::CheckFailed,
                                 update_events::NoNewerVersion, update_events::NewerVersion,
                                 update_events::OfferAnswered, update_events::InstallFailed,
                                 update_events::RestartFailed>;

// What the check does after an event, in this order: bring the main window
// forward, show the dialog and wait for its answer, then end with the
// outcome, or go on with `next` when there is none. Every dialog is shown
// attached to the main window, which comes forward with it, so an offer
// found by an automatic check reaches a user working in another program.
enum class UpdateNext {
  end,             // the call ends with `outcome`
  fetch_manifest,  // a check was started: ask the update server
  answer_offer,    // the dialog is the offer: its answer is the next event
  install,         // download, verify, install, restart
};

struct UpdateStep {
  bool bring_main_forward = false;
  std::optional<MessageDialog> dialog;
  UpdateNext next = UpdateNext::end;
  std::optional<UpdateOutcome> outcome;  // when next is `end`

  friend bool operator==(const UpdateStep&, const UpdateStep&) = default;
};

struct UpdateTransition {
  UpdateState state;
  UpdateStep step;
};

UpdateTransition advance(const UpdateState& state, const UpdateEvent& event,
                         const UpdateTexts& texts);

}  // namespace kestrow
