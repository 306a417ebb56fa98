#include "windowed/live_log_view.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "windowed/file_name_text.h"

namespace zeljob {
namespace {

constexpr int kSoonMs = 50;
constexpr int kSlowMs = 1000;

}  // namespace

LiveLogView::LiveLogView(const std::string& path, const std::string& what, const QString& name,
                         QWidget* owner)
    : QWidget(owner), live_(path, what), path_(FileNameText(path)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(name);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_, 1);
  auto* under = new QHBoxLayout;
  state_ = new QLabel(this);
  state_->setObjectName(name + QStringLiteral("State"));
  state_->setWordWrap(true);
  earlier_ = new QPushButton(QStringLiteral("Load &Earlier Part"), this);
  earlier_->setObjectName(name + QStringLiteral("LoadEarlier"));
  earlier_->setToolTip(QStringLiteral("Show the megabyte of the file before the part shown"));
  under->addWidget(state_, 1);
  under->addWidget(earlier_);
  layout->addLayout(under);

  QScrollBar* bar = text_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (!moving_) live_.Scrolled(value >= bar->maximum());
  });
  // The document lays its lines out after the text came: the range grows later.
  connect(bar, &QScrollBar::rangeChanged, this, [this] {
    if (live_.FollowsEnd()) ScrollToEnd();
  });
  connect(earlier_, &QPushButton::clicked, this, [this] { LoadEarlier(); });
  soon_.setSingleShot(true);
  soon_.setInterval(kSoonMs);
  connect(&soon_, &QTimer::timeout, this, [this] { LookAgain(); });
  const auto changed = [this] {
    if (!soon_.isActive()) soon_.start();
  };
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
  // The folder tells of a log that is created, replaced or removed; the file of its writes.
  const QString folder = QFileInfo(path_).absolutePath();
  if (QFileInfo(folder).isDir()) watcher_.addPath(folder);
  slow_.setInterval(kSlowMs);
  connect(&slow_, &QTimer::timeout, this, [this] { LookAgain(); });
  slow_.start();
  LookAgain();
}

QString LiveLogView::Text() const {
  return text_->toPlainText();
}

QString LiveLogView::StateText() const {
  return state_->text();
}

void LiveLogView::LookAgain() {
  Show(live_.Poll());
  WatchFile();
}

void LiveLogView::WatchFile() {
  // A replaced file is dropped from the watcher; the new one is watched once it is open.
  if (live_.IsOpen() && !watcher_.files().contains(path_)) watcher_.addPath(path_);
}

void LiveLogView::Show(const LogChange& change) {
  if (!change.empty()) {
    moving_ = true;
    if (change.reset) {
      text_->setPlainText(QString::fromUtf8(change.text));
    } else {
      QTextCursor end(text_->document());
      end.movePosition(QTextCursor::End);
      end.insertText(QString::fromUtf8(change.text));
    }
    moving_ = false;
    if (live_.FollowsEnd()) ScrollToEnd();
  }
  ShowState();
}

void LiveLogView::LoadEarlier() {
  const std::string earlier = live_.LoadEarlier();
  if (!earlier.empty()) {
    // The lines in view stay in view: the scroll position moves by the lines put before them.
    QScrollBar* bar = text_->verticalScrollBar();
    const int at = bar->value();
    const int blocks = text_->document()->blockCount();
    moving_ = true;
    QTextCursor start(text_->document());
    start.movePosition(QTextCursor::Start);
    start.insertText(QString::fromUtf8(earlier));
    bar->setValue(at + text_->document()->blockCount() - blocks);
    moving_ = false;
  }
  ShowState();
}

void LiveLogView::ScrollToEnd() {
  moving_ = true;
  QScrollBar* bar = text_->verticalScrollBar();
  bar->setValue(bar->maximum());
  moving_ = false;
}

void LiveLogView::ShowState() {
  const QString state = QString::fromStdString(live_.StateText());
  state_->setText(state);
  state_->setVisible(!state.isEmpty());
  earlier_->setVisible(!live_.StartShown());
}

}  // namespace zeljob
