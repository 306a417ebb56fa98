#include "windowed/child_reaper.h"

#include <poll.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/process_table.h"

namespace zeljob {
namespace {

constexpr int kRetryMs = 100;
constexpr int kPollMs = 1000;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

ChildReaper& ChildReaper::ForApplication() {
  static QPointer<ChildReaper> reaper;
  if (reaper.isNull()) reaper = new ChildReaper(QCoreApplication::instance());
  return *reaper;
}

ChildReaper::ChildReaper(QObject* parent) : QObject(parent) {
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, [this] {
    process_table::ReapUnlessWaited();
    LookWhileNeeded();
  });
  const int fd = process_table::ActivityDescriptor();
  if (fd < 0) {
    poll_->start();  // nothing tells an end here
    return;
  }
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ChildReaper::Reap);
  connect(retry_, &QTimer::timeout, this, [this] {
    notifier_->setEnabled(true);
    if (Readable(notifier_->socket())) Reap();
  });
}

void ChildReaper::RunEnded() {
  if (notifier_ != nullptr && Readable(notifier_->socket())) Reap();
  LookWhileNeeded();
}

void ChildReaper::Reap() {
  // A run's wait in progress reaps the ends itself; so does a descriptor that stays readable
  // with nothing to reap: either way the notifier rests a moment instead of firing at once.
  if (!process_table::ReapUnlessWaited() || Readable(notifier_->socket())) {
    notifier_->setEnabled(false);
    retry_->start();
  }
  LookWhileNeeded();
}

void ChildReaper::LookWhileNeeded() {
  if (notifier_ == nullptr) return;  // the poll never stops then
  // Orphans this program adopted end without waking anything.
  if (process_table::NeedsPolling() || process_table::AdoptedLeft()) {
    if (!poll_->isActive()) poll_->start();
  } else {
    poll_->stop();
  }
}

}  // namespace zeljob
