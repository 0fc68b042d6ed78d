#pragma once
// The dialog that picks files to open, filtered by MIME type. Tests install their own picker in its place.
// The answer comes later, from the event loop (never from an event loop of the picker's own), once.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

class FilePicker {
 public:
  using Answer = std::function<void(const QStringList& paths)>;  // empty when cancelled

  virtual ~FilePicker() = default;
  // A dialog modal to `window` for one or more existing files of the given MIME types.
  virtual void pickFilesToOpen(QWidget* window, const QStringList& mimeTypes, Answer answer);
};

}  // namespace ui
