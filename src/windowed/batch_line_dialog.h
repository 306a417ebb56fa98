// "Job Line Details": the modal dialog that edits one job line. One instance for the program
// run; OK and Cancel hide it, so its remembered state carries over to the next use. The checks,
// the field rules and the options live in plain code; this class wires the widgets to them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/job_line_commands.h"
#include "editor/job_line_source.h"
#include "editor/options_tool.h"
#include "editor/options_value.h"
#include "platform/message_box.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QTimer;

namespace zeljob {

class BatchLineDialog : public QDialog, public JobLineDialogPort {
  Q_OBJECT

 public:
  // The program's one instance, created on first use (a QApplication must exist).
  static BatchLineDialog& Instance();
  static void DestroyInstance();  // for tests and the end of the program

  // What the dialog reads from the main window.
  void SetJobLines(const JobLineSource* lines);  // nullptr: no job lines
  void SetLogFileDirSource(std::function<std::string()> source) {
    log_file_dir_ = std::move(source);
  }

  // JobLineDialogPort
  void PutText(int column, const std::string& text) override;
  void PutTypeIndex(std::int16_t index) override;
  void PutFlag(int column, bool ticked) override;
  void set_options_value(const std::string& options) override;
  std::string BatchLineText() const override;
  bool ShowModal() override;
  std::string Value(int column) const override;

  bool BatchLineChanged() const { return changed_; }
  void SetBatchLineChanged(bool changed) { changed_ = changed; }
  std::string options_value() const { return options_.RealOptions(); }
  std::int16_t DefaultTypeIndex() const { return default_type_index_; }
  // While a tool edits the options: the dialog is disabled until it ends.
  bool OptionsToolRunning() const { return options_edit_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BatchLineDialog();
  void BuildControls();
  void Activate();
  void SetFieldsForType();
  void TypeSelectionChanged();
  void FocusLeft(QObject* field);
  void RefocusLater(QWidget* field);
  void OKButton_Click();
  void CancelButton_Click();
  void OptionsBut_Click();
  void OptionsToolEnded();
  void PickFile(QLineEdit* field, FileRequest& picker, bool is_log_or_status, bool trim_first);
  std::string TypeText() const;
  QLineEdit* ListField(int column) const;
  const char* CheckNameOf(QObject* field) const;

  const JobLineSource* lines_ = nullptr;
  std::function<std::string()> log_file_dir_;

  bool changed_ = false;
  std::int32_t old_batch_line_nr_ = -1;
  std::string old_batch_line_text_;
  std::int16_t default_type_index_ = 0;
  std::string prev_batch_line_type_;
  std::string entry_texts_[JobLineTable::TableColumnCount];
  OptionsValue options_;
  bool checking_ = false;  // a check's message is up: its focus changes are not the user's
  // The options tool while it runs, and what tells its end.
  std::unique_ptr<OptionsEdit> options_edit_;
  QSocketNotifier* options_end_ = nullptr;
  QTimer* options_poll_ = nullptr;

  FileRequest batch_file_dialog_;
  FileRequest int_log_file_dialog_;
  FileRequest int_err_file_dialog_;

  QLabel* batch_line_lb_ = nullptr;
  QLineEdit* batch_line_ = nullptr;
  QLineEdit* description_ = nullptr;
  QComboBox* batch_line_combo_ = nullptr;
  QPlainTextEdit* options_field_ = nullptr;
  QPushButton* options_but_ = nullptr;
  QLineEdit* wait_for_ = nullptr;
  QCheckBox* stop_on_error_ = nullptr;
  QCheckBox* ch_active_ = nullptr;
  QLineEdit* skip_on_error_ = nullptr;
  QLineEdit* skip_on_success_ = nullptr;
  QLineEdit* repeat_on_error_ = nullptr;
  QLineEdit* repeat_on_success_ = nullptr;
  QLineEdit* batchfile_ = nullptr;
  QPushButton* batch_file_but_ = nullptr;
  QLineEdit* int_log_file_ = nullptr;
  QPushButton* int_log_file_but_ = nullptr;
  QLineEdit* int_err_file_ = nullptr;
  QPushButton* int_err_file_but_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace zeljob
