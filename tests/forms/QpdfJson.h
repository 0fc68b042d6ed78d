#pragma once
// A PDF file as `qpdf --json` shows it: its objects and its form fields. The form tests compare what the
// program reads with this independent reading. Values are qpdf's JSON form: names "/Name", strings "u:text"
// or "b:hex", references "N 0 R".

#include <optional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace formstest {

class QpdfJson {
 public:
  // Nothing when qpdf is missing or prints no JSON.
  static std::optional<QpdfJson> read(const std::string& path, const std::string& password = {});

  // The form's fields, one entry per widget annotation, as qpdf lists them.
  QJsonArray fields() const { return root_.value("acroform").toObject().value("fields").toArray(); }
  // The dictionary of an object ("4 0 R"), or of a stream; empty when there is none.
  QJsonObject dictionary(const QString& reference) const;
  QJsonObject trailer() const;
  // An entry of a dictionary with references followed (to a dictionary, or any other value).
  QJsonValue get(const QJsonObject& dictionary, const QString& key) const;
  QJsonObject getDictionary(const QJsonObject& dictionary, const QString& key) const { return get(dictionary, key).toObject(); }

  static bool isReference(const QJsonValue& value);
  // "u:text" -> text; "b:hex" -> the bytes as PDFDocEncoding/UTF-16 text; nothing for anything else.
  static std::optional<QString> text(const QJsonValue& value);
  static std::optional<QString> name(const QJsonValue& value);

 private:
  QJsonObject root_;
  QJsonObject objects_;
};

}  // namespace formstest
