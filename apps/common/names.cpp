#include "apps/common/names.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include "apps/common/controls.h"
#include "apps/common/fieldcheck.h"
#include "apps/common/wintext.h"
#include "engine/files/languages.h"

namespace appcommon {

namespace {

// Where the name field keeps the names its load gave, one per entry.
constexpr const char* kLoadedNames = "loadedNames";

}  // namespace

int32_t LanguageEntry(const TNameTable& names, const QComboBox* language) {
  return NameEntryIndex(names, ToWinText(language->currentText()), language->currentIndex());
}

void StoreEditedName(TNameTable& names, QComboBox* language, const QLineEdit* name) {
  if (language->currentIndex() < 0 && language->count() > 0) language->setCurrentIndex(0);
  const int32_t i = LanguageEntry(names, language);
  if (!NameEntryExists(i)) return;  // no entry to store the name in
  // Kept as '?', such a character could no longer be told from a typed '?' at the save.
  if (FirstNonWinChar(name->text()) >= 0) return;
  TLanguageName& entry = names[static_cast<size_t>(i)];
  entry.Name = ToWinText(name->text());
  entry.Language = LanguageNameKey(ToWinText(language->currentText()));
}

void ShowLanguageName(const TNameTable& names, const QComboBox* language, QLineEdit* name) {
  const int32_t i = LanguageEntry(names, language);
  name->setText(NameEntryExists(i) ? FromWinText(names[static_cast<size_t>(i)].Name.str()) : QString());
}

void KeepLoadedNames(const TNameTable& loaded, QLineEdit* name) {
  QStringList names;
  for (const TLanguageName& entry : loaded) names.append(FromWinText(entry.Name.str()));
  name->setProperty(kLoadedNames, names);
}

void CheckNames(TFieldCheck& check, const TNameTable& names, const QComboBox* language, const QLineEdit* name) {
  const QStringList loaded = name->property(kLoadedNames).toStringList();
  const auto loadedName = [&loaded](int32_t i) { return i < loaded.size() ? loaded[i] : QString(); };
  // The field: what it shows may not be in its entry yet (a text no key stored), and an entry
  // keeps a character Windows-1252 lacks as '?'.
  const int32_t shown = LanguageEntry(names, language);
  check.Text("Name, " + ToWinText(language->currentText()), name->text(),
             NameEntryExists(shown) ? loadedName(shown) : QString(), kLanguageNameLength);
  // The entries: each language's name the field showed before.
  for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
    const TLanguageName& entry = names[static_cast<size_t>(i)];
    check.Text("Name, " + entry.Language.str(), FromWinText(entry.Name.str()), loadedName(i), kLanguageNameLength);
  }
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

void HoldNameToEntry(const TNameTable& names, const QComboBox* language, QLineEdit* name) {
  // A language without an entry of its own (the other languages' names take all 20) has nowhere to
  // keep a name: typed plainly, it stayed in the field until the next change of language, and the
  // file was written without it. So the field takes no text for such a language, and says why.
  RefuseTexts(name, [&names, language](const QString& text) {
    if (text.isEmpty() || NameEntryExists(LanguageEntry(names, language))) return QString();
    if (language->currentText().isEmpty()) return QString("No language is selected to keep the name under.");
    return "No name entry is left for " + language->currentText() +
           ": the 20 entries hold the names of other languages.";
  });
}

}  // namespace appcommon
