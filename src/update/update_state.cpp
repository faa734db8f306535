#include "update/update_state.h"

namespace kestrow {
namespace {

using namespace update_events;

UpdateStep end_with(UpdateOutcome outcome, std::optional<MessageDialog> dialog = std::nullopt) {
  return UpdateStep{.bring_main_forward = false,
                    .dialog = std::move(dialog),
                    .next = UpdateNext::end,
                    .outcome = outcome};
}

UpdateStep go_on(UpdateNext next, std::optional<MessageDialog> dialog = std::nullopt) {
  return UpdateStep{
      .bring_main_forward = false, .dialog = std::move(dialog), .next = next, .outcome = {}};
}

// Back to idle after a check; its dialogs were asked for when `interactive`.
UpdateState idle_after(const UpdateState& state) {
  UpdateState next = state;
  next.phase = UpdatePhase::idle;
  next.version.clear();
  return next;
}

struct Rules {
  const UpdateState& state;
  const UpdateTexts& texts;

  UpdateTransition operator()(const CheckRequested& event) const {
    UpdateState next = state;
    switch (state.phase) {
      case UpdatePhase::idle:
        if (state.self_update != SelfUpdate::on)
          return {next, end_with(UpdateOutcome::latest,
                                 event.interactive ? std::optional(not_updating_itself_dialog(
                                                         state.self_update, texts))
                                                   : std::nullopt)};
        next.phase = UpdatePhase::checking;
        next.interactive = event.interactive;
        return {next, go_on(UpdateNext::fetch_manifest)};
      case UpdatePhase::checking:
        // The running check will show its result to this user too.
        next.interactive = state.interactive || event.interactive;
        return {next, end_with(UpdateOutcome::busy)};
      case UpdatePhase::offering: {
        // The open offer is attached to the main window: bring both forward.
        UpdateStep step = end_with(UpdateOutcome::busy);
        step.bring_main_forward = event.interactive;
        return {next, step};
      }
      case UpdatePhase::installing:
        return {next, end_with(UpdateOutcome::busy,
                               event.interactive ? std::optional(updating_dialog(state.version))
                                                 : std::nullopt)};
    }
    return {next, end_with(UpdateOutcome::busy)};
  }

  UpdateTransition operator()(const CheckFailed& event) const {
    return {idle_after(state),
            end_with(UpdateOutcome::failed,
                     state.interactive ? std::optional(check_failed_dialog(event.failure_class))
                                       : std::nullopt)};
  }

  UpdateTransition operator()(const NoNewerVersion&) const {
    return {idle_after(state),
            end_with(UpdateOutcome::latest,
                     state.interactive ? std::optional(up_to_date_dialog(texts)) : std::nullopt)};
  }

  UpdateTransition operator()(const NewerVersion& event) const {
    // An automatic check does not ask again about a version put off before;
    // a check the user asked for does.
    if (!state.interactive && state.declined == event.version)
      return {idle_after(state), end_with(UpdateOutcome::offered)};
    UpdateState next = state;
    next.phase = UpdatePhase::offering;
    next.version = event.version;
    return {next, go_on(UpdateNext::answer_offer, offer_dialog(event.version, texts))};
  }

  UpdateTransition operator()(const OfferAnswered& event) const {
    UpdateState next = idle_after(state);
    if (!event.install) {
      if (state.phase == UpdatePhase::offering) next.declined = state.version;
      return {next, end_with(UpdateOutcome::offered)};
    }
    if (state.phase == UpdatePhase::offering) {
      next.phase = UpdatePhase::installing;
      next.version = state.version;
    }
    return {next, go_on(UpdateNext::install)};
  }

  UpdateTransition operator()(const InstallFailed& event) const {
    // A failed install is always shown: the user asked for it. The version
    // may be offered again by the next automatic check.
    UpdateState next = idle_after(state);
    next.declined.reset();
    return {next, end_with(UpdateOutcome::failed,
                           install_failed_dialog(event.version, event.failure_class, texts))};
  }

  UpdateTransition operator()(const RestartFailed& event) const {
    // Installed: offering it again would only install it again.
    UpdateState next = idle_after(state);
    next.declined = event.version;
    return {next, end_with(UpdateOutcome::failed, restart_failed_dialog(event.version))};
  }
};

}  // namespace

std::string_view outcome_text(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::latest:
      return "latest";
    case UpdateOutcome::offered:
      return "offered";
    case UpdateOutcome::busy:
      return "busy";
    case UpdateOutcome::failed:
      return "failed";
  }
  return "failed";
}

UpdateTransition advance(const UpdateState& state, const UpdateEvent& event,
                         const UpdateTexts& texts) {
  return std::visit(Rules{state, texts}, event);
}

}  // namespace kestrow
