// The editor's message presenter: message boxes and file and folder dialogs as Qt widgets,
// modal to the owner window, or to the modal dialog that asks. A request from any other thread
// shows nothing and waits for nothing: a message goes to standard error with its safe answer
// (a run's worker tells the window through its run events instead), a file request chooses none.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_box.h"

namespace zeljob {

class QtPresenter : public MessagePresenter {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  MsgAnswer Show(const Message& message) override;
  std::optional<std::string> ChooseFile(const FileRequest& request) override;
  std::optional<std::string> AskText(const TextRequest& request) override;

  // "Desc (*.a)|*.a|Other (*.b)|*.b" as Qt's filter list "Desc (*.a);;Other (*.b)".
  static QString QtFilter(const std::string& filter);

 private:
  MsgAnswer ShowHere(const Message& message);
  std::optional<std::string> ChooseHere(const FileRequest& request);
  QWidget* Parent() const;

  QPointer<QWidget> owner_;
};

}  // namespace zeljob
