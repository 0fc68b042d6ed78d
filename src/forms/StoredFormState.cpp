/*
 * Recovers a form's field values and text style from a document's string attributes. Values come
 * from the JSON attribute and, failing that, from the stored payload; the style is read on its
 * own, so either can be found without the other. Text that does not parse is treated as absent
 * rather than reported.
 */
#include "forms/StoredFormState.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "platform/pdf/Document.h"

namespace forms {
namespace {

constexpr const char* kValuesAttribute = "RAVAvidirFormJSON";
constexpr const char* kStyleAttribute = "RAVAvidirFormStyle";
constexpr qsizetype kStyleFieldsNeeded = 5;

// The POSIX grammar of a floating-point number (sign, digits with fraction and exponent, hexadecimal,
// infinity, NaN) over the whole text, whatever the user's locale; nothing for anything else.
std::optional<double> readReal(const QString& field) {
  // Made once and kept for the life of the process, so that a decimal comma in the user's locale
  // cannot change how "0.5" reads.
  static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  const std::string text = field.toStdString();
  // strtod_l would skip leading white space, which the full-length check below could not notice.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, posix);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<FieldValues> valuesFromJson(const std::string& json) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  if (!document.isObject()) return std::nullopt;
  return fieldValuesFromJson(document.object());
}

}  // namespace

std::optional<FormTextStyle> formStyleFromText(const QString& text) {
  const QStringList fields = text.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
  if (fields.size() < kStyleFieldsNeeded) return std::nullopt;
  FormTextStyle style;
  style.fontName = fields[0].toStdString();
  style.fontSize = readReal(fields[1]).value_or(0);
  style.red = readReal(fields[2]).value_or(0);
  style.green = readReal(fields[3]).value_or(0);
  style.blue = readReal(fields[4]).value_or(0);
  // With exactly five fields the test stops before fields[5] is touched; with six, "0" gives false
  // and "1" or an empty field gives true.
  style.usesDocumentFonts = fields.size() <= kStyleFieldsNeeded || fields[5] != QLatin1String("0");
  return style;
}

StoredFormState loadStoredFormState(const PDFWriting::FendryPackage::DocumentAttributes& attributes) {
  StoredFormState state;
  std::optional<FieldValues> values;
  if (auto json = attributes.find(kValuesAttribute); json != attributes.end()) values = valuesFromJson(json->second);
  // Tests whether values were read, not whether there are some: an empty set that was read keeps
  // the payload out.
  if (!values) {
    if (auto payload = PDFWriting::FendryPackage::payloadFromAttributes(attributes)) values = std::move(payload->values);
  }
  if (values) state.values = std::move(*values);
  if (auto style = attributes.find(kStyleAttribute); style != attributes.end()) {
    state.style = formStyleFromText(QString::fromStdString(style->second));
  }
  return state;
}

StoredFormState loadStoredFormState(const pdf::Document& document) {
  return loadStoredFormState(document.attributes());
}

}  // namespace forms
