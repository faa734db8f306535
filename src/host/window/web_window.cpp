// A window of the program: building it from its GTK window and web view,
// and the window's plain operations (show, hide, focus, title, close).

#include "host/window/web_window.h"

#include <utility>

#include "host/application/activation_token.h"
#include "host/window/web_window_private.h"

namespace kestrow::host {

WebWindow::WebWindow(std::string label, bool remembered, GtkWindow* window, WebKitWebView* web_view,
                     WebWindowHandlers handlers, WindowEvents events)
    : self_(new WebWindowPrivate{.window = *this,
                                 .label = std::move(label),
                                 .remembered = remembered,
                                 .gtk_window = platform::GObjectPtr<GtkWindow>::retain(window),
                                 .web_view = platform::GObjectPtr<WebKitWebView>::retain(web_view),
                                 .handlers = std::move(handlers),
                                 .events = std::move(events)}) {
  // Connected last, because the signal code works on `*self_`, which must already hold the window,
  // the web view and the handlers.
  connect_window_signals(*self_);
  connect_web_view_signals(*self_);
}

// The flag is cleared before `self_` is freed, so code that shares it can tell that the window is
// gone.
WebWindow::~WebWindow() {
  *self_->alive = false;
}

const std::string& WebWindow::label() const {
  return self_->label;
}

bool WebWindow::remembered() const {
  return self_->remembered;
}

// Borrowed: the reference stays with `self_`, so a caller that may outlast this window must take
// its own.
WebKitWebView* WebWindow::web_view() const {
  return self_->web_view.get();
}

GtkWindow* WebWindow::gtk_window() const {
  return self_->gtk_window.get();
}

void WebWindow::show() {
  gtk_widget_show(GTK_WIDGET(self_->gtk_window.get()));
}

void WebWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(self_->gtk_window.get()));
}

void WebWindow::focus(const std::optional<std::string>& activation_token) {
  present_with_token(self_->gtk_window.get(), activation_token);
}

// Being mapped is not enough, since a minimised window can stay mapped: mapped with the iconified
// bit set gives false. The flags are the stored ones, not asked of GDK here.
bool WebWindow::is_visible() const {
  return is_mapped() && (self_->window_state_flags & GDK_WINDOW_STATE_ICONIFIED) == 0;
}

bool WebWindow::is_mapped() const {
  return gtk_widget_get_mapped(GTK_WIDGET(self_->gtk_window.get()));
}

bool WebWindow::is_focused() const {
  return gtk_window_is_active(self_->gtk_window.get());
}

void WebWindow::set_title(const std::string& title) {
  gtk_window_set_title(self_->gtk_window.get(), title.c_str());
}

// Goes through the window's delete event rather than destroying it, so a close_requested handler
// can still keep the window; callers must not assume it is gone on return.
void WebWindow::close() {
  gtk_window_close(self_->gtk_window.get());
}

}  // namespace kestrow::host
