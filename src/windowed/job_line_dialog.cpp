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
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "editor/job_line_checks.h"
#include "editor/job_line_form_rules.h"
#include "editor/keep_as_secret.h"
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

// Where a field goes in the design: its row, and the width its span and a "..." leave it.
layout::Twips FieldPlace(const JobLineField& f) {
  const int top = layout::kRowTop[f.row];
  const int half = layout::kFieldWidth / 2;
  layout::Twips at{layout::kFieldLeft, top, layout::kFieldWidth, layout::kRowHeight};
  if (f.span == FieldSpan::Short) at.width = layout::kShortFieldWidth;
  if (f.span == FieldSpan::LeftHalf) at.width = half;
  if (f.span == FieldSpan::RightHalf) at = {layout::kFieldLeft + half, top, half, at.height};
  if (f.kind == FieldKind::File) at.width = layout::kFieldWidth - layout::kPickerWidth;
  return at;
}

// The buttons beside the fields, from the top.
layout::Twips ButtonPlace(int row) {
  return layout::Twips{layout::kButtonLeft, layout::kRowTop[row], layout::kButtonWidth,
                       layout::kButtonHeight};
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
  for (const JobLineType& t : JobLineTypes()) type_combo_->addItem(Q(std::string(t.name)));
  type_combo_->setCurrentIndex(-1);
}

void JobLineDialog::BuildControls() {
  const double screen_dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  design_scale_ = ScaleForFont(screen_dpi);
  const double dpi = screen_dpi * design_scale_;
  std::vector<QWidget*> order;        // the focus order of the tab indexes
  std::vector<QWidget*> file_fields;  // after the buttons: their "..." come first
  for (const JobLineField& f : JobLineFields()) BuildField(f, dpi, order, file_fields);
  ok_button_ = MakeButton("OKButton", "OK", ButtonPlace(0), dpi);
  ok_button_->setDefault(true);
  cancel_button_ = MakeButton("CancelButton", "Cancel", ButtonPlace(1), dpi);
  // A click on Cancel leaves the field without checking it: the focus stays where it was.
  cancel_button_->setFocusPolicy(Qt::TabFocus);
  order.push_back(ok_button_);
  order.push_back(cancel_button_);
  order.insert(order.end(), file_fields.begin(), file_fields.end());
  for (std::size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

  setFixedSize(TwipsToPixels(layout::kDialogWidth, dpi), TwipsToPixels(layout::kDialogHeight, dpi));

  connect(type_combo_, &QComboBox::currentIndexChanged, this, [this] { TypeSelectionChanged(); });
  connect(ok_button_, &QPushButton::clicked, this, [this] { AcceptCheckedLine(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] { CancelLine(); });
  connect(options_button_, &QPushButton::clicked, this, [this] { EditOptionsInTool(); });
  connect(secret_button_, &QPushButton::clicked, this, [this] { KeepOptionsAsSecret(); });
}

double JobLineDialog::ScaleForFont(double screen_dpi) const {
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
  return std::max(scale, static_cast<double>(metrics.height() + 8) /
                             TwipsToPixels(layout::kRowHeight, screen_dpi));
}

QPushButton* JobLineDialog::MakeButton(const char* name, const char* caption, layout::Twips at,
                                       double dpi) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  b->setAutoDefault(false);  // Enter presses OK, wherever the focus is
  b->setGeometry(layout::PixelRect(at, dpi));
  return b;
}

QWidget* JobLineDialog::MakeFieldWidget(const JobLineField& f, layout::Twips& at) {
  switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::File:
      return new QLineEdit(this);
    case FieldKind::TypeList:
      type_combo_ = new QComboBox(this);
      type_combo_->setEditable(false);
      type_combo_->view()->installEventFilter(this);
      return type_combo_;
    case FieldKind::Options:
      options_field_ = new QPlainTextEdit(this);
      options_field_->setTabChangesFocus(true);
      at.height = layout::kOptionsHeight;
      return options_field_;
    case FieldKind::Flag:
      break;
  }
  return new QCheckBox(f.caption, this);
}

void JobLineDialog::BuildField(const JobLineField& f, double dpi, std::vector<QWidget*>& order,
                               std::vector<QWidget*>& file_fields) {
  const int top = layout::kRowTop[f.row];
  layout::Twips at = FieldPlace(f);
  QWidget* w = MakeFieldWidget(f, at);
  w->setObjectName(f.object_name);
  w->setToolTip(f.tooltip);
  w->setGeometry(layout::PixelRect(at, dpi));
  if (f.kind != FieldKind::Flag) w->installEventFilter(this);
  fields_[f.column] = w;
  if (f.label_name != nullptr) {
    auto* l = new QLabel(f.caption, this);
    l->setObjectName(f.label_name);
    l->setGeometry(
        layout::PixelRect({layout::kLabelLeft, top, layout::kLabelWidth, layout::kRowHeight}, dpi));
    l->setBuddy(w);  // the access key and the field's accessible name
  }
  if (f.kind == FieldKind::File) {
    const int picker_field = layout::kFieldWidth - layout::kPickerWidth;
    QPushButton* picker = MakeButton(
        f.picker->button_name, "...",
        {layout::kFieldLeft + picker_field, top, layout::kPickerWidth, layout::kRowHeight}, dpi);
    connect(picker, &QPushButton::clicked, this, [this, &f] { PickFile(f); });
    pickers_[f.column] = picker;
    order.push_back(picker);
    file_fields.push_back(w);
  } else {
    order.push_back(w);
  }
  if (f.kind == FieldKind::Options) {
    options_button_ = MakeButton("OptionsBut", "&Options ...", ButtonPlace(2), dpi);
    options_button_->setToolTip("Press this button, to specify the options for this job line");
    order.push_back(options_button_);
    secret_button_ = MakeButton("KeepAsSecretBut", "&Keep as Secret ...", ButtonPlace(3), dpi);
    secret_button_->setToolTip(
        "Keep the password of these options as a named secret of yours, out of the job file");
    order.push_back(secret_button_);
  }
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
  type_combo_->setCurrentIndex(index);
}

void JobLineDialog::PutFlag(int column, bool ticked) {
  if (column < 0 || column >= JobLineTable::TableColumnCount) return;
  if (auto* box = qobject_cast<QCheckBox*>(fields_[column])) box->setChecked(ticked);
}

void JobLineDialog::set_options_value(const std::string& options) {
  options_.Set(TypeText(), options);
  options_field_->setPlainText(Q(options_.Shown()));
}

std::string JobLineDialog::LineNumberText() const {
  return Value(kColNumber);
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
  return type_combo_->currentIndex() < 0 ? std::string() : S(type_combo_->currentText());
}

// --- showing and hiding ------------------------------------------------------------------

void JobLineDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Activate();
}

void JobLineDialog::Activate() {
  changed_ = false;
  SetFieldsForType();
  QLineEdit* number = LineEdit(kColNumber);
  if (TypeText().empty()) {
    // A new line: handled as a change of type.
    type_combo_->setCurrentIndex(memory_.default_type_index);
    old_number_ = -1;
    old_number_text_.clear();
    loaded_values_ = {};
    number->setText(Q(ProposedJobLineNumber(lines_)));
  } else {
    for (int c = 0; c < JobLineTable::TableColumnCount; ++c) loaded_values_[c] = Value(c);
    const std::optional<double> n = ParseDecimalNumber(S(number->text()));
    old_number_ = n && *n >= 0 && *n <= 2147483647.0 ? static_cast<std::int32_t>(*n) : -1;
    old_number_text_ = S(number->text());
  }
  number->setFocus(Qt::OtherFocusReason);
}

void JobLineDialog::closeEvent(QCloseEvent* event) {
  if (OptionsToolRunning()) {
    event->ignore();  // the tool answers first
    return;
  }
  CancelLine();  // the close box counts as Cancel
  event->accept();
}

void JobLineDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      if (!OptionsToolRunning()) AcceptCheckedLine();  // OK is the default button
      return;
    case Qt::Key_Escape:
      event->accept();
      if (!OptionsToolRunning()) CancelLine();  // and Cancel the cancel button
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
  options_button_->setEnabled(rules.options_button);
}

void JobLineDialog::TypeSelectionChanged() {
  const std::string type = TypeText();
  if (type == previous_type_) return;  // the type already selected changes nothing
  SetFieldsForType();
  set_options_value("");
  previous_type_ = type;
}

// --- focus handlers and typing filters ----------------------------------------------------

const JobLineField* JobLineDialog::FieldOf(QObject* watched) const {
  if (type_combo_ != nullptr && watched == type_combo_->view()) watched = type_combo_;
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
    if (field->kind == FieldKind::TypeList) previous_type_ = TypeText();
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
  return FieldCheckContext{
      *job_,      Value(kColNumber), old_number_, old_number_text_, entry_texts_[column],
      TypeText(), loaded_values_};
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

void JobLineDialog::AcceptCheckedLine() {
  // Remembered also when the checks below fail.
  memory_.default_type_index = static_cast<std::int16_t>(type_combo_->currentIndex());
  checking_ = true;
  JobLineValues values;
  for (int c = 0; c < JobLineTable::TableColumnCount; ++c) values[c] = Value(c);
  RefusedField refused;
  const bool all_ok = CheckJobLineOnOk(values, CheckContext(kColNumber), &refused);
  PutText(kColNumber, values[kColNumber]);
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

void JobLineDialog::CancelLine() {
  changed_ = false;
  checking_ = true;  // hiding moves the focus: no check runs
  done(QDialog::Rejected);
  checking_ = false;
}

void JobLineDialog::EditOptionsInTool() {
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

void JobLineDialog::KeepOptionsAsSecret() {
  // An editable field's text is the options, as leaving the field would make them.
  options_.FieldLeft(TypeText(), !options_field_->isReadOnly(), S(options_field_->toPlainText()));
  std::optional<ClearPassword> selected;
  const QTextCursor cursor = options_field_->textCursor();
  if (cursor.hasSelection() && options_.Shown() == options_.RealOptions()) {
    // The field shows the options as they are: the selection's place in them, in UTF-8 bytes.
    const QString text = options_field_->toPlainText();
    const int from = cursor.selectionStart();
    const QString part = text.mid(from, cursor.selectionEnd() - from);
    selected = ClearPassword{static_cast<std::size_t>(text.left(from).toUtf8().size()),
                             static_cast<std::size_t>(part.toUtf8().size()), S(part)};
  }
  checking_ = true;  // the boxes move the focus: no check runs
  const std::optional<std::string> changed =
      KeepAsSecret(TypeText(), options_.RealOptions(), selected);
  checking_ = false;
  if (changed) set_options_value(*changed);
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
