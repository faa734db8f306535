#pragma once

// Accelerators are written as modifiers and one key joined by "+"
// ("CmdOrCtrl+Shift+O", "CmdOrCtrl+=", "F11"); GTK reads them as
// "<Control><Shift>o". CmdOrCtrl is Control here.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// Nothing for text that names no modifier or key this knows.
std::optional<std::string> gtk_accelerator(std::string_view accelerator);

// The keys as a person reads them ("CmdOrCtrl+Q" is "Ctrl+Q").
std::string accelerator_label(std::string_view accelerator);

}  // namespace kestrow
