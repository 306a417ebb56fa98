#include "windowed/log_viewer.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zeljob {
namespace {

constexpr qint64 kShownBytes = 4 * 1024 * 1024;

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
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray bytes = file.read(kShownBytes);
    QString shown = QString::fromUtf8(bytes);
    if (file.size() > kShownBytes)
      shown += QStringLiteral("\n[... the first %1 MiB of %2 bytes shown]")
                   .arg(kShownBytes / (1024 * 1024))
                   .arg(file.size());
    text_->setPlainText(shown);
  } else {
    text_->setPlainText(QStringLiteral("The log file cannot be read: ") + file.errorString());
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
