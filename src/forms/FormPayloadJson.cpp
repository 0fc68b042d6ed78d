#include "forms/FormPayloadJson.h"

#include <cmath>
#include <type_traits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace forms::PDFWriting::FendryPackage {
namespace {

using Draw = FormPayload::Draw;

std::optional<Draw> readDraw(const QJsonValue& value);

// One JSON value as a field of the record; nothing when its JSON type does not fit.
template <class T>
std::optional<T> convert(const QJsonValue& value) {
  if constexpr (std::is_same_v<T, double>) {
    if (value.isDouble()) return value.toDouble();
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    // A number that is whole and fits; toInteger gives its default for anything else.
    if (value.isDouble() && value.toInteger(0) == value.toInteger(1)) return value.toInteger();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.isBool()) return value.toBool();
  } else if constexpr (std::is_same_v<T, QString>) {
    if (value.isString()) return value.toString();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.isString()) return value.toString().toStdString();
  } else if constexpr (std::is_same_v<T, FieldValues>) {
    return fieldValuesFromJson(value);
  } else if constexpr (std::is_same_v<T, std::vector<Draw>>) {
    if (!value.isArray()) return std::nullopt;
    std::vector<Draw> draws;
    for (const QJsonValue& element : value.toArray()) {
      auto draw = readDraw(element);
      if (!draw) return std::nullopt;
      draws.push_back(std::move(*draw));
    }
    return draws;
  }
  return std::nullopt;
}

// Reads the members of one JSON object and remembers whether any of them failed.
class Members {
 public:
  explicit Members(QJsonObject object) : object_(std::move(object)) {}
  bool failed() const { return failed_; }

  template <class T>
  T required(const char* key) {
    auto value = convert<T>(object_.value(QLatin1StringView(key)));
    if (!value) {
      failed_ = true;
      return T{};
    }
    return std::move(*value);
  }

  template <class T>
  std::optional<T> optional(const char* key) {
    const QJsonValue value = object_.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    auto converted = convert<T>(value);
    if (!converted) failed_ = true;
    return converted;
  }

 private:
  QJsonObject object_;
  bool failed_ = false;
};

std::optional<Draw> readDraw(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  Members members(value.toObject());
  Draw draw;
  draw.pageIndex = members.required<std::int64_t>("pageIndex");
  draw.text = members.required<QString>("text");
  draw.x = members.required<double>("x");
  draw.y = members.required<double>("y");
  draw.w = members.required<double>("w");
  draw.h = members.required<double>("h");
  draw.fontSize = members.required<double>("fontSize");
  draw.centered = members.required<bool>("centered");
  draw.leadingInset = members.required<double>("leadingInset");
  draw.fontName = members.optional<std::string>("fontName");
  draw.alignment = members.optional<std::int64_t>("alignment");
  draw.rotation = members.optional<std::int64_t>("rotation");
  draw.comb = members.optional<bool>("comb");
  draw.maxLength = members.optional<std::int64_t>("maxLength");
  draw.backgroundRed = members.optional<double>("backgroundRed");
  draw.backgroundGreen = members.optional<double>("backgroundGreen");
  draw.backgroundBlue = members.optional<double>("backgroundBlue");
  draw.borderRed = members.optional<double>("borderRed");
  draw.borderGreen = members.optional<double>("borderGreen");
  draw.borderBlue = members.optional<double>("borderBlue");
  draw.baselineFraction = members.optional<double>("baselineFraction");
  if (members.failed()) return std::nullopt;
  return draw;
}

// Builds a JSON object and remembers whether a number could not be written (JSON has no infinity or NaN).
class Writer {
 public:
  bool failed() const { return failed_; }
  QJsonObject take() { return std::move(object_); }

  void put(const char* key, double value) {
    if (!std::isfinite(value)) failed_ = true;
    object_.insert(QLatin1StringView(key), value);
  }
  void put(const char* key, std::int64_t value) { object_.insert(QLatin1StringView(key), qint64(value)); }
  void put(const char* key, bool value) { object_.insert(QLatin1StringView(key), value); }
  void put(const char* key, const QString& value) { object_.insert(QLatin1StringView(key), value); }
  void put(const char* key, const std::string& value) { put(key, QString::fromStdString(value)); }
  void put(const char* key, QJsonValue value) { object_.insert(QLatin1StringView(key), std::move(value)); }

  template <class T>
  void putIfPresent(const char* key, const std::optional<T>& value) {
    if (value) put(key, *value);
  }

 private:
  QJsonObject object_;
  bool failed_ = false;
};

std::optional<QJsonObject> drawObject(const Draw& draw) {
  Writer writer;
  writer.put("pageIndex", draw.pageIndex);
  writer.put("text", draw.text);
  writer.put("x", draw.x);
  writer.put("y", draw.y);
  writer.put("w", draw.w);
  writer.put("h", draw.h);
  writer.put("fontSize", draw.fontSize);
  writer.put("centered", draw.centered);
  writer.put("leadingInset", draw.leadingInset);
  writer.putIfPresent("fontName", draw.fontName);
  writer.putIfPresent("alignment", draw.alignment);
  writer.putIfPresent("rotation", draw.rotation);
  writer.putIfPresent("comb", draw.comb);
  writer.putIfPresent("maxLength", draw.maxLength);
  writer.putIfPresent("backgroundRed", draw.backgroundRed);
  writer.putIfPresent("backgroundGreen", draw.backgroundGreen);
  writer.putIfPresent("backgroundBlue", draw.backgroundBlue);
  writer.putIfPresent("borderRed", draw.borderRed);
  writer.putIfPresent("borderGreen", draw.borderGreen);
  writer.putIfPresent("borderBlue", draw.borderBlue);
  writer.putIfPresent("baselineFraction", draw.baselineFraction);
  if (writer.failed()) return std::nullopt;
  return writer.take();
}

}  // namespace

std::optional<core::Bytes> encodeFormPayload(const FormPayload& payload) {
  QJsonObject values;
  for (const auto& [name, value] : payload.values) values.insert(name, value);

  Writer writer;
  writer.put("values", QJsonValue(values));
  writer.put("fontName", payload.fontName);
  writer.put("fontSize", payload.fontSize);
  writer.put("red", payload.red);
  writer.put("green", payload.green);
  writer.put("blue", payload.blue);
  writer.putIfPresent("usesDocumentFonts", payload.usesDocumentFonts);
  if (payload.draws) {
    QJsonArray draws;
    for (const Draw& draw : *payload.draws) {
      auto object = drawObject(draw);
      if (!object) return std::nullopt;
      draws.append(*object);
    }
    writer.put("draws", QJsonValue(draws));
  }
  if (writer.failed()) return std::nullopt;
  return core::fromQByteArray(QJsonDocument(writer.take()).toJson(QJsonDocument::Compact));
}

std::optional<FormPayload> decodeFormPayload(core::ByteView json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(core::toQByteArray(json), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;

  Members members(document.object());
  FormPayload payload;
  payload.values = members.required<FieldValues>("values");
  payload.fontName = members.required<std::string>("fontName");
  payload.fontSize = members.required<double>("fontSize");
  payload.red = members.required<double>("red");
  payload.green = members.required<double>("green");
  payload.blue = members.required<double>("blue");
  payload.usesDocumentFonts = members.optional<bool>("usesDocumentFonts");
  payload.draws = members.optional<std::vector<Draw>>("draws");
  if (members.failed()) return std::nullopt;
  return payload;
}

}  // namespace forms::PDFWriting::FendryPackage
