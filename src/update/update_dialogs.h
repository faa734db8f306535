#pragma once

// Every dialog of the updater, word for word.

#include <string_view>

#include "update/self_update.h"
#include "update/update_failure.h"
#include "window/message_dialog_text.h"

namespace kestrow {

// What the texts name besides the versions: the program's own version and
// the host name of the product's website.
struct UpdateTexts {
  std::string_view current_version;
  std::string_view website_host;
};

// A user asked while `version` downloads and installs.
MessageDialog updating_dialog(std::string_view version);
// A check the user asked for failed.
MessageDialog check_failed_dialog(FailureClass failure_class);
// A check the user asked for found nothing newer.
MessageDialog up_to_date_dialog(const UpdateTexts& texts);
// `version` is newer: "Install and Restart" (true) or "Later" (false).
MessageDialog offer_dialog(std::string_view version, const UpdateTexts& texts);
// A check the user asked for, in a build that can't install updates.
MessageDialog no_self_update_dialog(const UpdateTexts& texts);
// A check the user asked for, in a program the system's package manager
// installed: its updates come from there.
MessageDialog package_manager_dialog(const UpdateTexts& texts);
// The one of the two above that says why the program doesn't update itself
// (`why` is not SelfUpdate::on).
MessageDialog not_updating_itself_dialog(SelfUpdate why, const UpdateTexts& texts);
// `version` is installed, but the program could not start it.
MessageDialog restart_failed_dialog(std::string_view version);
// Downloading or installing `version` failed.
MessageDialog install_failed_dialog(std::string_view version, FailureClass failure_class,
                                    const UpdateTexts& texts);

}  // namespace kestrow
