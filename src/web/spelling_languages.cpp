#include "web/spelling_languages.h"

#include <algorithm>

namespace kestrow {
namespace {

bool is_tag_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::vector<std::string> spelling_languages(std::span<const std::string> language_names) {
  std::vector<std::string> languages;
  for (const std::string& name : language_names) {
    // "language[_territory][.codeset][@modifier]"; BCP 47 writes "en-US".
    std::string tag = name.substr(0, name.find_first_of(".@"));
    std::replace(tag.begin(), tag.end(), '-', '_');
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    // Anything else is no language name, and nothing the dictionaries
    // could be asked for.
    if (!std::all_of(tag.begin(), tag.end(), is_tag_character)) continue;
    if (std::find(languages.begin(), languages.end(), tag) == languages.end())
      languages.push_back(std::move(tag));
  }
  return languages;
}

}  // namespace kestrow
