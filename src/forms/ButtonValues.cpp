/*
 * Builds radio values from state name bytes and sorts incoming values into on, off or a named
 * state.
 */
#include "forms/ButtonValues.h"

#include <QStringDecoder>

namespace forms {

bool turnsButtonOn(const QString& value) {
  return value == u"1" || value.compare(u"on", Qt::CaseInsensitive) == 0;
}

QString radioValue(std::string_view onStateName) {
  const QByteArrayView bytes(onStateName.data(), static_cast<qsizetype>(onStateName.size()));
  // Stateless makes a sequence cut off at the end an error too: the lone byte E9 then reads as
  // Latin-1 é.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return u'/' + text;
}

RadioIntent radioIntent(const QString& value) {
  if (value.startsWith(u'/') && value != u"/Off") return RadioIntent::chooseState;
  return turnsButtonOn(value) ? RadioIntent::keepChosen : RadioIntent::allOff;
}

QString radioStateLabel(const QString& value) {
  return value.startsWith(u'/') ? value.mid(1) : value;
}

}  // namespace forms
