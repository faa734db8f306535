#pragma once

// Spell checking in the pages' text fields, as the engine provides it:
// misspelt words underlined, with suggestions, "Ignore Spelling" and "Learn
// Spelling" in their context menu.

typedef struct _WebKitWebContext WebKitWebContext;

namespace kestrow::host {

// Checks spelling in every web view of `context`, in the languages of the
// desktop's locale that have a dictionary installed (enchant, with hunspell
// dictionaries). Without one it stays off. Pages turn it off for a field of
// their own with spellcheck="false". Main thread only, before the first page
// loads.
void check_spelling_in_desktop_languages(WebKitWebContext* context);

}  // namespace kestrow::host
