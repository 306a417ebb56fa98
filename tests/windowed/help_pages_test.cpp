// The help pages the program ships describe what the window offers: every menu item has an
// entry (an element whose id is the item's name) that names it as the menu does and gives its
// keys, and every window of the editor has one.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <map>

#include "job_line_dialog_driver.h"
#include "platform/program_paths.h"
#include "window_support.h"
#include "windowed/check_job_window.h"
#include "windowed/help_window.h"
#include "windowed/job_graph_window.h"
#include "windowed/run_history_window.h"

namespace zeljob {
namespace {

// The text of each help entry by its id: from the element that carries the id to the next one
// that carries an id, markup left out.
std::map<QString, QString> HelpEntries() {
  std::map<QString, QString> entries;
  const QDir folder(QString::fromStdString(HelpFolder()));
  const QStringList pages = folder.entryList({QStringLiteral("*.html")});
  EXPECT_FALSE(pages.isEmpty()) << folder.path().toStdString();
  const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
  const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  for (const QString& name : pages) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    QRegularExpressionMatchIterator it = id.globalMatch(html);
    std::vector<QRegularExpressionMatch> ids;
    while (it.hasNext()) ids.push_back(it.next());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const qsizetype from = ids[i].capturedStart();
      const qsizetype to = i + 1 < ids.size() ? ids[i + 1].capturedStart() : html.size();
      QString text = html.mid(from, to - from);
      text.remove(0, text.indexOf(QLatin1Char('>')) + 1);
      text.replace(tag, QStringLiteral(" ")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
      EXPECT_EQ(entries.count(ids[i].captured(1)), 0u)
          << "two entries " << ids[i].captured(1).toStdString();
      entries[ids[i].captured(1)] = text.simplified();
    }
  }
  return entries;
}

// Every item of the menu and of its submenus, but the recent jobs themselves.
void MenuItems(const QMenu* menu, std::vector<const QAction*>& items) {
  static const QRegularExpression recent_job(QStringLiteral("^RecentJob[0-9]+$"));
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator() || recent_job.match(a->objectName()).hasMatch()) continue;
    items.push_back(a);
    if (a->menu() != nullptr) MenuItems(a->menu(), items);
  }
}

TEST(HelpPages, EveryMenuItemHasAnEntryThatNamesItAndItsKeys) {
  const std::map<QString, QString> entries = HelpEntries();
  MainWindow window;
  std::vector<const QAction*> items;
  for (const QAction* top : window.menuBar()->actions())
    if (top->menu() != nullptr) MenuItems(top->menu(), items);
  ASSERT_GT(items.size(), 20u);
  for (const QAction* item : items) {
    const QString name = item->objectName();
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(name.isEmpty()) << item->text().toStdString();
    const auto entry = entries.find(name);
    ASSERT_NE(entry, entries.end())
        << "no help entry for the menu item \"" << item->text().toStdString() << "\"";
    const QString caption = item->text().remove(QLatin1Char('&')).trimmed();
    EXPECT_TRUE(entry->second.contains(caption)) << entry->second.toStdString();
    for (const QKeySequence& keys : item->shortcuts()) {
      const QString shown = keys.toString(QKeySequence::PortableText);
      EXPECT_TRUE(entry->second.contains(shown))
          << shown.toStdString() << " not in " << entry->second.toStdString();
    }
  }
}

TEST(HelpPages, EveryWindowOfTheEditorHasAnEntry) {
  const std::map<QString, QString> entries = HelpEntries();
  test::TempDir dir;
  MainWindow window;
  test::FillValidHeader(window, dir);
  window.TableModel().AppendRow(test::MakeRow({"10"}));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<QString> windows;
  window.ShowJobCheck();
  window.ShowJobGraph();
  window.ShowRunHistory();
  window.ShowHelp();
  for (const QWidget* w : std::initializer_list<const QWidget*>{
           window.CheckJob(), window.JobGraph(), window.RunHistory(), window.Help()}) {
    ASSERT_NE(w, nullptr);
    windows.push_back(w->objectName());
  }
  testing::ScriptedPresenter presenter;
  test::WhenDialogShows dialog([&](JobLineDialog& d) {
    windows.push_back(d.objectName());
    test::Press("CancelButton");
  });
  window.AddJobLine();
  ASSERT_TRUE(dialog.Ran());
  windows.push_back(QStringLiteral("RunMonitor"));  // the window every run opens
  for (const QString& name : windows)
    EXPECT_EQ(entries.count(name), 1u) << "no help entry for the window " << name.toStdString();
}

}  // namespace
}  // namespace zeljob
