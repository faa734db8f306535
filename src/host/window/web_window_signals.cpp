// Which signal of a window and its web view reaches which handler, and what
// each answers when its handler fails.

#include "host/window/web_window_private.h"

namespace kestrow::host {

namespace {

void report(WebWindowPrivate& self, WindowEvent event) {
  if (self.events.window_event) self.events.window_event(self.window, event);
}

}  // namespace

void connect_window_signals(WebWindowPrivate& self) {
  GtkWindow* window = self.gtk_window.get();
  auto& connections = self.connections;
  // A close request whose handler fails keeps the window.
  connections.push_back(platform::connect<gboolean(GtkWidget*, GdkEvent*)>(
      window, "delete-event",
      [&self](GtkWidget*, GdkEvent*) -> gboolean {
        const bool keep = self.events.window_event &&
                          self.events.window_event(self.window, WindowEvent::close_requested);
        return keep ? TRUE : FALSE;
      },
      TRUE));
  // Events the window only reports; the event goes on to GTK.
  auto reporting = [&self](WindowEvent event) {
    return [&self, event](GtkWidget*, auto*) -> gboolean {
      report(self, event);
      return FALSE;
    };
  };
  connections.push_back(platform::connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
      window, "configure-event", reporting(WindowEvent::resized), FALSE));
  connections.push_back(platform::connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
      window, "window-state-event",
      [&self](GtkWidget*, GdkEventWindowState* event) -> gboolean {
        self.window_state_flags = event->new_window_state;
        // Maximised and full screen change the size the window is kept at.
        if ((event->changed_mask & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED)) != 0)
          report(self, WindowEvent::resized);
        if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0)
          report(self, WindowEvent::visibility_changed);
        return FALSE;
      },
      FALSE));
  connections.push_back(platform::connect<gboolean(GtkWidget*, GdkEventFocus*)>(
      window, "focus-in-event", reporting(WindowEvent::focus_gained), FALSE));
  // GTK has set or cleared the window's mapped flag by the time these run.
  for (const char* signal : {"map", "unmap"})
    connections.push_back(platform::connect<void(GtkWidget*)>(
        window, signal, [&self](GtkWidget*) { report(self, WindowEvent::visibility_changed); }));
  // The handler may end the WebWindow: nothing of it is touched afterwards.
  connections.push_back(platform::connect<void(GtkWidget*)>(window, "destroy", [&self](GtkWidget*) {
    if (self.events.destroyed) self.events.destroyed(self.window);
  }));
}

void connect_web_view_signals(WebWindowPrivate& self) {
  WebKitWebView* view = self.web_view.get();
  auto& connections = self.connections;
  // A policy decision whose handler fails is ignored: nothing loads that the
  // program did not agree to.
  auto ignore = [](WebKitWebView*, WebKitPolicyDecision* decision,
                   WebKitPolicyDecisionType) noexcept -> gboolean {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  };
  connections.push_back(
      platform::connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
          view, "decide-policy",
          [&self](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
              -> gboolean { return decide_policy(self, decision, type) ? TRUE : FALSE; },
          ignore));
  // A failed load whose handler fails shows no error page in its place.
  connections.push_back(
      platform::connect<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
          view, "load-failed",
          [&self](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) -> gboolean {
            return page_load_failed(self, uri, error) ? TRUE : FALSE;
          },
          TRUE));
  // A refused certificate whose handler fails is a failed load as any other
  // (load-failed follows): nothing is trusted.
  connections.push_back(
      platform::connect<gboolean(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags)>(
          view, "load-failed-with-tls-errors",
          [&self](WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                  GTlsCertificateFlags flags) -> gboolean {
            return page_certificate_refused(self, uri, certificate, flags) ? TRUE : FALSE;
          },
          FALSE));
  // The engine's own prompt always shows (the handler only hears of it), so
  // the answer is false whatever the handler does.
  connections.push_back(platform::connect<gboolean(WebKitWebView*, WebKitAuthenticationRequest*)>(
      view, "authenticate",
      [&self](WebKitWebView*, WebKitAuthenticationRequest* request) -> gboolean {
        page_asks_for_password(self, request);
        return FALSE;
      },
      FALSE));
  // A new window the engine asks for gets the program's answer, or none.
  connections.push_back(platform::connect<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
      view, "create",
      [&self](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
        WebKitWebView* created = create_requested_window(self, action);
        return created ? GTK_WIDGET(created) : nullptr;
      },
      static_cast<GtkWidget*>(nullptr)));
  connections.push_back(platform::connect<void(WebKitWebView*)>(
      view, "ready-to-show", [&self](WebKitWebView*) { show_where_the_page_asked(self); }));
  // The page closed its own window (window.close() in a window a script
  // opened): the same as the user closing it.
  connections.push_back(platform::connect<void(WebKitWebView*)>(
      view, "close", [&self](WebKitWebView*) { self.window.close(); }));
  connections.push_back(platform::connect<void(WebKitWebView*, GParamSpec*)>(
      view, "notify::title", [&self](WebKitWebView*, GParamSpec*) { page_title_changed(self); }));
  connections.push_back(platform::connect<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed",
      [&self](WebKitWebView*, WebKitLoadEvent event) { page_load_changed(self, event); }));
  connections.push_back(platform::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      view, "web-process-terminated",
      [&self](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
        page_process_terminated(self, reason);
      }));
  // A dialog whose handler fails is still never shown: the page gets the
  // answer of a user who said no.
  connections.push_back(platform::connect<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
      view, "script-dialog",
      [](WebKitWebView*, WebKitScriptDialog* dialog) -> gboolean {
        answer_script_dialog(dialog);
        return TRUE;
      },
      TRUE));
  connections.push_back(platform::connect<void(WebKitWebView*, GParamSpec*)>(
      view, "notify::is-web-process-responsive",
      [&self](WebKitWebView*, GParamSpec*) { page_responsiveness_changed(self); }));
}

}  // namespace kestrow::host
