/*
 * Shows HTML help pages in a window of their own, wrapped around a QTextBrowser. The constructor
 * wires everything once: the tool buttons drive the browser's history, and the browser's signals
 * enable or disable those buttons. ShowContext turns a context number into a page under the help
 * folder, loads it and brings the window forward; it can be called again on the same window. Page
 * colours come from a style sheet made from the palette, which must be set before a page is
 * loaded, because Qt applies a default style sheet only while HTML is being read in.
 */
#include "windowed/help_window.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/program_paths.h"
#include "windowed/palette_colours.h"

namespace zeljob {

QString HelpPageFor(int context) {
  // Numbers such as 150 or -1 take the default branch, so the result is not empty and ShowContext
  // can append it to the folder.
  switch (context) {
    default:
      return QStringLiteral("index.html");
  }
}

QString HelpStyleSheet(const QPalette& palette) {
  // The arguments fill %1 to %4 by position; %2 is used twice, so table heads and the navigation
  // bar share one colour.
  return QStringLiteral(
             "h1 { color: %1; } th { background-color: %2; } td, th { border-color: %3; } "
             ".nav { background-color: %2; } a { color: %4; }")
      .arg(SignalText(Signal::Ok, palette).name(), palette.color(QPalette::AlternateBase).name(),
           palette.color(QPalette::Mid).name(), palette.color(QPalette::Link).name());
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Tolvaran Help"));
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 4);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("HelpBack"));
  back_->setIcon(
      QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowBack)));
  back_->setText(QStringLiteral("Back"));
  back_->setToolTip(QStringLiteral("Back (Alt+Left)"));
  back_->setAccessibleName(QStringLiteral("Back"));
  back_->setShortcut(QKeySequence::Back);
  forward_ = new QToolButton(this);
  forward_->setObjectName(QStringLiteral("HelpForward"));
  forward_->setIcon(
      QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowForward)));
  forward_->setText(QStringLiteral("Forward"));
  forward_->setToolTip(QStringLiteral("Forward (Alt+Right)"));
  forward_->setAccessibleName(QStringLiteral("Forward"));
  forward_->setShortcut(QKeySequence::Forward);
  bar->addWidget(back_);
  bar->addWidget(forward_);
  bar->addStretch(1);
  layout->addLayout(bar);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setAccessibleName(QStringLiteral("Help"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  browser_->document()->setDefaultStyleSheet(HelpStyleSheet(palette()));
  layout->addWidget(browser_);
  // There is no history yet; the browser's availability signals connected below switch the buttons
  // on later.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    // Closing only hides the window, since delete-on-close is not set here, so ShowContext can
    // show it again.
    auto* close_key = new QShortcut(keys, this);
    connect(close_key, &QShortcut::activated, this, &QWidget::close);
  }
  resize(760, 620);
}

void HelpWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    // The loaded page keeps its old colours until it is parsed again, hence the new sheet first
    // and the reload after it.
    browser_->document()->setDefaultStyleSheet(HelpStyleSheet(palette()));
    browser_->reload();
  }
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
  // show() alone would leave an already open window behind the others.
  show();
  raise();
  activateWindow();
}

}  // namespace zeljob
