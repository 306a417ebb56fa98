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

#include "support/test_files.h"
#include "window_support.h"
#include "windowed/job_graph_window.h"

namespace zeljob {
namespace {

using test::MakeRow;
using testing::ScriptedPresenter;

struct GraphWindow {
  test::TempDir dir;
  BatchDefinitionFrm window;
  GraphWindow() {
    window.TableModel().AppendRow(MakeRow({"10", "Stage Loader"}));
    window.TableModel().AppendRow(MakeRow({"20", "Stage Loader"}));
    window.TableModel().AppendRow(MakeRow({"30", "Refresh Aggregates", "-x", "10,20"}));
    window.TableModel().AppendRow(MakeRow({"40", "Hierarchy Purge", "-x", "30", "false"}));
    window.show();
  }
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
  for (int row : {2, 0, 3}) {
    const GraphBox& box = graph->Layout().boxes[static_cast<std::size_t>(row)];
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
  graph->resize(400, 300);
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
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("g") &&
        xml.attributes().value(QStringLiteral("class")).startsWith(QStringLiteral("line ")))
      ++lines;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(lines, 4);

  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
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
  BatchDefinitionFrm window;
  window.TableModel().AppendRow(MakeRow({"10", "Stage Loader"}));
  window.TableModel().AppendRow(MakeRow({"20", "Stage Loader", "-x", "10"}));
  window.show();
  window.JobGraph_Click();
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

}  // namespace
}  // namespace zeljob
