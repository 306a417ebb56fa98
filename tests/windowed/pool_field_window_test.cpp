// A line's pool in the real window: the job line dialog's "Pool" field, refused on OK with the
// finding the check makes when the registry gives the pool no slots, the grid's "Pool" column,
// and a job whose pool is cleared again saved as it was before.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <regex>

#include "editor/dialog_test_support.h"
#include "job_line_dialog_driver.h"
#include "jobfile/job_file_names.h"
#include "window_support.h"
#include "windowed/job_table_model.h"

namespace zeljob {
namespace {

using test::DialogControl;
using test::Press;
using test::TypeInto;
using testing::ScriptedPresenter;

// The saved job without its export date, which changes from save to save.
std::string WithoutExportDate(const std::string& path) {
  return std::regex_replace(test::ReadFile(path),
                            std::regex(std::string(" ") + kExportDateAttribute + "=\"[^\"]*\""),
                            "");
}

TEST(PoolFieldWindow, TheDialogSetsAndClearsALinesPoolAndTheGridShowsIt) {
  test::LineWindow w({{"10"}, {"20"}});
  test::WriteFile(w.dir / "registry.reg", test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                              "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools]\n"
                                              "\"ERP\"=\"2\"\n");
  test::ScopedEnv registry("ZELJOB_REGISTRY", w.dir / "registry.reg");
  ScriptedPresenter presenter;
  auto save = [&](const std::string& name) {
    presenter.files.push_back(w.dir / name);
    w.Trigger("SaveAsBatch");
    return w.dir / name;
  };
  const std::string before = save("before.xml");
  JobTableModel& model = w.window.TableModel();
  auto shown_pool = [&](int row) {
    return model.data(model.index(row, JobTableModel::kPoolGridColumn)).toString().toStdString();
  };
  EXPECT_EQ(model.headerData(JobTableModel::kPoolGridColumn, Qt::Horizontal).toString(), "Pool");
  EXPECT_EQ(shown_pool(0), "");

  // An unknown pool keeps the dialog open on the field, its text selected; a known one is taken.
  std::string typed, focus_after_ok, selected_after_ok;
  test::WhenDialogShows set_pool([&](JobLineDialog&) {
    TypeInto("Pool", "DWH 1/x");  // the field takes what a pool name may hold
    typed = DialogControl<QLineEdit>("Pool")->text().toStdString();
    Press("OKButton");
    QWidget* focus = QApplication::focusWidget();
    focus_after_ok = focus ? focus->objectName().toStdString() : "";
    selected_after_ok = DialogControl<QLineEdit>("Pool")->selectedText().toStdString();
    TypeInto("Pool", "ERP");
    Press("OKButton");
  });
  w.window.SelectGridRow(0);
  w.Trigger("ChangeBline");
  EXPECT_TRUE(set_pool.Ran());
  EXPECT_EQ(typed, "DWH1x");
  EXPECT_EQ(test::Texts(presenter.shown),
            std::vector<std::string>{"Pool: The pool DWH1x is not named in the registry "
                                     "(HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools): the line "
                                     "fails to start"});
  EXPECT_EQ(focus_after_ok, "Pool");
  EXPECT_EQ(selected_after_ok, "DWH1x");
  EXPECT_EQ(shown_pool(0), "ERP");
  EXPECT_EQ(shown_pool(1), "");
  EXPECT_NE(test::ReadFile(save("pooled.xml")).find(" pool=\"ERP\""), std::string::npos);

  // Editing another field keeps the pool; clearing the field removes the attribute.
  std::string shown_in_dialog;
  test::WhenDialogShows keep_pool([&](JobLineDialog&) {
    shown_in_dialog = DialogControl<QLineEdit>("Pool")->text().toStdString();
    TypeInto("Description", "Load");
    Press("OKButton");
  });
  w.Trigger("ChangeBline");
  EXPECT_TRUE(keep_pool.Ran());
  EXPECT_EQ(shown_in_dialog, "ERP");
  EXPECT_EQ(w.window.Document().Table.At(kColPool, 0).Text(), "ERP");
  test::WhenDialogShows clear_pool([&](JobLineDialog&) {
    TypeInto("Description", "step");
    TypeInto("Pool", "");
    QTest::keyClick(DialogControl("Pool"), Qt::Key_Delete);
    Press("OKButton");
  });
  w.Trigger("ChangeBline");
  EXPECT_TRUE(clear_pool.Ran());
  EXPECT_EQ(shown_pool(0), "");
  EXPECT_EQ(WithoutExportDate(save("after.xml")), WithoutExportDate(before));
  EXPECT_EQ(presenter.shown.size(), 1u);
}

}  // namespace
}  // namespace zeljob
