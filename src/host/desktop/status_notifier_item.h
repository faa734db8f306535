#pragma once

// A status icon on the desktop's panel, through the StatusNotifierItem
// interface on the session bus, with its menu through com.canonical.dbusmenu.
// A StatusNotifierWatcher (Plasma, Xfce, Cinnamon, Budgie, GNOME with its
// AppIndicator extension) registers the item with the panels that show
// items, its hosts. The item follows the watcher: registered when one
// appears on the bus, even after the program started, and shown again when
// a panel restarts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu/status_menu.h"

namespace kestrow::host {

class Application;

struct StatusItemMenuEntry {
  // Empty for a separator.
  std::string label;
  std::function<void()> chosen;
};

struct StatusItemSetup {
  std::string id;
  // The item's title, and its tooltip's first line.
  std::string title;
  std::string icon_name;
  std::vector<StatusItemMenuEntry> menu;
  // The item itself was activated (a click, where the host offers one), with
  // the activation token the host handed over for it, if any.
  std::function<void(std::optional<std::string> activation_token)> activated;
};

class StatusNotifierItem {
 public:
  // Puts the item on the application's session-bus connection and follows
  // the watcher from now on; nothing without a session bus. Callbacks run on
  // the main thread.
  static std::unique_ptr<StatusNotifierItem> start(Application& app, StatusItemSetup setup);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Whether a watcher has the item and a host to show it.
  bool shown() const;
  void show_look(const StatusIconLook& look);

  struct Parts;

 private:
  explicit StatusNotifierItem(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> self_;
};

}  // namespace kestrow::host
