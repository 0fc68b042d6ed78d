#include "document/PDFExtension.h"

namespace document {

namespace {

// The extension of the last path component, without its dot; empty when there is none.
QString pathExtension(const QString& name) {
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const QString fileName = name.mid(slash + 1);
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return {};
  return fileName.mid(dot + 1);
}

}  // namespace

bool hasPDFExtension(const QString& name) {
  return pathExtension(name).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

QString ensurePDFExtension(const QString& name) {
  if (name.isEmpty() || hasPDFExtension(name)) return name;
  // A name that ends in a folder separator has no file name to extend.
  if (name.endsWith(QLatin1Char('/'))) return name;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  if (name.endsWith(QLatin1Char('.')) && name.size() - 1 > slash + 1) return name + QLatin1String("pdf");
  return name + QLatin1String(".pdf");
}

}  // namespace document
