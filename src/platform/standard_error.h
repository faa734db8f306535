#pragma once

// The lines the program writes for whoever runs it from a terminal or reads
// the desktop's journal: each one on standard error, whole, after the
// program's name.

#include <initializer_list>
#include <string_view>

namespace kestrow::platform {

// Writes "kestrow: " and the parts, then the end of the line, in one write,
// so that lines of threads never mix.
void tell(std::initializer_list<std::string_view> parts) noexcept;

// A line whose text is already whole, with or without its end: a
// decision's diagnostic.
void tell(std::string_view line) noexcept;

}  // namespace kestrow::platform
