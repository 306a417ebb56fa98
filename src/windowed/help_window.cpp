#include "windowed/help_window.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/program_paths.h"

namespace zeljob {

QString HelpPageFor(int context) {
  switch (context) {
    default:
      return QStringLiteral("index.html");
  }
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Tolvaran Help"));
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setAccessibleName(QStringLiteral("Help"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  resize(760, 620);
}

void HelpWindow::ShowContext(int context) {
  const QString folder = QString::fromStdString(HelpFolder());
  const QString page = folder + QLatin1Char('/') + HelpPageFor(context);
  if (QFileInfo::exists(page)) {
    browser_->setSearchPaths({folder});
    browser_->setSource(QUrl::fromLocalFile(page));
  } else {
    browser_->setPlainText(QStringLiteral("The help pages were not found in ") + folder);
  }
  show();
  raise();
  activateWindow();
}

}  // namespace zeljob
