#pragma once

// Which addresses the updater may ask: the manifest's, the package's, and
// every redirect's. Updates travel over https; plain http only where the
// traffic never leaves the machine (a loopback host), and never as a step
// down from https, which would let whoever sits on the network path answer
// in the update server's name.

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace kestrow {

// `address` is the one to request; `redirected_from` the address whose
// redirect named it, if any. Otherwise why not, as a sentence.
tl::expected<void, std::string> check_update_address(
    std::string_view address, std::optional<std::string_view> redirected_from = std::nullopt);

}  // namespace kestrow
