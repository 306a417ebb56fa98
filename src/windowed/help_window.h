// The help pages shipped with the program, shown in a window of their own at a topic chosen by
// its context number.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace zeljob {

// The page of a context number ("index.html" for 150 and for numbers without a page of their
// own).
QString HelpPageFor(int context);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* owner);
  // Shows the window at the topic; a missing help folder is said in the window itself.
  void ShowContext(int context);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace zeljob
