/*
 * Shows one job line in a modal form and checks its fields. A caller fills the form through the
 * Put methods and set_options_value, runs ShowModal and, when that returns true, reads the columns
 * back with Value. One instance serves every opening, so the default type and the picker folders
 * carry over. Typing filters and the checks on leaving a field come in through eventFilter, and
 * OKButton_Click checks again before it accepts. They share the checking_ flag: while it is set,
 * focus changes caused by message boxes, pickers or hiding start no further check.
 */
#include "windowed/batch_line_dialog.h"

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
#include <filesystem>

#include "editor/job_line_checks.h"
#include "editor/job_line_form_rules.h"
#include "editor/options_tool.h"
#include "model/job_line_types.h"
#include "model/number_text.h"
#include "windowed/dialog_layout.h"

namespace zeljob {
namespace {

namespace layout = dialog_layout;

// Null until Instance creates the dialog and again after DestroyInstance. The dialog has no parent
// widget, so nothing else deletes it.
BatchLineDialog* g_instance = nullptr;

// No job lines at all until the window says otherwise.
class NoJobLines : public JobLineSource {
 public:
  std::int16_t Get_BatchLine_Count() const override { return 0; }
  std::int32_t Get_BatchLine_Number(std::int16_t) const override { return 0; }
};
// With static lifetime it can stand in whenever no source is set, so lines_ is never null and the
// checks can dereference it.
const NoJobLines kNoJobLines;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

// A typed character the field's filter refuses; keys without text (arrows, Tab, shortcuts)
// always pass.
bool RefusedCharacter(QEvent* event, bool (*accepted)(char32_t)) {
  // Only key presses are judged. Ctrl+V arrives as a control character and passes, so pasted text
  // is first checked when the field is left. Going by code points means that a character outside
  // the basic plane is tested once, not as two surrogate halves.
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  if (text.isEmpty()) return false;
  for (char32_t c : text.toUcs4()) {
    if (c < 0x20 || c == 0x7f) continue;  // control characters: backspace, Ctrl+V, ...
    if (!accepted(c)) return true;
  }
  return false;
}

// Space counts as printable and is caught too, while Enter, whose text is a carriage return, and
// the arrow keys are not.
bool TypedText(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  return !text.isEmpty() && text.front().isPrint();
}

// A focus change that is the user's move to another control, not a popup or another window.
bool UserFocusChange(QEvent* event) {
  // The cast holds for focus events only, so callers test the event type first, as eventFilter
  // does.
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

void Paint(QWidget* w, bool window_background) {
  QPalette p = w->palette();
  const QColor color =
      QApplication::palette().color(window_background ? QPalette::Base : QPalette::Button);
  // All three colour groups are set, so that a disabled field shows the chosen colour as well and
  // does not fall back to the style's own.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::Base, color);
  w->setPalette(p);
}

}  // namespace

BatchLineDialog& BatchLineDialog::Instance() {
  if (g_instance == nullptr) {
    g_instance = new BatchLineDialog();
    // The dialog is a widget and has to be gone before the application object is, hence the
    // deletion on aboutToQuit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { DestroyInstance(); });
  }
  return *g_instance;
}

void BatchLineDialog::SetJobLines(const JobLineSource* lines) {
  lines_ = lines != nullptr ? lines : &kNoJobLines;
}

void BatchLineDialog::DestroyInstance() {
  // Deleting null does nothing, so a second call is harmless; clearing the pointer lets Instance
  // build a new dialog afterwards.
  delete g_instance;
  g_instance = nullptr;
}

BatchLineDialog::BatchLineDialog()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("BatchLineDialog");
  setWindowTitle("Job Line Details");
  setWindowIcon(QIcon::fromTheme("document-properties",
                                 style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  setModal(true);
  lines_ = &kNoJobLines;
  // The three requests live as long as the dialog. PickFile changes their filter, path and folder,
  // so what one pick leaves behind shapes the next.
  batch_file_dialog_ = {FileDialogKind::Open,
                        "Open Batch File",
                        "Batch files (*.bat;*.exe)|*.bat;*.exe",
                        "",
                        "",
                        false,
                        ""};
  int_log_file_dialog_ = {FileDialogKind::Save,
                          "Save Intermediate Log File",
                          "Text files (*.txt)|*.txt",
                          "",
                          "",
                          false,
                          ""};
  int_err_file_dialog_ = {FileDialogKind::Save,
                          "Save Intermediate Error File",
                          "Text files (*.txt)|*.txt",
                          "",
                          "",
                          false,
                          ""};
  BuildControls();
  for (const JobLineType& t : JobLineTypes()) batch_line_combo_->addItem(Q(std::string(t.name)));
  // A combo box selects the first item added to it, so the selection is taken off again. No
  // selection is what Activate treats as a new job line.
  batch_line_combo_->setCurrentIndex(-1);
  default_type_index_ = 0;
}

void BatchLineDialog::BuildControls() {
  // The layout is given in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so the 1200
  // wide number field comes to 80 pixels. The dpi is read once, and the geometry stays fixed after
  // that.
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  auto place = [dpi](QWidget* w, layout::Twips t) { w->setGeometry(layout::PixelRect(t, dpi)); };
  auto field_at = [](int row, int width = layout::kFieldWidth) {
    return layout::Twips{layout::kFieldLeft, layout::kRowTop[row], width, layout::kRowHeight};
  };
  auto label = [&](const char* name, const char* caption, int row, QWidget* buddy) {
    auto* l = new QLabel(caption, this);
    l->setObjectName(name);
    place(l, {layout::kLabelLeft, layout::kRowTop[row], layout::kLabelWidth, layout::kRowHeight});
    l->setBuddy(buddy);  // the access key and the field's accessible name
    return l;
  };
  auto line_edit = [&](const char* name, const char* tip, layout::Twips at) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setToolTip(tip);
    place(e, at);
    // Without the filter a field has neither its typing filter nor its check on leaving; every
    // line edit gets it here.
    e->installEventFilter(this);
    return e;
  };
  auto button = [&](const char* name, const char* caption, layout::Twips at) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);  // Enter presses no button
    b->setDefault(false);
    place(b, at);
    return b;
  };
  // Fields with a picker are shortened by the width of the button, so that both together fill the
  // normal field width.
  const int picker_field = layout::kFieldWidth - layout::kPickerWidth;
  auto picker_at = [&](int row) {
    return layout::Twips{layout::kFieldLeft + picker_field, layout::kRowTop[row],
                         layout::kPickerWidth, layout::kRowHeight};
  };
  const int button_at[] = {layout::kRowTop[0], layout::kRowTop[1], layout::kRowTop[2]};

  batch_line_ = line_edit("BatchLine", "Specify a number, e.g. : 20. ", field_at(0, 1200));
  batch_line_lb_ = label("BatchLineLb", "&Job Line", 0, batch_line_);
  description_ = line_edit("Description", "Description of the job line ", field_at(1));
  label("DescriptionLb", "&Description", 1, description_);
  batch_line_combo_ = new QComboBox(this);
  batch_line_combo_->setObjectName("BatchLineCombo");
  batch_line_combo_->setToolTip("Specify the right job line type");
  batch_line_combo_->setEditable(false);
  place(batch_line_combo_, field_at(2, layout::kFieldWidth / 2));
  batch_line_combo_->installEventFilter(this);
  // The open list is a widget of its own and gets the keys itself, so the combo box's filter alone
  // would let typing choose a type there.
  batch_line_combo_->view()->installEventFilter(this);
  label("TypeLb", "Job Line &Type", 2, batch_line_combo_);
  options_field_ = new QPlainTextEdit(this);
  options_field_->setObjectName("Options");
  options_field_->setToolTip("Specify the right options for this job line");
  // Otherwise Tab would be typed into the options and the keyboard could not move on from this
  // field.
  options_field_->setTabChangesFocus(true);
  place(options_field_,
        {layout::kFieldLeft, layout::kRowTop[3], layout::kFieldWidth, layout::kOptionsHeight});
  options_field_->installEventFilter(this);
  label("OptionsLb", "O&ptions", 3, options_field_);
  wait_for_ = line_edit("WaitFor",
                        "Specify the job lines (comma separated)  that must run before this one; "
                        "e.g.  10,20,30  ",
                        field_at(4));
  label("WaitLb", "&Wait for Job Line(s)", 4, wait_for_);
  stop_on_error_ = new QCheckBox("Stop on &error", this);
  stop_on_error_->setObjectName("StopOnError");
  stop_on_error_->setToolTip(
      "If on, then the job will stop when this job line fails. If off, then the job will "
      "continue when this job line fails");
  place(stop_on_error_, field_at(5, layout::kFieldWidth / 2));
  ch_active_ = new QCheckBox("&Active", this);
  ch_active_->setObjectName("ChActive");
  ch_active_->setToolTip(
      "If off then this job line will not run when the job is executed; if on, then this job "
      "line will run when the job is executed");
  place(ch_active_, {layout::kFieldLeft + layout::kFieldWidth / 2, layout::kRowTop[5],
                     layout::kFieldWidth / 2, layout::kRowHeight});
  skip_on_error_ = line_edit("SkipOnError",
                             "Specify the job lines (comma separated)  that must be skipped when "
                             "this step fails; e.g.  60,70  ",
                             field_at(6));
  label("LbSkipOnError", "Skip Job Line(s) on error", 6, skip_on_error_);
  skip_on_success_ = line_edit("SkipOnSuccess",
                               "Specify the job lines (comma separated)  that must be skipped "
                               "when this step succeeds; e.g.  60,70  ",
                               field_at(7));
  label("LbSkipOnSuccess", "Skip Job Line(s) on success", 7, skip_on_success_);
  repeat_on_error_ = line_edit("RepeatOnError",
                               "Specify the job lines (comma separated)  that must be repeated "
                               "when this step fails; e.g.  10,20",
                               field_at(8));
  label("LbRepeatOnError", "Repeat Job Line(s) on error", 8, repeat_on_error_);
  repeat_on_success_ = line_edit("RepeatOnSuccess",
                                 "Specify the job lines (comma separated)  that must be repeated "
                                 "when this step succeeds; e.g.  10,20",
                                 field_at(9));
  label("LbRepeatOnSuccess", "Repeat Job Line(s) on success", 9, repeat_on_success_);
  batchfile_ =
      line_edit("Batchfile", "Specify a .bat file or a .exe file", field_at(10, picker_field));
  batch_file_but_ = button("BatchFileBut", "...", picker_at(10));
  label("BatchFileLb", "&User Defined Batch File", 10, batchfile_);
  int_log_file_ = line_edit("IntLogFile", "If applicable, then specify the name of the log file",
                            field_at(11, picker_field));
  int_log_file_but_ = button("IntLogFileBut", "...", picker_at(11));
  label("IntLogFileLb", "&Log File", 11, int_log_file_);
  int_err_file_ = line_edit("IntErrFile", "If applicable, then specify the name of the status file",
                            field_at(12, picker_field));
  int_err_file_but_ = button("IntErrFileBut", "...", picker_at(12));
  label("IntErrFileLb", "&Status File", 12, int_err_file_);
  ok_button_ =
      button("OKButton", "OK",
             {layout::kButtonLeft, button_at[0], layout::kButtonWidth, layout::kButtonHeight});
  cancel_button_ =
      button("CancelButton", "Cancel",
             {layout::kButtonLeft, button_at[1], layout::kButtonWidth, layout::kButtonHeight});
  options_but_ =
      button("OptionsBut", "&Options ...",
             {layout::kButtonLeft, button_at[2], layout::kButtonWidth, layout::kButtonHeight});
  options_but_->setToolTip("Press this button, to specify the options for this job line");

  // The focus order of the tab indexes.
  QWidget* order[] = {batch_line_,     description_,      batch_line_combo_, options_field_,
                      options_but_,    wait_for_,         stop_on_error_,    ch_active_,
                      skip_on_error_,  skip_on_success_,  repeat_on_error_,  repeat_on_success_,
                      batch_file_but_, int_log_file_but_, int_err_file_but_, ok_button_,
                      cancel_button_,  batchfile_,        int_log_file_,     int_err_file_};
  // Each call links two neighbours, so the 20 widgets take 19 calls. The three file name fields
  // come after Cancel, while their picker buttons come before OK.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  setFixedSize(layout::Pixels(layout::kDialogWidth, dpi),
               layout::Pixels(layout::kDialogHeight, dpi));

  // Connected only after all fields exist, because the handler touches the options, the file
  // fields and the buttons. It already runs while the constructor fills the combo box.
  connect(batch_line_combo_, &QComboBox::currentIndexChanged, this,
          [this] { TypeSelectionChanged(); });
  connect(ok_button_, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  connect(options_but_, &QPushButton::clicked, this, [this] { OptionsBut_Click(); });
  connect(batch_file_but_, &QPushButton::clicked, this,
          [this] { PickFile(batchfile_, batch_file_dialog_, false, false); });
  connect(int_log_file_but_, &QPushButton::clicked, this,
          [this] { PickFile(int_log_file_, int_log_file_dialog_, true, false); });
  // The first flag marks a log or status file, whose start folder PickFile sets anew at each call;
  // the second has the field trimmed first, which only the status file asks for.
  connect(int_err_file_but_, &QPushButton::clicked, this,
          [this] { PickFile(int_err_file_, int_err_file_dialog_, true, true); });
}

// --- JobLineDialogPort -------------------------------------------------------------------

QLineEdit* BatchLineDialog::ListField(int column) const {
  // Null means that the column holds no job line list; Value and PutText then look among their
  // other columns.
  switch (column) {
    case kColWait:
      return wait_for_;
    case kColSkipOnError:
      return skip_on_error_;
    case kColSkipOnSuccess:
      return skip_on_success_;
    case kColRepeatOnError:
      return repeat_on_error_;
    case kColRepeatOnSuccess:
      return repeat_on_success_;
    default:
      return nullptr;
  }
}

void BatchLineDialog::PutText(int column, const std::string& text) {
  // For a list column the switch below falls to its default and this pointer is kept.
  QLineEdit* field = ListField(column);
  switch (column) {
    case kColBatchLine:
      field = batch_line_;
      break;
    case kColDescription:
      field = description_;
      break;
    case kColOwnBatchFile:
      field = batchfile_;
      break;
    case kColIntLogFile:
      field = int_log_file_;
      break;
    case kColIntErrFile:
      field = int_err_file_;
      break;
    default:
      break;
  }
  // Columns without a text field of their own leave the pointer null and are ignored: the type,
  // the options and the two flags have their own setters.
  if (field != nullptr) field->setText(Q(text));
}

void BatchLineDialog::PutTypeIndex(std::int16_t index) {
  // When this changes the type, TypeSelectionChanged runs at once and empties the options. A
  // caller must therefore put the type before it calls set_options_value, which also files the
  // options under the type selected at that moment. An index of -1 leaves no type selected.
  batch_line_combo_->setCurrentIndex(index);
}

// Any column other than kColStopOnError sets the active box, so only the two flag columns may be
// passed.
void BatchLineDialog::PutFlag(int column, bool ticked) {
  (column == kColStopOnError ? stop_on_error_ : ch_active_)->setChecked(ticked);
}

void BatchLineDialog::set_options_value(const std::string& options) {
  options_.Set(TypeText(), options);
  // The field gets the text meant for showing, which can be masked; the real options stay in
  // options_.
  options_field_->setPlainText(Q(options_.Shown()));
}

std::string BatchLineDialog::BatchLineText() const {
  return S(batch_line_->text());
}

bool BatchLineDialog::ShowModal() {
  // exec returns once done has been called. The result is taken from changed_, which Activate
  // clears on showing and only OKButton_Click sets.
  exec();
  return changed_;
}

std::string BatchLineDialog::Value(int column) const {
  if (QLineEdit* list = ListField(column)) return S(list->text());
  switch (column) {
    case kColBatchLine:
      return S(batch_line_->text());
    case kColDescription:
      return S(description_->text());
    case kColType:
      return TypeText();
    case kColOptions:
      // Taken from options_ and not from the field, whose text may be masked. What the user types
      // there counts only after FocusLeft has handed it over.
      return options_.RealOptions();
    case kColStopOnError:
      return stop_on_error_->isChecked() ? "true" : "false";
    case kColActive:
      return ch_active_->isChecked() ? "true" : "false";
    case kColOwnBatchFile:
      return S(batchfile_->text());
    case kColIntLogFile:
      return S(int_log_file_->text());
    case kColIntErrFile:
      return S(int_err_file_->text());
    default:
      return {};
  }
}

std::string BatchLineDialog::TypeText() const {
  // An empty text stands for no type; Activate and the field rules both work with it.
  return batch_line_combo_->currentIndex() < 0 ? std::string()
                                               : S(batch_line_combo_->currentText());
}

// --- showing and hiding ------------------------------------------------------------------

void BatchLineDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // By now the caller's values must be in the fields, because Activate decides from them between a
  // new job line and an existing one.
  Activate();
}

void BatchLineDialog::Activate() {
  changed_ = false;
  // Needed here because a type that did not change since the last opening runs no change handler,
  // and the fields would keep whatever state they had.
  SetFieldsForType();
  if (TypeText().empty()) {
    batch_line_combo_->setCurrentIndex(default_type_index_);  // handled as a change of type
    // A new line has no former number; -1 and the empty text tell the number check so.
    old_batch_line_nr_ = -1;
    old_batch_line_text_.clear();
    batch_line_->setText(Q(ProposedJobLineNumber(*lines_)));
  } else {
    const std::optional<double> n = ParseDecimalNumber(S(batch_line_->text()));
    // The number the line had on opening is kept for the check. "20" gives 20 and "12.7" is cut to
    // 12, while "abc", "-3" and values above 2147483647 give -1, so the cast stays within 32 bits.
    old_batch_line_nr_ = n && *n >= 0 && *n <= 2147483647.0 ? static_cast<std::int32_t>(*n) : -1;
    old_batch_line_text_ = S(batch_line_->text());
  }
  batch_line_->setFocus(Qt::OtherFocusReason);
}

void BatchLineDialog::closeEvent(QCloseEvent* event) {
  if (OptionsToolRunning()) {
    event->ignore();  // the tool answers first
    return;
  }
  CancelButton_Click();  // the close box counts as Cancel
  event->accept();
}

void BatchLineDialog::keyPressEvent(QKeyEvent* event) {
  // Only keys that the focused widget did not use arrive here: Enter in an editable options field
  // still makes a new line. Left to QDialog, Escape would reject the dialog.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();  // neither OK nor Cancel is the default or the cancel button
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// --- type and field rules ----------------------------------------------------------------

void BatchLineDialog::SetFieldsForType() {
  const FieldRules rules = FieldRulesForType(TypeText());
  for (QLineEdit* f : {batchfile_, int_log_file_, int_err_file_}) {
    f->setEnabled(rules.user_files);
    Paint(f, rules.user_files);
    // The names are dropped, not hidden: switching back to a type with user files finds the fields
    // empty, and Value returns empty text for them.
    if (!rules.user_files) f->clear();
  }
  for (QPushButton* b : {batch_file_but_, int_log_file_but_, int_err_file_but_})
    b->setEnabled(rules.user_files);
  // Read-only and not disabled, so the text can still be selected and scrolled. FocusLeft also
  // goes by this state to decide whether the text may replace the options.
  options_field_->setReadOnly(!rules.options_editable);
  Paint(options_field_, rules.options_editable);
  options_but_->setEnabled(rules.options_button);
}

void BatchLineDialog::TypeSelectionChanged() {
  const std::string type = TypeText();
  // This also covers changes made by code, since the signal does not tell them from the user's.
  if (type == prev_batch_line_type_) return;  // the type already selected changes nothing
  SetFieldsForType();
  // The combo box has already changed, so the emptied options are filed under the new type.
  set_options_value("");
  prev_batch_line_type_ = type;
}

// --- focus handlers and typing filters ----------------------------------------------------

const char* BatchLineDialog::CheckNameOf(QObject* field) const {
  // The result serves two purposes: it names the check to run, and a non-null value marks the
  // widget as one of the five list fields.
  if (field == wait_for_) return kCheckWait;
  if (field == skip_on_error_) return kCheckSkipOnError;
  if (field == skip_on_success_) return kCheckSkipOnSuccess;
  if (field == repeat_on_error_) return kCheckRepeatOnError;
  if (field == repeat_on_success_) return kCheckRepeatOnSuccess;
  return nullptr;
}

bool BatchLineDialog::eventFilter(QObject* watched, QEvent* event) {
  const char* check_name = CheckNameOf(watched);
  // Returning true swallows the key before the field sees it; all other events go on to the focus
  // handling below.
  if (watched == batch_line_ && RefusedCharacter(event, AcceptedInJobLineNumber)) return true;
  if (check_name != nullptr && RefusedCharacter(event, AcceptedInJobLineList)) return true;
  // No type is chosen by typing; the selection changes by mouse or arrow keys.
  if ((watched == batch_line_combo_ || watched == batch_line_combo_->view()) && TypedText(event))
    return true;
  if (event->type() == QEvent::FocusIn && !checking_) {
    // The type on entry becomes the one that TypeSelectionChanged compares with, so choosing the
    // same type again keeps the options.
    if (watched == batch_line_combo_) prev_batch_line_type_ = TypeText();
    if (check_name != nullptr) {
      for (int c :
           {kColWait, kColSkipOnError, kColSkipOnSuccess, kColRepeatOnError, kColRepeatOnSuccess}) {
        // The text on entry is kept per column, so that FocusLeft can put it back when the edited
        // list fails its check.
        if (ListField(c) == watched) entry_texts_[c] = S(ListField(c)->text());
      }
    }
  }
  // The type test has to come before UserFocusChange, which casts the event. A hidden dialog
  // checks nothing, and the event still reaches the field afterwards.
  if (event->type() == QEvent::FocusOut && !checking_ && isVisible() && UserFocusChange(event))
    FocusLeft(watched);
  return QDialog::eventFilter(watched, event);
}

// The zero timer moves the focus back only after the current focus change has been handled in
// full. The field is also the timer's context object, so the call is dropped if the field is
// destroyed first.
void BatchLineDialog::RefocusLater(QWidget* field) {
  // The control the focus went to on the way is not left by the user: it is not checked, or two
  // fields that both fail would send the focus to each other for ever.
  QTimer::singleShot(0, field, [this, field] {
    checking_ = true;
    field->setFocus(Qt::OtherFocusReason);
    checking_ = false;
  });
}

void BatchLineDialog::FocusLeft(QObject* field) {
  // A message box shown from here moves the focus itself; without the flag that would start
  // another check inside this one.
  checking_ = true;
  if (field == batch_line_) {
    const std::string trimmed(TrimBlanks(S(batch_line_->text())));
    // An empty number may be left without complaint; OKButton_Click hands it to the check all the
    // same.
    if (!trimmed.empty()) {
      BatchLineField number{trimmed, old_batch_line_nr_, old_batch_line_text_};
      if (Check_BatchLineNr(number, *lines_)) {
        batch_line_->setText(QString::number(*JobLineNumberOfField(trimmed)));  // 007 -> 7
      } else {
        // The check gets the structure and may change its text; the field shows whatever it leaves
        // there.
        batch_line_->setText(Q(number.text));
        RefocusLater(batch_line_);
      }
    }
  } else if (field == batch_line_combo_) {
    if (!Check_BatchLineType(TypeText())) RefocusLater(batch_line_combo_);
  } else if (const char* check_name = CheckNameOf(field)) {
    auto* list = static_cast<QLineEdit*>(field);
    if (!CheckStringWithLines(S(batch_line_->text()), S(list->text()), check_name, *lines_)) {
      for (int c :
           {kColWait, kColSkipOnError, kColSkipOnSuccess, kColRepeatOnError, kColRepeatOnSuccess}) {
        // The failed edit is undone before the focus returns, so the user starts again from the
        // text the field had on entry.
        if (ListField(c) == list) list->setText(Q(entry_texts_[c]));
      }
      RefocusLater(list);
    }
  } else if (field == batchfile_) {
    const std::string text = S(batchfile_->text());
    if (!TrimBlanks(text).empty() && !File_exists(text))
      ShowMessage("File " + text + " does not exist", "User Defined Batch File", MsgButtons::Ok,
                  MsgIcon::Exclamation);  // a warning only: OK checks the file again
  } else if (field == int_log_file_ || field == int_err_file_) {
    auto* file = static_cast<QLineEdit*>(field);
    const std::string text = S(file->text());
    if (!TrimBlanks(text).empty() &&
        !Check_WritableFile(text, field == int_log_file_ ? "Log file" : "Status file")) {
      // Unlike a failed list, a failed file name is not restored but emptied, and an empty name
      // passes when the field is left again.
      file->clear();
      RefocusLater(file);
    }
  } else if (field == options_field_) {
    // Only an editable field's text can replace the options; a masked text never does.
    options_.FieldLeft(TypeText(), !options_field_->isReadOnly(), S(options_field_->toPlainText()));
  }
  checking_ = false;
}

// --- buttons -----------------------------------------------------------------------------

void BatchLineDialog::OKButton_Click() {
  // Remembered before any check, so the type is proposed for the next new line even when this
  // press is refused or the dialog is cancelled later.
  default_type_index_ = static_cast<std::int16_t>(batch_line_combo_->currentIndex());
  checking_ = true;
  BatchLineField number{S(batch_line_->text()), old_batch_line_nr_, old_batch_line_text_};
  const bool number_ok = Check_BatchLineNr(number, *lines_);
  batch_line_->setText(Q(number.text));
  // A refused number ends the press here, since the list checks below take the number as their
  // input.
  if (!number_ok) {
    checking_ = false;
    return;
  }
  bool all_ok = true;
  for (QLineEdit* list :
       {wait_for_, skip_on_error_, skip_on_success_, repeat_on_error_, repeat_on_success_}) {
    // The check stands left of && so that it runs even after an earlier list has failed; with the
    // operands swapped, the first failure would skip the rest.
    all_ok =
        CheckStringWithLines(S(batch_line_->text()), S(list->text()), CheckNameOf(list), *lines_) &&
        all_ok;
  }
  all_ok = Check_OwnBatchfile(TypeText(), S(batchfile_->text())) && all_ok;
  checking_ = false;
  // On a failure the dialog simply stays open with changed_ still false.
  if (!all_ok) return;
  changed_ = true;
  done(QDialog::Accepted);
}

void BatchLineDialog::CancelButton_Click() {
  changed_ = false;
  checking_ = true;  // hiding moves the focus: no check runs
  // done hides the dialog and ends exec, so ShowModal returns false.
  done(QDialog::Rejected);
  checking_ = false;
}

void BatchLineDialog::OptionsBut_Click() {
  // A set options_edit_ means that a tool is still running, so at most one runs at a time.
  if (options_edit_) return;
  options_edit_ = OptionsEdit::Start(TypeText(), options_.RealOptions());
  // When nothing was started the dialog must stay enabled, as only OptionsToolEnded would enable
  // it again.
  if (!options_edit_) return;
  // The windows repaint while the tool runs; the disabled dialog takes no input.
  setEnabled(false);
  if (const int fd = options_edit_->EndDescriptor(); fd >= 0) {
    // The notifier reports through the event loop when the descriptor becomes readable, so waiting
    // does not block the windows.
    options_end_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(options_end_, &QSocketNotifier::activated, this, [this] { OptionsToolEnded(); });
  } else {
    // No descriptor tells the end here: look now and then.
    options_poll_ = new QTimer(this);
    connect(options_poll_, &QTimer::timeout, this, [this] { OptionsToolEnded(); });
    // Looks every 50 ms, so the dialog comes back at most about that long after the end while the
    // event loop is free.
    options_poll_->start(50);
  }
}

void BatchLineDialog::OptionsToolEnded() {
  // A call can come before the tool has ended; the notifier or timer is then left in place and
  // calls again.
  if (!options_edit_ || !options_edit_->Ended()) return;
  delete options_end_;
  options_end_ = nullptr;
  delete options_poll_;
  options_poll_ = nullptr;
  // The answer is fetched first because reset destroys the object that holds it. The reset also
  // lets the button start the tool again.
  const std::optional<std::string> answer = options_edit_->Answer();
  options_edit_.reset();
  setEnabled(true);
  // Without an answer the options stay as they were; an empty answer is still an answer and
  // empties them.
  if (answer) set_options_value(*answer);
}

void BatchLineDialog::PickFile(QLineEdit* field, FileRequest& picker, bool is_log_or_status,
                               bool trim_first) {
  // The trimmed text goes back into the field itself, so it stays trimmed even when the picker is
  // cancelled.
  if (trim_first) field->setText(Q(std::string(TrimBlanks(S(field->text())))));
  const std::string text = S(field->text());
  if (TrimBlanks(text).empty()) {
    // The filter is changed only when the field is blank, and it stays in the request for later
    // calls with a filled field.
    if (field == batchfile_)
      picker.filter = "Batch Program(*.bat)|*.bat|Executables (*.exe;*.com)|*.exe;*.com";
    else if (field == int_log_file_)
      picker.filter = "Zel Log files (*.txt)|*.txt";
    else
      picker.filter = "Zel Error files (*.txt)|*.txt";
    // The file name is emptied; the batch file picker keeps its folder.
    picker.initial_path.clear();
    // The folder is asked for at each call, so a change to it counts at once; with no function
    // set, the folder is empty.
    if (is_log_or_status) picker.initial_folder = log_file_dir_ ? log_file_dir_() : std::string();
  } else {
    picker.initial_path = text;  // the file name; the start folder is the file's own
    if (is_log_or_status) picker.initial_folder.clear();
  }
  // The picker takes the focus; without the flag, leaving the field would check the old text while
  // the user is choosing a new one.
  checking_ = true;
  const std::optional<std::string> chosen = ChooseFile(picker);
  checking_ = false;
  // A cancelled or empty choice leaves the field's text alone.
  if (chosen && !chosen->empty()) {
    field->setText(Q(*chosen));
    if (!is_log_or_status) {  // the picker starts there next time
      picker.initial_path = *chosen;
      // For /jobs/a/run.bat this keeps /jobs/a. The folder is what lasts: the next call overwrites
      // initial_path with the field's text or empties it.
      picker.initial_folder = std::filesystem::path(*chosen).parent_path().string();
    }
  }
  // The focus goes to the field and not back to the button, so the chosen name is checked when the
  // user leaves the field.
  field->setFocus(Qt::OtherFocusReason);
}

}  // namespace zeljob
