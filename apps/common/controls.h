// Makers of the form controls both editors lay out by hand: each control gets its name (the
// object name by which handlers and tests find it), its texts and its place.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>

#include "engine/base/maths.h"
#include "platform/stringgrid.h"

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace platform {
class GlPanel;
}

namespace appcommon {

class TFieldCheck;

// Passes every event of the watched object to a function (a disabled widget's input events
// excepted); the object still gets the event.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, std::function<void(QEvent*)> fn);

 protected:
  bool eventFilter(QObject*, QEvent* event) override;

 private:
  std::function<void(QEvent*)> fn_;
};

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w);
platform::StringGrid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int fixedCols, int fixedRows,
                               const QRect& geometry);
void SetColumnWidths(platform::StringGrid* g, std::initializer_list<int> widths);
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w);
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int x, int y, int w);
// An edit with its caption in front of it.
QLineEdit* MakeLabeledEdit(QWidget* parent, const QString& caption, const char* name, const QString& text, int x,
                           int y, int labelWidth, int editWidth);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int x, int y, int w);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w);
QSpinBox* MakeSpin(QWidget* parent, const char* name, int minimum, int maximum, int value, int x, int y, int w);
// Whether `text` holds a control character (a line break, a tab) or a line or paragraph
// separator: a one-line field shows such a character as a blank, or not at all.
bool HoldsControlChar(const QString& text);
// Every one-line edit of the forms (MakeEdit's, an editable combo box's, a grid cell's editor)
// takes what the author adds (typed, pasted, dropped) only if it brings in no control character (a
// line break, a tab) and no character Windows-1252 lacks (OneLineCharFit): such a change is
// refused, and the note kOneLineNote or kWinTextNote shows beside the edit (a label named
// kFieldNoteName on the edit's window). A text the program sets stays as it is, so a loaded value
// shows what it holds, and a change beside a loaded tab or unassigned byte is judged alone. An undo
// or a redo brings back a text the edit held since then, and it is taken again. The save judges
// the text once more (TFieldCheck::Text), whatever way it came in.
void KeepOneLine(QLineEdit* edit);
inline constexpr const char* kOneLineNote = "This field keeps one line: no line breaks or tabs.";
inline constexpr const char* kWinTextNote = "This field keeps Windows-1252 characters only.";
inline constexpr const char* kFieldNoteName = "FieldNote";
// A one-line edit (also an editable combo box's) for a text field of `length` characters: it takes
// at most that many.
void LimitTextControl(QLineEdit* edit, int length);
// A rule of the caller's own for what the edit takes, after those above: a text for which
// `refusal` gives a note is refused, and that note shows beside the edit. The rule judges the
// whole text an author's change leaves.
void RefuseTexts(QLineEdit* edit, std::function<QString(const QString& text)> refusal);

// The grids' cell editors keep one line (KeepOneLine); MakeGrid gives its grid this delegate, and
// a grid's own delegate derives from it. The editors of a column of text fields take at most the
// field's length (LimitCellTexts).
class OneLineCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void LimitColumn(int col, int length) { lengths_[col] = length; }

 private:
  std::map<int, int> lengths_;  // a column's text field length, by column
};
// The cells of column `col` of a grid MakeGrid made hold a text field of `length` characters: their
// editor takes no more (LimitTextControl), as an edit of such a field.
void LimitCellTexts(platform::StringGrid* grid, int col, int length);

// A "Bounding box" page: a header "X", "Y", "Z" and a row per corner 1..4 with its three edits
// "bbx" + k, "bby" + k, "bbz" + k, each "0.0" (corner k at index k - 1).
QWidget* MakeBoundingBoxPage(std::array<QLineEdit*, 4>& bbx, std::array<QLineEdit*, 4>& bby,
                             std::array<QLineEdit*, 4>& bbz);
// "AutoBound": the page's corners become (Min.x, Min.z), (Min.x, Max.z), (Max.x, Max.z) and
// (Max.x, Min.z) at y 0, `top` Max.y and `bottom` Min.y, each as `text` writes it (ShowFigure).
// An empty box leaves every edit as it is.
void ShowAutoBound(const TPointBox& box, const std::function<QString(float)>& text,
                   const std::array<QLineEdit*, 4>& bbx, const std::array<QLineEdit*, 4>& bby,
                   const std::array<QLineEdit*, 4>& bbz, QLineEdit* top, QLineEdit* bottom);
// The save's check of the page's floats ("Bounding box 1, X" ... "Bounding box, Top", "Bounding
// box, Bottom").
void CheckBoundingBox(TFieldCheck& check, const std::array<QLineEdit*, 4>& bbx, const std::array<QLineEdit*, 4>& bby,
                      const std::array<QLineEdit*, 4>& bbz, const QLineEdit* top, const QLineEdit* bottom);

// The check boxes of the mesh rows, laid over the grid (as its children) at `left`, 14 x 14,
// row k's box at top (row height + 1) x k + 5, where the row height is that of grid row 2 as the
// form's metrics count it, without the grid line that Qt counts into its rows. boxes[k] receives
// the box of row k, named "MeshRowBox" + k, for k = 1 .. boxes.size() - 1; boxes[0] stays as it is.
void LayMeshRowBoxes(platform::StringGrid* grid, int left, std::span<QCheckBox*> boxes);

// A GL panel in its container inside `parent`: the container carries the name and the geometry.
struct TGlPanelPlace {
  platform::GlPanel* Panel = nullptr;
  QWidget* Container = nullptr;
};
TGlPanelPlace MakeGlPanel(QWidget* parent, const QString& name, const QRect& geometry);

}  // namespace appcommon
