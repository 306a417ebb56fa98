#include "windowed/editor_settings.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "util/utf8.h"

namespace zeljob {
namespace {

QSettings Store() {
  return QSettings(QStringLiteral("ZelJob"), QStringLiteral("zeljob"));
}

// A path in the settings: text while it is UTF-8, so that the file stays readable, and its
// bytes otherwise (a QString would turn them into U+FFFD).
QVariant StoredPath(const std::string& path) {
  if (IsValidUtf8(path)) return QString::fromStdString(path);
  return QByteArray::fromStdString(path);
}

std::string PathOf(const QVariant& stored) {
  if (stored.typeId() == QMetaType::QByteArray) return stored.toByteArray().toStdString();
  return stored.toString().toStdString();
}

}  // namespace

QByteArray EditorSettings::WindowGeometry() {
  return Store().value(QStringLiteral("window/geometry")).toByteArray();
}

void EditorSettings::SetWindowGeometry(const QByteArray& geometry) {
  Store().setValue(QStringLiteral("window/geometry"), geometry);
}

double EditorSettings::WindowScale() {
  bool ok = false;
  const double scale = Store().value(QStringLiteral("window/scale")).toDouble(&ok);
  return ok && scale > 0 ? scale : 0;
}

void EditorSettings::SetWindowScale(double scale) {
  Store().setValue(QStringLiteral("window/scale"), scale);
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
  const QVariant stored = Store().value(QStringLiteral("files/recentJobs"));
  // A list of one text comes back from the file as that text alone.
  const bool one =
      stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray;
  for (const QVariant& p : one ? QVariantList{stored} : stored.toList()) paths.push_back(PathOf(p));
  return paths;
}

void EditorSettings::SetRecentJobs(const std::vector<std::string>& paths) {
  QVariantList list;
  for (const std::string& p : paths) list << StoredPath(p);
  Store().setValue(QStringLiteral("files/recentJobs"), list);
}

std::string EditorSettings::LastJobFolder() {
  return PathOf(Store().value(QStringLiteral("files/lastJobFolder")));
}

void EditorSettings::SetLastJobFolder(const std::string& folder) {
  Store().setValue(QStringLiteral("files/lastJobFolder"), StoredPath(folder));
}

}  // namespace zeljob
