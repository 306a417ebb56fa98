// Screenshots of the log viewer following a log that a child process writes as it runs (a 3 MB
// log, so that its last part shows with the button for the part before), with a Slurm step's
// standard error beside it, on a real X display (run under xvfb-run). Writes PNGs into the folder
// given as the first argument; fails when the window does not come up or shows no new text.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "window_shot.h"
#include "windowed/log_viewer.h"

namespace {

// Appends a numbered line to `path` every 20 ms until it is ended.
pid_t StartWriter(const std::string& path, const char* what) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int i = 1;; ++i) {
      std::ofstream(path, std::ios::app) << "2027-01-03 08:00:" << (i / 50 % 60 < 10 ? "0" : "")
                                         << i / 50 % 60 << " " << what << " " << i << "\r\n";
      ::usleep(20000);
    }
  }
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: live_log_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  const std::string scratch = (out + "/live-log-scratch").toStdString();
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  const std::string log = scratch + "/TarkJob~7_20.log";
  const std::string error = scratch + "/TarkJob~7_20_stderr.txt";
  {
    std::ofstream big(log, std::ios::binary);
    for (int i = 0; big.tellp() < 3 * 1024 * 1024; ++i)
      big << "2027-01-03 07:59:59 Stage Loader: row block " << i << " loaded into STG_ORDERS\r\n";
    std::ofstream(error) << "warning: the source table has no primary key\r\n";
  }
  const pid_t log_writer = StartWriter(log, "Stage Loader: rows loaded, block");
  const pid_t error_writer = StartWriter(error, "warning: slow reply from the source, try");
  bool ok = true;
  {
    zeljob::LogViewer viewer(QString::fromStdString(log), QStringLiteral("Log of job line 20"),
                             nullptr, QString::fromStdString(error));
    viewer.resize(820, 520);
    viewer.show();
    ok = QTest::qWaitForWindowExposed(&viewer) && ok;
    const QString first = viewer.Text();
    QTest::qWait(500);
    ok = viewer.Text().size() > first.size() && ok;
    ok = zeljob::test::Shoot(viewer, out + "/live_log.png") && ok;
    viewer.findChild<QTabWidget*>("LogTabs")->setCurrentIndex(1);
    QTest::qWait(300);
    ok = zeljob::test::Shoot(viewer, out + "/live_log_stderr.png") && ok;
  }
  End(log_writer);
  End(error_writer);
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
