/*
 * Builds the whole line in memory, then passes it to the system's write call directly.
 */
#include "platform/standard_error.h"

#include <unistd.h>

#include <string>

#include "config/configuration.h"

namespace kestrow::platform {

void tell(std::initializer_list<std::string_view> parts) noexcept {
  try {
    std::string line(configuration::product_name);
    line += ": ";
    for (std::string_view part : parts) line += part;
    if (!line.ends_with('\n')) line += '\n';
    // Goes round again only after a short write: if 30 of 50 bytes were taken, the next call gets
    // the remaining 20.
    for (std::string_view rest = line; !rest.empty();) {
      const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
      if (written <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  } catch (...) {
    // Out of memory for a diagnostic: nothing better can be said.
  }
}

void tell(std::string_view line) noexcept {
  tell({line});
}

}  // namespace kestrow::platform
