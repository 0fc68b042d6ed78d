/*
 * Runs the qpdf tool on a PDF and answers lookups from the JSON it prints. Reading fills the root
 * and the object table once; later lookups use keys such as "obj:4 0 R", and a value that is
 * itself a reference is followed through the same table. Streams keep their dictionary one level
 * deeper than other objects, so lookups treat them separately.
 */
#include "QpdfJson.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include "support/TestSupport.h"

namespace formstest {

std::optional<QpdfJson> QpdfJson::read(const std::string& path, const std::string& password) {
  if (!testsupport::haveTool("qpdf")) return std::nullopt;
  std::vector<std::string> argv = {"qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  const auto result = testsupport::run(argv);
  // Only the output decides: anything that does not parse to a JSON object gives no result.
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out));
  if (!document.isObject()) return std::nullopt;
  QpdfJson json;
  json.root_ = document.object();
  const QJsonArray qpdf = json.root_.value("qpdf").toArray();
  // The "qpdf" value is a pair, a header followed by the table of objects.
  if (qpdf.size() < 2) return std::nullopt;
  json.objects_ = qpdf.at(1).toObject();
  return json;
}

QJsonObject QpdfJson::dictionary(const QString& reference) const {
  const QJsonObject object = objects_.value("obj:" + reference).toObject();
  if (object.contains("stream")) return object.value("stream").toObject().value("dict").toObject();
  return object.value("value").toObject();
}

QJsonObject QpdfJson::trailer() const { return objects_.value("trailer").toObject().value("value").toObject(); }

bool QpdfJson::isReference(const QJsonValue& value) {
  // Text cannot be mistaken for a reference, because strings carry a "u:" or "b:" prefix and the
  // pattern is anchored at both ends.
  static const QRegularExpression pattern(QStringLiteral("^\\d+ \\d+ R$"));
  return value.isString() && pattern.match(value.toString()).hasMatch();
}

QJsonValue QpdfJson::get(const QJsonObject& dictionary, const QString& key) const {
  QJsonValue value = dictionary.value(key);
  // The limit ends chains that loop, such as two objects that refer to each other; the last
  // reference is then returned as it is. A reference to an absent object gives an undefined value.
  for (int hops = 0; hops < 32 && isReference(value); ++hops) {
    const QJsonObject object = objects_.value("obj:" + value.toString()).toObject();
    value = object.contains("stream") ? QJsonValue(object.value("stream").toObject().value("dict")) : object.value("value");
  }
  return value;
}

std::optional<QString> QpdfJson::text(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QString s = value.toString();
  if (s.startsWith("u:")) return s.mid(2);
  if (s.startsWith("b:")) {
    const QByteArray bytes = QByteArray::fromHex(s.mid(2).toLatin1());
    // FE FF marks big-endian UTF-16. "b:feff0141" skips the mark and joins 01 and 41 to U+0141; an
    // odd last byte is ignored.
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF) {
      QString decoded;
      for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) decoded.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
      return decoded;
    }
    return QString::fromLatin1(bytes);
  }
  return std::nullopt;
}

std::optional<QString> QpdfJson::name(const QJsonValue& value) {
  if (!value.isString() || !value.toString().startsWith('/')) return std::nullopt;
  return value.toString().mid(1);
}

}  // namespace formstest
