#include "windowed/log_viewer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "windowed/file_name_text.h"
#include "windowed/live_log_view.h"

namespace zeljob {

LogViewer::LogViewer(const QString& path, const QString& title, QWidget* owner,
                     const QString& error_path)
    : QDialog(owner) {
  setObjectName(QStringLiteral("LogViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(path, this);
  where->setObjectName(QStringLiteral("LogPath"));
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);
  // Opened by its bytes (QFile would look for the name with U+FFFD for bytes that are not
  // UTF-8), never through a link and never from a FIFO: another user may have replaced the log
  // of a line that writes into a shared folder, and the window must not wait on it.
  log_ = new LiveLogView(FileNameBytes(path), "log file", QStringLiteral("LogText"), this);
  log_->TextEdit()->setAccessibleName(title);
  if (error_path.isEmpty()) {
    layout->addWidget(log_, 1);
  } else {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("LogTabs"));
    tabs->addTab(log_, QStringLiteral("&Log"));
    error_ = new LiveLogView(FileNameBytes(error_path), "standard error file",
                             QStringLiteral("ErrorText"), this);
    error_->TextEdit()->setAccessibleName(QStringLiteral("Standard error of ") + title);
    tabs->addTab(error_, QStringLiteral("&Standard Error"));
    // The path above names the file of the tab shown.
    connect(tabs, &QTabWidget::currentChanged, this,
            [where, path, error_path](int tab) { where->setText(tab == 0 ? path : error_path); });
    layout->addWidget(tabs, 1);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 480);
}

QString LogViewer::Text() const {
  return log_->Text();
}

QString LogViewer::ErrorText() const {
  return error_ != nullptr ? error_->Text() : QString();
}

}  // namespace zeljob
