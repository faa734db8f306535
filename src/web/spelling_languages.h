#pragma once

// The languages the engine checks spelling in: the desktop's own, in its
// order of preference.

#include <span>
#include <string>
#include <vector>

namespace kestrow {

// The dictionary names to ask for, from the desktop's language names in its
// order of preference (GLib's, from LANGUAGE, LC_ALL, LC_MESSAGES and LANG:
// "de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"): each as a dictionary is
// named ("de_AT", "de"), without the encoding and the modifier and with "_"
// between language and country, once, in the same order. The C and POSIX
// locales name no language. The engine loads those of them for which a
// dictionary is installed and leaves out the rest.
std::vector<std::string> spelling_languages(std::span<const std::string> language_names);

}  // namespace kestrow
