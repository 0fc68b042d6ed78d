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
  // A dialog modal to `window` for one or more existing files of the given MIME types. With a `typesTitle`,
  // the first filter, chosen when the dialog opens, takes every one of the types under that title
  // ("Images (*.bmp *.gif …)"); each type's own filter follows.
  virtual void pickFilesToOpen(QWidget* window, const QStringList& mimeTypes, Answer answer,
                               const QString& typesTitle = {});

  // The dialog's filters for those types: the one for all of them first when `typesTitle` is given, then one
  // per type known to the MIME database, sorted by their names.
  static QStringList nameFilters(const QStringList& mimeTypes, const QString& typesTitle);
};

}  // namespace ui
