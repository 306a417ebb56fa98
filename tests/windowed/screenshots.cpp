// Screenshots of the real window on a real X display (run under xvfb-run): the empty window, a
// loaded example job, a job built through the job line dialog and that dialog opened from the
// window, the run monitor during and after a run, Run History, the dialog refusing a bad wait
// list with its box, Check Job with errors and the help, and the window, the
// dialog of both kinds, the monitor and Run History again under a dark palette. Writes PNGs into
// the folder given as the first argument; a third argument sets the font's point size (a larger
// desktop font), and its pictures' names end in "_<size>pt". Fails when a window does not come
// up.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include "job_line_dialog_driver.h"
#include "jobfile/job_file.h"
#include "platform/message_box.h"
#include "window_shot.h"
#include "windowed/check_job_window.h"
#include "windowed/help_window.h"
#include "windowed/main_window.h"
#include "windowed/qt_presenter.h"
#include "windowed/run_history_window.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace {

using zeljob::test::Shoot;

// Answers every box with its first button and every file request from a queue.
class AutoPresenter : public zeljob::MessagePresenter {
 public:
  zeljob::MsgAnswer Show(const zeljob::Message& m) override {
    std::fprintf(stderr, "message: %s: %s\n", m.title.c_str(), m.prompt.c_str());
    return m.buttons == zeljob::MsgButtons::YesNo || m.buttons == zeljob::MsgButtons::YesNoCancel
               ? zeljob::MsgAnswer::Yes
               : zeljob::MsgAnswer::Ok;
  }
  std::optional<std::string> ChooseFile(const zeljob::FileRequest&) override {
    if (files.empty()) return std::nullopt;
    std::string f = files.front();
    files.pop_front();
    return f;
  }
  std::deque<std::string> files;
};

QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe6, 0xe6, 0xe6);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xa8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  return p;
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(20);
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ui_screenshots OUTPUT_FOLDER EXAMPLE_JOB [FONT_POINTS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  const QString out = QString::fromLocal8Bit(argv[1]);
  QString suffix;
  if (argc > 3) {
    QFont font = QApplication::font();
    font.setPointSize(std::atoi(argv[3]));
    QApplication::setFont(font);
    suffix = QStringLiteral("_%1pt").arg(font.pointSize());
  }
  auto png = [&](const std::string& name) {
    return out + "/" + QString::fromStdString(name) + suffix + ".png";
  };
  QDir().mkpath(out);
  const std::string scratch = (out + "/scratch" + suffix).toStdString();
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch + "/log");
  // Settings of this run alone: a geometry an earlier run left would change the pictures.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(scratch + "/config"));

  // A private socket for the run's log entry.
  const std::string sock = scratch + "/log.sock";
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  sock.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::setenv("ZELJOB_EVENTLOG_SOCKET", sock.c_str(), 1);

  AutoPresenter presenter;
  zeljob::SetMessagePresenter(&presenter);
  bool ok = true;
  {
    zeljob::MainWindow window;
    window.show();
    ok = QTest::qWaitForWindowExposed(&window) && Shoot(window, png("empty_window")) && ok;

    presenter.files.push_back(argv[2]);
    window.OpenJob();
    window.SelectGridRow(3);
    ok = window.TableModel().rowCount() > 0 && ok;
    ok = Shoot(window, png("example_job")) && ok;

    // Stretched: the header fields and the grid take the room, the last column the rest.
    const QSize design = window.size();
    window.resize(design.width() + 360, design.height() + 220);
    QTest::qWait(300);
    ok = Shoot(window, png("example_job_stretched")) && ok;
    // The dialog of a tool line (read-only options) and of a "User Batchfile" line. Change checks
    // the header first, so its reports go to the scratch folder (the job is never saved).
    auto shoot_dialogs = [&](const std::string& tag) {
      window.findChild<QLineEdit*>("LogFile")->setText(
          QString::fromStdString(scratch + "/admin.htm"));
      window.findChild<QLineEdit*>("UserFile")
          ->setText(QString::fromStdString(scratch + "/user.htm"));
      window.findChild<QLineEdit*>("LogFileDir")->setText(QString::fromStdString(scratch + "/log"));
      for (const auto& [row, name] :
           {std::pair{3, "job_line_dialog_tool"}, std::pair{4, "job_line_dialog_user_batchfile"}}) {
        window.SelectGridRow(row);
        zeljob::test::WhenDialogShows steps([&](zeljob::JobLineDialog& dialog) {
          ok = Shoot(dialog, png(name + tag)) && ok;
          zeljob::test::Press("CancelButton");
        });
        window.ChangeJobLine();
        ok = steps.Ran() && ok;
      }
      window.Document().JobSaved = true;
    };
    // A dark palette: the fields, the grid and the help stay readable.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QTest::qWait(200);
    ok = Shoot(window, png("example_job_dark")) && ok;
    window.ShowHelp();
    ok = window.Help() != nullptr && QTest::qWaitForWindowExposed(window.Help()) && ok;
    QTest::qWait(200);
    ok = Shoot(*window.Help(), png("help_dark")) && ok;
    window.Help()->close();
    shoot_dialogs("_dark");
    QApplication::setPalette(light);
    QTest::qWait(200);
    shoot_dialogs("");
    window.resize(design);
    QTest::qWait(200);

    // A run of the reference tools with a failure and a retry.
    window.NewJob();
    zeljob::JobDocument& doc = window.Document();
    window.findChild<QLineEdit*>("JobDescription")->setText("Nightly warehouse load");
    window.findChild<QLineEdit*>("LogFile")->setText(
        QString::fromStdString(scratch + "/admin.htm"));
    window.findChild<QLineEdit*>("UserFile")
        ->setText(QString::fromStdString(scratch + "/user.htm"));
    window.findChild<QLineEdit*>("LogFileDir")->setText(QString::fromStdString(scratch + "/log"));
    // Built as a user builds it: each line through "Job Line Details", its options from the
    // tool's own editor (the reference tool answers from the environment).
    auto add = [&](const char* desc, const char* type, const std::string& options,
                   const char* wait) {
      ::setenv("ZELJOB_REFTOOL_CONFIG_ANSWER", options.c_str(), 1);
      zeljob::test::WhenDialogShows steps([&](zeljob::JobLineDialog&) {
        zeljob::test::TypeInto("Description", QString::fromLatin1(desc));
        zeljob::test::ChooseType(QString::fromLatin1(type));
        zeljob::test::Press("OptionsBut");
        zeljob::test::TypeInto("WaitFor", QString::fromLatin1(wait));
        zeljob::test::Press("OKButton");
      });
      window.AddJobLine();
      if (!steps.Ran()) std::fprintf(stderr, "FAILED: the dialog did not take \"%s\"\n", desc);
      ok = steps.Ran() && ok;
    };
    add("Load customer staging tables", "Stage Loader", "-sleep 900", "");
    add("Load order staging tables", "Stage Loader", "-sleep 1500", "");
    add("Refresh sales aggregates", "Refresh Aggregates", "-sleep 600", "10,20");
    add("Verify warehouse quality", "Verify Quality",
        "-sleep 400 -failuntil 2 -counter " + scratch + "/counter.txt", "30");
    add("Export to UNIX", "Run Varo Job (UNIX)", "-cube FIN -pswd secret -sleep 300", "30");
    add("Purge old hierarchy versions", "Hierarchy Purge", "-sleep 300", "40,50");
    ::unsetenv("ZELJOB_REFTOOL_CONFIG_ANSWER");
    // A line can repeat itself once it exists: line 40 gets its repeat list by Change.
    window.SelectGridRow(3);
    zeljob::test::WhenDialogShows repeat([&](zeljob::JobLineDialog&) {
      zeljob::test::TypeInto("RepeatOnError", QStringLiteral("40"));
      zeljob::test::Press("OKButton");
    });
    window.ChangeJobLine();
    ok = repeat.Ran() && ok;
    // The dialog opened from the window on the tool line with a password.
    window.SelectGridRow(4);
    zeljob::test::WhenDialogShows shoot([&](zeljob::JobLineDialog& dialog) {
      ok = Shoot(dialog, png("job_line_dialog_from_window")) && ok;
      zeljob::test::Press("CancelButton");
    });
    window.ChangeJobLine();
    ok = shoot.Ran() && ok;
    presenter.files.push_back(scratch + "/nightly.xml");
    window.SaveJobAs();
    ok = doc.JobSaved && ok;
    ok = Shoot(window, png("job_with_masked_password")) && ok;
    window.ExecuteJob();
    if (window.Runs().empty()) {
      std::fprintf(stderr, "FAILED: no run started\n");
      return 1;
    }
    zeljob::RunSession* run = window.Runs().back();
    zeljob::RunMonitor* monitor = window.MonitorOf(run);
    ok = QTest::qWaitForWindowExposed(monitor) && ok;
    WaitUntil(
        [&] {
          return run->Progress().Lines().size() > 1 &&
                 run->Progress().Lines()[1].state == zeljob::LineState::Running;
        },
        5000);
    QTest::qWait(1000);
    ok = Shoot(*monitor, png("run_monitor_during")) && ok;
    ok = WaitUntil([&] { return !run->Running(); }, 30000) && ok;
    ok = Shoot(*monitor, png("run_monitor_after")) && ok;
    window.ShowRunHistory();
    ok = window.RunHistory() != nullptr && QTest::qWaitForWindowExposed(window.RunHistory()) && ok;
    // The records are read off the window's thread.
    ok = WaitUntil([&] { return !window.RunHistory()->Reading(); }, 30000) && ok;
    ok = Shoot(*window.RunHistory(), png("run_history")) && ok;
    {
      const QPalette light = QApplication::palette();
      QApplication::setPalette(DarkPalette());
      QTest::qWait(200);
      ok = Shoot(*monitor, png("run_monitor_after_dark")) && ok;
      ok = Shoot(*window.RunHistory(), png("run_history_dark")) && ok;
      QApplication::setPalette(light);
    }
    window.RunHistory()->close();
    monitor->close();

    // The dialog's OK on a bad wait list: the real box that names every bad item, then the field
    // as it stays, its first bad item selected.
    {
      zeljob::QtPresenter real;
      real.SetOwner(&window);
      zeljob::SetMessagePresenter(&real);
      QTimer boxes;
      QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        boxes.stop();
        ok = Shoot(*box, png("job_line_dialog_bad_wait_box")) && ok;
        QTest::keyClick(box, Qt::Key_Return);
      });
      window.SelectGridRow(4);
      zeljob::test::WhenDialogShows bad([&](zeljob::JobLineDialog& dialog) {
        zeljob::test::TypeInto("WaitFor", QStringLiteral("10, 5, abc, 40000"));
        boxes.start(50);
        zeljob::test::Press("OKButton");
        QTest::qWait(200);
        ok = Shoot(dialog, png("job_line_dialog_bad_wait")) && ok;
        zeljob::test::Press("CancelButton");
      });
      window.ChangeJobLine();
      ok = bad.Ran() && ok;
      zeljob::SetMessagePresenter(&presenter);
    }
    // Check Job on the job with a line number twice, the second one waiting for no line.
    {
      zeljob::JobLineTable::Row twin = doc.Table.RowAt(0);
      twin[zeljob::kColWait] = zeljob::Cell("99");
      const std::int32_t added = window.TableModel().AppendRow(twin);
      window.ShowJobCheck();
      zeljob::CheckJobWindow* check = window.CheckJob();
      ok = check != nullptr && QTest::qWaitForWindowExposed(check) && ok;
      if (check != nullptr) {
        ok = Shoot(*check, png("check_job_errors")) && ok;
        check->close();
      }
      window.TableModel().RemoveRow(static_cast<std::int16_t>(added));
    }

    // A long job, four lines at a time: the monitor of a run that no longer fits its rows.
    {
      zeljob::JobLineTable::Row step = doc.Table.RowAt(0);
      for (int i = 0; i < 52; ++i) {
        step[zeljob::kColNumber] = zeljob::Cell(std::to_string(100 + 10 * i));
        step[zeljob::kColWait] = zeljob::Cell(i < 4 ? "" : std::to_string(60 + 10 * i));
        step[zeljob::kColOptions] = zeljob::Cell("-sleep " + std::to_string(300 + 100 * (i % 4)));
        window.TableModel().AppendRow(step);
      }
      window.SaveJob();
      window.ExecuteJob();
      zeljob::RunSession* long_run = window.Runs().empty() ? nullptr : window.Runs().back();
      zeljob::RunMonitor* long_monitor = long_run ? window.MonitorOf(long_run) : nullptr;
      ok = long_monitor != nullptr && QTest::qWaitForWindowExposed(long_monitor) && ok;
      if (long_monitor != nullptr) {
        WaitUntil(
            [&] {
              const auto& lines = long_run->Progress().Lines();
              return lines.size() > 40 && lines[40].state == zeljob::LineState::Running;
            },
            30000);
        QTest::qWait(300);
        ok = Shoot(*long_monitor, png("run_monitor_long")) && ok;
        ok = WaitUntil([&] { return !long_run->Busy(); }, 60000) && ok;
        long_monitor->close();
      }
    }

    window.ShowHelp();
    ok = window.Help() != nullptr && QTest::qWaitForWindowExposed(window.Help()) && ok;
    ok = Shoot(*window.Help(), png("help")) && ok;
    window.Help()->close();
    window.Document().JobSaved = true;
  }
  zeljob::SetMessagePresenter(nullptr);
  ::close(fd);
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
