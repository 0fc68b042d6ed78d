/*
 * Builds file dialog filters from MIME types and shows a dialog that does not block. The caller's
 * answer is held in shared state that two signal handlers can reach, and whichever runs first uses
 * it up.
 */
#include "platform/ui/FilePicker.h"

#include <QCollator>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace ui {

QStringList FilePicker::nameFilters(const QStringList& mimeTypes, const QString& typesTitle) {
  const QMimeDatabase database;
  QStringList each;
  QStringList patterns;
  for (const QString& name : mimeTypes) {
    const QMimeType type = database.mimeTypeForName(name);
    // Types that are unknown or have no file patterns give no filter, so the list can be empty.
    if (!type.isValid() || type.globPatterns().isEmpty()) continue;
    const QString filter = type.filterString();
    if (!each.contains(filter)) each << filter;
    for (const QString& pattern : type.globPatterns()) {
      // Types can share a pattern; the combined filter lists it once.
      if (!patterns.contains(pattern)) patterns << pattern;
    }
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(each.begin(), each.end(), collator);
  if (typesTitle.isEmpty() || patterns.isEmpty()) return each;
  std::sort(patterns.begin(), patterns.end());
  return QStringList{typesTitle + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')} + each;
}

void FilePicker::pickFilesToOpen(QWidget* window, const QStringList& mimeTypes, Answer answer,
                                 const QString& typesTitle) {
  auto* dialog = new QFileDialog(window, QObject::tr("Open"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  if (typesTitle.isEmpty()) {
    dialog->setMimeTypeFilters(mimeTypes);
  } else {
    const QStringList filters = nameFilters(mimeTypes, typesTitle);
    dialog->setNameFilters(filters);
    // constFirst needs a list that is not empty.
    if (!filters.isEmpty()) dialog->selectNameFilter(filters.constFirst());
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto pending = std::make_shared<Answer>(std::move(answer));
  const auto give = [pending](const QStringList& paths) {
    // The stored answer is emptied before it is called, so a second call, even one made from
    // inside the answer, does nothing.
    if (*pending) std::exchange(*pending, nullptr)(paths);
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, give](int result) {
    give(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
  });
  // Covers a dialog destroyed without finishing, for instance together with its parent window: the
  // caller still gets an empty answer. After a normal finish the answer is already used up and
  // this does nothing.
  QObject::connect(dialog, &QObject::destroyed, [give] { give({}); });
  dialog->open();
}

}  // namespace ui
