/*
 * Turns a Message into a QMessageBox, runs it modally and maps the outcome back to a MsgAnswer.
 * The box can end by one of its buttons, by the extra copy button, by being dismissed or through
 * the closer's descriptor. The last two give SafeAnswer, the least committing answer the button
 * set allows. Since exec runs a nested event loop, other events are still handled while the caller
 * waits.
 */
#include "windowed/qt_message_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QString>

namespace zeljob {
namespace {

QMessageBox::Icon ToIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToButtons(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok:
      return QMessageBox::Ok;
    case MsgButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToButton(MsgAnswer answer) {
  switch (answer) {
    case MsgAnswer::Ok:
      return QMessageBox::Ok;
    case MsgAnswer::Cancel:
      return QMessageBox::Cancel;
    case MsgAnswer::Yes:
      return QMessageBox::Yes;
    case MsgAnswer::No:
      return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// Yields an answer the box really offers: No for YesNo, Cancel for the two sets with a Cancel
// button, and Ok where there is nothing else.
MsgAnswer SafeAnswer(MsgButtons buttons) {
  return buttons == MsgButtons::Ok      ? MsgAnswer::Ok
         : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                        : MsgAnswer::Cancel;
}

}  // namespace

MsgAnswer ExecMessageBox(const Message& message, QWidget* parent, const BoxCloser& closer) {
  QMessageBox box(ToIcon(message.icon), QString::fromStdString(message.title),
                  QString::fromStdString(message.prompt), ToButtons(message.buttons), parent);
  // Blocks only the parent's window and its ancestors; without a parent, exec makes the box block
  // the whole application.
  if (parent != nullptr) box.setWindowModality(Qt::WindowModal);
  box.setObjectName(QStringLiteral("MessageBox"));
  if (!message.detail.empty()) box.setInformativeText(QString::fromStdString(message.detail));
  QPushButton* copy = nullptr;
  if (!message.copy_text.empty()) {
    copy = box.addButton(QStringLiteral("Copy Path"), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyPath"));
    const QString text = QString::fromStdString(message.copy_text);
    // Copies and closes as OK does: the path is what the user needs next.
    QObject::connect(copy, &QPushButton::clicked, copy,
                     [text] { QGuiApplication::clipboard()->setText(text); });
  }
  // Without one the toolkit makes the first button (OK, Yes) the one Enter presses.
  if (message.default_answer) {
    // button returns null when the asked default is not among the box's buttons, and then the
    // toolkit's choice stands.
    if (QAbstractButton* button = box.button(ToButton(*message.default_answer)))
      box.setDefaultButton(static_cast<QPushButton*>(button));
  }
  bool closed = false;
  // Needs both parts: the default fd of -1 or an empty function leaves the box to the user alone.
  if (closer.fd >= 0 && closer.now) {
    auto* notifier = new QSocketNotifier(closer.fd, QSocketNotifier::Read, &box);
    QObject::connect(notifier, &QSocketNotifier::activated, &box, [&] {
      // A readable descriptor is only a hint; the box stays open until now confirms it.
      if (!closer.now()) return;
      notifier->setEnabled(false);  // the descriptor stays readable until its owner drains it
      // Tells this ending apart from the user's. The lambda may capture locals by reference
      // because the notifier belongs to box and dies with it in this function.
      closed = true;
      box.done(QMessageBox::NoButton);
    });
  }
  const int result = box.exec();
  if (closed) return SafeAnswer(message.buttons);
  // A button added by hand has no standard result code, so it is recognised by its pointer.
  if (copy != nullptr && box.clickedButton() == copy) return MsgAnswer::Ok;
  switch (result) {
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    // Cancel arrives here too and comes out as Cancel, since SafeAnswer gives that for both sets
    // that have the button.
    default:
      return SafeAnswer(message.buttons);
  }
}

}  // namespace zeljob
