#pragma once

// What the desktop tells of the machine's connection: GLib's network
// monitor (a default route came back) and logind's PrepareForSleep(false)
// on the system bus (the machine woke up). Either is a good moment to try a
// server that didn't answer again, without waiting for a timer.

#include <functional>
#include <memory>

namespace kestrow::platform {

// Watches while it lives; an empty one watches nothing.
class NetworkWatch {
 public:
  struct Parts;
  NetworkWatch();
  explicit NetworkWatch(std::unique_ptr<Parts> parts);
  ~NetworkWatch();
  NetworkWatch(NetworkWatch&&) noexcept;
  NetworkWatch& operator=(NetworkWatch&&) noexcept;

 private:
  std::unique_ptr<Parts> parts_;
};

// Calls `back` on the main thread each time the network changes while there
// is one (it came back, or another was joined) or the machine resumes from
// sleep. Without a system bus (or logind)
// only the network is watched.
NetworkWatch watch_network_returning(std::function<void()> back);

}  // namespace kestrow::platform
