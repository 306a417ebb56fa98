// One QApplication for the window tests, on the offscreen platform unless one is chosen, with
// settings in a folder of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshSettings(QString root) : root_(std::move(root)) {}
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    const QString folder = root_ + QStringLiteral("/%1").arg(++count_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  }

 private:
  QString root_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The editor's settings of each test only: a test never reads what the user's editor, an
  // earlier run or an earlier test remembered.
  QTemporaryDir settings;
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(settings.path()));
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  return result;
}
