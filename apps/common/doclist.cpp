#include "apps/common/doclist.h"

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QVariant>

#include "apps/common/wintext.h"

namespace appcommon {

void FillDocumentList(QListWidget* files, QComboBox* items, const std::vector<InfoListEntry>& entries) {
  files->clear();
  items->clear();
  for (const InfoListEntry& e : entries) {
    // The head is the record's text (Windows-1252); the file's name is the disk's, shown as the disk
    // spells it. Read as Windows-1252 too, "zug-ä.vif" showed as "zug-Ã¤.vif". The item keeps the
    // name's own bytes, which any name gives back exactly.
    const QString file = FromDiskName(e.fileName);
    files->addItem(file);
    items->addItem(FromWinText(e.head) + " (" + file + ")", QByteArray::fromStdString(e.fileName));
  }
  items->setCurrentIndex(-1);
}

std::string SelectedDocumentFile(const QComboBox* items) {
  const int item = items->currentIndex();
  if (item < 0) return {};
  // Only the kept bytes: the item's text of a name that is not UTF-8 spells another file.
  return items->itemData(item).toByteArray().toStdString();
}

}  // namespace appcommon
