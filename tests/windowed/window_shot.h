// The screenshot programs' picture of a window: raised and active, frame and title included, as
// the screen shows it, saved to `path`; says on the standard error what it wrote or could not.
#pragma once

#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdio>

namespace zeljob::test {

inline bool Shoot(QWidget& w, const QString& path) {
  w.raise();
  w.activateWindow();
  QTest::qWait(300);
  const QPixmap shot =
      w.screen()->grabWindow(0, w.frameGeometry().x(), w.frameGeometry().y(),
                             w.frameGeometry().width(), w.frameGeometry().height());
  const bool ok = !shot.isNull() && shot.save(path);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  return ok;
}

}  // namespace zeljob::test
