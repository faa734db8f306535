#pragma once

// Whether the program keeps itself up to date, decided once when it starts
// from what the host finds: a program it cannot verify updates for, or one
// that the system's package manager owns, offers no updates of its own.

#include <string_view>

namespace kestrow {

enum class SelfUpdate {
  on,               // it checks, offers and installs its own updates
  no_update_key,    // a build without the key that verifies updates can install none
  package_manager,  // the system's package manager installed it and installs its updates
};

// The file that a system package (the .deb) puts in the program's folder,
// beside bin/, and nothing else writes. The package manager owns every file
// of that folder, so the program must never replace it, and the user gets
// its updates with the system's. scripts/lib/debian-package.sh reads the
// name from here.
inline constexpr std::string_view package_manager_mark_name = "kestrow-desktop.packaged";

struct SelfUpdateFacts {
  // The build carries a public key that reads as one.
  bool has_update_key = false;
  // The program's folder holds the package manager's mark.
  bool installed_by_package_manager = false;
};

SelfUpdate decide_self_update(const SelfUpdateFacts& facts);

}  // namespace kestrow
