#pragma once
// Follows the files of open documents and reports when one can no longer be read (moved, deleted, its
// permissions taken away) and when it can be read again at the same path (moved back, permissions restored).
//
// inotify says that a watched file moved but not where to, so a file counts by its path alone: moved
// anywhere it is out of reach until something readable is at its path again. Each file's folder is
// watched as well, since a moved file's own watch ends with the move and only the folder sees it come back.
//
// Main thread.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <map>

namespace document {

class FileReachWatcher : public QObject {
  Q_OBJECT

 public:
  explicit FileReachWatcher(QObject* parent = nullptr);

  // Follows `path` for `owner`, replacing what it followed before; the file counts as readable as it is now.
  void follow(QObject* owner, const QString& path);
  void forget(QObject* owner);
  // Looks at every followed file now, as a notice would.
  void recheck();

  // Whether the path names a regular file this process can open for reading.
  static bool isReadableFile(const QString& path);

 signals:
  // A followed file turned unreadable (false) or readable again (true).
  void reachChanged(QObject* owner, bool readable);

 private:
  struct Followed {
    QString path;
    bool readable = false;
    QMetaObject::Connection ownerGone;
  };

  void watchPaths(const Followed& followed);
  void rewatchAll();

  QFileSystemWatcher watcher_;
  std::map<QObject*, Followed> followed_;
};

}  // namespace document
