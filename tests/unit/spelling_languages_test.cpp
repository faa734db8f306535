#include "web/spelling_languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(SpellingLanguages, TheDesktopsLanguagesAsDictionariesAreNamedInItsOrder) {
  struct Case {
    std::vector<std::string> language_names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // LANG=en_US.UTF-8, as GLib expands it.
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US", "en"}},
      // LANGUAGE=de_AT:en_GB, two languages in the user's order.
      {{"de_AT", "de", "en_GB", "en", "C"}, {"de_AT", "de", "en_GB", "en"}},
      // A modifier and a codeset, and the same language named twice.
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr_RS", "sr"}},
      {{"ca_ES@valencia", "ca@valencia", "ca_ES", "ca", "C"}, {"ca_ES", "ca"}},
      // BCP 47's hyphen.
      {{"pt-BR", "pt", "C"}, {"pt_BR", "pt"}},
      // The C and POSIX locales name no language: nothing to check in.
      {{"C.UTF-8", "C"}, {}},
      {{"C"}, {}},
      {{"POSIX"}, {}},
      {{}, {}},
      // Nothing that isn't a language name goes to the dictionaries.
      {{"", ".UTF-8", "@euro", "../../etc/passwd", "en US", "fr_FR", "C"}, {"fr_FR"}},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const std::string& name : c.language_names) names += name + " ";
    EXPECT_EQ(spelling_languages(c.language_names), c.expected) << names;
  }
}

}  // namespace
}  // namespace kestrow
