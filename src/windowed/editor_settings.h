// What the editor remembers between starts (QSettings, organisation "ZelJob", application
// "zeljob"): the window's geometry and the scale it was shown at, the grid's column widths, the
// recent jobs and the folder the job file dialogs last used.
#pragma once

#include <QByteArray>
#include <QList>
#include <string>
#include <vector>

namespace zeljob {

class EditorSettings {
 public:
  static QByteArray WindowGeometry();
  static void SetWindowGeometry(const QByteArray& geometry);
  // The design's pixels per inch the geometry was saved at; 0 when none was stored.
  static double WindowScale();
  static void SetWindowScale(double scale);
  // Empty when none were stored.
  static QList<int> ColumnWidths();
  static void SetColumnWidths(const QList<int>& widths);
  static std::vector<std::string> RecentJobs();
  static void SetRecentJobs(const std::vector<std::string>& paths);
  static std::string LastJobFolder();
  static void SetLastJobFolder(const std::string& folder);
};

}  // namespace zeljob
