/*
 * Pins down how a form's values and text style are read back from a document's /Info entries. The
 * document tests store chosen entries in a blank document and read them through
 * payloadFromAttributes or loadStoredFormState; the style table feeds text straight to
 * formStyleFromText. Together they fix one order of sources for values: the JSON entry, then the
 * base64 entry, then the prefixed Subject, an unreadable source giving way to the next. The two
 * sample value sets differ, so a result shows where it came from.
 */
#include "forms/StoredFormState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>

#include "forms/FormPayloadJson.h"
#include "platform/core/Base64.h"
#include "platform/pdf/Document.h"

namespace forms {
namespace {

using PDFWriting::FendryPackage::FormPayload;
using PDFWriting::FendryPackage::payloadFromAttributes;

// A blank document whose /Info holds the entries given.
std::shared_ptr<pdf::Document> documentWith(const std::map<std::string, std::string>& attributes) {
  auto document = pdf::Document::createBlank();
  document->setAttributes(attributes);
  return document;
}

std::string base64Payload(const FieldValues& values) {
  FormPayload payload;
  payload.values = values;
  payload.fontName = "Helvetica";
  return core::base64Encode(*PDFWriting::FendryPackage::encodeFormPayload(payload));
}

const FieldValues kAttributeValues = {{"Student 1", "From attribute"}};
const FieldValues kSubjectValues = {{"Student 1", "From subject"}};

TEST(PayloadFromAttributes, ReadsTheAttributeBeforeTheSubject) {
  const auto document = documentWith({{"RAVAvidirFormB64", base64Payload(kAttributeValues)},
                                      {"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}});
  const auto payload = payloadFromAttributes(*document);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->values, kAttributeValues);
}

// Each row: the attributes, and which payload they yield (nothing, the attribute's or the subject's).
struct AttributeCase {
  const char* what;
  std::map<std::string, std::string> attributes;
  std::optional<FieldValues> values;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AttributeCase; without it the output would show the row's raw bytes.
void PrintTo(const AttributeCase& row, std::ostream* os) { *os << row.what; }


class PayloadAttributeCases : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(PayloadAttributeCases, YieldTheExpectedPayload) {
  const auto payload = payloadFromAttributes(*documentWith(GetParam().attributes));
  ASSERT_EQ(payload.has_value(), GetParam().values.has_value()) << GetParam().what;
  if (payload) {
    EXPECT_EQ(payload->values, *GetParam().values) << GetParam().what;
  }
}

// Breaks the text after two whole groups of four characters, so the line break is the only thing
// wrong with it. The text needs at least 8 characters, or insert throws.
std::string withLineBreak(std::string base64) { return base64.insert(8, "\n"); }

// A line break or trailing space spoils the base64, and the Subject prefix must match in case with
// the base64 directly after it. Decoding alone is not enough: {"values":{}} is valid JSON but no
// payload. A spoilt attribute still leaves the Subject to be tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadAttributeCases,
    ::testing::Values(
        AttributeCase{"no attributes", {}, std::nullopt},
        AttributeCase{"subject only", {{"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}}, kSubjectValues},
        AttributeCase{"attribute with a line break falls to the subject",
                      {{"RAVAvidirFormB64", withLineBreak(base64Payload(kAttributeValues))},
                       {"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}},
                      kSubjectValues},
        AttributeCase{"attribute with a line break alone",
                      {{"RAVAvidirFormB64", withLineBreak(base64Payload(kAttributeValues))}},
                      std::nullopt},
        AttributeCase{"attribute that is no payload falls to the subject",
                      {{"RAVAvidirFormB64", core::base64Encode(core::bytesOf(R"({"values":{}})"))},
                       {"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}},
                      kSubjectValues},
        AttributeCase{"attribute with a trailing space falls to the subject",
                      {{"RAVAvidirFormB64", base64Payload(kAttributeValues) + " "},
                       {"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}},
                      kSubjectValues},
        AttributeCase{"subject with a line break in the base64",
                      {{"Subject", "RAVAVIDIRFORM:" + withLineBreak(base64Payload(kSubjectValues))}},
                      std::nullopt},
        AttributeCase{"prefix and nothing after it", {{"Subject", "RAVAVIDIRFORM:"}}, std::nullopt},
        AttributeCase{"prefix in another case",
                      {{"Subject", "ravavidirform:" + base64Payload(kSubjectValues)}},
                      std::nullopt},
        AttributeCase{"subject with a space after the prefix",
                      {{"Subject", "RAVAVIDIRFORM: " + base64Payload(kSubjectValues)}},
                      std::nullopt},
        AttributeCase{"an ordinary subject", {{"Subject", "Class list"}}, std::nullopt},
        AttributeCase{"base64 of bad JSON", {{"RAVAvidirFormB64", core::base64Encode(core::bytesOf("{"))}}, std::nullopt}));

TEST(LoadStoredFormState, ReadsValuesFromTheJsonAttribute) {
  // The payload beside it is valid too, so the JSON wins by order. The font name inside the unused
  // payload must not turn into a style.
  const auto state = loadStoredFormState(*documentWith(
      {{"RAVAvidirFormJSON", R"({"Student 1":"Ann Lee","S1L1":"A"})"}, {"RAVAvidirFormB64", base64Payload(kAttributeValues)}}));
  EXPECT_EQ(state.values, (FieldValues{{"Student 1", "Ann Lee"}, {"S1L1", "A"}}));
  EXPECT_FALSE(state.style);
}

TEST(LoadStoredFormState, AnEmptyJsonObjectIsFinal) {
  // Falling back depends on whether the JSON can be read, not on whether it holds values, so an
  // emptied form does not get its old payload values back.
  const auto state = loadStoredFormState(
      *documentWith({{"RAVAvidirFormJSON", "{}"}, {"RAVAvidirFormB64", base64Payload(kAttributeValues)}}));
  EXPECT_TRUE(state.values.empty());
}

TEST(LoadStoredFormState, UnreadableJsonFallsBackToThePayload) {
  for (const char* json : {R"({"Student 1":7})", "[]", "{", "\"text\""}) {
    const auto withPayload =
        loadStoredFormState(*documentWith({{"RAVAvidirFormJSON", json}, {"RAVAvidirFormB64", base64Payload(kAttributeValues)}}));
    EXPECT_EQ(withPayload.values, kAttributeValues) << json;
    const auto alone = loadStoredFormState(*documentWith({{"RAVAvidirFormJSON", json}}));
    EXPECT_TRUE(alone.values.empty()) << json;
  }
  const auto subjectOnly =
      loadStoredFormState(*documentWith({{"Subject", "RAVAVIDIRFORM:" + base64Payload(kSubjectValues)}}));
  EXPECT_EQ(subjectOnly.values, kSubjectValues);
}

TEST(LoadStoredFormState, KeepsNonAsciiValues) {
  const auto state = loadStoredFormState(*documentWith({{"RAVAvidirFormJSON", "{\"Student 2\":\"Zo\xC3\xAB \xCF\x80\"}"}}));
  EXPECT_EQ(state.values, (FieldValues{{"Student 2", QString::fromUtf8("Zo\xC3\xAB \xCF\x80")}}));
}

TEST(LoadStoredFormState, ReadsTheStyleAttribute) {
  // Fields are split at tabs: font name, size, three numbers starting with red, then a flag that 0
  // turns off. The shorter text below is one field short of the five needed, so it gives no style
  // instead of one filled with defaults.
  const auto state = loadStoredFormState(*documentWith({{"RAVAvidirFormStyle", "Courier\t14\t1\t0.5\t0\t0"}}));
  ASSERT_TRUE(state.style);
  EXPECT_EQ(*state.style, (FormTextStyle{"Courier", 14, 1, 0.5, 0, false}));
  EXPECT_TRUE(state.values.empty());
  EXPECT_FALSE(loadStoredFormState(*documentWith({{"RAVAvidirFormStyle", "Courier\t14\t1\t0.5"}})).style);
}

struct StyleCase {
  const char* text;
  std::optional<FormTextStyle> style;
};
void PrintTo(const StyleCase& row, std::ostream* os) {
  std::string text = row.text;
  std::replace(text.begin(), text.end(), '\t', '|');
  *os << text;
}


class FormStyleText : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FormStyleText, ReadsAsTheTableSays) {
  EXPECT_EQ(formStyleFromText(QString::fromUtf8(GetParam().text)), GetParam().style) << GetParam().text;
}

// Five fields are needed; a sixth turns the flag off only if it is exactly 0, so 00 or an empty
// field leaves it on, and later fields are ignored. A number must be readable from end to end or
// it counts as 0, as with 1,5 or a 12 with a space beside it. Signs, exponents, hex and infinity
// are accepted: +1.5e1 is 15 and 0x1p3 is 1 times 2 cubed, so 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormStyleText,
    ::testing::Values(StyleCase{"Helvetica\t12\t0\t0\t0", FormTextStyle{"Helvetica", 12, 0, 0, 0, true}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\t0", FormTextStyle{"Helvetica", 12, 0, 0, 0, false}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\t1", FormTextStyle{"Helvetica", 12, 0, 0, 0, true}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\tno", FormTextStyle{"Helvetica", 12, 0, 0, 0, true}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\t", FormTextStyle{"Helvetica", 12, 0, 0, 0, true}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\t00", FormTextStyle{"Helvetica", 12, 0, 0, 0, true}},
                      StyleCase{"Helvetica\t12\t0\t0\t0\t0\textra\t1", FormTextStyle{"Helvetica", 12, 0, 0, 0, false}},
                      StyleCase{"Helvetica\t12\t0\t0", std::nullopt}, StyleCase{"", std::nullopt},
                      StyleCase{"Helvetica\tbig\t0.25\t0.5\t1", FormTextStyle{"Helvetica", 0, 0.25, 0.5, 1, true}},
                      StyleCase{"\t\t\t\t", FormTextStyle{"", 0, 0, 0, 0, true}},
                      StyleCase{"F\t+1.5e1\t-0\t.5\t5.", FormTextStyle{"F", 15, 0, 0.5, 5, true}},
                      StyleCase{"F\t0x1p3\t0X10\tINF\t-infinity", FormTextStyle{"F", 8, 16, HUGE_VAL, -HUGE_VAL, true}},
                      StyleCase{"F\t 12\t12 \t1,5\t1_0", FormTextStyle{"F", 0, 0, 0, 0, true}},
                      StyleCase{"F\t\xD9\xA1\t1e\te5\t--1", FormTextStyle{"F", 0, 0, 0, 0, true}},
                      StyleCase{"Zo\xC3\xAB Sans\t9\t0\t0\t0", FormTextStyle{"Zo\xC3\xAB Sans", 9, 0, 0, 0, true}}));

TEST(FormStyleText, NanReadsAsANumber) {
  // NaN differs from itself, so a table row compared with == could not pass. Unlike unreadable
  // text, nan does not become 0.
  const auto style = formStyleFromText("F\tnan\t0\t0\t0");
  ASSERT_TRUE(style);
  EXPECT_TRUE(std::isnan(style->fontSize));
}

TEST(FormStyleText, IgnoresTheUsersLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the query returned.
  const std::string restore = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE")) {
    GTEST_SKIP() << "no German locale installed";
  }
  // German uses the decimal comma, so locale-bound parsing would stop 1.5 at the point and accept
  // 1,5. The expected results are the reverse: 1.5, and 0 for the comma form.
  const auto style = formStyleFromText("F\t1.5\t1,5\t0\t0");
  // Restored before the assertions, since a failing ASSERT_TRUE leaves the test at once and later
  // tests in the process would run with the German locale.
  std::setlocale(LC_NUMERIC, restore.c_str());
  ASSERT_TRUE(style);
  EXPECT_EQ(style->fontSize, 1.5);
  EXPECT_EQ(style->red, 0);
}

}  // namespace
}  // namespace forms
