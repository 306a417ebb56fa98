#include "windowed/editor_settings.h"

#include <QSettings>
#include <QStringList>

namespace zeljob {
namespace {

QSettings Store() {
  return QSettings(QStringLiteral("ZelJob"), QStringLiteral("zeljob"));
}

}  // namespace

QByteArray EditorSettings::WindowGeometry() {
  return Store().value(QStringLiteral("window/geometry")).toByteArray();
}

void EditorSettings::SetWindowGeometry(const QByteArray& geometry) {
  Store().setValue(QStringLiteral("window/geometry"), geometry);
}

QList<int> EditorSettings::ColumnWidths() {
  QList<int> widths;
  for (const QVariant& v : Store().value(QStringLiteral("grid/columnWidths")).toList()) {
    bool ok = false;
    const int w = v.toInt(&ok);
    if (!ok || w <= 0) return {};  // a damaged entry: the design's widths instead
    widths << w;
  }
  return widths;
}

void EditorSettings::SetColumnWidths(const QList<int>& widths) {
  QVariantList list;
  for (const int w : widths) list << w;
  Store().setValue(QStringLiteral("grid/columnWidths"), list);
}

std::vector<std::string> EditorSettings::RecentJobs() {
  std::vector<std::string> paths;
  for (const QString& p : Store().value(QStringLiteral("files/recentJobs")).toStringList())
    paths.push_back(p.toStdString());
  return paths;
}

void EditorSettings::SetRecentJobs(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& p : paths) list << QString::fromStdString(p);
  Store().setValue(QStringLiteral("files/recentJobs"), list);
}

std::string EditorSettings::LastJobFolder() {
  return Store().value(QStringLiteral("files/lastJobFolder")).toString().toStdString();
}

void EditorSettings::SetLastJobFolder(const std::string& folder) {
  Store().setValue(QStringLiteral("files/lastJobFolder"), QString::fromStdString(folder));
}

}  // namespace zeljob
