/*
 * Keeps a page's listeners as pairs of event name and id, so one event can have several at once.
 */
#include "web/page_listeners.h"

namespace kestrow {

std::uint32_t PageListeners::add(const std::string& event) {
  const std::uint32_t id = next_id_++;
  listeners_.emplace(event, id);
  return id;
}

void PageListeners::remove(const std::string& event, std::uint32_t id) {
  auto [first, last] = listeners_.equal_range(event);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == id) {
      listeners_.erase(entry);
      return;
    }
  }
}

bool PageListeners::listens(std::string_view event) const {
  return listeners_.find(event) != listeners_.end();
}

void PageListeners::clear() {
  // The id counter runs on, so an id left from the old page does not match a new listener.
  listeners_.clear();
}

}  // namespace kestrow
