// A process that saves one document through the document system and exits: the kill test stops it with
// SIGKILL at random moments of the save.
//
// document_save_child <document> <new bytes>: opens the document, prints "ready", saves the new bytes over
// it and prints "saved" (exit 0) or "failed" (exit 1).

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "document/DocumentController.h"
#include "document/PDFFileDocument.h"

namespace {

class NoPrompts : public document::DocumentPrompts {
 public:
  void askToSaveChanges(const QString&, Answer<CloseAnswer> answer) override { answer(CloseAnswer::cancel); }
  void askSavePath(const QString&, Answer<QString> answer) override { answer({}); }
  void confirmOverwrite(const QString&, Answer<bool> answer) override { answer(false); }
  void askAboutChangedFile(const QString&, Answer<ChangedFileAnswer> answer) override {
    answer(ChangedFileAnswer::cancel);
  }
  void confirmRevert(const QString&, Answer<bool> answer) override { answer(false); }
  void showError(const QString& name, const QString& message) override {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(name), qUtf8Printable(message));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) return 2;
  QFile source(QString::fromLocal8Bit(argv[2]));
  if (!source.open(QIODevice::ReadOnly)) return 2;
  const core::Bytes bytes = core::fromQByteArray(source.readAll());

  NoPrompts prompts;
  document::DocumentController controller(prompts, [&bytes](document::PDFFileDocument&) -> document::SaveJob {
    return [&bytes] { return bytes; };
  });
  document::PDFFileDocument* opened = controller.openFile(QString::fromLocal8Bit(argv[1]));
  if (!opened) return 2;
  opened->markEdited();
  std::printf("ready\n");
  std::fflush(stdout);
  controller.save(opened, [](bool saved) {
    std::printf(saved ? "saved\n" : "failed\n");
    std::fflush(stdout);
    QCoreApplication::exit(saved ? 0 : 1);
  });
  return QCoreApplication::exec();
}
