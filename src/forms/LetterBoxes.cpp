/*
 * Recognises the two worksheet field names and spreads a student's whole name over that student's
 * letter boxes. The number parsed from the name field is used to build the box names.
 */
#include "forms/LetterBoxes.h"

#include "platform/core/Numbers.h"
#include "platform/text/Unicode.h"

namespace forms {
namespace {

const QString kStudentPrefix = QStringLiteral("Student ");

std::optional<std::int64_t> wholeDecimalInteger(QStringView text) {
  if (text.isEmpty()) return std::nullopt;
  return core::parseInteger(text.toString().toStdString());
}

QString letterBoxName(std::int64_t student, int box) {
  return QStringLiteral("S%1L%2").arg(student).arg(box);
}

}  // namespace

std::optional<std::int64_t> studentNumber(const QString& fieldName) {
  if (!fieldName.startsWith(kStudentPrefix)) return std::nullopt;
  return wholeDecimalInteger(QStringView(fieldName).mid(kStudentPrefix.size()));
}

std::optional<std::pair<std::int64_t, std::int64_t>> parseLetterBoxName(const QString& fieldName) {
  if (!fieldName.startsWith(QLatin1Char('S'))) return std::nullopt;
  const QStringView rest = QStringView(fieldName).mid(1);
  // "S12L3" splits into "12" and "3". "Student 4" also starts with S but has no capital L, so it
  // gives nothing.
  const qsizetype split = rest.indexOf(QLatin1Char('L'));
  if (split < 0) return std::nullopt;
  const auto student = wholeDecimalInteger(rest.left(split));
  const auto box = wholeDecimalInteger(rest.mid(split + 1));
  if (!student || !box) return std::nullopt;
  return std::make_pair(*student, *box);
}

FieldValues expandLetterBoxes(const QString& fieldName, const QString& value, const std::set<QString>& existingFieldNames) {
  FieldValues result{{fieldName, value}};
  const auto student = studentNumber(fieldName);
  if (!student) return result;
  const QStringList characters = text::graphemeClusters(value);
  for (int box = 1; box <= kLetterBoxesPerStudent; ++box) {
    const QString name = letterBoxName(*student, box);
    // A box that does not exist is skipped together with its character; later characters do not
    // move up.
    if (!existingFieldNames.contains(name)) continue;
    // "Ana" puts A, n, a in boxes 1 to 3 and clears the rest, so no letters of a longer earlier
    // name remain. Characters after the 24th get no box.
    result[name] = box <= characters.size() ? characters[box - 1] : QString();
  }
  return result;
}

}  // namespace forms
