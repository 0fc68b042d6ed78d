// Values written through the form index into the corpus forms and saved as an incremental update: the saved
// file shows them (pdftotext), holds them (qpdf --json), turns on exactly one radio widget, and keeps
// signature values.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "QpdfJson.h"
#include "forms/FieldValueWriting.h"
#include "forms/FormIndex.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

using formstest::QpdfJson;

// The test hands these out in turn through next++ % std::size(kValues), so a sixth text field
// starts again at the first. They mix accented Latin, Greek and plain ASCII, so that a font or
// encoding that copes with ASCII alone is caught.
const char* const kValues[] = {"Zo\u00eb \u0141\u00f3d\u017a", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd",
                               "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "\u00c6sir \u00d1and\u00fa",
                               "Ada Lovelace"};

// Applied both to the expected value and to pdftotext's output, so that line breaks and gaps
// between comb boxes don't count as differences.
QString withoutSpaces(QString s) {
  s.remove(QRegularExpression("\\s"));
  return s;
}

// Hidden on screen or in print is enough: such a field is still filled, but its text isn't
// expected in pdftotext's output.
bool hidden(const pdf::Widget& widget) { return !widget.shouldDisplay() || !widget.shouldPrint(); }

TEST(CorpusFill, SavedValuesShowInOtherReaders) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("pdftotext") || !testsupport::haveTool("qpdf")) GTEST_SKIP() << "pdftotext or qpdf missing";
  std::map<std::string, std::string> passwords;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv")) passwords[row.at("file")] = row.at("user_password");
  // A set, because a file listed on several rows must be filled once.
  std::set<std::string> files;
  for (const auto& row : testsupport::readTable("FIELDS.tsv")) files.insert(row.at("file"));
  testsupport::TempDir dir;
  int formsSaved = 0, valuesChecked = 0, radioGroups = 0, signatures = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(testsupport::readBytes(testsupport::corpusFile(file)));
    } catch (const std::exception&) {
      continue;
    }
    const std::string password = passwords.count(file) ? passwords[file] : "";
    // An encrypted file without a listed password is tried with an empty one, and left out if that
    // fails.
    if (document->isLocked() && !document->unlock(password)) continue;
    const FormIndex index = buildFormIndex(*document);
    FieldValues values;
    std::map<QString, QString> expectedText;  // visible text fields and the text they must show
    std::map<QString, std::string> signatureValues;
    int next = 0;
    for (const auto& item : index.items) {
      const auto& first = index.widgetsByName.at(item.name).front();
      if (item.readOnly) continue;
      switch (item.kind) {
        case FormFieldItem::Kind::text: {
          QString value = QString::fromUtf8(kValues[next++ % std::size(kValues)]);
          // The limit is applied before the expectation is stored: with a limit of 3, "Ada
          // Lovelace" is written and looked for as "Ada".
          if (const auto limit = first->maximumLength()) value = value.left(*limit);
          values[item.name] = value;
          if (!hidden(*first)) expectedText[item.name] = value;
          break;
        }
        case FormFieldItem::Kind::radio: {
          // Another state than the one chosen, so that every button's /AS is written.
          const auto other = std::find_if(item.choices.begin(), item.choices.end(),
                                          [&](const QString& state) { return state != item.value; });
          // When the group has no second state to choose, "1" is written instead.
          values[item.name] = other != item.choices.end() ? *other : QStringLiteral("1");
          break;
        }
        case FormFieldItem::Kind::signature:
          values[item.name] = "forged";
          // Taken before applyFieldValues runs, as the reference for the later check that the
          // "forged" value was not accepted.
          signatureValues[item.name] = first->stringValue().value_or("");
          break;
        default:
          break;
      }
    }
    applyFieldValues(values, index.widgetsByName);
    const std::string saved = dir.file(file);
    core::Bytes update;
    try {
      update = document->writeIncremental();
    } catch (const std::exception&) {
      continue;  // a repaired file takes no incremental update
    }
    testsupport::writeBytes(saved, update);
    ++formsSaved;
    // The same edits always give the same bytes (AES encryption draws its vectors at random).
    if (!document->isEncrypted()) {
      EXPECT_TRUE(document->writeIncremental() == update) << file << ": a second save differs";
    }

    // Reading order and layout: comb letters spread over their boxes read in order only in the layout mode.
    auto extract = [&](bool layout) {
      std::vector<std::string> toText = {"pdftotext", "-enc", "UTF-8"};
      if (layout) toText.push_back("-layout");
      if (!password.empty()) toText.push_back("-upw"), toText.push_back(password);
      toText.push_back(saved);
      toText.push_back("-");
      return withoutSpaces(QString::fromStdString(testsupport::run(toText).out));
    };
    // The line break keeps a value from matching across the seam of the two extractions, since the
    // values searched for hold no whitespace.
    const QString shown = extract(false) + "\n" + extract(true);
    for (const auto& [name, value] : expectedText) {
      EXPECT_TRUE(shown.contains(withoutSpaces(value))) << file << " " << name.toStdString() << ": " << value.toStdString();
      ++valuesChecked;
    }

    const auto json = QpdfJson::read(saved, password);
    ASSERT_TRUE(json);
    std::map<QString, int> radioOn;
    std::map<QString, QString> radioStates;
    for (const auto& entry : json->fields()) {
      const QJsonObject field = entry.toObject();
      // The reference "12 0 R" is cut at its first space, giving object number 12.
      const int object = field.value("annotation").toObject().value("object").toString().section(' ', 0, 0).toInt();
      QString name;
      // qpdf's fields are tied to the index by widget object number, which an incremental update
      // leaves unchanged. A field with no indexed widget keeps an empty name and is skipped.
      for (const auto& [indexed, widgets] : index.widgetsByName)
        for (const auto& w : widgets)
          if (w->objectNumber() == object) name = indexed;
      if (name.isEmpty()) continue;
      if (values.count(name) && field.value("fieldtype").toString() == "/Tx") {
        EXPECT_EQ(QpdfJson::text(field.value("value")).value_or("").toStdString(), values[name].toStdString()) << name.toStdString();
      }
      if (field.value("isradiobutton").toBool() && values.count(name)) {
        const QString state = field.value("annotation").toObject().value("appearancestate").toString();
        // Adds 1 for a widget that is on and 0 otherwise. The entry is created even when the
        // widget is off, so a group with nothing turned on shows up below as 0 and fails.
        radioOn[name] += !state.isEmpty() && state != "/Off";
        radioStates[name] += field.value("annotation").toObject().value("object").toString() + "=" + state + " ";
      }
      if (signatureValues.count(name)) {
        EXPECT_EQ(index.widgetsByName.at(name).front()->stringValue().value_or(""), signatureValues[name]);
        ++signatures;
      }
    }
    for (const auto& [name, on] : radioOn) {
      EXPECT_EQ(on, 1) << name.toStdString() << " " << radioStates[name].toStdString();
      ++radioGroups;
    }
  }
  // The loop skips files it cannot open, unlock or save, so these minimums keep the test from
  // passing after checking next to nothing.
  EXPECT_GT(formsSaved, 20);
  EXPECT_GT(valuesChecked, 50);
  std::cout << "[ corpus ] " << formsSaved << " forms filled and saved, " << valuesChecked << " values found by pdftotext, "
            << radioGroups << " radio groups with one widget on, " << signatures << " signatures kept\n";
}

}  // namespace
}  // namespace forms
