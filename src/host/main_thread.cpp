/*
 * Hands a callable to GLib's default main context through a heap copy, which `run_work` calls once
 * and `free_work` deletes, whether or not the call threw.
 */
#include "host/main_thread.h"

#include <glib.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace kestrow::host {

namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) noexcept {
  try {
    (*static_cast<Work*>(data))();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrow: work on the main thread failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "kestrow: work on the main thread failed\n");
  }
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) noexcept {
  std::unique_ptr<Work> owned(static_cast<Work*>(data));
}

}  // namespace

void run_on_main_thread(std::function<void()> work) {
  auto owned = std::make_unique<Work>(std::move(work));
  // On a thread that already owns the default context the work runs before this returns; from
  // others it is queued.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_work, owned.release(), &free_work);
}

}  // namespace kestrow::host
