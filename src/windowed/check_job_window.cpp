/*
 * Turns a JobCheck into a list of text rows under a verdict line and reports double-clicked
 * findings back by table row. ShowCheck fills the list and tags each item with a row and a signal;
 * Paint and Chosen later work from these tags instead of parsing the text. Colours are applied
 * apart from the content, so changeEvent can redo them for a new palette without a new check. The
 * copy in shown_ supplies the verdict's severity for that repaint.
 */
#include "windowed/check_job_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

// The table row the item's finding is about; -1 on a plan line, which Chosen ignores.
constexpr int kRowRole = Qt::UserRole + 1;
constexpr int kSignalRole = Qt::UserRole + 2;  // the item's Signal, or -1 for a plan line

// The desktop theme's icon comes first; the style's standard icon stands in when the theme has
// none.
QIcon SeverityIcon(const QWidget& w, Signal signal) {
  QStyle* s = w.style();
  switch (signal) {
    case Signal::Error:
      return QIcon::fromTheme(QStringLiteral("dialog-error"),
                              s->standardIcon(QStyle::SP_MessageBoxCritical));
    case Signal::Warning:
      return QIcon::fromTheme(QStringLiteral("dialog-warning"),
                              s->standardIcon(QStyle::SP_MessageBoxWarning));
    default:
      return QIcon::fromTheme(QStringLiteral("dialog-ok"),
                              s->standardIcon(QStyle::SP_DialogApplyButton));
  }
}

// The worst severity wins: 1 error with 5 warnings gives Error, 0 errors with 2 warnings gives
// Warning, none of either gives Ok.
Signal VerdictSignal(const JobCheck& check) {
  return check.errors > 0 ? Signal::Error : check.warnings > 0 ? Signal::Warning : Signal::Ok;
}

}  // namespace

// Qt::Window keeps this a separate top-level window although it has a parent; the owner still
// deletes it.
CheckJobWindow::CheckJobWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("CheckJobWindow"));
  setWindowTitle(QStringLiteral("Check Job"));
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  auto* verdict = new QHBoxLayout;
  verdict_icon_ = new QLabel(this);
  verdict_icon_->setObjectName(QStringLiteral("CheckVerdictIcon"));
  verdict_text_ = new QLabel(this);
  verdict_text_->setObjectName(QStringLiteral("CheckVerdict"));
  verdict_text_->setWordWrap(true);
  verdict_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = verdict_text_->font();
  bold.setBold(true);
  verdict_text_->setFont(bold);
  verdict->addWidget(verdict_icon_, 0, Qt::AlignTop);
  verdict->addWidget(verdict_text_, 1);
  layout->addLayout(verdict);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("CheckFindings"));
  list_->setAccessibleName(QStringLiteral("Findings and plan"));
  list_->setToolTip(QStringLiteral("Double-click a finding to select its line"));
  // A long finding wraps onto more lines instead of running out of sight.
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lays the items out again on a resize, so that wrapped text follows the new width.
  list_->setResizeMode(QListView::Adjust);
  list_->setUniformItemSizes(false);
  list_->setSpacing(2);
  const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  list_->setIconSize(QSize(small, small));
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, &CheckJobWindow::Chosen);
  // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* close_key = new QShortcut(keys, this);
    connect(close_key, &QShortcut::activated, this, &QWidget::close);
  }
  resize(720, 400);
}

void CheckJobWindow::ShowCheck(const JobCheck& check) {
  shown_ = check;
  list_->clear();
  const std::vector<std::string> lines = check.Printout();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(lines[i]), list_);
    const bool finding = i < check.findings.size();
    item->setData(kRowRole, finding ? check.findings[i].row : -1);
    if (finding) {
      const Signal signal = check.findings[i].error ? Signal::Error : Signal::Warning;
      item->setData(kSignalRole, static_cast<int>(signal));
      item->setIcon(SeverityIcon(*this, signal));
    } else {
      // Must be set explicitly: a missing value would read as 0 in Paint and pass its signal >= 0
      // test.
      item->setData(kSignalRole, -1);
    }
  }
  const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  verdict_icon_->setPixmap(SeverityIcon(*this, VerdictSignal(check)).pixmap(icon_size));
  verdict_text_->setText(QString::fromStdString(CheckVerdict(check)));
  Paint();
}

void CheckJobWindow::Paint() {
  const QPalette& list_palette = list_->palette();
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const int signal = item->data(kSignalRole).toInt();
    if (signal >= 0)
      item->setForeground(SignalText(static_cast<Signal>(signal), list_palette));
    else
      item->setData(Qt::ForegroundRole, QVariant());
  }
  QPalette verdict = verdict_text_->palette();
  // Takes the window's palette, since the label's own already carries the colour set by an earlier
  // call.
  verdict.setColor(QPalette::WindowText, SignalText(VerdictSignal(shown_), palette()));
  verdict_text_->setPalette(verdict);
}

void CheckJobWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Paint sets the palette of the label, not of this window, so it does not trigger itself again
  // here.
  if (event->type() == QEvent::PaletteChange) Paint();  // a dark desktop scheme, say
}

void CheckJobWindow::Chosen(QListWidgetItem* item) {
  const int row = item->data(kRowRole).toInt();
  if (row >= 0) emit LineChosen(row);
}

}  // namespace zeljob
