/*
 * Draws a job as boxes in waves joined by arrows, in a window that can be zoomed, clicked and
 * exported. Draw() turns the job table into graph_ and then layout_, whose boxes and routes stand
 * at the same indexes as the graph's nodes and edges, and BuildScene() makes the items from both.
 * Each box carries its row of the table, by which clicks are reported and the selection is found
 * again after a redraw. Refresh merely emits a signal: a new picture comes when ShowJob() or
 * Redraw() is called with the table.
 */
#include "windowed/job_graph_window.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "editor/graph_export.h"
#include "editor/graph_fit.h"
#include "graph/job_graph_legend.h"
#include "graph/job_graph_style.h"
#include "graph/job_graph_svg.h"
#include "model/typed_job.h"

namespace zeljob {
namespace {

constexpr int kRowKey = 0;  // the item data that holds a box's row
constexpr double kZoomStep = 1.25;
// Below this scale a box's texts are too small to read: the box alone is drawn, which keeps a
// 32767-line picture quick to paint as a whole.
constexpr double kTextDetail = 0.35;
// A PNG export is drawn at full size up to this many pixels, smaller beyond.
constexpr double kPngMaxPixels = 120e6;
// The limit of the longer side; ExportPng() applies it together with the pixel limit, and the
// smaller scale wins.
constexpr double kPngMaxSide = 16000;

// A string view need not end in a null, so its length goes along.
QColor Colour(std::string_view hex) {
  return QColor(QString::fromLatin1(hex.data(), static_cast<int>(hex.size())));
}

QPen PenOf(const GraphStroke& s) {
  QPen pen(Colour(s.colour), s.width);
  // Qt counts dashes in pen widths: dividing by the width gives 6 units drawn and 4 left out for
  // any width. The flat cap below keeps these lengths, where Qt's default square cap would
  // lengthen each dash by a whole pen width and narrow the gaps.
  if (s.dashed) pen.setDashPattern({6 / s.width, 4 / s.width});
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

QColor ToColor(const Rgb& c) {
  return QColor(c.r, c.g, c.b);
}

Rgb ToRgb(const QColor& c) {
  return {c.red(), c.green(), c.blue()};
}

// The place of a stroke in the legend, which is also the index of its colour.
std::size_t StrokeIndex(const GraphStroke& stroke) {
  for (std::size_t i = 0; i < std::size(kLegendStrokes); ++i)
    if (kLegendStrokes[i].name == stroke.name) return i;
  // A name that is not in the legend takes the first stroke's colour, so the index stays valid for
  // the array given to ArrowItem::Recolour().
  return 0;
}

// The box of one job line. It copies the texts and flags of its node but refers to the window's
// colours, so that a change of palette needs no more than a repaint.
class BoxItem : public QGraphicsItem {
 public:
  BoxItem(const JobGraphNode& node, const GraphBox& box, const GraphColours& colours)
      : rect_(box.x, box.y, box.width, box.height),
        title_(QString::fromStdString(BoxTitleText(node))),
        description_(QString::fromStdString(BoxDescriptionText(node))),
        active_(node.active),
        cycle_(node.in_cycle),
        colours_(colours) {
    // SelectedRow(), SelectRow() and RowAt() identify a box by this number, not by its index in
    // the graph.
    setData(kRowKey, node.row);
    setFlag(ItemIsSelectable);
    QString tip = QString::fromStdString(
        CleanGraphText(node.number_text + ": " + node.description + " [" + node.type + "]"));
    if (!node.active) tip += QStringLiteral("\ninactive: a run leaves it out");
    if (node.in_cycle) tip += QStringLiteral("\nin a cycle of waits: a run can never start it");
    setToolTip(tip);
  }
  // The widest border is 2.6, of which 1.3 lies outside the rectangle; the margin of 2 covers it
  // and the smoothed edge. Painting outside these bounds would leave traces behind.
  QRectF boundingRect() const override { return rect_.adjusted(-2, -2, 2, 2); }
  QPointF Centre() const { return rect_.center(); }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
    const GraphColours& c = colours_;
    // A cycle's border takes precedence over the active and inactive ones, and a selection over
    // all three; the fill below still tells whether the line is active.
    const Rgb border = cycle_ ? c.cycle_border : active_ ? c.active_border : c.inactive_border;
    QPen pen(ToColor(isSelected() ? c.selected_border : border),
             cycle_ || isSelected() ? 2.6 : 1.2);
    painter->setPen(pen);
    painter->setBrush(ToColor(active_ ? c.active_fill : c.inactive_fill));
    painter->drawRoundedRect(rect_, 5, 5);
    // The painter's own transform is measured, so the scale of a PNG export counts just as the
    // zoom of the view does. At 0.35 the 12-pixel font would be about 4 pixels high.
    if (option->levelOfDetailFromTransform(painter->worldTransform()) < kTextDetail) return;
    painter->setPen(ToColor(active_ ? c.active_text : c.inactive_text));
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    // The title takes the upper half of this inner rectangle and the description the lower: a box
    // 40 high leaves 32, so 16 for each.
    const QRectF inner = rect_.adjusted(8, 4, -6, -4);
    painter->drawText(QRectF(inner.left(), inner.top(), inner.width(), inner.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter, title_);
    font.setBold(false);
    painter->setFont(font);
    painter->drawText(QRectF(inner.left(), inner.center().y(), inner.width(), inner.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter, description_);
  }

 private:
  QRectF rect_;
  QString title_;
  QString description_;
  bool active_;
  bool cycle_;
  const GraphColours& colours_;  // the window's, which outlives its scene's items
};

// One arrow: its curve and its head, in one item so that a large job needs few items.
class ArrowItem : public QGraphicsItem {
 public:
  // A route is a start point followed by groups of three: two control points and an end point.
  // Four points make one curve, seven make two. At least one point is required, since route[0] and
  // route.back() are read unchecked.
  ArrowItem(const std::vector<GraphPoint>& route, const GraphStroke& stroke)
      : pen_(PenOf(stroke)), colour_(Colour(stroke.colour)), stroke_(StrokeIndex(stroke)) {
    path_.moveTo(route[0].x, route[0].y);
    for (std::size_t k = 1; k + 2 < route.size(); k += 3)
      path_.cubicTo(route[k].x, route[k].y, route[k + 1].x, route[k + 1].y, route[k + 2].x,
                    route[k + 2].y);
    // The head points along the curve's last direction that has a length.
    const QPointF tip(route.back().x, route.back().y);
    // The point before the tip may coincide with it and would give no direction, so the loop walks
    // back until a point lies more than 0.5 away. If none does, the route's first point is used.
    QPointF from = tip;
    for (std::size_t k = route.size() - 1; k-- > 0;) {
      from = QPointF(route[k].x, route[k].y);
      if (std::hypot(tip.x() - from.x(), tip.y() - from.y()) > 0.5) break;
    }
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    // Steps back 9 units from the tip, turned by 0.45 radians to either side. For an arrow
    // pointing right, the corners lie about 8.1 to the left of the tip and 3.9 above and below it.
    const auto corner = [&](double turn) {
      return tip - QPointF(9 * std::cos(angle + turn), 9 * std::sin(angle + turn));
    };
    head_ << tip << corner(0.45) << corner(-0.45);
    bounds_ = path_.boundingRect().united(head_.boundingRect()).adjusted(-3, -3, 3, 3);
  }
  QRectF boundingRect() const override { return bounds_; }
  // Takes an array in the legend's order, with an entry for each of kLegendStrokes. Width and
  // dashes stay as they were.
  void Recolour(const QColor* stroke_colours) {
    colour_ = stroke_colours[stroke_];
    pen_.setColor(colour_);
    update();
  }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    painter->setPen(pen_);
    // Without this the painter would fill the area between the open curve and its chord.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path_);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour_);
    painter->drawPolygon(head_);
  }

 private:
  QPainterPath path_;
  QPolygonF head_;
  QRectF bounds_;
  QPen pen_;
  QColor colour_;
  std::size_t stroke_;
};

// The legend below the boxes, its texts measured in the font they are drawn in.
GraphLegendPlaces AddLegend(QGraphicsScene* scene, double top, const GraphColours& colours) {
  // The middle of the legend's strip; samples and texts are placed around it.
  const double y = top + kGraphLegendHeight / 2;
  QFont font;
  font.setPixelSize(12);
  const QFontMetricsF metrics(font);
  const auto text_of = [](std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
  };
  // The placing code measures through this callback, so the gaps fit the font that is really used
  // on the screen.
  const GraphLegendPlaces places = PlaceGraphLegend(
      [&](std::string_view text) { return metrics.horizontalAdvance(text_of(text)); });
  for (std::size_t i = 0; i < std::size(kLegendStrokes); ++i) {
    const double x = places.stroke_left[i];
    scene->addItem(
        new ArrowItem({{x, y}, {x + 12, y}, {x + 24, y}, {x + 34, y}}, kLegendStrokes[i]));
    scene->addSimpleText(text_of(kLegendStrokes[i].name), font)->setPos(x + 42, y - 8);
  }
  const double x = places.box_left;
  // A plain rectangle item, unlike the boxes of the job: Recolour() recognises the sample by this
  // type.
  scene->addRect(x, y - 8, 28, 16, QPen(ToColor(colours.inactive_border)),
                 ToColor(colours.inactive_fill));
  scene->addSimpleText(text_of(kInactiveLegendText), font)->setPos(x + 36, y - 8);
  return places;
}

}  // namespace

// The owner is the Qt parent and deletes this window, while the Qt::Window flag makes it a window
// of its own. The scene stays empty until ShowJob() or Redraw() is called.
JobGraphWindow::JobGraphWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("JobGraphWindow"));
  setWindowTitle(QStringLiteral("Job Graph"));
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("JobGraphToolBar"));
  layout->addWidget(bar);
  struct Command {
    const char* name;
    const char* text;
    QKeySequence keys;
    void (JobGraphWindow::*run)();
  };
  const Command commands[] = {
      {"GraphZoomIn", "Zoom In", QKeySequence(QKeySequence::ZoomIn), &JobGraphWindow::ZoomIn},
      {"GraphZoomOut", "Zoom Out", QKeySequence(QKeySequence::ZoomOut), &JobGraphWindow::ZoomOut},
      {"GraphFit", "Fit", QKeySequence(Qt::CTRL | Qt::Key_0), &JobGraphWindow::FitToWindow},
      {"GraphRefresh", "Refresh", QKeySequence(Qt::Key_F5), nullptr},
      {"GraphExportSvg", "Export SVG ...", QKeySequence(), &JobGraphWindow::ExportSvg},
      {"GraphExportPng", "Export PNG ...", QKeySequence(), &JobGraphWindow::ExportPng},
  };
  for (const Command& c : commands) {
    QAction* action = bar->addAction(QString::fromLatin1(c.text));
    action->setObjectName(QString::fromLatin1(c.name));
    if (!c.keys.isEmpty()) {
      action->setShortcut(c.keys);
      action->setToolTip(QString::fromLatin1(c.text) + QStringLiteral(" (") +
                         c.keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // Copied, because the handler outlives the local array. Null marks Refresh, which the window
    // cannot do itself: it has no table to read, so it emits RefreshRequested instead.
    const auto run = c.run;
    if (run != nullptr)
      connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    else
      connect(action, &QAction::triggered, this, &JobGraphWindow::RefreshRequested);
  }
  auto* close = new QAction(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("GraphClose"));
  close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  connect(close, &QAction::triggered, this, &QWidget::close);
  // Close has no button on the bar; its shortcuts work because the action is added to the window.
  addAction(close);

  scene_ = new QGraphicsScene(this);
  view_ = new QGraphicsView(scene_, this);
  view_->setObjectName(QStringLiteral("JobGraphView"));
  view_->setAccessibleName(QStringLiteral("Job Graph"));
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setDragMode(QGraphicsView::ScrollHandDrag);
  // Scaling tries to keep the point under the mouse in place, so ShowJob(), Redraw() and
  // FitToWindow() centre the view after they have set the scale, not before.
  view_->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  // Mouse and wheel events of a graphics view arrive at its viewport, so the filter has to sit
  // there.
  view_->viewport()->installEventFilter(this);
  layout->addWidget(view_, 1);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("JobGraphSummary"));
  summary_->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(summary_);
  // Needs scene_ and view_, hence its place after both are made.
  Recolour();
  resize(1000, 600);
}

// Rebuilds graph, layout and scene in this order, as each is made from the one before. The flag is
// cleared before ShowSummary() reads it. Zoom and position are left to the callers.
void JobGraphWindow::Draw(const JobLineTable& table, std::int16_t row_count,
                          const std::string& job_file) {
  job_file_ = job_file;
  graph_ = BuildJobGraph(BuildJobSpec(table, row_count, {}, JobSpecFindings::kLeaveOut));
  layout_ = LayOutJobGraph(graph_);
  out_of_date_ = false;
  BuildScene();
  ShowSummary();
}

void JobGraphWindow::ShowJob(const JobLineTable& table, std::int16_t row_count,
                             const std::string& job_file, int focus_row) {
  Draw(table, row_count, job_file);
  // A small job is seen whole; a large one opens readable at the grid's current line, or at its
  // first wave.
  view_->resetTransform();
  const QRectF rect = scene_->sceneRect();
  const QSize port = view_->viewport()->size();
  // Shrinks a picture that is too large but does not enlarge a small one: the cap is full size.
  ScaleBy(std::min(1.0, GraphFitZoom(rect.width(), rect.height(), port.width(), port.height())));
  // Puts the left edge of the picture at the left edge of the view. A viewport 1000 wide at zoom
  // 0.5 shows 2000 units, so the centre goes to 1000 from the left.
  view_->centerOn(rect.left() + view_->viewport()->width() / (2 * Zoom()), rect.center().y());
  // If the row has no box, nothing is selected and the view stays at the first wave.
  SelectRow(focus_row);
  for (QGraphicsItem* item : scene_->selectedItems())
    if (auto* box = dynamic_cast<BoxItem*>(item)) view_->centerOn(box->Centre());
}

void JobGraphWindow::Redraw(const JobLineTable& table, std::int16_t row_count,
                            const std::string& job_file) {
  // Zoom, centre and selection must be read before Draw(), which deletes the old items and may
  // change the scene's size.
  const QTransform zoom = view_->transform();
  const QPointF centre = view_->mapToScene(view_->viewport()->rect().center());
  const int selected = SelectedRow();
  Draw(table, row_count, job_file);
  view_->setTransform(zoom);
  view_->centerOn(centre);
  SelectRow(selected);
}

void JobGraphWindow::MarkOutOfDate() {
  // Repeated edits cost nothing after the first; the next Draw() clears the flag.
  if (out_of_date_) return;
  out_of_date_ = true;
  ShowSummary();
}

QString JobGraphWindow::SummaryText() const {
  return summary_->text();
}

// Derives both the label and the window title from graph_, layout_ and out_of_date_, so it has to
// run after any change to them.
void JobGraphWindow::ShowSummary() {
  std::size_t active = 0;
  for (const JobGraphNode& n : graph_.nodes) active += n.active ? 1 : 0;
  QString text = QStringLiteral("%1 job lines, %2 active, in %3 waves; laid out by %4.")
                     .arg(graph_.nodes.size())
                     .arg(active)
                     .arg(graph_.wave_count)
                     .arg(layout_.engine == GraphLayoutEngine::kGraphviz
                              ? QStringLiteral("Graphviz (dot)")
                              : QStringLiteral("the layered layout"));
  if (graph_.has_cycle)
    text += QStringLiteral(
        " The lines framed in red wait for each other in a cycle: a run can "
        "never start them.");
  if (out_of_date_)
    text = QStringLiteral(
               "Out of date: the job has changed since this picture was drawn; Refresh (F5) "
               "draws it anew. ") +
           text;
  summary_->setText(text);
  setWindowTitle(out_of_date_ ? QStringLiteral("Job Graph (out of date)")
                              : QStringLiteral("Job Graph"));
}

// The scene holds the selection; no copy is kept. The -1 for no selection can be passed back to
// SelectRow(), which then just clears.
int JobGraphWindow::SelectedRow() const {
  for (QGraphicsItem* item : scene_->selectedItems())
    if (dynamic_cast<BoxItem*>(item) != nullptr) return item->data(kRowKey).toInt();
  return -1;
}

void JobGraphWindow::SelectRow(int row) {
  scene_->clearSelection();
  if (row < 0) return;
  for (std::size_t n = 0; n < graph_.nodes.size(); ++n) {
    if (graph_.nodes[n].row != row) continue;
    // Asks the scene for what lies one unit inside the box's corner instead of going through all
    // items. The corner is drawn round, but an item's default shape is its bounding rectangle, so
    // the point still hits. The row is compared because arrows or another box may lie there too.
    for (QGraphicsItem* item :
         scene_->items(QPointF(layout_.boxes[n].x + 1, layout_.boxes[n].y + 1)))
      if (dynamic_cast<BoxItem*>(item) != nullptr && item->data(kRowKey).toInt() == row)
        item->setSelected(true);
    return;
  }
}

void JobGraphWindow::BuildScene() {
  // Deletes the items, so no pointer to one may be kept across this call.
  scene_->clear();
  for (std::size_t w = 0; w < layout_.wave_left.size(); ++w) {
    auto* label = scene_->addSimpleText(QStringLiteral("Wave %1").arg(w + 1));
    label->setPos(layout_.wave_left[w], 6);
  }
  // A route of fewer than four points holds no complete curve and gets no arrow. Arrows are added
  // before boxes because items of equal depth are painted in the order of insertion: the boxes
  // cover the arrows.
  for (std::size_t i = 0; i < graph_.edges.size(); ++i)
    if (layout_.routes[i].size() >= 4)
      scene_->addItem(new ArrowItem(layout_.routes[i], StrokeOf(graph_.edges[i])));
  for (std::size_t n = 0; n < graph_.nodes.size(); ++n)
    scene_->addItem(new BoxItem(graph_.nodes[n], layout_.boxes[n], colours_));
  const GraphLegendPlaces legend = AddLegend(scene_, layout_.height, colours_);
  // Set explicitly, since Qt would otherwise derive the rectangle from the items; fitting and PNG
  // export both measure it.
  scene_->setSceneRect(0, 0, GraphPictureWidth(layout_.width, legend),
                       layout_.height + kGraphLegendHeight);
  // The new arrows and texts do not have the window's present colours yet; this pass gives them.
  Recolour(colours_);
}

void JobGraphWindow::Recolour() {
  const QPalette& palette = this->palette();
  Recolour(
      GraphColoursOn(ToRgb(palette.color(QPalette::Base)), ToRgb(palette.color(QPalette::Text))));
}

void JobGraphWindow::Recolour(const GraphColours& colours) {
  // Assigned in place: the boxes refer to this very object, so a mere update() repaints them in
  // the new colours.
  colours_ = colours;
  QColor strokes[std::size(kLegendStrokes)];
  for (std::size_t i = 0; i < std::size(kLegendStrokes); ++i)
    strokes[i] = ToColor(colours_.Stroke(kLegendStrokes[i]));
  const QColor label = ToColor(colours_.label_text);
  // Items are told apart by type: arrows, the texts of waves and legend, the legend's one sample
  // rectangle, and the remaining boxes. A new kind of item with colours of its own needs a branch
  // here.
  for (QGraphicsItem* item : scene_->items()) {
    if (auto* arrow = dynamic_cast<ArrowItem*>(item)) {
      arrow->Recolour(strokes);
    } else if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
      text->setBrush(label);
    } else if (auto* sample = dynamic_cast<QGraphicsRectItem*>(item)) {
      sample->setPen(QPen(ToColor(colours_.inactive_border)));
      sample->setBrush(ToColor(colours_.inactive_fill));
    } else {
      item->update();
    }
  }
  view_->setBackgroundBrush(ToColor(colours_.background));
}

void JobGraphWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Just the colours are renewed; layout, zoom and selection stay.
  if (event->type() == QEvent::PaletteChange) Recolour();
}

double JobGraphWindow::Zoom() const {
  // The horizontal scale stands for both directions, as ScaleBy() scales them equally.
  return view_->transform().m11();
}

void JobGraphWindow::ScaleBy(double factor) {
  const double next = Zoom() * factor;
  // A step that would leave the range is dropped, not shortened: at zoom 7, zooming in would give
  // 8.75, so it stays at 7.
  if (next < 0.01 || next > 8) return;
  view_->scale(factor, factor);
}

void JobGraphWindow::ZoomIn() {
  ScaleBy(kZoomStep);
}

void JobGraphWindow::ZoomOut() {
  // The factor is 0.8, which exactly undoes one step in.
  ScaleBy(1 / kZoomStep);
}

void JobGraphWindow::FitToWindow() {
  const QRectF rect = scene_->sceneRect();
  const QSize port = view_->viewport()->size();
  // Back to scale 1 first, so that the factor given to ScaleBy() is the zoom itself and not
  // relative to the former one.
  view_->resetTransform();
  ScaleBy(GraphFitZoom(rect.width(), rect.height(), port.width(), port.height()));
  // What does not fit scrolls: the first waves are shown.
  view_->centerOn(rect.left() + port.width() / (2 * Zoom()), rect.center().y());
}

// Takes viewport coordinates, as the mouse events carry them. The topmost box wins; arrows at the
// point are passed over.
int JobGraphWindow::RowAt(const QPoint& view_point) const {
  for (QGraphicsItem* item : view_->items(view_point))
    if (dynamic_cast<BoxItem*>(item) != nullptr) return item->data(kRowKey).toInt();
  return -1;
}

bool JobGraphWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons count as a miss and, like a left press on empty ground, go on to the view,
      // which may start a drag.
      const int row = mouse->button() == Qt::LeftButton ? RowAt(mouse->position().toPoint()) : -1;
      if (row >= 0) {
        // The view never sees this press, so the selection is made by hand, and before the signal,
        // so that its receiver already finds the row selected.
        scene_->clearSelection();
        for (QGraphicsItem* item : view_->items(mouse->position().toPoint()))
          if (dynamic_cast<BoxItem*>(item) != nullptr) item->setSelected(true);
        emit LineClicked(row);
        return true;  // a click on a box selects, it does not start a drag
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      // Qt sends a normal press before the double click, so LineClicked has already been emitted
      // for this box.
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int row = mouse->button() == Qt::LeftButton ? RowAt(mouse->position().toPoint()) : -1;
      if (row >= 0) {
        emit LineDoubleClicked(row);
        return true;
      }
    } else if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Without Ctrl the event goes on to the view and scrolls. With it, one event is one zoom
      // step, however far the wheel was turned.
      if (wheel->modifiers() & Qt::ControlModifier) {
        ScaleBy(wheel->angleDelta().y() > 0 ? kZoomStep : 1 / kZoomStep);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void JobGraphWindow::ExportSvg() {
  const std::optional<std::string> path = ChooseGraphExport(GraphExportFormat::kSvg, job_file_);
  if (!path) return;
  std::string why;
  // Made from the graph and layout, not from the scene, so zoom, selection and the desktop's
  // colours have no effect on the file.
  if (!WriteGraphExport(*path, JobGraphSvg(graph_, layout_), why))
    ShowGraphExportFailure(*path, why);
}

void JobGraphWindow::ExportPng() {
  const std::optional<std::string> path = ChooseGraphExport(GraphExportFormat::kPng, job_file_);
  if (!path) return;
  const QRectF rect = scene_->sceneRect();
  // The smallest of three scales. A picture of 20000 x 5000 is held by its side: 16000 / 20000 =
  // 0.8. One of 15000 x 10000 has 150 million pixels and is held by the area: the root of 0.8,
  // about 0.894, gives 13417 x 8945.
  const double scale = std::min({1.0, kPngMaxSide / std::max(rect.width(), rect.height()),
                                 std::sqrt(kPngMaxPixels / (rect.width() * rect.height()))});
  QImage image(QSize(static_cast<int>(std::ceil(rect.width() * scale)),
                     static_cast<int>(std::ceil(rect.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
  // Qt reports a failed allocation as a null image, on which nothing could be painted.
  if (image.isNull()) {
    ShowGraphExportFailure(*path, "not enough memory for the image");
    return;
  }
  // A new image has undefined pixels, and the background brush is set on the view, not on the
  // scene: this white is the picture's ground.
  image.fill(Qt::white);
  {
    // The export is the picture of the SVG, light whatever the desktop's palette.
    const GraphColours shown = colours_;
    // Rendering draws the items as they are, so colours and selection are changed for the export
    // and put back afterwards. The painter ends with this block, before the image is encoded.
    const int selected = SelectedRow();
    Recolour(LightGraphColours());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene_->clearSelection();
    scene_->render(&painter, QRectF(image.rect()), rect);
    Recolour(shown);
    SelectRow(selected);
  }
  // Encoded in memory and written by the program's own writer: QSaveFile would follow any link
  // at the chosen name, also one that another user planted.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    ShowGraphExportFailure(*path, "the picture could not be encoded as PNG");
    return;
  }
  std::string why;
  // The view points into png, which lives until the function returns.
  if (!WriteGraphExport(
          *path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), why))
    ShowGraphExportFailure(*path, why);
}

}  // namespace zeljob
