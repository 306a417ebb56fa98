#include "windowed/log_viewer.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "platform/file_start.h"
#include "windowed/file_name_text.h"

namespace zeljob {
namespace {

constexpr std::size_t kShownBytes = 4 * 1024 * 1024;

}  // namespace

LogViewer::LogViewer(const QString& path, const QString& title, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("LogViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(path, this);
  where->setObjectName(QStringLiteral("LogPath"));
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("LogText"));
  text_->setAccessibleName(title);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Opened by its bytes (QFile would look for the name with U+FFFD for bytes that are not
  // UTF-8), never through a link and never from a FIFO: another user may have replaced the log
  // of a line that writes into a shared folder, and the window must not wait on it.
  FileStart log;
  std::string why;
  if (ReadFileStart(FileNameBytes(path), kShownBytes, log, why)) {
    QString shown = QString::fromStdString(log.bytes);
    if (log.size > kShownBytes)
      shown += QStringLiteral("\n[... the first %1 MiB of %2 bytes shown]")
                   .arg(kShownBytes / (1024 * 1024))
                   .arg(log.size);
    text_->setPlainText(shown);
  } else {
    text_->setPlainText(QStringLiteral("The log file cannot be read: ") +
                        QString::fromStdString(why));
  }
  layout->addWidget(text_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 480);
}

QString LogViewer::Text() const {
  return text_->toPlainText();
}

}  // namespace zeljob
