#include "menu/global_shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(GlobalShortcut, PortalObjectPathsFollowTheCallersUniqueName) {
  struct Case {
    std::string_view unique_name;
    std::string_view token;
    std::string request;
    std::string session;
  };
  const std::vector<Case> cases = {
      {":1.42", "kestrow_1", "/org/freedesktop/portal/desktop/request/1_42/kestrow_1",
       "/org/freedesktop/portal/desktop/session/1_42/kestrow_1"},
      {":1.2.3", "t", "/org/freedesktop/portal/desktop/request/1_2_3/t",
       "/org/freedesktop/portal/desktop/session/1_2_3/t"},
      // A well-known name is no caller's unique name.
      {"com.kestrow.desktop", "t", "", ""},
      {":", "t", "", ""},
      {":1.42", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portal_request_path(c.unique_name, c.token), c.request) << c.unique_name;
    EXPECT_EQ(portal_session_path(c.unique_name, c.token), c.session) << c.unique_name;
  }
}

TEST(GlobalShortcut, PortalResponsesOtherThanSuccessAreErrors) {
  EXPECT_EQ(portal_response_error(0), "");
  EXPECT_EQ(portal_response_error(1), "the desktop's portal says the binding was cancelled");
  EXPECT_EQ(portal_response_error(2), "the desktop's portal ended the binding (response 2)");
}

TEST(GlobalShortcut, AttachShowsTheKeysThePortalBoundInTheHotkeysNotation) {
  struct Case {
    std::optional<std::string> trigger_description;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      // The portal says nothing of the keys: the ones asked for.
      {std::nullopt, "⌃⌥⌘N"},
      // The keys asked for, as the XDG syntax, KDE and GTK write them.
      {"CTRL+ALT+LOGO+n", "⌃⌥⌘N"},
      {"Ctrl+Alt+Meta+N", "⌃⌥⌘N"},
      {"<Control><Alt><Super>n", "⌃⌥⌘N"},
      {"<Primary><Alt><Super>n", "⌃⌥⌘N"},
      // Other keys, in the notation's order whatever the desktop's.
      {"Shift+Ctrl+Alt+K", "⌃⌥⇧K"},
      {"Super+Shift+k", "⇧⌘K"},
      {"Meta+F9", "⌘F9"},
      {"Ctrl+Alt+space", "⌃⌥Space"},
      {"Ctrl++", "⌃+"},
      {"  Ctrl+Alt+Meta+N  ", "⌃⌥⌘N"},
      // Several triggers: the first.
      {"Ctrl+Alt+Meta+N, Meta+J", "⌃⌥⌘N"},
      // No keys bound: no hotkey.
      {"", std::nullopt},
      {"   ", std::nullopt},
      // Text that names no keys: the desktop's words, not a guess.
      {"Press the remote's red button", "Press the remote's red button"},
      {"Hyper+Ctrl+N", "Hyper+Ctrl+N"},
      {"Ctrl+Alt+", "Ctrl+Alt+"},
      {"<Control", "<Control"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bound_hotkey_display(c.trigger_description), c.shown)
        << c.trigger_description.value_or("(absent)");
}

TEST(GlobalShortcut, TheTakenLineGivesTheGrabsErrorOnX11AndThePortalsElsewhere) {
  EXPECT_EQ(hotkey_failure_reason(std::string("BadAccess"), "no portal"), "BadAccess");
  EXPECT_EQ(hotkey_failure_reason(std::nullopt, "no portal"), "no portal");
}

}  // namespace
}  // namespace kestrow
