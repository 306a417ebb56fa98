// Screenshots of the real window on a real X display (run under xvfb-run), in three parts that
// run side by side: "window" takes the empty window, a loaded example job (also stretched and
// under a dark palette), the job line dialog of both kinds in both palettes and the help in
// both; "run" builds a job through the job line dialog, takes that dialog opened from the window
// and the run monitor during and after a run, Run History (both also dark), the dialog refusing a
// bad wait list with its box and Check Job with errors; "long_run" builds the same job and takes
// the monitor of a run that no longer fits its rows. Usage: ui_screenshots PART OUTPUT_FOLDER
// EXAMPLE_JOB [FONT_POINTS]. Writes PNGs into OUTPUT_FOLDER; FONT_POINTS sets the font's point
// size (a larger desktop font), and its pictures' names end in "_<size>pt". Fails when a window
// does not come up.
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

// What every part shares: where the pictures go, its scratch folder, the answers and the verdict.
struct Shots {
  QString out;
  QString suffix;
  std::string scratch;
  AutoPresenter presenter;
  bool ok = true;

  QString Png(const std::string& name) const {
    return out + "/" + QString::fromStdString(name) + suffix + ".png";
  }
  void Take(QWidget& w, const std::string& name) { ok = Shoot(w, Png(name)) && ok; }
  // The header of a job whose reports and run folders go to the scratch folder.
  void FillHeader(zeljob::MainWindow& window) const {
    window.findChild<QLineEdit*>("LogFile")->setText(
        QString::fromStdString(scratch + "/admin.htm"));
    window.findChild<QLineEdit*>("UserFile")
        ->setText(QString::fromStdString(scratch + "/user.htm"));
    window.findChild<QLineEdit*>("LogFileDir")->setText(QString::fromStdString(scratch + "/log"));
  }
};

// The empty window, the example job, the job line dialog and the help, light and dark.
void ShootWindow(Shots& shots, zeljob::MainWindow& window, const char* example_job) {
  shots.Take(window, "empty_window");
  shots.presenter.files.push_back(example_job);
  window.OpenJob();
  window.SelectGridRow(3);
  shots.ok = window.TableModel().rowCount() > 0 && shots.ok;
  shots.Take(window, "example_job");

  // Stretched: the header fields and the grid take the room, the last column the rest.
  const QSize design = window.size();
  window.resize(design.width() + 360, design.height() + 220);
  QTest::qWait(300);
  shots.Take(window, "example_job_stretched");
  // The dialog of a tool line (read-only options) and of a "User Batchfile" line. Change checks
  // the header first, so its reports go to the scratch folder (the job is never saved).
  auto shoot_dialogs = [&](const std::string& tag) {
    shots.FillHeader(window);
    for (const auto& [row, name] :
         {std::pair{3, "job_line_dialog_tool"}, std::pair{4, "job_line_dialog_user_batchfile"}}) {
      window.SelectGridRow(row);
      zeljob::test::WhenDialogShows steps([&](zeljob::JobLineDialog& dialog) {
        shots.Take(dialog, name + tag);
        zeljob::test::Press("CancelButton");
      });
      window.ChangeJobLine();
      shots.ok = steps.Ran() && shots.ok;
    }
    window.Document().JobSaved = true;
  };
  // A dark palette: the fields, the grid and the help stay readable.
  const QPalette light = QApplication::palette();
  QApplication::setPalette(DarkPalette());
  QTest::qWait(200);
  shots.Take(window, "example_job_dark");
  window.ShowHelp();
  shots.ok = window.Help() != nullptr && QTest::qWaitForWindowExposed(window.Help()) && shots.ok;
  QTest::qWait(200);
  if (window.Help() != nullptr) {
    shots.Take(*window.Help(), "help_dark");
    window.Help()->close();
  }
  shoot_dialogs("_dark");
  QApplication::setPalette(light);
  QTest::qWait(200);
  shoot_dialogs("");
  window.resize(design);
  QTest::qWait(200);

  window.ShowHelp();
  shots.ok = window.Help() != nullptr && QTest::qWaitForWindowExposed(window.Help()) && shots.ok;
  if (window.Help() != nullptr) {
    shots.Take(*window.Help(), "help");
    window.Help()->close();
  }
}

// A job of the reference tools with a failure and a retry, built as a user builds it: each line
// through "Job Line Details", its options from the tool's own editor (the reference tool answers
// from the environment). Not saved yet.
void BuildNightlyJob(Shots& shots, zeljob::MainWindow& window) {
  window.NewJob();
  window.findChild<QLineEdit*>("JobDescription")->setText("Nightly warehouse load");
  shots.FillHeader(window);
  auto add = [&](const char* desc, const char* type, const std::string& options, const char* wait) {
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
    shots.ok = steps.Ran() && shots.ok;
  };
  add("Load customer staging tables", "Stage Loader", "-sleep 900", "");
  add("Load order staging tables", "Stage Loader", "-sleep 1500", "");
  add("Refresh sales aggregates", "Refresh Aggregates", "-sleep 600", "10,20");
  add("Verify warehouse quality", "Verify Quality",
      "-sleep 400 -failuntil 2 -counter " + shots.scratch + "/counter.txt", "30");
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
  shots.ok = repeat.Ran() && shots.ok;
}

// The run that was just started, once it is exposed; null when none started.
zeljob::RunSession* StartedRun(Shots& shots, zeljob::MainWindow& window) {
  if (window.Runs().empty()) {
    std::fprintf(stderr, "FAILED: no run started\n");
    shots.ok = false;
    return nullptr;
  }
  zeljob::RunSession* run = window.Runs().back();
  shots.ok = QTest::qWaitForWindowExposed(window.MonitorOf(run)) && shots.ok;
  return run;
}

// The dialog's OK on a bad wait list: the real box that names every bad item, then the field as
// it stays, its first bad item selected.
void ShootBadWaitList(Shots& shots, zeljob::MainWindow& window) {
  zeljob::QtPresenter real;
  real.SetOwner(&window);
  zeljob::SetMessagePresenter(&real);
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    boxes.stop();
    shots.Take(*box, "job_line_dialog_bad_wait_box");
    QTest::keyClick(box, Qt::Key_Return);
  });
  window.SelectGridRow(4);
  zeljob::test::WhenDialogShows bad([&](zeljob::JobLineDialog& dialog) {
    zeljob::test::TypeInto("WaitFor", QStringLiteral("10, 5, abc, 40000"));
    boxes.start(50);
    zeljob::test::Press("OKButton");
    QTest::qWait(200);
    shots.Take(dialog, "job_line_dialog_bad_wait");
    zeljob::test::Press("CancelButton");
  });
  window.ChangeJobLine();
  shots.ok = bad.Ran() && shots.ok;
  zeljob::SetMessagePresenter(&shots.presenter);
}

// Check Job on the job with a line number twice, the second one waiting for no line.
void ShootCheckJob(Shots& shots, zeljob::MainWindow& window) {
  zeljob::JobLineTable::Row twin = window.Document().Table.RowAt(0);
  twin[zeljob::kColWait] = zeljob::Cell("99");
  const std::int32_t added = window.TableModel().AppendRow(twin);
  window.ShowJobCheck();
  zeljob::CheckJobWindow* check = window.CheckJob();
  shots.ok = check != nullptr && QTest::qWaitForWindowExposed(check) && shots.ok;
  if (check != nullptr) {
    shots.Take(*check, "check_job_errors");
    check->close();
  }
  window.TableModel().RemoveRow(static_cast<std::int16_t>(added));
}

// The built job, the dialog opened from the window, the run monitor during and after its run,
// Run History, and the dialog's and Check Job's refusals.
void ShootRun(Shots& shots, zeljob::MainWindow& window) {
  BuildNightlyJob(shots, window);
  // The dialog opened from the window on the tool line with a password.
  window.SelectGridRow(4);
  zeljob::test::WhenDialogShows shoot([&](zeljob::JobLineDialog& dialog) {
    shots.Take(dialog, "job_line_dialog_from_window");
    zeljob::test::Press("CancelButton");
  });
  window.ChangeJobLine();
  shots.ok = shoot.Ran() && shots.ok;
  shots.presenter.files.push_back(shots.scratch + "/nightly.xml");
  window.SaveJobAs();
  shots.ok = window.Document().JobSaved && shots.ok;
  shots.Take(window, "job_with_masked_password");
  window.ExecuteJob();
  zeljob::RunSession* run = StartedRun(shots, window);
  if (run == nullptr) return;
  zeljob::RunMonitor* monitor = window.MonitorOf(run);
  WaitUntil(
      [&] {
        return run->Progress().Lines().size() > 1 &&
               run->Progress().Lines()[1].state == zeljob::LineState::Running;
      },
      5000);
  QTest::qWait(1000);
  shots.Take(*monitor, "run_monitor_during");
  shots.ok = WaitUntil([&] { return !run->Running(); }, 30000) && shots.ok;
  shots.Take(*monitor, "run_monitor_after");
  window.ShowRunHistory();
  zeljob::RunHistoryWindow* history = window.RunHistory();
  shots.ok = history != nullptr && QTest::qWaitForWindowExposed(history) && shots.ok;
  if (history != nullptr) {
    // The records are read off the window's thread.
    shots.ok = WaitUntil([&] { return !history->Reading(); }, 30000) && shots.ok;
    shots.Take(*history, "run_history");
  }
  const QPalette light = QApplication::palette();
  QApplication::setPalette(DarkPalette());
  QTest::qWait(200);
  shots.Take(*monitor, "run_monitor_after_dark");
  if (history != nullptr) shots.Take(*history, "run_history_dark");
  QApplication::setPalette(light);
  if (history != nullptr) history->close();
  monitor->close();
  ShootBadWaitList(shots, window);
  ShootCheckJob(shots, window);
}

// A long job, four lines at a time: the monitor of a run that no longer fits its rows. The job is
// the built one, its line 40 ok at once as after the run the other part takes.
void ShootLongRun(Shots& shots, zeljob::MainWindow& window) {
  BuildNightlyJob(shots, window);
  shots.presenter.files.push_back(shots.scratch + "/nightly.xml");
  window.SaveJobAs();
  std::FILE* counter = std::fopen((shots.scratch + "/counter.txt").c_str(), "w");
  shots.ok = counter != nullptr && std::fputs("2\n", counter) >= 0 && shots.ok;
  if (counter != nullptr) std::fclose(counter);
  zeljob::JobLineTable::Row step = window.Document().Table.RowAt(0);
  for (int i = 0; i < 52; ++i) {
    step[zeljob::kColNumber] = zeljob::Cell(std::to_string(100 + 10 * i));
    step[zeljob::kColWait] = zeljob::Cell(i < 4 ? "" : std::to_string(60 + 10 * i));
    step[zeljob::kColOptions] = zeljob::Cell("-sleep " + std::to_string(300 + 100 * (i % 4)));
    window.TableModel().AppendRow(step);
  }
  window.SaveJob();
  window.ExecuteJob();
  zeljob::RunSession* run = StartedRun(shots, window);
  if (run == nullptr) return;
  WaitUntil(
      [&] {
        const auto& lines = run->Progress().Lines();
        return lines.size() > 40 && lines[40].state == zeljob::LineState::Running;
      },
      30000);
  QTest::qWait(300);
  shots.Take(*window.MonitorOf(run), "run_monitor_long");
  shots.ok = WaitUntil([&] { return !run->Busy(); }, 60000) && shots.ok;
  window.MonitorOf(run)->close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string part = argc > 1 ? argv[1] : "";
  if (argc < 4 || (part != "window" && part != "run" && part != "long_run")) {
    std::fprintf(stderr,
                 "usage: ui_screenshots window|run|long_run OUTPUT_FOLDER EXAMPLE_JOB "
                 "[FONT_POINTS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  Shots shots;
  shots.out = QString::fromLocal8Bit(argv[2]);
  if (argc > 4) {
    QFont font = QApplication::font();
    font.setPointSize(std::atoi(argv[4]));
    QApplication::setFont(font);
    shots.suffix = QStringLiteral("_%1pt").arg(font.pointSize());
  }
  QDir().mkpath(shots.out);
  // A folder of this part alone: the parts run at the same time.
  shots.scratch =
      (shots.out + "/scratch_" + QString::fromStdString(part) + shots.suffix).toStdString();
  const std::string& scratch = shots.scratch;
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

  zeljob::SetMessagePresenter(&shots.presenter);
  {
    zeljob::MainWindow window;
    window.show();
    shots.ok = QTest::qWaitForWindowExposed(&window) && shots.ok;
    if (part == "window") ShootWindow(shots, window, argv[3]);
    if (part == "run") ShootRun(shots, window);
    if (part == "long_run") ShootLongRun(shots, window);
    window.Document().JobSaved = true;
  }
  zeljob::SetMessagePresenter(nullptr);
  ::close(fd);
  std::filesystem::remove_all(scratch);
  return shots.ok ? 0 : 1;
}
