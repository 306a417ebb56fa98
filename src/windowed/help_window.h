// The help pages shipped with the program, shown in a window of their own at a topic chosen by
// its context number, with back and forward, closed by Escape or Ctrl+W.
#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace zeljob {

// The page of a context number ("index.html" for 150 and for numbers without a page of their
// own).
QString HelpPageFor(int context);

// The pages' colours from the palette (headings, table heads, the navigation bar), so that a
// dark desktop keeps them readable.
QString HelpStyleSheet(const QPalette& palette);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* owner);
  // Shows the window at the topic; a missing help folder is said in the window itself.
  void ShowContext(int context);
  QTextBrowser* Browser() const { return browser_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QTextBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
};

}  // namespace zeljob
