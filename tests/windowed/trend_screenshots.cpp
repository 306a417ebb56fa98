// Screenshots of the chart in the "Run History" window on a real X display (run under xvfb-run,
// with a window manager when one is given): fourteen runs of the example job, one of them far
// above the others and some with errors, a fatal one and one still going; the chart of the
// runs, then with a line chosen, a tooltip over a bar, and under a dark palette. Writes PNGs
// into the folder given as the first argument; fails when the window does not come up.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dark_palette.h"
#include "support/run_record_fixture.h"
#include "window_shot.h"
#include "windowed/run_history_window.h"
#include "windowed/run_trend_chart.h"

namespace {

using zeljob::test::Shoot;

std::string Stamp(int day, int minute, int second) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "2026-12-%02dT02:%02d:%02d.000+01:00", day, minute, second);
  return buf;
}

// Run `day` of December: the job takes `seconds` (under an hour), its line 80 `line80` of them.
void Place(const std::string& log, const std::string& job, int day, int seconds, int line80,
           const char* result) {
  const std::string folder =
      log + "/202612" + (day < 10 ? "0" : "") + std::to_string(day) + "_020000";
  std::filesystem::create_directories(folder);
  const std::string start = Stamp(day, 0, 0), end = Stamp(day, seconds / 60, seconds % 60);
  const std::string mid = Stamp(day, (seconds - line80) / 60, (seconds - line80) % 60);
  const std::string ten = Stamp(day, 1, 30);
  std::ofstream(folder + "/TarkJob~1_Run.json")
      << zeljob::test::Record(job, start.c_str(), result != nullptr ? end.c_str() : nullptr,
                              result != nullptr ? "finished" : "running", result,
                              {{10, 0, "ok", start.c_str(), ten.c_str()},
                               {80, 0, result != nullptr ? "ok" : "running", mid.c_str(),
                                result != nullptr ? end.c_str() : nullptr}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: trend_screenshots OUTPUT_FOLDER EXAMPLE_JOB\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  const std::string scratch = (out + "/trend-scratch").toStdString();
  std::filesystem::remove_all(scratch);
  const std::string job = std::filesystem::absolute(argv[2]).string();
  const std::string log = scratch + "/log";
  const struct {
    int seconds, line80;
    const char* result;
  } runs[] = {
      {610, 300, "Finished without errors"}, {640, 320, "Finished without errors"},
      {590, 290, "Finished with error(s)"},  {700, 360, "Finished without errors"},
      {655, 330, "Finished without errors"}, {1850, 1500, "Finished without errors"},
      {620, 305, "Finished without errors"}, {300, 120, "Finished with fatal error"},
      {630, 310, "Finished without errors"}, {660, 900, "Finished with error(s)"},
      {645, 315, "Finished without errors"}, {615, 300, "Finished without errors"},
      {700, 340, "Finished without errors"}, {60, 10, nullptr},
  };
  int day = 1;
  for (const auto& r : runs)
    Place(log, job, day++, r.seconds, std::min(r.line80, r.seconds), r.result);
  bool ok = true;
  {
    zeljob::RunHistoryWindow history(nullptr);
    history.show();
    ok = QTest::qWaitForWindowExposed(&history) && ok;
    history.ShowHistory(log, job);
    ok = QTest::qWaitFor([&] { return !history.Reading(); }, 60000) && ok;
    ok = history.Listing().runs.size() == std::size(runs) && ok;
    ok = Shoot(history, out + "/run_trend.png") && ok;
    // Line 80 chosen in the run before the one still going.
    history.SelectRun(1);
    QTreeWidget* lines = history.Lines();
    for (int i = 0; i < lines->topLevelItemCount(); ++i)
      if (lines->topLevelItem(i)->text(0) == QStringLiteral("80"))
        lines->setCurrentItem(lines->topLevelItem(i));
    ok = history.Chart()->Line().has_value() && ok;
    ok = Shoot(history, out + "/run_trend_line.png") && ok;
    // The pointer over the bar of the long run shows its start and result.
    zeljob::RunTrendChart* chart = history.Chart();
    QCursor::setPos(chart->viewport()->mapToGlobal(chart->PointPosition(5)));
    QTest::mouseMove(chart->viewport(), chart->PointPosition(5));
    QTest::qWait(800);
    std::fprintf(stderr, "hover (%s): %s\n", QToolTip::isVisible() ? "shown" : "not shown",
                 chart->HoverShown().toLocal8Bit().constData());
    // Straight from the screen: raising the window again would take the tooltip away.
    const QRect frame = history.frameGeometry();
    ok = history.screen()
             ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
             .save(out + "/run_trend_hover.png") &&
         ok;
    const QPalette light = QApplication::palette();
    QApplication::setPalette(zeljob::test::DarkPaletteOver(light));
    QTest::qWait(200);
    ok = Shoot(history, out + "/run_trend_dark.png") && ok;
    QApplication::setPalette(light);
  }
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
