#pragma once

// Keeping the program up to date: checks at start-up and every six hours,
// on demand from the menu and from the web application, an offer when a
// newer version exists, and on "Install and Restart" the download, the
// signature check, the installation in place of the running program and the
// restart. One check, offer or installation runs at a time; the others answer
// "busy".

#include <memory>

#include "host/embed/command_bridge.h"

namespace kestrow {

struct Desktop;

// The updater's process-wide record, used by the worker threads that run the
// checks, which end before the program does (Desktop::workers).
struct Updates;
std::shared_ptr<Updates> make_updates(const Desktop& desktop);

// Whether this program updates itself: a build with an update key, not
// installed by the package manager.
bool installs_updates(const Desktop& desktop);

// At start-up, before any update can begin: removes what an interrupted
// update left beside the program's folder.
void remove_update_leftovers(const Desktop& desktop);

// Once the main window's first page has loaded (the check's request then
// takes nothing from the page's), and only the first time: starts the
// automatic checks, one at once and one every six hours, each in the
// background and silent unless it has something to offer.
void start_automatic_update_checks(Desktop& desktop);

// "Check for Updates…" in the menu: a check in the background that shows its
// result, whatever it is.
void check_for_updates_from_menu(Desktop& desktop);

// The check_updates command: a check that shows its result and then answers
// "latest", "offered", "busy" or "failed" (nothing when the program restarts
// into a new version).
void answer_check_updates(Desktop& desktop, host::CommandResponder respond);

}  // namespace kestrow
