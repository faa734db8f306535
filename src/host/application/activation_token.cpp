#include "host/application/activation_token.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string_view>

#include "platform/c_boundary.h"
#include "platform/environment.h"
#include "window/activation_token_rule.h"

namespace kestrow::host {

namespace {

struct KestrowGtkApplication {
  GtkApplication parent;
  ActivationTokens* tokens;
};

struct KestrowGtkApplicationClass {
  GtkApplicationClass parent_class;
};

// The toolkit's class, kept for chaining up.
GApplicationClass* parent_class = nullptr;

ActivationTokens* tokens_of(GApplication* application) {
  return reinterpret_cast<KestrowGtkApplication*>(application)->tokens;
}

std::optional<std::string_view> platform_string(GVariant* platform_data, std::string_view key) {
  const gchar* value = nullptr;
  if (!platform_data || !g_variant_lookup(platform_data, std::string(key).c_str(), "&s", &value) ||
      !value)
    return std::nullopt;
  return std::string_view(value);
}

// In a later launch, on its way to the running program.
void add_platform_data(GApplication* application, GVariantBuilder* builder) noexcept {
  parent_class->add_platform_data(application, builder);
  platform::guarded("handing the launch's activation token on", [&] {
    ActivationTokens* tokens = tokens_of(application);
    if (!tokens || !tokens->of_launch || !g_utf8_validate(tokens->of_launch->c_str(), -1, nullptr))
      return;
    // Under both names: the running program may be an older build, and the
    // toolkit reads the second.
    for (std::string_view key : {activation_token_platform_key, startup_id_platform_key})
      g_variant_builder_add(builder, "{sv}", std::string(key).c_str(),
                            g_variant_new_string(tokens->of_launch->c_str()));
  });
}

// In the running program, around its handling of a later launch, a link or
// an action the desktop activates (a notification's, through the desktop's
// own notification service).
void before_emit(GApplication* application, GVariant* platform_data) noexcept {
  parent_class->before_emit(application, platform_data);
  ActivationTokens* tokens = tokens_of(application);
  if (!tokens) return;
  // Without the token (after_emit left none) the activation still happens,
  // only unfocused.
  platform::guarded("reading an activation's token", [&] {
    tokens->of_activation =
        carried_activation_token(platform_string(platform_data, activation_token_platform_key),
                                 platform_string(platform_data, startup_id_platform_key));
  });
}

void after_emit(GApplication* application, GVariant* platform_data) noexcept {
  if (ActivationTokens* tokens = tokens_of(application)) tokens->of_activation.reset();
  parent_class->after_emit(application, platform_data);
}

void class_init(gpointer type, gpointer) noexcept {
  parent_class = G_APPLICATION_CLASS(g_type_class_peek_parent(type));
  GApplicationClass* application = G_APPLICATION_CLASS(type);
  application->add_platform_data = &add_platform_data;
  application->before_emit = &before_emit;
  application->after_emit = &after_emit;
}

void instance_init(GTypeInstance* instance, gpointer) noexcept {
  reinterpret_cast<KestrowGtkApplication*>(instance)->tokens = nullptr;
}

GType kestrow_gtk_application_get_type() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_APPLICATION, "KestrowGtkApplication", sizeof(KestrowGtkApplicationClass),
      &class_init, sizeof(KestrowGtkApplication), &instance_init, GTypeFlags{});
  return type;
}

}  // namespace

std::optional<std::string> take_launch_activation_token() {
  auto token = carried_activation_token(platform::environment_value(activation_token_variable),
                                        platform::environment_value(startup_id_variable));
  g_unsetenv(std::string(activation_token_variable).c_str());
  return token;
}

platform::GObjectPtr<GtkApplication> make_gtk_application(const std::string& application_id,
                                                          int flags, ActivationTokens* tokens) {
  auto application = platform::GObjectPtr<GtkApplication>::adopt(GTK_APPLICATION(
      g_object_new(kestrow_gtk_application_get_type(), "application-id", application_id.c_str(),
                   "flags", static_cast<GApplicationFlags>(flags), nullptr)));
  reinterpret_cast<KestrowGtkApplication*>(application.get())->tokens = tokens;
  return application;
}

void present_with_token(GtkWindow* window, const std::optional<std::string>& token) {
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // The toolkit presents a shown window with the display's startup id, and
  // forgets it once used.
  if (token && GDK_IS_WAYLAND_DISPLAY(display))
    gdk_wayland_display_set_startup_notification_id(display, token->c_str());
#endif
  gtk_window_present(window);
}

}  // namespace kestrow::host
