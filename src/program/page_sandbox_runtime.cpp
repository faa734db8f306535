/*
 * Gives the run a private runtime folder only when the sandbox facts call for one; the caller
 * holds the result until the run ends.
 */
#include "program/page_sandbox_runtime.h"

#include "web/page_sandbox_rule.h"

namespace kestrow {

tl::expected<std::optional<platform::PrivateRuntimeFolder>, std::string>
page_sandbox_runtime_folder() {
  // Abandoned folders are cleared on every start, needed or not.
  platform::remove_abandoned_runtime_folders();
  if (!needs_private_runtime_folder(platform::page_sandbox_facts()))
    return std::optional<platform::PrivateRuntimeFolder>();
  auto folder = platform::use_private_runtime_folder();
  if (!folder) return tl::unexpected(folder.error());
  return std::optional<platform::PrivateRuntimeFolder>(std::move(*folder));
}

}  // namespace kestrow
