/*
 * Writes a form payload as compact JSON and reads it back, refusing the whole payload when one
 * value cannot be represented or does not fit. The member lists drawMembers and payloadMembers
 * pass each key and field to a visitor, which is a Writer when encoding and a Members reader when
 * decoding. Both of those keep going after a failure and only set a flag, so the result must not
 * be used until failed() has been checked. Draws are nested records that go through the same
 * machinery with a reader or writer of their own.
 */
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

// Declared early because of a cycle: convert calls readDraw for lists of draws, and readDraw uses
// Members, which calls convert.
std::optional<Draw> readDraw(const QJsonValue& value);

// The members of each record in their JSON order: one list drives both reading and writing. Optional
// members are left out when absent.
template <class D, class Visit>
void drawMembers(D& draw, Visit&& visit) {
  // D is deduced as const Draw for writing and plain Draw for reading. A member of a new type
  // needs both a branch in convert and a put overload, and a member that is not optional makes
  // stored draws lacking its key fail to decode.
  visit("pageIndex", draw.pageIndex);
  visit("text", draw.text);
  visit("x", draw.x);
  visit("y", draw.y);
  visit("w", draw.w);
  visit("h", draw.h);
  visit("fontSize", draw.fontSize);
  visit("centered", draw.centered);
  visit("leadingInset", draw.leadingInset);
  visit("fontName", draw.fontName);
  visit("alignment", draw.alignment);
  visit("rotation", draw.rotation);
  visit("comb", draw.comb);
  visit("maxLength", draw.maxLength);
  visit("backgroundRed", draw.backgroundRed);
  visit("backgroundGreen", draw.backgroundGreen);
  visit("backgroundBlue", draw.backgroundBlue);
  visit("borderRed", draw.borderRed);
  visit("borderGreen", draw.borderGreen);
  visit("borderBlue", draw.borderBlue);
  visit("baselineFraction", draw.baselineFraction);
}

template <class P, class Visit>
void payloadMembers(P& payload, Visit&& visit) {
  // The same rule holds here: a key that is not optional must be present with a fitting type, or
  // decodeFormPayload returns nothing.
  visit("values", payload.values);
  visit("fontName", payload.fontName);
  visit("fontSize", payload.fontSize);
  visit("red", payload.red);
  visit("green", payload.green);
  visit("blue", payload.blue);
  visit("usesDocumentFonts", payload.usesDocumentFonts);
  visit("draws", payload.draws);
}

// Lets Members::read tell at compile time whether a field may be absent.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// One JSON value as a field of the record; nothing when its JSON type does not fit.
template <class T>
std::optional<T> convert(const QJsonValue& value) {
  // T is matched exactly, so precisely one branch is compiled for a type; a value of the wrong
  // JSON type falls through to the final nullopt. No conversion between types is tried: the string
  // "5" is not accepted as a number.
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
      // One bad element rejects the whole list instead of being dropped, so a list that is read
      // has as many draws as the array had elements.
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
    // A missing key yields an undefined value, which the number, bool and string branches of
    // convert reject.
    auto value = convert<T>(object_.value(QLatin1StringView(key)));
    if (!value) {
      failed_ = true;
      // A placeholder that lets the remaining members be read; the callers discard the record once
      // failed() is true.
      return T{};
    }
    return std::move(*value);
  }

  template <class T>
  std::optional<T> optional(const char* key) {
    const QJsonValue value = object_.value(QLatin1StringView(key));
    // Absent and null both mean "not set" and are no failure. A value that is present but of the
    // wrong type is one, unlike in the two cases above.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    auto converted = convert<T>(value);
    if (!converted) failed_ = true;
    return converted;
  }

  // Reads one member into `member`: an optional one may be absent, any other is required.
  template <class T>
  void read(const char* key, T& member) {
    // The optional is unwrapped first, since convert knows the plain types and has no branch for
    // std::optional.
    if constexpr (IsOptional<T>::value)
      member = optional<typename T::value_type>(key);
    else
      member = required<T>(key);
  }

 private:
  QJsonObject object_;
  bool failed_ = false;
};

// Keys that drawMembers does not list are ignored, so extra members in a stored draw do no harm.
std::optional<Draw> readDraw(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  Members members(value.toObject());
  Draw draw;
  drawMembers(draw, [&](const char* key, auto& member) { members.read(key, member); });
  if (members.failed()) return std::nullopt;
  return draw;
}

// Builds a JSON object and remembers whether a number could not be written (JSON has no infinity or NaN).
class Writer {
 public:
  bool failed() const { return failed_; }
  // Moves the object out, so it is to be called once, after the last put.
  QJsonObject take() { return std::move(object_); }

  void put(const char* key, double value) {
    // The value is inserted all the same; the flag makes encodeFormPayload give up the result.
    if (!std::isfinite(value)) failed_ = true;
    object_.insert(QLatin1StringView(key), value);
  }
  // The cast matters where std::int64_t is long and qint64 is long long: a plain long would fit
  // several QJsonValue constructors equally well.
  void put(const char* key, std::int64_t value) { object_.insert(QLatin1StringView(key), qint64(value)); }
  void put(const char* key, bool value) { object_.insert(QLatin1StringView(key), value); }
  void put(const char* key, const QString& value) { object_.insert(QLatin1StringView(key), value); }
  void put(const char* key, const std::string& value) { put(key, QString::fromStdString(value)); }
  void put(const char* key, QJsonValue value) { object_.insert(QLatin1StringView(key), std::move(value)); }

  void put(const char* key, const FieldValues& values) {
    QJsonObject object;
    for (const auto& [name, value] : values) object.insert(name, value);
    // Wrapping the object selects the QJsonValue overload, which does the actual insertion.
    put(key, QJsonValue(object));
  }
  void put(const char* key, const std::vector<Draw>& draws);

  template <class T>
  void put(const char* key, const std::optional<T>& value) {
    // An empty optional writes no key at all rather than null; a set one goes on to the overload
    // for its plain type.
    if (value) put(key, *value);
  }

 private:
  QJsonObject object_;
  bool failed_ = false;
};

void Writer::put(const char* key, const std::vector<Draw>& draws) {
  QJsonArray array;
  for (const Draw& draw : draws) {
    Writer member;
    drawMembers(draw, [&](const char* name, const auto& value) { member.put(name, value); });
    // Each draw has its own Writer, so its failure has to be carried over here; otherwise an
    // infinite coordinate inside a draw would go unnoticed by encodeFormPayload.
    if (member.failed()) failed_ = true;
    array.append(member.take());
  }
  put(key, QJsonValue(array));
}

}  // namespace

// Returns nothing when a number in the payload or in one of its draws is infinite or NaN.
std::optional<core::Bytes> encodeFormPayload(const FormPayload& payload) {
  Writer writer;
  payloadMembers(payload, [&](const char* key, const auto& value) { writer.put(key, value); });
  if (writer.failed()) return std::nullopt;
  return core::fromQByteArray(QJsonDocument(writer.take()).toJson(QJsonDocument::Compact));
}

// Failures travel upwards. With "rotation": 1.5 in one draw, toInteger(0) gives 0 and toInteger(1)
// gives 1, so convert refuses the value, readDraw returns nothing, the list of draws is refused,
// and the payload's reader is marked failed. With "rotation": null the same draw is accepted and
// has no rotation.
std::optional<FormPayload> decodeFormPayload(core::ByteView json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(core::toQByteArray(json), &error);
  // A valid document whose top level is an array is refused as well, since the members are read
  // from an object.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;

  Members members(document.object());
  FormPayload payload;
  payloadMembers(payload, [&](const char* key, auto& member) { members.read(key, member); });
  if (members.failed()) return std::nullopt;
  return payload;
}

}  // namespace forms::PDFWriting::FendryPackage
