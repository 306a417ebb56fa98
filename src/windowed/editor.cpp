#include "windowed/editor.h"

#include <QApplication>
#include <clocale>

#include "windowed/main_window.h"
#include "windowed/qt_presenter.h"

namespace zeljob {

int RunEditor(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zeljob"));
  // No display name: the desktop would add it to every window and box title, which are exact.
  // Qt took the whole locale; job files and report inputs write C numbers.
  std::setlocale(LC_NUMERIC, "C");
  // Closing the window decides when the program ends (a run may still be writing its reports).
  QApplication::setQuitOnLastWindowClosed(false);
  QtPresenter presenter;
  SetMessagePresenter(&presenter);
  int status = 0;
  {
    MainWindow window;
    presenter.SetOwner(&window);
    QObject::connect(&window, &MainWindow::EditorClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    status = QApplication::exec();
  }
  SetMessagePresenter(nullptr);
  return status;
}

}  // namespace zeljob
