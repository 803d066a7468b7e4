#include "window/drive_data_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace ari2xls {

std::string driveDataFolder(const std::string& driveRoot) {
  // A relative drive (--drive d=here) is relative to the directory the window started in.
  QString root = QFile::decodeName(QByteArray::fromStdString(driveRoot));
  QString folder = QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral("data/map")));
  return QFile::encodeName(folder).toStdString();
}

}  // namespace ari2xls
