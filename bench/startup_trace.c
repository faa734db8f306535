// A start-up trace for any program on GTK 3 and WebKitGTK, loaded with
// LD_PRELOAD by `scripts/bench --trace`. It stands between the program and
// its libraries and writes one line per step it sees to the file named by
// KESTROW_BENCH_TRACE:
//
//   <wall-clock milliseconds> <pid> <step>
//
// The steps are the calls a shell on this engine makes on its way to its
// first page (GTK's start, the web context and its data manager, the user
// scripts, the first window, the first request) plus the processes the
// engine starts, the program's own HTTP requests and every script the
// program hands a page, so that the bench can place an event's delivery
// between the native call and the page, and the mean time of the custom-
// scheme handlers (the command bridge's). Only the process it is preloaded
// into is traced.
// The program itself knows nothing of it.
//
// More variables let the bench try the engine's settings on the program
// without rebuilding it: KESTROW_BENCH_CACHE_MODEL (document-viewer,
// document-browser or web-browser) replaces the cache model the program
// chooses, KESTROW_BENCH_MEMORY_LIMIT_MIB gives the web context the web
// processes' memory limit (WebKitMemoryPressureSettings), and
// KESTROW_BENCH_SWIPE=on keeps swipe navigation on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>
#include <libsoup/soup.h>

static int trace_fd = -1;
// Set while the engine builds its web context: what GTK does then (the engine
// opens a window of its own to learn what the display can draw) is the
// engine's, not the program's.
static int in_context = 0;

static double wall_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

// One write per line, on a file opened for appending, so the lines of the
// program's processes never mix.
static void step(const char* format, ...) {
  if (trace_fd < 0) return;
  char line[512];
  int length = snprintf(line, sizeof line, "%.3f %d ", wall_ms(), (int)getpid());
  va_list arguments;
  va_start(arguments, format);
  length += vsnprintf(line + length, sizeof line - (size_t)length - 1, format, arguments);
  va_end(arguments);
  if (length > (int)sizeof line - 2) length = (int)sizeof line - 2;
  line[length++] = '\n';
  ssize_t written = write(trace_fd, line, (size_t)length);
  (void)written;
}

__attribute__((constructor)) static void open_trace(void) {
  // Only the contender's own process: the engine's processes would load
  // GTK and WebKit with it (even the sandbox's bwrap), and be measured so.
  unsetenv("LD_PRELOAD");
  const char* path = getenv("KESTROW_BENCH_TRACE");
  if (!path || !*path) return;
  trace_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  char name[64] = "?";
  int fd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t got = read(fd, name, sizeof name - 1);
    name[got > 0 ? got - 1 : 0] = '\0';
    close(fd);
  }
  step("process-start %s", name);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// Steps traced on every call are marked "each"; the others only the first time.
#define ONCE(label)           \
  do {                        \
    static int seen = 0;      \
    if (!seen++) step(label); \
  } while (0)

gboolean gtk_init_check(int* argc, char*** argv) {
  ONCE("gtk-init-begin");
  gboolean opened = REAL(gtk_init_check)(argc, argv);
  ONCE("gtk-init-end");
  return opened;
}

void gtk_init(int* argc, char*** argv) {
  ONCE("gtk-init-begin");
  REAL(gtk_init)(argc, argv);
  ONCE("gtk-init-end");
}

int g_application_run(GApplication* application, int argc, char** argv) {
  step("application-run");
  return REAL(g_application_run)(application, argc, argv);
}

// GLib's own calls inside GIO (the registration on the session bus, the
// activation) can't be stood between; GTK's calls into GIO can. GTK's
// application start-up looks for a session manager and the desktop portal's
// inhibitor, a proxy each. The first resource looked up is GTK's theme style
// sheet, as the theme starts to load: in the program at the application's
// start-up, in the bare window inside the web context, when the engine opens
// its window.
gboolean g_resources_get_info(const char* path, GResourceLookupFlags flags, gsize* size,
                              guint32* resource_flags, GError** error) {
  static int seen = 0;
  if (!seen) step("first-resource-lookup-begin");
  gboolean found = REAL(g_resources_get_info)(path, flags, size, resource_flags, error);
  if (!seen++) step("first-resource-lookup-end");
  return found;
}

GDBusProxy* g_dbus_proxy_new_sync(GDBusConnection* connection, GDBusProxyFlags flags,
                                  GDBusInterfaceInfo* info, const gchar* name,
                                  const gchar* object_path, const gchar* interface_name,
                                  GCancellable* cancellable, GError** error) {
  double before = wall_ms();
  GDBusProxy* proxy = REAL(g_dbus_proxy_new_sync)(connection, flags, info, name, object_path,
                                                  interface_name, cancellable, error);
  step("each sync-proxy %s %.2f", interface_name ? interface_name : "?", wall_ms() - before);
  return proxy;
}

static int cache_model_override(WebKitCacheModel* model) {
  const char* name = getenv("KESTROW_BENCH_CACHE_MODEL");
  if (!name || !*name) return 0;
  if (strcmp(name, "document-viewer") == 0)
    *model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
  else if (strcmp(name, "document-browser") == 0)
    *model = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
  else
    *model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
  return 1;
}

void webkit_web_context_set_cache_model(WebKitWebContext* context, WebKitCacheModel model) {
  WebKitCacheModel chosen;
  if (cache_model_override(&chosen)) {
    step("each cache-model-of-program-replaced");
    model = chosen;
  }
  REAL(webkit_web_context_set_cache_model)(context, model);
}

// The web processes' limit is a property the context is constructed with.
static WebKitMemoryPressureSettings* memory_limit(void) {
  const char* limit = getenv("KESTROW_BENCH_MEMORY_LIMIT_MIB");
  if (!limit || !*limit) return NULL;
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, (guint)strtoul(limit, NULL, 10));
  step("memory-limit-set %s", limit);
  return settings;
}

static void after_context(WebKitWebContext* context) {
  WebKitCacheModel model;
  if (cache_model_override(&model)) {
    REAL(webkit_web_context_set_cache_model)(context, model);
    step("cache-model-set %s", getenv("KESTROW_BENCH_CACHE_MODEL"));
  }
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(
    WebKitWebsiteDataManager* manager) {
  step("web-context-begin");
  WebKitMemoryPressureSettings* limit = memory_limit();
  WebKitWebContext* context;
  in_context = 1;
  if (limit) {
    context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                              manager, "memory-pressure-settings", limit, NULL));
    webkit_memory_pressure_settings_free(limit);
  } else {
    context = REAL(webkit_web_context_new_with_website_data_manager)(manager);
  }
  in_context = 0;
  after_context(context);
  step("web-context-end");
  return context;
}

WebKitWebContext* webkit_web_context_get_default(void) {
  static int seen = 0;
  if (!seen) step("web-context-begin");
  in_context = !seen;
  WebKitWebContext* context = REAL(webkit_web_context_get_default)();
  in_context = 0;
  if (!seen++) {
    after_context(context);
    step("web-context-end");
  }
  return context;
}

void webkit_web_context_set_sandbox_enabled(WebKitWebContext* context, gboolean enabled) {
  step("sandbox-enabled");
  REAL(webkit_web_context_set_sandbox_enabled)(context, enabled);
}

void webkit_user_content_manager_add_script(WebKitUserContentManager* manager,
                                            WebKitUserScript* script) {
  ONCE("user-script-added");
  REAL(webkit_user_content_manager_add_script)(manager, script);
}

GtkWidget* gtk_application_window_new(GtkApplication* application) {
  ONCE("window-created");
  return REAL(gtk_application_window_new)(application);
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  if (in_context)
    ONCE("engine-window-created");
  else
    ONCE("window-created");
  return REAL(gtk_window_new)(type);
}

void gtk_application_set_menubar(GtkApplication* application, GMenuModel* menubar) {
  ONCE("menu-installed");
  REAL(gtk_application_set_menubar)(application, menubar);
}

void webkit_web_view_load_uri(WebKitWebView* web_view, const gchar* uri) {
  ONCE("load-uri");
  REAL(webkit_web_view_load_uri)(web_view, uri);
}

int XMapWindow(Display* display, Window window) {
  if (in_context)
    ONCE("engine-window-mapped");
  else
    ONCE("first-window-mapped");
  return REAL(XMapWindow)(display, window);
}

int XGrabKey(Display* display, int keycode, unsigned int modifiers, Window grab_window,
             Bool owner_events, int pointer_mode, int keyboard_mode) {
  ONCE("hotkey-grab");
  return REAL(XGrabKey)(display, keycode, modifiers, grab_window, owner_events, pointer_mode,
                        keyboard_mode);
}

// The time the program's custom-scheme handlers take (the command bridge's,
// or the floor's constant one), as a running mean every hundred calls.
typedef struct {
  WebKitURISchemeRequestCallback handler;
  gpointer data;
  double total_us;
  long calls;
} TimedScheme;

static void timed_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  TimedScheme* timed = data;
  double before = wall_ms();
  timed->handler(request, timed->data);
  timed->total_us += (wall_ms() - before) * 1000.0;
  if (++timed->calls % 100 == 0)
    step("each scheme-handler-mean %s %ld %.2f", webkit_uri_scheme_request_get_scheme(request),
         timed->calls, timed->total_us / (double)timed->calls);
}

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback handler,
                                            gpointer data, GDestroyNotify destroy) {
  TimedScheme* timed = g_new0(TimedScheme, 1);
  timed->handler = handler;
  timed->data = data;
  // The program's own data and its destroy notify stay with the program; the
  // small record lives as long as the process.
  REAL(webkit_web_context_register_uri_scheme)(context, scheme, timed_scheme_request, timed,
                                               NULL);
  (void)destroy;
}

// KESTROW_BENCH_SWIPE=on keeps the back-and-forward swipe gestures on
// whatever the program decides, as on a desktop with a touchpad.
void webkit_settings_set_enable_back_forward_navigation_gestures(WebKitSettings* settings,
                                                                 gboolean enabled) {
  const char* swipe = getenv("KESTROW_BENCH_SWIPE");
  if (swipe && strcmp(swipe, "on") == 0) enabled = TRUE;
  REAL(webkit_settings_set_enable_back_forward_navigation_gestures)(settings, enabled);
}

// The program's own network requests (its update check), which share the
// machine with the page's start.
GInputStream* soup_session_send(SoupSession* session, SoupMessage* message,
                                GCancellable* cancellable, GError** error) {
  step("each http-request-begin");
  GInputStream* stream = REAL(soup_session_send)(session, message, cancellable, error);
  step("each http-request-end");
  return stream;
}

void gtk_window_present_with_time(GtkWindow* window, guint32 timestamp) {
  ONCE("window-presented");
  REAL(gtk_window_present_with_time)(window, timestamp);
}

void webkit_web_view_evaluate_javascript(WebKitWebView* web_view, const char* script,
                                         gssize length, const char* world_name,
                                         const char* source_uri, GCancellable* cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
  step("each evaluate-javascript");
  REAL(webkit_web_view_evaluate_javascript)(web_view, script, length, world_name, source_uri,
                                            cancellable, callback, user_data);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  const char* slash = strrchr(path, '/');
  step("each spawn %s", slash ? slash + 1 : path);
  return REAL(posix_spawn)(pid, path, actions, attributes, argv, envp);
}

int execve(const char* path, char* const argv[], char* const envp[]) {
  const char* slash = strrchr(path, '/');
  step("each spawn %s", slash ? slash + 1 : path);
  return REAL(execve)(path, argv, envp);
}

int execv(const char* path, char* const argv[]) {
  const char* slash = strrchr(path, '/');
  step("each spawn %s", slash ? slash + 1 : path);
  return REAL(execv)(path, argv);
}
