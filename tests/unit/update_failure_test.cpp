/*
 * Follows an update error from its cause to the words a user reads. The first test checks which
 * failure class each kind of error gets, the second the detailed text it carries, and the last the
 * dialogs. The class links them: a failed installation has a different message for each of the
 * three classes, while a failed check singles out network alone.
 */
#include "update/update_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "update/manifest.h"
#include "update/update_dialogs.h"

namespace kestrow {
namespace {

TEST(UpdateFailureClass, MapsEachKindOfError) {
  struct Case {
    // Printed when a row fails, because many rows expect the same class and the class alone would
    // not tell them apart.
    const char* what;
    UpdateError error;
    FailureClass expected;
  };
  // The class decides the advice given later. Location leads to a dialog that asks for kestrow to
  // be installed in the home folder, so it is kept for errors about permission, a read-only place
  // or another file system; a full disk or an input/output error stays in other. For
  // transfer_error the flag decides: false gives network, true gives other. The last two rows need
  // replies that fail: "{" is incomplete JSON, and the second parses and names a newer version but
  // lists no platforms.
  const std::vector<Case> cases = {
      {"the HTTP client failed", transfer_error(false, "Couldn't resolve host name"),
       FailureClass::network},
      {"a reply past its limit", transfer_error(true, "the reply is larger than 10 bytes"),
       FailureClass::other},
      {"manifest 404", manifest_status_error(404), FailureClass::network},
      {"manifest 500", manifest_status_error(500), FailureClass::network},
      {"package 404", download_status_error(404), FailureClass::network},
      {"no permission in the install folder", file_system_error(EACCES, "x"),
       FailureClass::location},
      {"an operation not permitted", file_system_error(EPERM, "x"), FailureClass::location},
      {"a read-only file system", file_system_error(EROFS, "x"), FailureClass::location},
      {"another file system", file_system_error(EXDEV, "x"), FailureClass::location},
      {"a full disk", file_system_error(ENOSPC, "x"), FailureClass::other},
      {"an input/output error", file_system_error(EIO, "x"), FailureClass::other},
      {"a name too long", file_system_error(ENAMETOOLONG, "x"), FailureClass::other},
      {"a malformed manifest", read_check_reply(200, "{", "1.0.10").error(), FailureClass::other},
      {"no entry for this platform",
       read_check_reply(200, R"({"version": "1.0.11", "platforms": {}})", "1.0.10").error(),
       FailureClass::other},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.failure_class, c.expected) << c.what;
}

TEST(UpdateFailureText, NamesTheStatusWithItsReason) {
  EXPECT_EQ(download_status_error(404).text, "Download request failed with status: 404 Not Found");
  EXPECT_EQ(download_status_error(503).text,
            "Download request failed with status: 503 Service Unavailable");
  // 599 has no standard reason phrase, so the text must end at the number, with no space after it.
  EXPECT_EQ(download_status_error(599).text, "Download request failed with status: 599");
  EXPECT_EQ(manifest_status_error(500).text,
            "Could not fetch a valid release JSON from the remote: status 500 Internal Server "
            "Error");
  // The caller's words come first, then the system's wording for the error number. The expected
  // ending is the English one, so a translated locale could change it.
  EXPECT_EQ(file_system_error(EROFS, "making a folder beside /opt/kestrow").text,
            "making a folder beside /opt/kestrow: Read-only file system");
}

// 1.0.10 is the version the user has; the newer 1.0.11 is passed to the dialogs separately.
const UpdateTexts dialog_texts{"1.0.10", "kestrow.com"};

TEST(UpdateDialogs, AreWordForWord) {
  struct Case {
    MessageDialog dialog;
    DialogKind kind;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {updating_dialog("1.0.11"),
       DialogKind::information,
       "Updating kestrow",
       "Downloading kestrow 1.0.11\u2026 It restarts when it's done.",
       {"OK"}},
      {check_failed_dialog(FailureClass::network),
       DialogKind::warning,
       "Couldn't check for updates",
       "kestrow couldn't reach its update server. Check your internet connection and try again.",
       {"OK"}},
      {check_failed_dialog(FailureClass::location),
       DialogKind::warning,
       "Couldn't check for updates",
       "kestrow couldn't check for updates. Try again later.",
       {"OK"}},
      {check_failed_dialog(FailureClass::other),
       DialogKind::warning,
       "Couldn't check for updates",
       "kestrow couldn't check for updates. Try again later.",
       {"OK"}},
      {up_to_date_dialog(dialog_texts),
       DialogKind::information,
       "You're up to date",
       "You have the latest version of kestrow (1.0.10).",
       {"OK"}},
      {offer_dialog("1.0.11", dialog_texts),
       DialogKind::information,
       "Update kestrow",
       "kestrow 1.0.11 is available (you have 1.0.10).",
       {"Install and Restart", "Later"}},
      {install_failed_dialog("1.0.11", FailureClass::network, dialog_texts),
       DialogKind::warning,
       "The update didn't install",
       "kestrow 1.0.11 didn't download. Check your internet connection and try again.",
       {"OK"}},
      {install_failed_dialog("1.0.11", FailureClass::location, dialog_texts),
       DialogKind::warning,
       "The update didn't install",
       "kestrow can't update itself where it is. Install kestrow in your home folder, open it "
       "from there, and try again.",
       {"OK"}},
      {install_failed_dialog("1.0.11", FailureClass::other, dialog_texts),
       DialogKind::warning,
       "The update didn't install",
       "kestrow 1.0.11 didn't install. Try again later, or download it from kestrow.com.",
       {"OK"}},
      {no_self_update_dialog(dialog_texts),
       DialogKind::information,
       "kestrow doesn't update itself",
       "This build of kestrow (1.0.10) can't install updates. Newer versions are at kestrow.com.",
       {"OK"}},
      {package_manager_dialog(dialog_texts),
       DialogKind::information,
       "Updates come from your package manager",
       "kestrow (1.0.10) was installed by your system's package manager, which installs its "
       "updates with your other software.",
       {"OK"}},
      {restart_failed_dialog("1.0.11"),
       DialogKind::warning,
       "kestrow didn't restart",
       "kestrow 1.0.11 is installed. Quit kestrow and open it again to start using it.",
       {"OK"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dialog.kind, c.kind) << c.title;
    EXPECT_EQ(c.dialog.title, c.title);
    EXPECT_EQ(c.dialog.message, c.message);
    // The first button is required and the second optional. Joining them into one list checks
    // wording, order and number at once, so an unexpected second button fails a row that lists
    // just "OK".
    std::vector<std::string> buttons{c.dialog.first_button};
    if (c.dialog.second_button) buttons.push_back(*c.dialog.second_button);
    EXPECT_EQ(buttons, c.buttons) << c.title;
  }
}

}  // namespace
}  // namespace kestrow
