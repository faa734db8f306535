#include "update/update_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using namespace update_events;
using Phase = UpdatePhase;
using Outcome = UpdateOutcome;

const UpdateTexts texts{"1.0.10", "kestrow.com"};

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::idle:
      return "idle";
    case Phase::checking:
      return "checking";
    case Phase::offering:
      return "offering";
    case Phase::installing:
      return "installing";
  }
  return "?";
}

// One row: the record before, the event, and what must follow: the record's
// phase and declined version after it, the call's outcome (none while it goes
// on), the dialog by title (none for no dialog) and what comes next.
struct Row {
  Phase phase;
  bool interactive;
  std::optional<std::string> declined;
  UpdateEvent event;
  Phase phase_after;
  std::optional<std::string> declined_after;
  std::optional<Outcome> outcome;
  std::optional<std::string> dialog;
  UpdateNext next;
  bool brings_main_forward = false;
};

UpdateState before(const Row& row) {
  UpdateState state;
  state.phase = row.phase;
  state.interactive = row.interactive;
  state.declined = row.declined;
  if (row.phase == Phase::offering || row.phase == Phase::installing) state.version = "1.0.11";
  return state;
}

constexpr auto none = std::nullopt;
const std::string v = "1.0.11";
const std::string older = "1.0.9";

TEST(UpdateStateMachine, FollowsItsTable) {
  const std::vector<Row> table = {
      // A check starts only from idle; the others answer "busy" at once.
      {Phase::idle, false, none, CheckRequested{false}, Phase::checking, none, none, none,
       UpdateNext::fetch_manifest},
      {Phase::idle, false, v, CheckRequested{true}, Phase::checking, v, none, none,
       UpdateNext::fetch_manifest},
      {Phase::checking, false, none, CheckRequested{false}, Phase::checking, none, Outcome::busy,
       none, UpdateNext::end},
      {Phase::checking, false, none, CheckRequested{true}, Phase::checking, none, Outcome::busy,
       none, UpdateNext::end},
      // The open offer comes forward with the main window for a user who
      // asked; no second dialog.
      {Phase::offering, false, none, CheckRequested{true}, Phase::offering, none, Outcome::busy,
       none, UpdateNext::end, true},
      {Phase::offering, true, none, CheckRequested{false}, Phase::offering, none, Outcome::busy,
       none, UpdateNext::end, false},
      {Phase::installing, false, none, CheckRequested{true}, Phase::installing, none, Outcome::busy,
       "Updating kestrow", UpdateNext::end},
      {Phase::installing, true, none, CheckRequested{false}, Phase::installing, none, Outcome::busy,
       none, UpdateNext::end},

      // A failed check: a dialog only for a user who asked.
      {Phase::checking, false, none, CheckFailed{FailureClass::network}, Phase::idle, none,
       Outcome::failed, none, UpdateNext::end},
      {Phase::checking, true, none, CheckFailed{FailureClass::network}, Phase::idle, none,
       Outcome::failed, "Couldn't check for updates", UpdateNext::end},
      {Phase::checking, true, v, CheckFailed{FailureClass::other}, Phase::idle, v, Outcome::failed,
       "Couldn't check for updates", UpdateNext::end},

      // Nothing newer.
      {Phase::checking, false, none, NoNewerVersion{}, Phase::idle, none, Outcome::latest, none,
       UpdateNext::end},
      {Phase::checking, true, none, NoNewerVersion{}, Phase::idle, none, Outcome::latest,
       "You're up to date", UpdateNext::end},

      // A newer version: offered, unless an automatic check finds the one
      // put off before.
      {Phase::checking, false, none, NewerVersion{v}, Phase::offering, none, none, "Update kestrow",
       UpdateNext::answer_offer},
      {Phase::checking, true, none, NewerVersion{v}, Phase::offering, none, none, "Update kestrow",
       UpdateNext::answer_offer},
      {Phase::checking, false, v, NewerVersion{v}, Phase::idle, v, Outcome::offered, none,
       UpdateNext::end},
      {Phase::checking, true, v, NewerVersion{v}, Phase::offering, v, none, "Update kestrow",
       UpdateNext::answer_offer},
      {Phase::checking, false, older, NewerVersion{v}, Phase::offering, older, none,
       "Update kestrow", UpdateNext::answer_offer},

      // The offer's answer.
      {Phase::offering, false, none, OfferAnswered{false}, Phase::idle, v, Outcome::offered, none,
       UpdateNext::end},
      {Phase::offering, true, older, OfferAnswered{false}, Phase::idle, v, Outcome::offered, none,
       UpdateNext::end},
      {Phase::offering, false, none, OfferAnswered{true}, Phase::installing, none, none, none,
       UpdateNext::install},

      // A failed installation is always shown and forgets the version put off.
      {Phase::installing, false, older, InstallFailed{v, FailureClass::other}, Phase::idle, none,
       Outcome::failed, "The update didn't install", UpdateNext::end},
      {Phase::installing, true, none, InstallFailed{v, FailureClass::network}, Phase::idle, none,
       Outcome::failed, "The update didn't install", UpdateNext::end},
      // Installed, but not started: not "didn't install", and not offered
      // again to the program still running.
      {Phase::installing, false, older, RestartFailed{v}, Phase::idle, v, Outcome::failed,
       "kestrow didn't restart", UpdateNext::end},
  };

  for (const Row& row : table) {
    const UpdateTransition result = advance(before(row), row.event, texts);
    SCOPED_TRACE(std::string(phase_name(row.phase)) + (row.interactive ? " interactive" : "") +
                 ", declined " + row.declined.value_or("none") + ", event #" +
                 std::to_string(row.event.index()));
    EXPECT_EQ(result.state.phase, row.phase_after) << phase_name(result.state.phase);
    EXPECT_EQ(result.state.declined, row.declined_after);
    EXPECT_EQ(result.step.outcome, row.outcome);
    EXPECT_EQ(result.step.dialog ? std::optional(result.step.dialog->title) : std::nullopt,
              row.dialog);
    EXPECT_EQ(result.step.next, row.next);
    EXPECT_EQ(result.step.bring_main_forward, row.brings_main_forward);
    // The version travels with the phases that hold one.
    const bool holds_version =
        row.phase_after == Phase::offering || row.phase_after == Phase::installing;
    EXPECT_EQ(result.state.version, holds_version ? v : "");
  }
}

TEST(UpdateStateMachine, AProgramThatDoesNotUpdateItselfOffersNothingAndAsksNoServer) {
  struct Case {
    SelfUpdate why;
    MessageDialog says;
  };
  const Case cases[] = {
      {SelfUpdate::no_update_key, no_self_update_dialog(texts)},
      {SelfUpdate::package_manager, package_manager_dialog(texts)},
  };
  for (const Case& c : cases) {
    UpdateState state;
    state.self_update = c.why;
    for (const bool interactive : {false, true}) {
      SCOPED_TRACE(c.says.title + (interactive ? ", interactive" : ""));
      const UpdateTransition result = advance(state, CheckRequested{interactive}, texts);
      EXPECT_EQ(result.state, state);
      EXPECT_EQ(result.step.next, UpdateNext::end);
      EXPECT_EQ(result.step.outcome, Outcome::latest);
      EXPECT_FALSE(result.step.bring_main_forward);
      if (!interactive) {
        EXPECT_EQ(result.step.dialog, std::nullopt);
        continue;
      }
      ASSERT_TRUE(result.step.dialog);
      EXPECT_EQ(*result.step.dialog, c.says);
    }
  }
}

TEST(SelfUpdate, ThePackageManagerOwnsWhatItInstalledAndAKeylessBuildInstallsNothing) {
  struct Case {
    bool has_update_key;
    bool installed_by_package_manager;
    SelfUpdate expected;
  };
  const Case cases[] = {
      {true, false, SelfUpdate::on},
      {false, false, SelfUpdate::no_update_key},
      {true, true, SelfUpdate::package_manager},
      {false, true, SelfUpdate::package_manager},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decide_self_update({.has_update_key = c.has_update_key,
                                  .installed_by_package_manager = c.installed_by_package_manager}),
              c.expected)
        << c.has_update_key << c.installed_by_package_manager;
}

TEST(UpdateStateMachine, InteractiveIsSetAtTheStartAndOnlyGrowsWhileTheCheckRuns) {
  UpdateState state;
  state = advance(state, CheckRequested{false}, texts).state;
  EXPECT_FALSE(state.interactive);
  state = advance(state, CheckRequested{true}, texts).state;
  EXPECT_TRUE(state.interactive);
  state = advance(state, CheckRequested{false}, texts).state;
  EXPECT_TRUE(state.interactive);
  // So the running check shows its result to the user who asked meanwhile.
  const UpdateTransition done = advance(state, NoNewerVersion{}, texts);
  EXPECT_EQ(done.step.dialog->title, "You're up to date");
  // The next check starts with its own caller's wish.
  state = advance(done.state, CheckRequested{false}, texts).state;
  EXPECT_FALSE(state.interactive);
}

TEST(UpdateStateMachine, PutOffVersionIsOfferedAgainByTheUserAndByNoAutomaticCheck) {
  // Automatic check at start: offered, "Later".
  UpdateState state;
  state = advance(state, CheckRequested{false}, texts).state;
  state = advance(state, NewerVersion{v}, texts).state;
  state = advance(state, OfferAnswered{false}, texts).state;
  EXPECT_EQ(state.declined, v);

  // Six hours later: silent.
  state = advance(state, CheckRequested{false}, texts).state;
  UpdateTransition automatic = advance(state, NewerVersion{v}, texts);
  EXPECT_EQ(automatic.step.outcome, Outcome::offered);
  EXPECT_FALSE(automatic.step.dialog);

  // The menu offers it again at once.
  state = advance(automatic.state, CheckRequested{true}, texts).state;
  UpdateTransition asked = advance(state, NewerVersion{v}, texts);
  EXPECT_EQ(asked.step.dialog, offer_dialog(v, texts));
  state = advance(asked.state, OfferAnswered{false}, texts).state;

  // A newer version than the one put off is offered by the next automatic check.
  state = advance(state, CheckRequested{false}, texts).state;
  EXPECT_EQ(advance(state, NewerVersion{"1.0.12"}, texts).step.dialog,
            offer_dialog("1.0.12", texts));
}

TEST(UpdateOutcomeText, IsTheCommandsReply) {
  EXPECT_EQ(outcome_text(Outcome::latest), "latest");
  EXPECT_EQ(outcome_text(Outcome::offered), "offered");
  EXPECT_EQ(outcome_text(Outcome::busy), "busy");
  EXPECT_EQ(outcome_text(Outcome::failed), "failed");
}

}  // namespace
}  // namespace kestrow
