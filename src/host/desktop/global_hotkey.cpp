#include "host/desktop/global_hotkey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>

#include "platform/c_boundary.h"

namespace kestrow::host {

namespace {

constexpr unsigned hotkey_modifiers = ControlMask | Mod1Mask | Mod4Mask;
// Caps Lock and Num Lock change no shortcut, but X11 compares them too: the
// hotkey is grabbed with each of them held or not.
constexpr std::array<unsigned, 4> lock_variants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

struct Hotkey {
  KeyCode key = 0;
  std::function<void()> on_press;
};

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) noexcept {
  const auto* event = static_cast<XEvent*>(native);
  const auto& hotkey = *static_cast<Hotkey*>(data);
  if (event->type != KeyPress || event->xkey.keycode != hotkey.key) return GDK_FILTER_CONTINUE;
  if ((event->xkey.state & ~static_cast<unsigned>(LockMask | Mod2Mask)) != hotkey_modifiers)
    return GDK_FILTER_CONTINUE;
  platform::guarded("the hotkey's handler failed", [&hotkey] { hotkey.on_press(); });
  return GDK_FILTER_REMOVE;
}

}  // namespace

bool has_x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

tl::expected<void, std::string> grab_global_hotkey(std::function<void()> on_press) {
  GdkDisplay* display = gdk_display_get_default();
  if (!has_x11_display()) return tl::unexpected(std::string("there is no X11 display"));
  Display* x_display = GDK_DISPLAY_XDISPLAY(display);
  const KeyCode key = XKeysymToKeycode(x_display, XK_n);
  if (key == 0) return tl::unexpected(std::string("the keyboard has no N key"));
  const Window root = DefaultRootWindow(x_display);

  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : lock_variants)
    XGrabKey(x_display, key, hotkey_modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
  XSync(x_display, False);
  if (const int error = gdk_x11_display_error_trap_pop(display); error != 0) {
    // Another program holds some of the variants: none of ours stay.
    gdk_x11_display_error_trap_push(display);
    for (unsigned locks : lock_variants) XUngrabKey(x_display, key, hotkey_modifiers | locks, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    char text[256] = {};
    XGetErrorText(x_display, error, text, sizeof text);
    return tl::unexpected(std::string(text));
  }
  // The hotkey lives as long as the program, and so does its filter.
  static Hotkey hotkey;
  hotkey = Hotkey{key, std::move(on_press)};
  gdk_window_add_filter(nullptr, &on_root_event, &hotkey);
  return {};
}

}  // namespace kestrow::host
