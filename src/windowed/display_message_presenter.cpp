#include "windowed/display_message_presenter.h"

#include <QApplication>
#include <QString>
#include <clocale>
#include <cstdlib>
#include <string>

#include "windowed/qt_message_box.h"

namespace zeljob {

DisplayMessagePresenter::~DisplayMessagePresenter() {
  delete app_;
}

MsgAnswer DisplayMessagePresenter::Show(const Message& message) {
  const MsgAnswer console_answer = console_.Show(message);
  if (app_ == nullptr) {
    // A display that answered the probe may still refuse us (no authority, not a display at
    // all): then the toolkit must fall back to no display instead of aborting the run.
    std::string platforms = "xcb;wayland";
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen) platforms = chosen;
    if (platforms.find("offscreen") == std::string::npos) platforms += ";offscreen";
    ::setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
    // Only the program's name: the job path is no toolkit option ("-style x", "-platform y").
    static int app_argc = 1;
    static char app_name[] = "zeljob";
    static char* app_argv[] = {app_name, nullptr};
    app_ = new QApplication(app_argc, app_argv);
    std::setlocale(LC_NUMERIC, "C");  // Qt took the whole locale; job files write C numbers
  }
  // Nobody could answer a box on no display: the line on standard error is the message.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return console_answer;
  if (stop_ == nullptr) return ExecMessageBox(message, nullptr);
  if (stop_->Requested()) return console_answer;
  return ExecMessageBox(message, nullptr,
                        {stop_->WakeDescriptor(), [this] { return stop_->Requested(); }});
}

}  // namespace zeljob
