// Open and drop of files that are no job files, on the real window: a drop of a file that cannot
// be XML is refused before any question, a taken drop is a copy, and Open's box leads its detail
// with the reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "jobfile/job_file.h"
#include "window_support.h"

namespace zeljob {
namespace {

using test::Drop;
using test::LineWindow;
using testing::ScriptedPresenter;

// A drop of a file that cannot be a job file (an image, an empty file, a folder) is refused as
// the drag comes in, before any question; one that may be is taken as a copy, also when the
// file manager proposes a move, so that the file stays where it was.
TEST(DragAndDrop, AFileThatIsNoXmlIsRefusedAndAJobFileIsCopied) {
  LineWindow w({"5"});
  JobDocument source;
  source.JobDescription = "Moved";
  source.LogFile = w.dir / "a.htm";
  source.UserFile = w.dir / "u.htm";
  source.LogFileDir = w.dir.path().string();
  source.Table.At(kColNumber, source.Table.AppendRow()) = Cell("10");
  source.Table.At(kColActive, 0) = Cell("true");
  const std::string job = w.dir / "moved.xml";
  ASSERT_TRUE(Export(source, job, false));
  w.window.Document().JobSaved = false;  // a drop that is taken asks to save first
  const std::string png = w.dir / "picture.png";
  test::WriteFile(png, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false);
  const std::string empty = w.dir / "empty.xml";
  test::WriteFile(empty, "", false);
  ScriptedPresenter presenter;
  for (const std::string& path : {png, empty, w.dir.path().string()})
    EXPECT_FALSE(Drop(w.window, {QUrl::fromLocalFile(QString::fromStdString(path))})) << path;
  QCoreApplication::processEvents();
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown[0].prompt;
  EXPECT_EQ(w.LineNumbers(), (std::vector<std::string>{"5"}));

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(job))});
  const QPoint at = w.window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::ShiftModifier);
  enter.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&w.window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                  Qt::ShiftModifier);
  drop.setDropAction(Qt::MoveAction);
  presenter.answers.push_back(MsgAnswer::No);
  QApplication::sendEvent(&w.window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  ASSERT_TRUE(test::WaitUntil([&] { return w.LineNumbers() == std::vector<std::string>{"10"}; }));
  // A drag that offers only a move is not taken.
  QDragEnterEvent move_only(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w.window, &move_only);
  EXPECT_FALSE(move_only.isAccepted());
}

// Open of a file that is no job: the fixed prompt, and a detail that leads with the reason.
TEST(Errors, OpenOfAFileThatIsNoJobLeadsWithTheReason) {
  test::TempDir dir;
  const std::string png = dir / "picture.png";
  test::WriteFile(png, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false);
  const std::string text = dir / "notes.txt";
  test::WriteFile(text, "just some notes\n", false);
  const std::string malformed = dir / "malformed.xml";
  test::WriteFile(malformed, "<a><b></a>", false);
  struct Case {
    std::string path;
    std::string detail;
  } cases[] = {
      {png, "It is binary data, no XML.\nThe job file: " + png},
      {text, "It is no XML: it does not begin with \"<\".\nThe job file: " + text},
      {malformed,
       "It is no well-formed XML: Start-end tags mismatch at byte 8.\nThe job file: " + malformed},
  };
  for (const Case& c : cases) {
    MainWindow window;
    ScriptedPresenter presenter;
    presenter.files.push_back(c.path);
    window.OpenJob();
    ASSERT_EQ(presenter.shown.size(), 1u) << c.path;
    EXPECT_EQ(presenter.shown[0].prompt, "Job file does not exist");
    EXPECT_EQ(presenter.shown[0].title, "Open");
    EXPECT_EQ(presenter.shown[0].detail, c.detail);
  }
}

}  // namespace
}  // namespace zeljob
