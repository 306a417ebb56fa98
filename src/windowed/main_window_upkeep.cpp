// The header row of what a run does beside other runs of its job: "If Still Running" (start,
// skip or wait) and how many run folders the log file directory keeps ("Keep Runs", "Keep
// Days"). The texts are kept as typed and checked on leaving a field, as "Max. Parallel Lines".
#include <QLabel>
#include <QLineEdit>

#include "editor/header_rules.h"
#include "windowed/main_window.h"

namespace zeljob {

void MainWindow::BuildRunUpkeepFields(QWidget* client) {
  struct Field {
    const char* label_name;
    const char* caption;
    int label_left, label_width;
    const char* edit_name;
    int edit_left, edit_width;
    const char* tooltip;
    QLineEdit** edit;
  };
  const Field fields[] = {
      {"IfStillRunningLb", "If Still Ru&nning", 180, 2055, "IfStillRunning", 2310, 1200,
       "What a run does while a run of the same job file still goes: start (empty: as always), "
       "skip (start nothing, exit status 5) or wait (until that run has ended)",
       &IfStillRunning},
      {"KeepRunsLb", "&Keep Runs", 3700, 1100, "KeepRuns", 4850, 1200,
       "After a run, keep only the newest this many run folders of the job (1 to 100000); "
       "empty: keep all",
       &KeepRuns},
      {"KeepDaysLb", "Keep Da&ys", 6250, 1100, "KeepDays", 7400, 1200,
       "After a run, remove the job's run folders of runs older than this many days (1 to "
       "36500); empty: keep all",
       &KeepDays},
  };
  // The row below "Max. Parallel Lines" and "Notify (Mail)".
  constexpr int kTop = 2160 + 2 * 390 - 420;  // the design's tops include the toolbar's 420 twips
  for (const Field& f : fields) {
    auto* label = new QLabel(QString::fromLatin1(f.caption), client);
    label->setObjectName(QString::fromLatin1(f.label_name));
    label->setGeometry(Px(f.label_left), Px(kTop), Px(f.label_width), Px(315));
    auto* edit = new QLineEdit(client);
    edit->setObjectName(QString::fromLatin1(f.edit_name));
    edit->setGeometry(Px(f.edit_left), Px(kTop), Px(f.edit_width), Px(315));
    edit->setToolTip(QString::fromLatin1(f.tooltip));
    edit->setAccessibleDescription(QString::fromLatin1(f.tooltip));
    edit->setAccessibleName(label->text().remove(QLatin1Char('&')));
    label->setBuddy(edit);
    *f.edit = edit;
  }
}

void MainWindow::WireRunUpkeepFields() {
  const std::pair<QLineEdit*, std::string*> fields[] = {{IfStillRunning, &doc_.IfStillRunning},
                                                        {KeepRuns, &doc_.KeepRuns},
                                                        {KeepDays, &doc_.KeepDays}};
  for (const auto& [edit, text] : fields) {
    connect(edit, &QLineEdit::textChanged, this, [this, text](const QString& t) {
      *text = t.toStdString();
      doc_.JobSaved = false;
      RefreshStatus();
    });
    edit->installEventFilter(this);
  }
}

void MainWindow::CheckRunUpkeepField(QObject* watched) {
  if (watched == IfStillRunning) CheckIfStillRunning(doc_.IfStillRunning);
  if (watched == KeepRuns) CheckKeepRuns(doc_.KeepRuns);
  if (watched == KeepDays) CheckKeepDays(doc_.KeepDays);
}

}  // namespace zeljob
