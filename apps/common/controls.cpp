#include "apps/common/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <string>
#include <utility>

#include "apps/common/fieldcheck.h"
#include "apps/common/loadedvalues.h"
#include "apps/common/wintext.h"
#include "platform/glpanel.h"

namespace appcommon {

namespace {

// The rules of a form's edit: one line, Windows-1252 characters only, and the caller's own rule. It
// notes why the last text it was asked about was refused (the edit refuses input past its length
// too, without a note).
class FieldValidator : public QValidator {
 public:
  explicit FieldValidator(QLineEdit* edit) : QValidator(edit), edit_(edit), before_(edit->text()), top_(before_) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      before_ = text;
      // With nothing to redo, the text is the newest on the edit's history (a change taken, the
      // last redo, or a text the program set, which clears the history).
      if (!edit_->isRedoAvailable()) top_ = text;
    });
  }
  State validate(QString& input, int&) const override {
    // A text the program sets (a load, a picked item, a cell's value) clears the edit's undo
    // history and stays as it is; the author's change is on that history when it is judged.
    refusal_ = edit_->isUndoAvailable() && !UndoneOrRedone(input) ? RefusalOf(input) : QString();
    return refusal_.isEmpty() ? Acceptable : Invalid;
  }
  QString TakeRefusal() { return std::exchange(refusal_, QString()); }

  std::function<QString(const QString&)> Rule;

 private:
  // An undo or a redo brings back a text of the edit's history: one the program set or one the
  // edit took, and it is taken again whole. Judged as an addition, an undo that brought a deleted
  // loaded byte back was called invalid; the edit keeps an undo's text all the same, and after
  // such a text it takes the next change without a check (it reverts a change only from a valid
  // text). An author's change drops whatever was there to redo before it is judged, so a change
  // judged with something left to redo is an undo or a redo; the last redo leaves the newest
  // text of the history. Matching any text the edit held instead would take a change that puts a
  // deleted loaded byte back where it stood, or one that makes a text held before the program
  // last set the same text again.
  bool UndoneOrRedone(const QString& input) const { return edit_->isRedoAvailable() || input == top_; }
  QString RefusalOf(const QString& input) const {
    // Only what the change brings in is judged, never what a load put there: judged whole, a loaded
    // tab or unassigned byte made every text invalid, and the edit then took any change unchecked.
    if (const QString note = RefusalOfAdded(before_, input); !note.isEmpty()) return note;
    return Rule ? Rule(input) : QString();
  }
  // What the change brings in: the new text between the longest start and end it shares with the
  // text before, judged character by character (OneLineCharFit).
  static QString RefusalOfAdded(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0, tail = 0;
    while (head < shorter && before[head] == after[head]) ++head;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    for (const QChar c : QStringView(after).sliced(head, after.size() - head - tail)) {
      switch (OneLineCharFit(c)) {
        case TCharFit::Fits: break;
        case TCharFit::Control: return kOneLineNote;
        case TCharFit::NotWinText: return kWinTextNote;
      }
    }
    return QString();
  }
  QLineEdit* edit_;
  QString before_;  // the text before the change being judged
  QString top_;     // the newest text of the edit's history
  mutable QString refusal_;
};

constexpr int kNoteMilliseconds = 5000;

// The note under (or, without room there, over) the edit, on the edit's window so that no page or
// combo box cuts it; one per window, hidden again by the next text the edit takes, by leaving the
// edit, or after a few seconds. A tool tip would not do: the release of the refused key hides it.
void ShowFieldNote(QLineEdit* edit, const QString& text) {
  QWidget* window = edit->window();
  auto* note = window->findChild<QLabel*>(kFieldNoteName, Qt::FindDirectChildrenOnly);
  if (!note) {
    note = new QLabel(window);
    note->setObjectName(kFieldNoteName);
    note->setForegroundRole(QPalette::ToolTipText);
    note->setBackgroundRole(QPalette::ToolTipBase);
    note->setAutoFillBackground(true);
    note->setFrameShape(QFrame::Box);
    note->setMargin(2);
    auto* timer = new QTimer(note);
    timer->setObjectName("NoteTimer");
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
  }
  note->setText(text);
  note->adjustSize();
  const QPoint below = edit->mapTo(window, QPoint(0, edit->height()));
  const QPoint above = edit->mapTo(window, QPoint(0, -note->height()));
  const bool fitsBelow = below.y() + note->height() <= window->height();
  const int x = std::max(0, std::min(below.x(), window->width() - note->width()));
  note->move(x, fitsBelow ? below.y() : std::max(0, above.y()));
  note->show();
  note->raise();
  note->findChild<QTimer*>("NoteTimer")->start(kNoteMilliseconds);
}

void HideFieldNote(QLineEdit* edit) {
  if (auto* note = edit->window()->findChild<QLabel*>(kFieldNoteName, Qt::FindDirectChildrenOnly)) note->hide();
}

// The edit's rules, made and hooked to the note at the first call.
FieldValidator* FieldRules(QLineEdit* edit) {
  if (auto* rules = dynamic_cast<FieldValidator*>(const_cast<QValidator*>(edit->validator()))) return rules;
  auto* rules = new FieldValidator(edit);
  edit->setValidator(rules);
  // The refusal alone would drop a typed character, or a whole paste, without a word: the author
  // could not tell why nothing came. The edit says it beside itself.
  QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, rules] {
    if (const QString why = rules->TakeRefusal(); !why.isEmpty()) ShowFieldNote(edit, why);
  });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { HideFieldNote(edit); });
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { HideFieldNote(edit); });
  return rules;
}

}  // namespace

EventHook::EventHook(QObject* watched, std::function<void(QEvent*)> fn) : QObject(watched), fn_(std::move(fn)) {
  watched->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
  // Qt shows a disabled widget's mouse and key events to its filters before the widget drops
  // them; the handlers here act on input, which a disabled control does not take.
  if (event->isInputEvent()) {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget && !widget->isEnabled()) return false;
  }
  fn_(event);
  return false;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  c->setGeometry(x, y, w, 22);
  return c;
}

platform::StringGrid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int fixedCols, int fixedRows,
                               const QRect& geometry) {
  auto* g = new platform::StringGrid(cols, rows, fixedCols, fixedRows, parent);
  g->setObjectName(name);
  g->setItemDelegate(new OneLineCellDelegate(g));
  g->setGeometry(geometry);
  return g;
}

void SetColumnWidths(platform::StringGrid* g, std::initializer_list<int> widths) {
  int c = 0;
  for (int w : widths) g->setColumnWidth(c++, w);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 22);
  return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  KeepOneLine(e);
  e->setGeometry(x, y, w, 22);
  return e;
}

QLineEdit* MakeLabeledEdit(QWidget* parent, const QString& caption, const char* name, const QString& text, int x,
                           int y, int labelWidth, int editWidth) {
  MakeLabel(parent, caption, x, y, labelWidth);
  return MakeEdit(parent, name, text, x + labelWidth, y, editWidth);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setGeometry(x, y, w, 22);
  return c;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, 24);
  return b;
}

QSpinBox* MakeSpin(QWidget* parent, const char* name, int minimum, int maximum, int value, int x, int y, int w) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(minimum, maximum);
  s->setValue(value);
  s->setGeometry(x, y, w, 22);
  return s;
}

bool HoldsControlChar(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return OneLineCharFit(c) == TCharFit::Control; });
}

void KeepOneLine(QLineEdit* edit) { FieldRules(edit); }

void LimitTextControl(QLineEdit* edit, int length) {
  edit->setMaxLength(length);
  FieldRules(edit);
}

void RefuseTexts(QLineEdit* edit, std::function<QString(const QString& text)> refusal) {
  FieldRules(edit)->Rule = std::move(refusal);
}

QWidget* OneLineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    KeepOneLine(line);
    // Typed past the field's length, a cell's text was taken, and only the save refused it.
    if (const auto length = lengths_.find(index.column()); length != lengths_.end())
      LimitTextControl(line, length->second);
  }
  return editor;
}

void LimitCellTexts(platform::StringGrid* grid, int col, int length) {
  if (auto* delegate = dynamic_cast<OneLineCellDelegate*>(grid->itemDelegate())) delegate->LimitColumn(col, length);
}

QWidget* MakeBoundingBoxPage(std::array<QLineEdit*, 4>& bbx, std::array<QLineEdit*, 4>& bby,
                             std::array<QLineEdit*, 4>& bbz) {
  auto* page = new QWidget();
  page->setObjectName("Bounding box");
  MakeLabel(page, "X", 40, 8, 80);
  MakeLabel(page, "Y", 130, 8, 80);
  MakeLabel(page, "Z", 220, 8, 80);
  for (size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    const int y = 32 + 28 * static_cast<int>(i);
    MakeLabel(page, QString::fromStdString(n), 16, y, 20);
    bbx[i] = MakeEdit(page, ("bbx" + n).c_str(), "0.0", 40, y, 84);
    bby[i] = MakeEdit(page, ("bby" + n).c_str(), "0.0", 130, y, 84);
    bbz[i] = MakeEdit(page, ("bbz" + n).c_str(), "0.0", 220, y, 84);
  }
  return page;
}

void ShowAutoBound(const TPointBox& box, const std::function<QString(float)>& text,
                   const std::array<QLineEdit*, 4>& bbx, const std::array<QLineEdit*, 4>& bby,
                   const std::array<QLineEdit*, 4>& bbz, QLineEdit* top, QLineEdit* bottom) {
  // The plain rule starts the minimum at 16,777,215 and the maximum at 0: with no vertex the
  // author's box became that, the bottom above the top, and a box below the origin still reached 0.
  if (box.Empty) return;
  const float xs[4] = {box.Min.x, box.Min.x, box.Max.x, box.Max.x};
  const float zs[4] = {box.Min.z, box.Max.z, box.Max.z, box.Min.z};
  const auto show = [&text](QLineEdit* edit, float v) { ShowFigure(edit, v, text(v)); };
  for (size_t i = 0; i < 4; ++i) {
    show(bbx[i], xs[i]);
    show(bby[i], 0.0f);
    show(bbz[i], zs[i]);
  }
  show(top, box.Max.y);
  show(bottom, box.Min.y);
}

void CheckBoundingBox(TFieldCheck& check, const std::array<QLineEdit*, 4>& bbx, const std::array<QLineEdit*, 4>& bby,
                      const std::array<QLineEdit*, 4>& bbz, const QLineEdit* top, const QLineEdit* bottom) {
  for (size_t i = 0; i < 4; ++i) {
    const std::string corner = "Bounding box " + std::to_string(i + 1) + ", ";
    check.Float(corner + "X", bbx[i]);
    check.Float(corner + "Y", bby[i]);
    check.Float(corner + "Z", bbz[i]);
  }
  check.Float("Bounding box, Top", top);
  check.Float("Bounding box, Bottom", bottom);
}

void LayMeshRowBoxes(platform::StringGrid* grid, int left, std::span<QCheckBox*> boxes) {
  const int rowHeight = grid->rowHeight(2) - 1;
  for (size_t k = 1; k < boxes.size(); ++k) {
    auto* box = new QCheckBox(grid);
    box->setObjectName(QString("MeshRowBox%1").arg(k));
    box->setGeometry(left, (rowHeight + 1) * static_cast<int>(k) + 5, 14, 14);
    box->setChecked(false);
    box->show();
    boxes[k] = box;
  }
}

TGlPanelPlace MakeGlPanel(QWidget* parent, const QString& name, const QRect& geometry) {
  TGlPanelPlace place;
  place.Panel = new platform::GlPanel();
  place.Container = place.Panel->container(parent);
  place.Container->setObjectName(name);
  place.Container->setGeometry(geometry);
  return place;
}

}  // namespace appcommon
