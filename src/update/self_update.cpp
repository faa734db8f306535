#include "update/self_update.h"

namespace kestrow {

SelfUpdate decide_self_update(const SelfUpdateFacts& facts) {
  // The package manager first: whatever the build, the way to a newer
  // version is then the system's, and saying so is the useful answer.
  if (facts.installed_by_package_manager) return SelfUpdate::package_manager;
  if (!facts.has_update_key) return SelfUpdate::no_update_key;
  return SelfUpdate::on;
}

}  // namespace kestrow
