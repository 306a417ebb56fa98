// The header field "Notify (Mail)" in the real window: its access key, typing marks the job
// changed, Save writes NotifyMailTo, Open shows it again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "window_support.h"

namespace zeljob {
namespace {

using testing::ScriptedPresenter;

TEST(NotifyField, TypedAddressesAreSavedAndOpenedAgain) {
  ScriptedPresenter presenter;
  test::TempDir dir;
  MainWindow window;
  test::FillValidHeader(window, dir);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.Document().JobSaved = true;
  QLineEdit* field = test::Field(window, "NotifyMailTo");
  ASSERT_NE(field, nullptr);
  QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), field);
  field->setText(QStringLiteral("ops@example.org, dba@example.org"));
  EXPECT_EQ(window.Document().NotifyMailTo, "ops@example.org, dba@example.org");
  EXPECT_FALSE(window.Document().JobSaved);
  presenter.files.push_back(dir / "told.xml");
  window.findChild<QAction*>("SaveBatch")->trigger();
  EXPECT_NE(
      test::ReadFile(dir / "told.xml").find("NotifyMailTo=\"ops@example.org, dba@example.org\""),
      std::string::npos);

  MainWindow second;
  presenter.files.push_back(dir / "told.xml");
  second.findChild<QAction*>("OpenBatch")->trigger();
  EXPECT_EQ(test::Field(second, "NotifyMailTo")->text().toStdString(),
            "ops@example.org, dba@example.org");
}

}  // namespace
}  // namespace zeljob
