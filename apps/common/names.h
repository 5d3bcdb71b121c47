// The document's name per language, as both editors edit it: a language combo box, a name field
// and the 20 name entries of the document.
#pragma once

#include <array>
#include <cstdint>

#include "engine/files/infofile.h"

class QComboBox;
class QLineEdit;

namespace appcommon {

class TFieldCheck;

using TNameTable = std::array<TLanguageName, 20>;

// The entry of the selected language (NameEntryIndex over the combo's text and item).
int32_t LanguageEntry(const TNameTable& names, const QComboBox* language);
// After a key in the name field: with no language selected, item 0 is selected; then the entry of
// the selected language takes the field's text and the combo's text, each cut to 40 characters.
// Without such an entry nothing is stored, nor is a text holding a character Windows-1252 lacks
// (the entry would keep it as '?', which no later check could tell from a typed one): the save's
// check of the field refuses it (CheckNames).
void StoreEditedName(TNameTable& names, QComboBox* language, const QLineEdit* name);
// The name field shows the entry of the selected language; empty without such an entry.
void ShowLanguageName(const TNameTable& names, const QComboBox* language, QLineEdit* name);

// Fills the language combo with the loaded languages, at every show of the window. The language
// selected before stays selected; a list without a selection, or whose selected language is gone,
// takes its first item, and the name field then shows that language's name.
void FillLanguageList(const TNameTable& names, QComboBox* language, QLineEdit* name);
// The names a load gave, kept beside the name field: the save judges each name against its
// entry's loaded name (CheckNames). A form that loaded nothing judges every name whole.
void KeepLoadedNames(const TNameTable& loaded, QLineEdit* name);
// The save's check of the names (TFieldCheck::Text, each field named "Name, <language>"): the
// text the name field shows, against the loaded name of its language's entry, then every entry's
// name against the loaded name of that entry.
void CheckNames(TFieldCheck& check, const TNameTable& names, const QComboBox* language, const QLineEdit* name);

// The name field takes no text for a language without an entry to keep it in (StoreEditedName
// would store nothing): such a key or paste is refused, with a note beside the field that says why.
void HoldNameToEntry(const TNameTable& names, const QComboBox* language, QLineEdit* name);

}  // namespace appcommon
