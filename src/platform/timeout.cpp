#include "platform/timeout.h"

#include <glib.h>

#include <utility>

#include "platform/c_boundary.h"

namespace kestrow::platform {

void Timeout::start(std::chrono::milliseconds delay, std::function<void()> work) {
  cancel();
  work_ = std::move(work);
  source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
                               &Timeout::fire, this, nullptr);
}

void Timeout::cancel() {
  if (source_ != 0) g_source_remove(std::exchange(source_, 0));
  work_ = nullptr;
}

// The work may start the Timeout again; it runs from a copy taken off it.
int Timeout::fire(void* data) noexcept {
  auto& self = *static_cast<Timeout*>(data);
  self.source_ = 0;
  std::function<void()> work = std::exchange(self.work_, nullptr);
  guarded("a timed task failed", [&] {
    if (work) work();
  });
  return G_SOURCE_REMOVE;
}

}  // namespace kestrow::platform
