// A process that opens documents through the document model, closes them and exits, so that a test can
// look at what it left on disk.
//
// document_font_child <pdf>...: opens each, prints "fonts <n>" with the number of font files in its font
// folder while they are open, closes them all and exits normally.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/PDFFileDocument.h"
#include "forms/FontFolder.h"
#include "platform/core/Bytes.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::vector<std::unique_ptr<document::PDFFileDocument>> documents;
  for (int i = 1; i < argc; ++i) {
    QFile file(QString::fromLocal8Bit(argv[i]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    documents.push_back(document::PDFFileDocument::initWithData(core::fromQByteArray(file.readAll())));
    // Names are drawn in the document's own fonts: the model takes them in once there is a value to draw.
    documents.back()->mergeFieldValues({{QStringLiteral("Name"), QStringLiteral("Ada")}});
  }
  int files = 0;
  std::error_code error;
  if (const auto folder = forms::DocumentFont::fontFolder())
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) files += entry.is_regular_file() ? 1 : 0;
  std::printf("fonts %d\n", files);
  documents.clear();
  return 0;
}
