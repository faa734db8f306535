#pragma once

// The desktop's colour-scheme preference, from its settings portal
// (org.freedesktop.portal.Settings, `org.freedesktop.appearance`
// `color-scheme`), and GTK's choice of its theme's dark variant, which the
// windows, the program's own pages and the web application's
// `prefers-color-scheme` all follow.

#include <chrono>
#include <functional>
#include <memory>

#include "window/theme.h"

namespace kestrow::host {

class Application;

class ColourSchemePortal {
 public:
  // Asks the portal at once and returns without waiting; `on_scheme` runs on
  // the main thread with its answer and with each change the desktop
  // reports from then on. Without a portal (no session bus, nobody serving
  // it, a portal without the setting) it is never called.
  static std::unique_ptr<ColourSchemePortal> ask(Application& app,
                                                 std::function<void(ColourScheme)> on_scheme);
  ~ColourSchemePortal();
  ColourSchemePortal(const ColourSchemePortal&) = delete;
  ColourSchemePortal& operator=(const ColourSchemePortal&) = delete;

  // Waits at most `limit` for the first answer, handling nothing else
  // meanwhile; an answer that comes later is applied when it comes.
  void wait_for_answer(std::chrono::milliseconds limit);

  struct Parts;

 private:
  explicit ColourSchemePortal(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> self_;
};

// GTK's own choice, before the program makes one: the theme and the user's
// GTK settings.
bool gtk_prefers_dark_variant();
void prefer_dark_variant(bool dark);

}  // namespace kestrow::host
