// The "Job Graph" window on the real editor window: opened from the View menu, a box per line,
// a click on a box selects its line in the grid, zoom and fit, refresh, export as SVG and PNG
// through the file dialog seam.
#include <gtest/gtest.h>

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include "dark_palette.h"
#include "editor/graph_fit.h"
#include "support/test_files.h"
#include "window_support.h"
#include "windowed/job_graph_window.h"

namespace zeljob {
namespace {

using test::MakeRow;
using testing::ScriptedPresenter;

// A job of `count` lines, each waiting for the one before it: as many waves as lines.
void AddChain(MainWindow& window, int count) {
  for (int n = 1; n <= count; ++n)
    window.TableModel().AppendRow(
        MakeRow({std::to_string(n), "Stage Loader", "-x", n == 1 ? "" : std::to_string(n - 1)}));
}

QPointF ViewCentre(const JobGraphWindow& graph) {
  return graph.View()->mapToScene(graph.View()->viewport()->rect().center());
}

QRectF BoxOf(const JobGraphWindow& graph, std::size_t node) {
  const GraphBox& b = graph.Layout().boxes[node];
  return QRectF(b.x, b.y, b.width, b.height);
}

std::size_t NodeOfRow(const JobGraphWindow& graph, int row) {
  for (std::size_t n = 0; n < graph.Graph().nodes.size(); ++n)
    if (graph.Graph().nodes[n].row == row) return n;
  ADD_FAILURE() << "no box of row " << row;
  return 0;
}

struct GraphWindow {
  test::TempDir dir;
  MainWindow window;
  GraphWindow() {
    window.TableModel().AppendRow(MakeRow({"10", "Stage Loader"}));
    window.TableModel().AppendRow(MakeRow({"20", "Stage Loader"}));
    window.TableModel().AppendRow(MakeRow({"30", "Refresh Aggregates", "-x", "10,20"}));
    window.TableModel().AppendRow(MakeRow({"40", "Hierarchy Purge", "-x", "30", "false"}));
    window.show();
  }
  // Goes through the menu action, as a user would. A missing action is reported here without a
  // crash, and the tests still check the returned pointer before they use it.
  JobGraphWindow* Open() {
    QAction* action = window.findChild<QAction*>(QStringLiteral("JobGraph"));
    EXPECT_NE(action, nullptr);
    if (action != nullptr) action->trigger();
    return window.JobGraph();
  }
};

TEST(JobGraphWindow, ViewMenuOpensThePictureOfTheJob) {
  GraphWindow w;
  QAction* action = w.window.findChild<QAction*>(QStringLiteral("JobGraph"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  // View stands between Edit and Help.
  QStringList menus;
  for (QAction* a : w.window.menuBar()->actions())
    if (a->menu() != nullptr) menus << a->menu()->objectName();
  // A name that is not found gives -1, so a missing View menu also fails the comparison with Edit.
  const auto view = menus.indexOf(QStringLiteral("ViewMenu"));
  EXPECT_GT(view, menus.indexOf(QStringLiteral("EditMenu")));
  EXPECT_EQ(view + 1, menus.indexOf(QStringLiteral("HelpMnu")));

  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(graph->isVisible());
  EXPECT_EQ(graph->windowTitle(), "Job Graph");
  ASSERT_EQ(graph->Graph().nodes.size(), 4u);
  EXPECT_FALSE(graph->Graph().nodes[3].active);
  EXPECT_EQ(graph->Graph().wave_count, 3);
  EXPECT_EQ(graph->Layout().engine, GraphLayoutEngine::kGraphviz);
  // A second Ctrl+G raises the same window.
  EXPECT_EQ(w.Open(), graph);
}

TEST(JobGraphWindow, ClickOnABoxSelectsItsLine) {
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  QSignalSpy clicked(graph, &JobGraphWindow::LineClicked);
  // The order jumps about, so that no expected row is simply the one after the last; row 3 is the
  // inactive line, which can be clicked as well.
  for (int row : {2, 0, 3}) {
    const GraphBox& box = graph->Layout().boxes[static_cast<std::size_t>(row)];
    // Scrolled first, mapped second: centerOn moves the scene under the viewport, so a point
    // worked out before it would land elsewhere. It also brings the box into the viewport, where
    // the click has to fall.
    graph->View()->centerOn(box.x + box.width / 2, box.y + box.height / 2);
    const QPoint at =
        graph->View()->mapFromScene(QPointF(box.x + box.width / 2, box.y + box.height / 2));
    EXPECT_EQ(graph->RowAt(at), row);
    QTest::mouseClick(graph->View()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(test::CurrentRow(w.window), row);
  }
  EXPECT_EQ(clicked.count(), 3);
  // Between the boxes nothing is hit.
  EXPECT_EQ(graph->RowAt(graph->View()->mapFromScene(QPointF(1, 1))), -1);
}

TEST(JobGraphWindow, ZoomFitAndRefresh) {
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  const double start = graph->Zoom();
  graph->findChild<QAction*>(QStringLiteral("GraphZoomIn"))->trigger();
  EXPECT_NEAR(graph->Zoom(), start * 1.25, 1e-9);
  graph->findChild<QAction*>(QStringLiteral("GraphZoomOut"))->trigger();
  graph->findChild<QAction*>(QStringLiteral("GraphZoomOut"))->trigger();
  EXPECT_NEAR(graph->Zoom(), start / 1.25, 1e-9);
  graph->resize(1000, 400);
  graph->findChild<QAction*>(QStringLiteral("GraphFit"))->trigger();
  const QRectF shown = graph->View()->mapToScene(graph->View()->viewport()->rect()).boundingRect();
  const QRectF scene = graph->View()->scene()->sceneRect();
  EXPECT_TRUE(shown.adjusted(-2, -2, 2, 2).contains(scene)) << "fit shows the whole picture";

  w.window.TableModel().AppendRow(MakeRow({"50", "Stage Loader", "-x", "40,50"}));
  graph->findChild<QAction*>(QStringLiteral("GraphRefresh"))->trigger();
  ASSERT_EQ(graph->Graph().nodes.size(), 5u);
  EXPECT_TRUE(graph->Graph().has_cycle);  // 50 waits for itself
  EXPECT_TRUE(graph->Graph().nodes[4].in_cycle);
}

TEST(JobGraphWindow, ExportsSvgAndPngThroughTheFileDialogs) {
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  ScriptedPresenter presenter;
  const std::string svg = w.dir / "job.svg";
  const std::string png = w.dir / "job.png";
  // Handed out in the order of the four exports below: two paths, an empty value for a cancelled
  // dialog, and a path whose folder is not there.
  presenter.files = {svg, png, std::nullopt, w.dir / "missing/folder/job.svg"};
  graph->findChild<QAction*>(QStringLiteral("GraphExportSvg"))->trigger();
  graph->findChild<QAction*>(QStringLiteral("GraphExportPng"))->trigger();
  graph->ExportSvg();  // cancelled
  graph->ExportSvg();  // into a folder that does not exist
  ASSERT_EQ(presenter.requests.size(), 4u);
  EXPECT_EQ(presenter.requests[0].kind, FileDialogKind::Save);
  EXPECT_EQ(presenter.requests[0].title, "Export Job Graph as SVG");
  EXPECT_EQ(presenter.requests[0].filter, "SVG image (*.svg)|*.svg");
  EXPECT_TRUE(presenter.requests[0].confirm_overwrite);
  EXPECT_EQ(presenter.requests[1].title, "Export Job Graph as PNG");
  EXPECT_EQ(presenter.requests[1].default_suffix, "png");

  QXmlStreamReader xml(QByteArray::fromStdString(test::ReadFile(svg)));
  int lines = 0;
  // atEnd() is also true after a parse error, so a broken file ends the loop early and is told
  // apart by hasError() below. A group counts when its class begins with the word "line" and a
  // blank.
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("g") &&
        xml.attributes().value(QStringLiteral("class")).startsWith(QStringLiteral("line ")))
      ++lines;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(lines, 4);

  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // The cast drops the fraction, so a layout 612.7 wide asks for at least 612 pixels.
  EXPECT_GE(image.width(), static_cast<int>(graph->Layout().width));

  ASSERT_EQ(presenter.shown.size(), 1u);  // the failed export, nothing for the cancelled one
  EXPECT_EQ(presenter.shown[0].title, "Job Graph");
  EXPECT_NE(presenter.shown[0].prompt.find(w.dir / "missing/folder/job.svg"), std::string::npos);
  EXPECT_FALSE(test::FileExists(w.dir / "missing/folder/job.svg"));
}

// A job of two lines is narrower than the legend: the scene, and so the window's picture and the
// PNG export, hold every item, the legend's texts measured in their own font.
TEST(JobGraphWindow, TheLegendOfASmallJobIsNotCutOff) {
  test::TempDir dir;
  MainWindow window;
  window.TableModel().AppendRow(MakeRow({"10", "Stage Loader"}));
  window.TableModel().AppendRow(MakeRow({"20", "Stage Loader", "-x", "10"}));
  window.show();
  window.ShowJobGraph();
  JobGraphWindow* graph = window.JobGraph();
  ASSERT_NE(graph, nullptr);
  const QRectF scene = graph->View()->scene()->sceneRect();
  const QRectF items = graph->View()->scene()->itemsBoundingRect();
  EXPECT_GE(scene.right(), items.right()) << "the legend runs past the picture";
  EXPECT_GT(scene.width(), graph->Layout().width);

  ScriptedPresenter presenter;
  presenter.files = {dir / "small.png"};
  graph->ExportPng();
  const QImage image(QString::fromStdString(dir / "small.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), static_cast<int>(items.right()));
}

// Every change of the job's rows (add, change, delete, undo, sort) draws the picture anew, and the
// view keeps its zoom.
TEST(JobGraphWindow, FollowsEveryChangeOfTheJob) {
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  graph->ZoomIn();
  const double zoom = graph->Zoom();
  const auto numbers = [&] {
    std::vector<std::string> out;
    for (const JobGraphNode& n : graph->Graph().nodes) out.push_back(n.number_text);
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> want;
  } steps[] = {
      {"append",
       [&] {
         w.window.TableModel().AppendRow(MakeRow({"50", "Stage Loader", "-x", "40"}));
       },
       {"10", "20", "30", "40", "50"}},
      {"change",
       [&] {
         w.window.TableModel().ReplaceRow(0, MakeRow({"15", "Stage Loader"}));
       },
       {"15", "20", "30", "40", "50"}},
      {"delete", [&] { w.window.TableModel().RemoveRow(1); }, {"15", "30", "40", "50"}},
      {"sort",
       [&] {
         w.window.TableModel().ReplaceRow(0, MakeRow({"45", "Stage Loader"}));
         w.window.TableModel().SortRows();
       },
       {"30", "40", "45", "50"}},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_TRUE(test::WaitUntil([&] { return numbers() == step.want; }, 5000)) << step.what;
    EXPECT_FALSE(graph->OutOfDate()) << step.what;
    EXPECT_NEAR(graph->Zoom(), zoom, 1e-9) << step.what;
  }
  // A change through a command, recorded for undo, and its undo.
  w.window.SelectGridRow(0);
  w.window.DuplicateJobLine();
  EXPECT_TRUE(test::WaitUntil([&] { return numbers().size() == 5; }, 5000));
  w.window.UndoChange();
  EXPECT_TRUE(test::WaitUntil([&] { return numbers().size() == 4; }, 5000));
}

// A large job is not drawn anew at each edit: the picture says it is out of date until F5.
TEST(JobGraphWindow, ALargeJobIsMarkedOutOfDateUntilRefresh) {
  MainWindow window;
  AddChain(window, 1200);
  window.show();
  window.ShowJobGraph();
  JobGraphWindow* graph = window.JobGraph();
  ASSERT_NE(graph, nullptr);
  EXPECT_FALSE(graph->OutOfDate());
  window.TableModel().RemoveRow(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(graph->OutOfDate());
  EXPECT_EQ(graph->Graph().nodes.size(), 1200u) << "not drawn anew";
  EXPECT_TRUE(graph->SummaryText().startsWith(QStringLiteral("Out of date: ")))
      << graph->SummaryText().toStdString();
  EXPECT_EQ(graph->windowTitle(), "Job Graph (out of date)");
  QAction* refresh = graph->findChild<QAction*>(QStringLiteral("GraphRefresh"));
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::Key_F5));
  refresh->trigger();
  EXPECT_FALSE(graph->OutOfDate());
  EXPECT_EQ(graph->Graph().nodes.size(), 1199u);
  EXPECT_EQ(graph->windowTitle(), "Job Graph");
  EXPECT_FALSE(graph->SummaryText().contains(QStringLiteral("Out of date")));
}

// The graph opens on the grid's current line, its box selected, also far into a long job.
TEST(JobGraphWindow, OpensCentredOnTheGridsCurrentLine) {
  for (const int row : {0, 150, 299}) {
    MainWindow window;
    AddChain(window, 300);
    window.show();
    window.SelectGridRow(row);
    window.ShowJobGraph();
    JobGraphWindow* graph = window.JobGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->SelectedRow(), row);
    const QRectF box = BoxOf(*graph, NodeOfRow(*graph, row));
    const QRectF shown =
        graph->View()->mapToScene(graph->View()->viewport()->rect()).boundingRect();
    EXPECT_TRUE(shown.contains(box)) << "row " << row;
    if (row == 150) {
      EXPECT_LT(QLineF(ViewCentre(*graph), box.center()).length(), box.width()) << "centred";
    }
  }
}

// A double-click on a box opens "Job Line Details" on that line; a double-click beside the boxes
// opens nothing.
TEST(JobGraphWindow, DoubleClickOnABoxOpensThatLinesDialog) {
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  test::FillValidHeader(w.window, w.dir);
  test::CommandWitness witness;
  QSignalSpy opened(graph, &JobGraphWindow::LineDoubleClicked);
  for (const int row : {2, 1}) {
    const QRectF box = BoxOf(*graph, NodeOfRow(*graph, row));
    graph->View()->centerOn(box.center());
    QTest::mouseDClick(graph->View()->viewport(), Qt::LeftButton, {},
                       graph->View()->mapFromScene(box.center()));
    EXPECT_EQ(test::CurrentRow(w.window), row);
  }
  QTest::mouseDClick(graph->View()->viewport(), Qt::LeftButton, {},
                     graph->View()->mapFromScene(QPointF(1, 1)));
  EXPECT_EQ(witness.shown, QStringList({"dialog 30", "dialog 20"}));
  EXPECT_EQ(opened.count(), 2);
}

// Fit on a job of hundreds of waves keeps the boxes readable: the height fits, the width scrolls.
// A job that fits whole at a readable scale is seen whole.
TEST(JobGraphWindow, FitKeepsTheBoxesOfHundredsOfWavesReadable) {
  MainWindow window;
  AddChain(window, 400);
  window.show();
  window.ShowJobGraph();
  JobGraphWindow* graph = window.JobGraph();
  ASSERT_NE(graph, nullptr);
  graph->resize(1000, 600);
  QCoreApplication::processEvents();
  graph->findChild<QAction*>(QStringLiteral("GraphFit"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_GE(graph->Zoom(), kReadableGraphZoom);
  const QRectF shown = graph->View()->mapToScene(graph->View()->viewport()->rect()).boundingRect();
  const QRectF scene = graph->View()->scene()->sceneRect();
  EXPECT_GE(shown.height() + 2, scene.height()) << "the height fits";
  EXPECT_LT(shown.width(), scene.width() / 10) << "the width scrolls";
  EXPECT_LE(shown.left(), scene.left() + 1) << "the first waves are shown";
  EXPECT_TRUE(graph->View()->horizontalScrollBar()->isVisible());
}

// Under a dark palette the window draws a dark picture whose boxes and texts read; the PNG export
// stays the light picture of the SVG. Back to the light palette, the light picture again.
TEST(JobGraphWindow, FollowsADarkPalette) {
  const QPalette light = QApplication::palette();
  GraphWindow w;
  JobGraphWindow* graph = w.Open();
  ASSERT_NE(graph, nullptr);
  graph->resize(900, 500);
  QApplication::setPalette(test::DarkPaletteOver(light));
  QCoreApplication::processEvents();
  const QPalette dark = test::DarkPaletteOver(light);
  EXPECT_TRUE(graph->Colours().dark);
  EXPECT_EQ(graph->View()->backgroundBrush().color(), dark.color(QPalette::Base));
  const QImage shot = graph->View()->viewport()->grab().toImage();
  const QRectF box = BoxOf(*graph, 0);
  // Inside the box, left of its texts: the fill; far below the boxes: the background.
  const QPoint in_box = graph->View()->mapFromScene(box.left() + 4, box.center().y());
  const Rgb fill = test::RgbOf(shot.pixelColor(in_box * shot.devicePixelRatio()));
  EXPECT_LT(ContrastRatio(fill, {0, 0, 0}), 3.0) << "a dark box";
  EXPECT_GE(ContrastRatio(fill, graph->Colours().active_text), kTextContrast);
  EXPECT_GE(ContrastRatio(graph->Colours().background, graph->Colours().label_text), kTextContrast);

  ScriptedPresenter presenter;
  presenter.files = {w.dir / "dark.png"};
  graph->ExportPng();
  const QImage png(QString::fromStdString(w.dir / "dark.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.pixelColor(2, 2), QColor(Qt::white));
  const QPointF fill_at(box.left() + 4, box.center().y());
  EXPECT_EQ(png.pixelColor(fill_at.toPoint()).name(), QString::fromLatin1(kActiveFill.data(), 7));
  EXPECT_TRUE(graph->Colours().dark) << "the window stays dark after the export";

  QApplication::setPalette(light);
  QCoreApplication::processEvents();
  EXPECT_FALSE(graph->Colours().dark);
  EXPECT_EQ(graph->View()->backgroundBrush().color(), QColor(Qt::white));
}

}  // namespace
}  // namespace zeljob
