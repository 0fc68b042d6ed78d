#include "platform/ui/FilePicker.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>
#include <utility>

namespace ui {

void FilePicker::pickFilesToOpen(QWidget* window, const QStringList& mimeTypes, Answer answer) {
  auto* dialog = new QFileDialog(window, QObject::tr("Open"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setMimeTypeFilters(mimeTypes);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto pending = std::make_shared<Answer>(std::move(answer));
  const auto give = [pending](const QStringList& paths) {
    if (*pending) std::exchange(*pending, nullptr)(paths);
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, give](int result) {
    give(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
  });
  QObject::connect(dialog, &QObject::destroyed, [give] { give({}); });
  dialog->open();
}

}  // namespace ui
