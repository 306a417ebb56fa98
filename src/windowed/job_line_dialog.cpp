#include "windowed/job_line_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "editor/job_line_checks.h"
#include "editor/job_line_form_rules.h"
#include "editor/options_tool.h"
#include "model/job_line_types.h"
#include "platform/message_box.h"
#include "util/number_text.h"
#include "windowed/dialog_layout.h"
#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

namespace layout = dialog_layout;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

// A typed character the field's filter refuses; keys without text (arrows, Tab, shortcuts)
// always pass.
bool RefusedCharacter(QEvent* event, bool (*accepted)(char32_t)) {
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  if (text.isEmpty()) return false;
  for (char32_t c : text.toUcs4()) {
    if (c < 0x20 || c == 0x7f) continue;  // control characters: backspace, Ctrl+V, ...
    if (!accepted(c)) return true;
  }
  return false;
}

bool TypedText(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  return !text.isEmpty() && text.front().isPrint();
}

// A focus change that is the user's move to another control, not a popup or another window.
bool UserFocusChange(QEvent* event) {
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

JobLineDialog::JobLineDialog(QWidget* parent, JobLineDialogMemory& memory,
                             const JobLineSource& lines)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      memory_(memory),
      lines_(lines) {
  setObjectName("JobLineDialog");
  setWindowTitle("Job Line Details");
  setWindowIcon(QIcon::fromTheme("document-properties",
                                 style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  setModal(true);
  BuildControls();
  for (const JobLineType& t : JobLineTypes()) batch_line_combo_->addItem(Q(std::string(t.name)));
  batch_line_combo_->setCurrentIndex(-1);
}

void JobLineDialog::BuildControls() {
  const double screen_dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  // The design fits its small font; a larger one scales the whole layout, so that no label or
  // field text is cut and the proportions stay.
  const QFontMetrics metrics(font());
  double scale = 1.0;
  for (const JobLineField& f : JobLineFields()) {
    if (f.label_name == nullptr && f.kind != FieldKind::Flag) continue;
    const int need = metrics.horizontalAdvance(QString::fromUtf8(f.caption).remove('&')) + 8;
    const int room = TwipsToPixels(
        f.kind == FieldKind::Flag ? layout::kFieldWidth / 2 : layout::kLabelWidth, screen_dpi);
    scale = std::max(scale, static_cast<double>(need) / room);
  }
  scale = std::max(scale, static_cast<double>(metrics.height() + 8) /
                              TwipsToPixels(layout::kRowHeight, screen_dpi));
  design_scale_ = scale;
  const double dpi = screen_dpi * scale;
  auto place = [dpi](QWidget* w, layout::Twips t) { w->setGeometry(layout::PixelRect(t, dpi)); };
  auto button = [&](const char* name, const char* caption, layout::Twips at) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Enter presses OK, wherever the focus is
    place(b, at);
    return b;
  };
  auto button_at = [](int row) {
    return layout::Twips{layout::kButtonLeft, layout::kRowTop[row], layout::kButtonWidth,
                         layout::kButtonHeight};
  };
  const int picker_field = layout::kFieldWidth - layout::kPickerWidth;
  const int half = layout::kFieldWidth / 2;

  std::vector<QWidget*> order;        // the focus order of the tab indexes
  std::vector<QWidget*> file_fields;  // after the buttons: their "..." come first
  for (const JobLineField& f : JobLineFields()) {
    const int top = layout::kRowTop[f.row];
    layout::Twips at{layout::kFieldLeft, top, layout::kFieldWidth, layout::kRowHeight};
    if (f.span == FieldSpan::Short) at.width = layout::kShortFieldWidth;
    if (f.span == FieldSpan::LeftHalf) at.width = half;
    if (f.span == FieldSpan::RightHalf) at = {layout::kFieldLeft + half, top, half, at.height};
    if (f.kind == FieldKind::File) at.width = picker_field;
    QWidget* w = nullptr;
    switch (f.kind) {
      case FieldKind::Text:
      case FieldKind::File:
        w = new QLineEdit(this);
        break;
      case FieldKind::TypeList:
        batch_line_combo_ = new QComboBox(this);
        batch_line_combo_->setEditable(false);
        batch_line_combo_->view()->installEventFilter(this);
        w = batch_line_combo_;
        break;
      case FieldKind::Options:
        options_field_ = new QPlainTextEdit(this);
        options_field_->setTabChangesFocus(true);
        at.height = layout::kOptionsHeight;
        w = options_field_;
        break;
      case FieldKind::Flag:
        w = new QCheckBox(f.caption, this);
        break;
    }
    w->setObjectName(f.object_name);
    w->setToolTip(f.tooltip);
    place(w, at);
    if (f.kind != FieldKind::Flag) w->installEventFilter(this);
    fields_[f.column] = w;
    if (f.label_name != nullptr) {
      auto* l = new QLabel(f.caption, this);
      l->setObjectName(f.label_name);
      place(l, {layout::kLabelLeft, top, layout::kLabelWidth, layout::kRowHeight});
      l->setBuddy(w);  // the access key and the field's accessible name
    }
    if (f.kind == FieldKind::File) {
      QPushButton* picker = button(
          f.picker->button_name, "...",
          {layout::kFieldLeft + picker_field, top, layout::kPickerWidth, layout::kRowHeight});
      connect(picker, &QPushButton::clicked, this, [this, &f] { PickFile(f); });
      pickers_[f.column] = picker;
      order.push_back(picker);
      file_fields.push_back(w);
    } else {
      order.push_back(w);
    }
    if (f.kind == FieldKind::Options) {
      options_but_ = button("OptionsBut", "&Options ...", button_at(2));
      options_but_->setToolTip("Press this button, to specify the options for this job line");
      order.push_back(options_but_);
    }
  }
  ok_button_ = button("OKButton", "OK", button_at(0));
  ok_button_->setDefault(true);
  cancel_button_ = button("CancelButton", "Cancel", button_at(1));
  // A click on Cancel leaves the field without checking it: the focus stays where it was.
  cancel_button_->setFocusPolicy(Qt::TabFocus);
  order.push_back(ok_button_);
  order.push_back(cancel_button_);
  order.insert(order.end(), file_fields.begin(), file_fields.end());
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

  setFixedSize(TwipsToPixels(layout::kDialogWidth, dpi), TwipsToPixels(layout::kDialogHeight, dpi));

  connect(batch_line_combo_, &QComboBox::currentIndexChanged, this,
          [this] { TypeSelectionChanged(); });
  connect(ok_button_, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  connect(options_but_, &QPushButton::clicked, this, [this] { OptionsBut_Click(); });
}

// --- JobLineDialogPort -------------------------------------------------------------------

QLineEdit* JobLineDialog::LineEdit(int column) const {
  return column >= 0 && column < JobLineTable::TableColumnCount
             ? qobject_cast<QLineEdit*>(fields_[column])
             : nullptr;
}

void JobLineDialog::PutText(int column, const std::string& text) {
  if (QLineEdit* field = LineEdit(column)) field->setText(Q(text));
}

void JobLineDialog::PutTypeIndex(std::int16_t index) {
  batch_line_combo_->setCurrentIndex(index);
}

void JobLineDialog::PutFlag(int column, bool ticked) {
  if (column < 0 || column >= JobLineTable::TableColumnCount) return;
  if (auto* box = qobject_cast<QCheckBox*>(fields_[column])) box->setChecked(ticked);
}

void JobLineDialog::set_options_value(const std::string& options) {
  options_.Set(TypeText(), options);
  options_field_->setPlainText(Q(options_.Shown()));
}

std::string JobLineDialog::BatchLineText() const {
  return Value(kColBatchLine);
}

bool JobLineDialog::ShowModal() {
  job_.reset();
  exec();
  return changed_;
}

std::string JobLineDialog::Value(int column) const {
  const JobLineField* f = FieldOfColumn(column);
  if (f == nullptr) return {};
  switch (f->kind) {
    case FieldKind::Text:
    case FieldKind::File:
      return S(LineEdit(column)->text());
    case FieldKind::TypeList:
      return TypeText();
    case FieldKind::Options:
      return options_.RealOptions();
    case FieldKind::Flag:
      return static_cast<QCheckBox*>(fields_[column])->isChecked() ? "true" : "false";
  }
  return {};
}

std::string JobLineDialog::TypeText() const {
  return batch_line_combo_->currentIndex() < 0 ? std::string()
                                               : S(batch_line_combo_->currentText());
}

// --- showing and hiding ------------------------------------------------------------------

void JobLineDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void JobLineDialog::Activate() {
  changed_ = false;
  SetFieldsForType();
  QLineEdit* number = LineEdit(kColBatchLine);
  if (TypeText().empty()) {
    // A new line: handled as a change of type.
    batch_line_combo_->setCurrentIndex(memory_.default_type_index);
    old_batch_line_nr_ = -1;
    old_batch_line_text_.clear();
    loaded_values_ = {};
    number->setText(Q(ProposedJobLineNumber(lines_)));
  } else {
    for (int c = 0; c < JobLineTable::TableColumnCount; ++c) loaded_values_[c] = Value(c);
    const std::optional<double> n = ParseDecimalNumber(S(number->text()));
    old_batch_line_nr_ = n && *n >= 0 && *n <= 2147483647.0 ? static_cast<std::int32_t>(*n) : -1;
    old_batch_line_text_ = S(number->text());
  }
  number->setFocus(Qt::OtherFocusReason);
}

void JobLineDialog::closeEvent(QCloseEvent* event) {
  if (OptionsToolRunning()) {
    event->ignore();  // the tool answers first
    return;
  }
  CancelButton_Click();  // the close box counts as Cancel
  event->accept();
}

void JobLineDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      if (!OptionsToolRunning()) OKButton_Click();  // OK is the default button
      return;
    case Qt::Key_Escape:
      event->accept();
      if (!OptionsToolRunning()) CancelButton_Click();  // and Cancel the cancel button
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// --- type and field rules ----------------------------------------------------------------

void JobLineDialog::SetFieldsForType() {
  const FieldRules rules = FieldRulesForType(TypeText());
  for (const JobLineField& f : JobLineFields()) {
    if (f.kind != FieldKind::File) continue;
    QLineEdit* field = LineEdit(f.column);
    field->setEnabled(rules.user_files);
    SetFieldLook(field, !rules.user_files);
    if (!rules.user_files) field->clear();
    pickers_[f.column]->setEnabled(rules.user_files);
  }
  options_field_->setReadOnly(!rules.options_editable);
  SetFieldLook(options_field_, !rules.options_editable);
  options_but_->setEnabled(rules.options_button);
}

void JobLineDialog::TypeSelectionChanged() {
  const std::string type = TypeText();
  if (type == prev_batch_line_type_) return;  // the type already selected changes nothing
  SetFieldsForType();
  set_options_value("");
  prev_batch_line_type_ = type;
}

// --- focus handlers and typing filters ----------------------------------------------------

const JobLineField* JobLineDialog::FieldOf(QObject* watched) const {
  if (batch_line_combo_ != nullptr && watched == batch_line_combo_->view())
    watched = batch_line_combo_;
  for (const JobLineField& f : JobLineFields()) {
    if (fields_[f.column] == watched) return &f;
  }
  return nullptr;
}

bool JobLineDialog::eventFilter(QObject* watched, QEvent* event) {
  const JobLineField* field = FieldOf(watched);
  if (field == nullptr) return QDialog::eventFilter(watched, event);
  if (field->accepts != nullptr && RefusedCharacter(event, field->accepts)) return true;
  // No type is chosen by typing; the selection changes by mouse or arrow keys.
  if (field->kind == FieldKind::TypeList && TypedText(event)) return true;
  const bool own = watched == fields_[field->column];  // not the type list's popup
  if (event->type() == QEvent::FocusIn && !checking_ && own) {
    if (field->kind == FieldKind::TypeList) prev_batch_line_type_ = TypeText();
    if (QLineEdit* edit = LineEdit(field->column)) entry_texts_[field->column] = S(edit->text());
  }
  // Going to Cancel is no leaving of the field to be checked: Cancel must always get out.
  if (event->type() == QEvent::FocusOut && !checking_ && own && isVisible() &&
      UserFocusChange(event) && QApplication::focusWidget() != cancel_button_)
    FocusLeft(*field);
  return QDialog::eventFilter(watched, event);
}

void JobLineDialog::RefocusLater(QWidget* field) {
  // The control the focus went to on the way is not left by the user: it is not checked, or two
  // fields that both fail would send the focus to each other for ever.
  QTimer::singleShot(0, field, [this, field] {
    checking_ = true;
    field->setFocus(Qt::OtherFocusReason);
    checking_ = false;
  });
}

FieldCheckContext JobLineDialog::CheckContext(int column) const {
  if (!job_) job_ = lines_.Spec();
  return FieldCheckContext{*job_,
                           Value(kColBatchLine),
                           old_batch_line_nr_,
                           old_batch_line_text_,
                           entry_texts_[column],
                           TypeText(),
                           loaded_values_};
}

void JobLineDialog::FocusLeft(const JobLineField& field) {
  checking_ = true;
  if (field.kind == FieldKind::Options) {
    // Only an editable field's text can replace the options; a masked text never does.
    options_.FieldLeft(TypeText(), !options_field_->isReadOnly(), S(options_field_->toPlainText()));
  } else if (field.on_leave != nullptr) {
    const LeaveOutcome outcome =
        field.on_leave(field, Value(field.column), CheckContext(field.column));
    if (outcome.text) PutText(field.column, *outcome.text);
    if (outcome.refocus) RefocusLater(fields_[field.column]);
  }
  checking_ = false;
}

// --- buttons -----------------------------------------------------------------------------

void JobLineDialog::OKButton_Click() {
  // Remembered also when the checks below fail.
  memory_.default_type_index = static_cast<std::int16_t>(batch_line_combo_->currentIndex());
  checking_ = true;
  JobLineValues values;
  for (int c = 0; c < JobLineTable::TableColumnCount; ++c) values[c] = Value(c);
  RefusedField refused;
  const bool all_ok = CheckJobLineOnOk(values, CheckContext(kColBatchLine), &refused);
  PutText(kColBatchLine, values[kColBatchLine]);
  if (!all_ok) ShowRefused(refused);
  checking_ = false;
  if (!all_ok) return;
  changed_ = true;
  done(QDialog::Accepted);
}

void JobLineDialog::ShowRefused(const RefusedField& refused) {
  if (refused.column < 0 || refused.column >= JobLineTable::TableColumnCount) return;
  QWidget* field = fields_[refused.column];
  if (field == nullptr || !field->isEnabled()) return;
  field->setFocus(Qt::OtherFocusReason);
  QLineEdit* edit = LineEdit(refused.column);
  if (edit == nullptr) return;
  // The checks count bytes of the UTF-8 text; the field counts UTF-16 units.
  const std::string text = S(edit->text());
  const std::size_t from = std::min(refused.select_offset, text.size());
  const std::size_t to = std::min(
      refused.select_length == std::string::npos ? text.size() : from + refused.select_length,
      text.size());
  const auto units = [&text](std::size_t bytes) {
    return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(bytes)).size());
  };
  edit->setSelection(units(from), units(to) - units(from));
}

void JobLineDialog::CancelButton_Click() {
  changed_ = false;
  checking_ = true;  // hiding moves the focus: no check runs
  done(QDialog::Rejected);
  checking_ = false;
}

void JobLineDialog::OptionsBut_Click() {
  if (options_edit_) return;
  options_edit_ = OptionsEdit::Start(TypeText(), options_.RealOptions());
  if (!options_edit_) return;
  // The windows repaint while the tool runs; the disabled dialog takes no input.
  setEnabled(false);
  if (const int fd = options_edit_->EndDescriptor(); fd >= 0) {
    options_end_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(options_end_, &QSocketNotifier::activated, this, [this] { OptionsToolEnded(); });
  } else {
    // No descriptor tells the end here: look now and then.
    options_poll_ = new QTimer(this);
    connect(options_poll_, &QTimer::timeout, this, [this] { OptionsToolEnded(); });
    options_poll_->start(50);
  }
}

void JobLineDialog::OptionsToolEnded() {
  if (!options_edit_ || !options_edit_->Ended()) return;
  delete options_end_;
  options_end_ = nullptr;
  delete options_poll_;
  options_poll_ = nullptr;
  const std::optional<std::string> answer = options_edit_->Answer();
  options_edit_.reset();
  setEnabled(true);
  if (answer) set_options_value(*answer);
}

void JobLineDialog::PickFile(const JobLineField& field) {
  std::string text = Value(field.column);
  checking_ = true;
  const std::optional<std::string> chosen =
      PickJobLineFile(*field.picker, memory_, text, log_file_dir_ ? log_file_dir_() : "");
  checking_ = false;
  PutText(field.column, chosen.value_or(text));
  fields_[field.column]->setFocus(Qt::OtherFocusReason);
}

}  // namespace zeljob
