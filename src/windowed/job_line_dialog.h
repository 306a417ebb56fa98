// "Job Line Details": the modal dialog that edits one job line, built from the table of fields
// (editor/job_line_fields.h). It lives for one add or change; what carries over to the next use
// is in the window's JobLineDialogMemory. The checks, the field rules and the options are plain
// code; this class wires the widgets to them.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/job_line_commands.h"
#include "editor/job_line_dialog_memory.h"
#include "editor/job_line_fields.h"
#include "editor/job_line_source.h"
#include "editor/options_tool.h"
#include "editor/options_value.h"
#include "windowed/dialog_layout.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QTimer;

namespace zeljob {

class JobLineDialog : public QDialog, public JobLineDialogPort {
  Q_OBJECT

 public:
  // `memory` and `lines` must outlive the dialog.
  JobLineDialog(QWidget* parent, JobLineDialogMemory& memory, const JobLineSource& lines);

  // The text of the window's log file directory field, read when a picker starts there.
  void SetLogFileDirSource(std::function<std::string()> source) {
    log_file_dir_ = std::move(source);
  }

  // JobLineDialogPort
  void PutText(int column, const std::string& text) override;
  void PutTypeIndex(std::int16_t index) override;
  void PutFlag(int column, bool ticked) override;
  void set_options_value(const std::string& options) override;
  std::string LineNumberText() const override;
  bool ShowModal() override;
  std::string Value(int column) const override;

  bool LineConfirmed() const { return changed_; }
  std::string options_value() const { return options_.RealOptions(); }
  // While a tool edits the options: the dialog is disabled until it ends.
  bool OptionsToolRunning() const { return options_edit_ != nullptr; }
  double DesignScale() const { return design_scale_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The fields from the table of fields, in the design's places scaled for the font.
  void BuildControls();
  double ScaleForFont(double screen_dpi) const;
  void BuildField(const JobLineField& f, double dpi, std::vector<QWidget*>& order,
                  std::vector<QWidget*>& file_fields);
  QWidget* MakeFieldWidget(const JobLineField& f, dialog_layout::Twips& at);
  QPushButton* MakeButton(const char* name, const char* caption, dialog_layout::Twips at,
                          double dpi);
  void Activate();
  void SetFieldsForType();
  void TypeSelectionChanged();
  void FocusLeft(const JobLineField& field);
  void RefocusLater(QWidget* field);
  void AcceptCheckedLine();
  // The focus into the field OK refused, its refused part selected.
  void ShowRefused(const RefusedField& refused);
  void CancelLine();
  void EditOptionsInTool();
  // "Keep as Secret ...": the selected text, or the password the mask hides, becomes a secret.
  void KeepOptionsAsSecret();
  void OptionsToolEnded();
  void PickFile(const JobLineField& field);
  std::string TypeText() const;
  QLineEdit* LineEdit(int column) const;
  // The field a watched object belongs to (the type list's popup counts as the list).
  const JobLineField* FieldOf(QObject* watched) const;
  FieldCheckContext CheckContext(int column) const;

  JobLineDialogMemory& memory_;
  const JobLineSource& lines_;
  // The job's lines as the checks read them: read at the first check of each showing.
  mutable std::optional<JobSpec> job_;
  std::function<std::string()> log_file_dir_;

  bool changed_ = false;
  std::int32_t old_number_ = -1;
  std::string old_number_text_;
  std::string previous_type_;
  std::array<std::string, JobLineTable::TableColumnCount> entry_texts_;
  JobLineValues loaded_values_;  // the line as it was when shown; empty for a new line
  OptionsValue options_;
  double design_scale_ = 1.0;  // above 1 when the font needs more room than the design gave
  bool checking_ = false;      // a check's message is up: its focus changes are not the user's
  // The options tool while it runs, and what tells its end.
  std::unique_ptr<OptionsEdit> options_edit_;
  QSocketNotifier* options_end_ = nullptr;
  QTimer* options_poll_ = nullptr;

  std::array<QWidget*, JobLineTable::TableColumnCount> fields_{};       // by column
  std::array<QPushButton*, JobLineTable::TableColumnCount> pickers_{};  // File fields only
  QComboBox* type_combo_ = nullptr;
  QPlainTextEdit* options_field_ = nullptr;
  QPushButton* options_button_ = nullptr;
  QPushButton* secret_button_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace zeljob
