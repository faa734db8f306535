/*
 * Builds the updater's dialogs as plain values: each function puts its text together and returns
 * it, without showing anything or keeping state. Most go through `notice`, which gives a single
 * "OK" button; the offer is put together by hand because it alone has a second one. The rules in
 * update_state.cpp call these functions while they work out a step, and the dialog travels in that
 * step to whoever shows it.
 */
#include "update/update_dialogs.h"

#include <string>

#include "config/configuration.h"

namespace kestrow {
namespace {

MessageDialog notice(DialogKind kind, std::string title, std::string message) {
  return MessageDialog{.kind = kind,
                       .title = std::move(title),
                       .message = std::move(message),
                       .first_button = "OK",
                       .second_button = std::nullopt};
}

// In C++20 a std::string_view can't be joined to a std::string with `+`, so each view becomes a
// string first.
std::string text(std::string_view view) {
  return std::string(view);
}

std::string product() {
  return std::string(configuration::product_name);
}

}  // namespace

MessageDialog updating_dialog(std::string_view version) {
  return notice(
      DialogKind::information, "Updating " + product(),
      "Downloading " + product() + " " + text(version) + "\u2026 It restarts when it's done.");
}

// Only `network` has advice of its own; `location` and `other` share the general text.
MessageDialog check_failed_dialog(FailureClass failure_class) {
  return notice(DialogKind::warning, "Couldn't check for updates",
                failure_class == FailureClass::network
                    ? product() +
                          " couldn't reach its update server. Check your internet connection "
                          "and try again."
                    : product() + " couldn't check for updates. Try again later.");
}

MessageDialog up_to_date_dialog(const UpdateTexts& texts) {
  return notice(
      DialogKind::information, "You're up to date",
      "You have the latest version of " + product() + " (" + text(texts.current_version) + ").");
}

// The first button is the answer that installs, so the order of the two labels matters: swapped,
// "Later" would start an installation.
MessageDialog offer_dialog(std::string_view version, const UpdateTexts& texts) {
  return MessageDialog{.kind = DialogKind::information,
                       .title = "Update " + product(),
                       .message = product() + " " + text(version) + " is available (you have " +
                                  text(texts.current_version) + ").",
                       .first_button = "Install and Restart",
                       .second_button = "Later"};
}

MessageDialog no_self_update_dialog(const UpdateTexts& texts) {
  return notice(DialogKind::information, product() + " doesn't update itself",
                "This build of " + product() + " (" + text(texts.current_version) +
                    ") can't install updates. Newer versions are at " + text(texts.website_host) +
                    ".");
}

MessageDialog package_manager_dialog(const UpdateTexts& texts) {
  return notice(DialogKind::information, "Updates come from your package manager",
                product() + " (" + text(texts.current_version) +
                    ") was installed by your system's package manager, which installs its "
                    "updates with your other software.");
}

// Tests for one value only, so everything else, `on` included, gets the text about a build that
// can't install updates. CheckRequested rules out `on` before it calls this; a new SelfUpdate
// value would need its own branch here.
MessageDialog not_updating_itself_dialog(SelfUpdate why, const UpdateTexts& texts) {
  return why == SelfUpdate::package_manager ? package_manager_dialog(texts)
                                            : no_self_update_dialog(texts);
}

// The message has to say how to start the new version, because the RestartFailed rule also marks
// it as declined and automatic checks then stay quiet about it.
MessageDialog restart_failed_dialog(std::string_view version) {
  return notice(DialogKind::warning, product() + " didn't restart",
                product() + " " + text(version) + " is installed. Quit " + product() +
                    " and open it again to start using it.");
}

MessageDialog install_failed_dialog(std::string_view version, FailureClass failure_class,
                                    const UpdateTexts& texts) {
  std::string message;
  // There is no `default`, so a compiler can warn when a FailureClass is added without a text;
  // `message` would stay empty for it.
  switch (failure_class) {
    case FailureClass::network:
      message = product() + " " + text(version) +
                " didn't download. Check your internet connection and try again.";
      break;
    // The program lives in a folder of the user's choosing on Linux, so the
    // advice names the one place an install of one's own always works.
    case FailureClass::location:
      message = product() + " can't update itself where it is. Install " + product() +
                " in your home folder, open it "
                "from there, and try again.";
      break;
    // The connection and the folder aren't known to be at fault here, so the text offers a way
    // round the updater: a download from the website.
    case FailureClass::other:
      message = product() + " " + text(version) +
                " didn't install. Try again later, or download it from " +
                text(texts.website_host) + ".";
      break;
  }
  return notice(DialogKind::warning, "The update didn't install", std::move(message));
}

}  // namespace kestrow
