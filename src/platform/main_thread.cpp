#include "platform/main_thread.h"

#include <glib.h>

#include <memory>

#include "platform/c_boundary.h"

namespace kestrow::platform {

namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) noexcept {
  guarded("work on the main thread failed", [data] { (*static_cast<Work*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) noexcept {
  std::unique_ptr<Work> owned(static_cast<Work*>(data));
}

}  // namespace

void run_on_main_thread(std::function<void()> work) {
  if (g_main_context_is_owner(nullptr)) {
    Work now = std::move(work);
    run_work(&now);
    return;
  }
  // Always queued from other threads: g_main_context_invoke would run the
  // work right there, on the worker, whenever no thread holds the main
  // context, as when the program ends and its windows go.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &run_work, std::make_unique<Work>(std::move(work)).release(),
                        &free_work);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace kestrow::platform
