/*
 * Runs command-line PDF tools on a file and turns their output into plain structs, numbers and
 * strings that tests can compare. The form reader walks qpdf's JSON, while the two word readers
 * scan XML-like text with one regular expression whose matches arrive in document order, so a page
 * tag opens a new list and the words after it go there. Small helpers decode references, entities
 * and attributes for them. Apart from qpdfWidgets, which reports a failed run as nullopt, the
 * readers work on whatever text the tool left, and output without pages gives an empty list.
 */
#include "document/OracleReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include "support/TestSupport.h"

namespace document::testing {
namespace {

// Takes the part before the first space, so "12 0 R" gives 12; empty or non-numeric text gives 0.
long long objectNumber(const QString& reference) {
  return reference.section(u' ', 0, 0).toLongLong();
}

std::string unescapedXml(QString text) {
  // Group 1 tells the base: "&#x41;" is read as hexadecimal and "&#65;" as decimal, and both
  // become "A".
  static const QRegularExpression numeric("&#(x?)([0-9A-Fa-f]+);");
  for (auto match = numeric.match(text); match.hasMatch(); match = numeric.match(text)) {
    const char32_t code = match.captured(2).toUInt(nullptr, match.captured(1).isEmpty() ? 10 : 16);
    text.replace(match.capturedStart(), match.capturedLength(), QString::fromUcs4(&code, 1));
  }
  text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&#39;", "'");
  // The ampersand comes after the other named entities, so "&amp;lt;" ends as the text "&lt;" and
  // not as "<".
  text.replace("&amp;", "&");
  return text.toStdString();
}

// The name goes into the pattern unescaped, so it must hold no regular expression characters. A
// missing attribute gives 0, since an empty capture converts to 0.
double attribute(const QString& tag, const QString& name) {
  const QRegularExpression pattern(name + "=\"([^\"]*)\"");
  return pattern.match(tag).captured(1).toDouble();
}

}  // namespace

std::optional<std::vector<QpdfWidget>> qpdfWidgets(const std::string& path, const std::string& password) {
  const auto result = testsupport::run({"qpdf", "--password=" + password, "--json=2", "--json-key=acroform", path});
  // Exit code 3 means qpdf only had warnings, and its JSON is still usable. Other failures give
  // nullopt, which keeps them apart from a file without fields, whose list is empty.
  if (result.exitCode != 0 && result.exitCode != 3) return std::nullopt;
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(result.out));
  std::vector<QpdfWidget> widgets;
  // Missing keys give empty values all along this chain, so output without an acroform section
  // leads to no iterations.
  for (const QJsonValue& item : json.object()["acroform"].toObject()["fields"].toArray()) {
    const QJsonObject field = item.toObject();
    QpdfWidget widget;
    widget.fullName = field["fullname"].toString().toStdString();
    widget.partialName = field["partialname"].toString().toStdString();
    widget.fieldType = field["fieldtype"].toString().toStdString();
    widget.flags = field["fieldflags"].toInteger();
    widget.checkbox = field["ischeckbox"].toBool();
    widget.radio = field["isradiobutton"].toBool();
    widget.text = field["istext"].toBool();
    widget.value = field["value"].toString().toStdString();
    widget.appearanceState = field["annotation"].toObject()["appearancestate"].toString().toStdString();
    widget.annotation = objectNumber(field["annotation"].toObject()["object"].toString());
    widget.page = field["pageposfrom1"].toInt();
    widgets.push_back(widget);
  }
  return widgets;
}

int qpdfCheck(const std::string& path, const std::string& password) {
  return testsupport::run({"qpdf", "--password=" + password, "--check", path}).exitCode;
}

// The answer rests on the absence of qpdf's sentence for unencrypted files.
bool qpdfSeesEncryption(const std::string& path, const std::string& password) {
  return testsupport::qpdfShowEncryption(path, password).find("File is not encrypted") == std::string::npos;
}

std::vector<std::vector<PlacedText>> popplerWords(const std::string& path) {
  const auto result = testsupport::run({"pdftotext", "-bbox", path, "-"});
  std::vector<std::vector<PlacedText>> pages;
  const QString text = QString::fromStdString(result.out);
  // One pattern for both tags keeps pages and words in their original order; separate scans would
  // lose which page a word is on.
  static const QRegularExpression tags("<page [^>]*>|<word ([^>]*)>([^<]*)</word>");
  for (auto it = tags.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    if (match.captured(0).startsWith("<page")) {
      pages.emplace_back();
      continue;
    }
    if (pages.empty()) continue;
    const QString attributes = match.captured(1);
    pages.back().push_back({unescapedXml(match.captured(2)), attribute(attributes, "xMin"), attribute(attributes, "yMin"),
                            attribute(attributes, "xMax"), attribute(attributes, "yMax")});
  }
  return pages;
}

std::vector<std::vector<PlacedText>> mupdfWords(const std::string& path) {
  testsupport::TempDir dir;
  const std::string out = dir.file("out.xml");
  testsupport::run({"mutool", "draw", "-F", "stext", "-o", out, path});
  const auto bytes = testsupport::readBytes(out);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  std::vector<std::vector<PlacedText>> pages;
  // Words are runs of characters of one line between spaces; each character's quad widens its word.
  static const QRegularExpression tags("<page [^>]*>|<line [^>]*>|<char quad=\"([^\"]*)\"[^>]* c=\"([^\"]*)\"/>");
  // False means that the next character starts a new word; pages, lines and spaces reset it.
  bool wordOpen = false;
  for (auto it = tags.globalMatch(text); it.hasNext();) {
    const auto match = it.next();
    const QString whole = match.captured(0);
    if (whole.startsWith("<page")) {
      pages.emplace_back();
      wordOpen = false;
      continue;
    }
    if (pages.empty()) continue;
    const std::string c = unescapedXml(match.captured(2));
    // A line tag has no captured character, so it is told apart by its start. Either way the
    // running word ends, and the space itself is not stored.
    if (whole.startsWith("<line") || c == " ") {
      wordOpen = false;
      continue;
    }
    // A quad is four corners as x and y pairs, eight numbers in all.
    const QStringList quad = match.captured(1).split(u' ');
    if (quad.size() != 8) continue;
    // The smallest and largest coordinates give an upright box even for rotated text: "10 20 16 20
    // 10 32 16 32" becomes 10, 20, 16, 32.
    double x0 = quad[0].toDouble(), x1 = x0, y0 = quad[1].toDouble(), y1 = y0;
    for (int k = 0; k < 8; k += 2) {
      x0 = std::min(x0, quad[k].toDouble());
      x1 = std::max(x1, quad[k].toDouble());
      y0 = std::min(y0, quad[k + 1].toDouble());
      y1 = std::max(y1, quad[k + 1].toDouble());
    }
    // A new word starts with its first character's box; starting from zeros would stretch each
    // word to the page origin.
    if (!wordOpen) {
      pages.back().push_back({"", x0, y0, x1, y1});
      wordOpen = true;
    }
    PlacedText& word = pages.back().back();
    word.text += c;
    word.x0 = std::min(word.x0, x0);
    word.y0 = std::min(word.y0, y0);
    word.x1 = std::max(word.x1, x1);
    word.y1 = std::max(word.y1, y1);
  }
  return pages;
}

// The quiet switch keeps the startup banner out of standard output, where the extracted text goes.
std::string ghostscriptText(const std::string& path) {
  return testsupport::run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-o", "-", path}).out;
}

}  // namespace document::testing
