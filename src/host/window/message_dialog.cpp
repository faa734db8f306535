#include "host/window/message_dialog.h"

#include <gtk/gtk.h>

#include <memory>

#include "host/window/web_window.h"
#include "platform/gobject_ptr.h"
#include "platform/signal_connection.h"

namespace kestrow::host {

namespace {

constexpr gint first_button = 1;
constexpr gint second_button = 2;

// The one answer of one dialog: the first to come counts.
struct Answer {
  std::function<void(bool)> answered;
  bool given = false;

  void give(bool first) {
    if (given) return;
    given = true;
    answered(first);
  }
};

}  // namespace

// A weak reference: the dialog goes when it is answered or with its window,
// whoever still holds the handle.
struct ShownDialog::Widget {
  explicit Widget(GtkWidget* widget) { g_weak_ref_init(&reference, widget); }
  ~Widget() { g_weak_ref_clear(&reference); }
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  GWeakRef reference;
};

void ShownDialog::close() {
  if (!widget_) return;
  auto dialog = platform::GObjectPtr<GtkWidget>::adopt(
      static_cast<GtkWidget*>(g_weak_ref_get(&widget_->reference)));
  widget_.reset();
  if (dialog) gtk_widget_destroy(dialog.get());
}

ShownDialog show_message_dialog(WebWindow* parent, const MessageDialog& dialog,
                                std::function<void(bool)> answered) {
  GtkWindow* parent_window = parent ? parent->gtk_window() : nullptr;
  // The desktop's alert: the headline as the primary text and the message as
  // the secondary text, both in the window, where a screen reader reads them
  // out with the alert (a window title is never read, and the alert's own
  // name is only "Information" or "Warning"). No window title beside them,
  // which would only repeat the headline. GTK keeps every toplevel window in
  // its list until it is destroyed.
  GtkWidget* widget = gtk_message_dialog_new(
      parent_window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      dialog.kind == DialogKind::warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
      "%s", dialog.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s",
                                           dialog.message.c_str());
  // The desktop's own order: the default, affirmative button last.
  if (dialog.second_button)
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.second_button->c_str(), second_button);
  gtk_dialog_add_button(GTK_DIALOG(widget), dialog.first_button.c_str(), first_button);
  gtk_dialog_set_default_response(
      GTK_DIALOG(widget),
      dialog.second_button && !dialog.default_is_first ? second_button : first_button);

  auto answer = std::make_shared<Answer>(Answer{std::move(answered), false});
  platform::connect<void(GtkDialog*, gint)>(GTK_DIALOG(widget), "response",
                                            [answer](GtkDialog* self, gint response) {
                                              answer->give(response == first_button);
                                              gtk_widget_destroy(GTK_WIDGET(self));
                                            })
      .detach();
  // Destroyed without an answer (with its window, or as the program ends).
  platform::connect<void(GtkWidget*)>(widget, "destroy", [answer](GtkWidget*) {
    answer->give(false);
  }).detach();
  gtk_window_present(GTK_WINDOW(widget));
  return ShownDialog(std::make_shared<ShownDialog::Widget>(widget));
}

}  // namespace kestrow::host
