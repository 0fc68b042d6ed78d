#include "document/FileReachWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <vector>

namespace document {

FileReachWatcher::FileReachWatcher(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileReachWatcher::recheck);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FileReachWatcher::recheck);
}

bool FileReachWatcher::isReadableFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  // Opening is the only test that also holds for ACLs and for a folder on the way that lost its x bit.
  QFile file(path);
  return file.open(QIODevice::ReadOnly);
}

void FileReachWatcher::follow(QObject* owner, const QString& path) {
  forget(owner);
  Followed followed;
  followed.path = QFileInfo(path).absoluteFilePath();
  followed.readable = isReadableFile(followed.path);
  followed.ownerGone = connect(owner, &QObject::destroyed, this, [this, owner] { forget(owner); });
  watchPaths(followed);
  followed_[owner] = followed;
}

void FileReachWatcher::forget(QObject* owner) {
  const auto found = followed_.find(owner);
  if (found == followed_.end()) return;
  disconnect(found->second.ownerGone);
  followed_.erase(found);
  // Another document may still follow the same folder: drop everything and watch what is left.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  rewatchAll();
}

void FileReachWatcher::watchPaths(const Followed& followed) {
  const QString folder = QFileInfo(followed.path).absolutePath();
  if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir()) watcher_.addPath(folder);
  // A file's watch ends when the file is moved or replaced; it is added again whenever the path has a file.
  if (!watcher_.files().contains(followed.path) && QFileInfo(followed.path).isFile()) watcher_.addPath(followed.path);
}

void FileReachWatcher::rewatchAll() {
  for (const auto& [owner, followed] : followed_) watchPaths(followed);
}

void FileReachWatcher::recheck() {
  // Changes are collected first: a receiver may follow or forget files while it handles one.
  std::vector<std::pair<QPointer<QObject>, bool>> changes;
  for (auto& [owner, followed] : followed_) {
    const bool readable = isReadableFile(followed.path);
    if (readable != followed.readable) {
      followed.readable = readable;
      changes.emplace_back(owner, readable);
    }
  }
  rewatchAll();
  for (const auto& [owner, readable] : changes)
    if (owner) emit reachChanged(owner, readable);
}

}  // namespace document
