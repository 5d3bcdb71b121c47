// Typing into a file dialog as an author does, for the tests that answer Qt's own file dialog.
#pragma once

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QString>

namespace dialog_typing {

// The dialog's name field, or nullptr.
inline QLineEdit* NameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }

// Puts `text` into the dialog's name field as typing does: what the dialog selected for an earlier
// text, or for its preset name, is no longer the choice.
inline void TypeName(QFileDialog& dialog, QLineEdit& field, const QString& text) {
  field.setText(text);
  for (const char* view : {"listView", "treeView"})
    if (auto* v = dialog.findChild<QAbstractItemView*>(view); v && v->selectionModel()) v->selectionModel()->clear();
}

}  // namespace dialog_typing
