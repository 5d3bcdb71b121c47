#include "apps/common/names.h"

#include <QComboBox>
#include <QLineEdit>

#include "apps/common/fieldcheck.h"
#include "apps/common/wintext.h"
#include "engine/files/languages.h"

namespace appcommon {

int32_t LanguageEntry(const TNameTable& names, const QComboBox* language) {
  return NameEntryIndex(names, ToWinText(language->currentText()), language->currentIndex());
}

void StoreEditedName(TNameTable& names, QComboBox* language, const QLineEdit* name) {
  if (language->currentIndex() < 0 && language->count() > 0) language->setCurrentIndex(0);
  const int32_t i = LanguageEntry(names, language);
  if (!NameEntryExists(i)) return;  // no entry to store the name in
  TLanguageName& entry = names[static_cast<size_t>(i)];
  entry.Name = ToWinText(name->text());
  entry.Language = ToWinText(language->currentText());
}

void ShowLanguageName(const TNameTable& names, const QComboBox* language, QLineEdit* name) {
  const int32_t i = LanguageEntry(names, language);
  name->setText(NameEntryExists(i) ? FromWinText(names[static_cast<size_t>(i)].Name.str()) : QString());
}

void FillLanguageList(const TNameTable& names, QComboBox* language, QLineEdit* name) {
  // Show events come at every restore from the task bar too. Refilled plainly (cleared, first item
  // selected), the list would go to the first language while the field kept the name of the one
  // picked before, and the next key would store that name over the first language's. So the
  // selection is kept, and wherever it has to change the field follows it.
  const bool selected = language->currentIndex() >= 0;
  const QString before = language->currentText();
  language->clear();
  for (int32_t i = 0; i < Languages.Count; ++i) language->addItem(FromWinText(LanguageAt(i)->Name));
  const int kept = selected ? language->findText(before) : -1;
  if (kept >= 0) {
    language->setCurrentIndex(kept);  // the field shows this language's name already
    return;
  }
  if (language->count() > 0) language->setCurrentIndex(0);
  ShowLanguageName(names, language, name);
}

void CheckNameHasEntry(TFieldCheck& check, const TNameTable& names, const QComboBox* language, const QLineEdit* name) {
  // A language without an entry of its own (the other languages' names take all 20) stores nothing
  // typed for it (StoreEditedName): saved plainly, the file would lack the name the field shows and
  // be headed by another language's name. So text in the field for such a language refuses the
  // save. The missing entry alone does not: the field of such a language is empty after a load or
  // a change of language, and a document loaded and left as it is saves as it was loaded.
  if (name->text().isEmpty() || NameEntryExists(LanguageEntry(names, language))) return;
  const std::string lang = ToWinText(language->currentText());
  if (lang.empty())
    check.Refuse("Name", "has no language selected to be kept under.");
  else
    check.Refuse("Name in " + lang, "has no entry left: the 20 name entries hold the names of other languages.");
}

}  // namespace appcommon
