#include "program/page_sandbox_runtime.h"

#include "web/page_sandbox_rule.h"

namespace kestrow {

tl::expected<std::optional<host::PrivateRuntimeFolder>, std::string> page_sandbox_runtime_folder() {
  host::remove_abandoned_runtime_folders();
  if (!needs_private_runtime_folder(host::page_sandbox_facts()))
    return std::optional<host::PrivateRuntimeFolder>();
  auto folder = host::use_private_runtime_folder();
  if (!folder) return tl::unexpected(folder.error());
  return std::optional<host::PrivateRuntimeFolder>(std::move(*folder));
}

}  // namespace kestrow
