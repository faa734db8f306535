#include "host/embed/spell_checking.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "web/spelling_languages.h"

namespace kestrow::host {

void check_spelling_in_desktop_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    names.emplace_back(*name);
  const std::vector<std::string> languages = spelling_languages(names);
  // Given no language, the engine would take any dictionary it finds: a
  // language the user may not write in.
  if (languages.empty()) return;

  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  // The languages without a dictionary are left out; with none left there
  // is nothing to check with, and checking would only cost each key press.
  const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context);
  webkit_web_context_set_spell_checking_enabled(context, loaded && *loaded);
}

}  // namespace kestrow::host
