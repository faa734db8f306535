#pragma once

// The event listeners a page registered through the command bridge, by event
// name. They belong to one page load: a new page starts with none.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestrow {

class PageListeners {
 public:
  // Registers a listener and gives its id, unique within this page load.
  std::uint32_t add(const std::string& event);
  // Removes the listener; an id that is not listening for `event` changes nothing.
  void remove(const std::string& event, std::uint32_t id);
  bool listens(std::string_view event) const;
  // A new page load: every listener of the old page is gone.
  void clear();

 private:
  std::multimap<std::string, std::uint32_t, std::less<>> listeners_;
  std::uint32_t next_id_ = 1;
};

}  // namespace kestrow
