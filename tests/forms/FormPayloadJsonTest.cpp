/*
 * Checks the JSON form of a form payload: what the decoder accepts and refuses, and that encoding
 * then decoding gives back an equal payload. Most inputs are built from one valid draw and one
 * valid payload frame, with a single piece replaced, so a refusal points at that piece. The
 * encoder is checked for leaving out unset fields, adding no padding and refusing numbers that
 * JSON cannot express.
 */
#include "forms/FormPayloadJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace forms::PDFWriting::FendryPackage {
namespace {

std::optional<FormPayload> decode(const std::string& json) { return decodeFormPayload(core::bytesOf(json)); }

// drawWith edits this text by searching for exact pieces of it, so changing its spacing, key order
// or values breaks the rows that name those pieces.
const std::string kDraw =
    R"({"pageIndex":1,"text":"Bob","x":10,"y":20.5,"w":100,"h":18,"fontSize":12,"centered":false,"leadingInset":2})";

// The argument is the raw JSON for the "draws" key, brackets included, so a test can pass an empty
// or malformed list.
std::string payloadWith(const std::string& draws) {
  return R"({"values":{"Student 1":"Bob"},"fontName":"Helvetica","fontSize":0,"red":0.1,"green":0.2,"blue":0.3,)"
         R"("draws":)" + draws + "}";
}

TEST(FormPayloadJson, ReadsEveryKey) {
  const auto payload = decode(
      R"({"values":{"Student 1":"Bob","S1L1":"B"},"fontName":"Times-Roman","fontSize":11.5,"red":1,"green":0.5,)"
      R"("blue":0,"usesDocumentFonts":false,"draws":[{"pageIndex":2,"text":"Bob","x":1,"y":2,"w":3,"h":4,)"
      R"("fontSize":12,"centered":true,"leadingInset":2,"fontName":"Courier","alignment":2,"rotation":90,"comb":true,)"
      R"("maxLength":5,"backgroundRed":0.9,"backgroundGreen":0.8,"backgroundBlue":0.7,"borderRed":0,"borderGreen":0,)"
      R"("borderBlue":1,"baselineFraction":0.25}]})");
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->values, (FieldValues{{"Student 1", "Bob"}, {"S1L1", "B"}}));
  EXPECT_EQ(payload->fontName, "Times-Roman");
  EXPECT_EQ(payload->fontSize, 11.5);
  EXPECT_EQ(payload->red, 1);
  EXPECT_EQ(payload->green, 0.5);
  EXPECT_EQ(payload->blue, 0);
  EXPECT_EQ(payload->usesDocumentFonts, false);
  // Filled by position, so the values must follow the declaration order of Draw's members; a
  // member added in the middle shifts all that come after it.
  FormPayload::Draw draw{2, "Bob", 1, 2, 3, 4, 12, true, 2, "Courier", 2, 90, true, 5, 0.9, 0.8, 0.7, 0, 0, 1, 0.25};
  EXPECT_EQ(payload->draws, std::vector<FormPayload::Draw>{draw});
}

TEST(FormPayloadJson, OptionalKeysMayBeAbsentOrNull) {
  const auto bare = decode(R"({"values":{},"fontName":"","fontSize":0,"red":0,"green":0,"blue":0})");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->usesDocumentFonts);
  EXPECT_FALSE(bare->draws);

  const auto nulls = decode(payloadWith(
      R"([{"pageIndex":0,"text":"","x":0,"y":0,"w":0,"h":0,"fontSize":0,"centered":false,"leadingInset":0,)"
      R"("fontName":null,"alignment":null,"rotation":null,"comb":null,"maxLength":null,"backgroundRed":null,)"
      R"("borderBlue":null,"baselineFraction":null}])"));
  ASSERT_TRUE(nulls);
  ASSERT_EQ(nulls->draws->size(), 1u);
  // Null optionals read as unset and the required keys hold zeros or empty text, so the result
  // equals a default Draw.
  EXPECT_EQ(nulls->draws->front(), FormPayload::Draw{});

  const auto empty = decode(payloadWith("[]"));
  // An empty list stays distinct from a missing one: draws is set here but unset in the bare
  // payload above.
  ASSERT_TRUE(empty && empty->draws);
  EXPECT_TRUE(empty->draws->empty());
}

TEST(FormPayloadJson, IgnoresKeyOrderAndUnknownKeys) {
  const auto ordered = decode(payloadWith("[" + kDraw + "]"));
  // The same payload with its keys reversed, plus "future" inside the draw and "version" outside.
  // Unknown keys are skipped at both levels, whatever type they hold.
  const auto shuffled = decode(
      R"({"draws":[{"leadingInset":2,"centered":false,"fontSize":12,"h":18,"w":100,"y":20.5,"x":10,"text":"Bob",)"
      R"("pageIndex":1,"future":[1,2]}],"blue":0.3,"green":0.2,"red":0.1,"fontSize":0,"fontName":"Helvetica",)"
      R"("values":{"Student 1":"Bob"},"version":7})");
  ASSERT_TRUE(ordered);
  ASSERT_TRUE(shuffled);
  EXPECT_EQ(*ordered, *shuffled);
}

// Each text is a valid payload with one thing broken; one bad draw rejects the whole payload.
struct Rejected {
  const char* what;
  std::string json;
};

void PrintTo(const Rejected& row, std::ostream* os) { *os << row.what; }

class RejectedPayload : public ::testing::TestWithParam<Rejected> {};

// The JSON text goes into the failure message because the row label alone does not show what was
// decoded.
TEST_P(RejectedPayload, GivesNothing) { EXPECT_FALSE(decode(GetParam().json)) << GetParam().json; }

// Puts an intact draw before the altered one, so a decoder that kept the good draws and dropped
// the bad one would be caught. The text to replace must occur in kDraw: otherwise find gives npos
// and replace throws std::out_of_range.
std::string drawWith(const std::string& from, const std::string& to) {
  std::string draw = kDraw;
  draw.replace(draw.find(from), from.size(), to);
  return payloadWith("[" + kDraw + "," + draw + "]");
}

// Holds the required keys other than "values", starts with a comma and leaves the object open, so
// rows can append more keys before the closing brace.
const std::string kTail = R"(,"fontName":"","fontSize":0,"red":0,"green":0,"blue":0)";

// Types are strict both ways: "12" is no number, 1 is no boolean, and 0 does not stand for false.
// Null is refused for a required key although optional keys accept it. Integers must be whole and
// fit 64 bits: 1e30 is whole but far above the signed limit of about 9.2e18.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedPayload,
    ::testing::Values(
        Rejected{"no values", R"({"fontName":"Helvetica","fontSize":0,"red":0,"green":0,"blue":0})"},
        Rejected{"no fontName", R"({"values":{},"fontSize":0,"red":0,"green":0,"blue":0})"},
        Rejected{"no fontSize", R"({"values":{},"fontName":"Helvetica","red":0,"green":0,"blue":0})"},
        Rejected{"no red", R"({"values":{},"fontName":"Helvetica","fontSize":0,"green":0,"blue":0})"},
        Rejected{"no green", R"({"values":{},"fontName":"Helvetica","fontSize":0,"red":0,"blue":0})"},
        Rejected{"no blue", R"({"values":{},"fontName":"Helvetica","fontSize":0,"red":0,"green":0})"},
        Rejected{"a value that is no text", R"({"values":{"a":1})" + kTail + "}"},
        Rejected{"values as an array", R"({"values":[])" + kTail + "}"},
        Rejected{"a required key null", R"({"values":{},"fontName":null,"fontSize":0,"red":0,"green":0,"blue":0})"},
        Rejected{"a string for a number", R"({"values":{},"fontName":"","fontSize":"12","red":0,"green":0,"blue":0})"},
        Rejected{"a number for a string", R"({"values":{},"fontName":3,"fontSize":0,"red":0,"green":0,"blue":0})"},
        Rejected{"a number for a boolean", R"({"values":{})" + kTail + R"(,"usesDocumentFonts":1})"},
        Rejected{"draws as an object", R"({"values":{})" + kTail + R"(,"draws":{}})"},
        Rejected{"a draw that is no object", R"({"values":{})" + kTail + R"(,"draws":[5]})"},
        Rejected{"a fraction for an integer", drawWith(R"("pageIndex":1)", R"("pageIndex":1.5)")},
        Rejected{"a string for an integer", drawWith(R"("pageIndex":1)", R"("pageIndex":"1")")},
        Rejected{"a draw without pageIndex", drawWith(R"("pageIndex":1,)", "")},
        Rejected{"a number for the text", drawWith(R"("text":"Bob")", R"("text":7)")},
        Rejected{"a string for x", drawWith(R"("x":10)", R"("x":"10")")},
        Rejected{"a number for centered", drawWith(R"("centered":false)", R"("centered":0)")},
        Rejected{"a draw without leadingInset", drawWith(R"(,"leadingInset":2)", "")},
        Rejected{"a fractional alignment", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"alignment":1.5)")},
        Rejected{"a string rotation", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"rotation":"90")")},
        Rejected{"a string comb", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"comb":"true")")},
        Rejected{"a fractional maxLength", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"maxLength":2.5)")},
        Rejected{"a maxLength beyond 64 bits", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"maxLength":1e30)")},
        Rejected{"a string colour", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"backgroundRed":"red")")},
        Rejected{"a boolean font name", drawWith(R"("leadingInset":2)", R"("leadingInset":2,"fontName":false)")},
        Rejected{"an array", "[]"}, Rejected{"nothing", ""}, Rejected{"broken JSON", "{"},
        Rejected{"no JSON", "not json"}, Rejected{"a bare string", R"("values")"}));

// What counts is the value and not the spelling: 3.0 reads as 3 and 1e2 as 100, while 1.5 is
// refused above. Negative numbers pass, as no range is imposed on maxLength here.
TEST(FormPayloadJson, WholeNumbersReadAsIntegers) {
  const auto payload = decode(payloadWith(R"([{"pageIndex":3.0,"text":"","x":0,"y":0,"w":0,"h":0,"fontSize":0,)"
                                          R"("centered":false,"leadingInset":0,"maxLength":-2,"rotation":1e2}])"));
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->draws->front().pageIndex, 3);
  EXPECT_EQ(payload->draws->front().maxLength, -2);
  EXPECT_EQ(payload->draws->front().rotation, 100);
}

// Values are picked to strain the round trip. The text has a non-ASCII letter, a slash and quotes
// that need escaping; 1/3 has no finite decimal form, so too few digits would change it; and 2^60
// does not fit a 32-bit integer.
FormPayload samplePayload() {
  FormPayload payload;
  payload.values = {{"Student 1", QString::fromUtf8("Zo\xC3\xAB / \"Q\"")}, {"S1L1", "Z"}};
  payload.fontName = "Courier";
  payload.fontSize = 10.25;
  payload.red = 0.1;
  payload.green = 1.0 / 3;
  payload.blue = 1;
  payload.usesDocumentFonts = true;
  FormPayload::Draw plain;
  plain.pageIndex = 4;
  plain.text = "Zo";
  plain.x = 72.5;
  plain.y = -3;
  plain.w = 200;
  plain.h = 0.1;
  plain.fontSize = 9;
  plain.leadingInset = 36;
  // The first draw leaves its optionals unset and this copy sets all of them, so both forms pass
  // through the encoder in one payload.
  FormPayload::Draw dressed = plain;
  dressed.centered = true;
  dressed.fontName = "Times-Roman";
  dressed.alignment = 1;
  dressed.rotation = 270;
  dressed.comb = true;
  dressed.maxLength = std::int64_t(1) << 60;
  dressed.backgroundRed = 0.5, dressed.backgroundGreen = 0.25, dressed.backgroundBlue = 0.125;
  dressed.borderRed = 1, dressed.borderGreen = 0, dressed.borderBlue = 0;
  dressed.baselineFraction = 0.3;
  payload.draws = std::vector<FormPayload::Draw>{plain, dressed};
  return payload;
}

TEST(FormPayloadJson, RoundTripsExactly) {
  const FormPayload payload = samplePayload();
  const auto json = encodeFormPayload(payload);
  ASSERT_TRUE(json);
  // Compares doubles for equality without a tolerance, so the encoder has to write enough digits
  // to restore each one exactly.
  EXPECT_EQ(decodeFormPayload(*json), payload);

  // Optionals that were unset must come back unset: a decoder filling in false or an empty list
  // would fail here.
  FormPayload bare;
  bare.fontName = "Helvetica";
  const auto bareJson = encodeFormPayload(bare);
  ASSERT_TRUE(bareJson);
  EXPECT_EQ(decodeFormPayload(*bareJson), bare);
}

TEST(FormPayloadJson, LeavesAbsentOptionalsOutAndIsCompact) {
  FormPayload payload = samplePayload();
  payload.usesDocumentFonts.reset();
  // Keeps only the plain draw, so no optional key has a reason to appear in the text.
  payload.draws->resize(1);
  const auto json = encodeFormPayload(payload);
  ASSERT_TRUE(json);
  const std::string text(core::textView(*json));
  // The payload's own "fontName" key is required and present, so the search goes for the key
  // followed by a T, which would match only the Times-Roman of the dropped draw.
  for (const char* absent : {"null", "usesDocumentFonts", "rotation", "comb", "maxLength", "alignment", "fontName\":\"T",
                             "background", "border", "baselineFraction"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  }
  // These patterns catch line breaks and spaces after a colon, a comma or an opening brace,
  // without matching the spaces inside the sample's text.
  for (const char* padding : {"\n", "\": ", ", \"", "{ "}) {
    EXPECT_EQ(text.find(padding), std::string::npos) << "padding in " << text;
  }
}

// JSON has no notation for infinity or NaN, so a single such number makes the whole encoding fail
// instead of being written as null or zero. The three places tried are a payload colour, an
// optional of the second draw and a required coordinate of the first.
TEST(FormPayloadJson, RefusesNumbersJsonCannotHold) {
  for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    FormPayload payload = samplePayload();
    payload.red = bad;
    EXPECT_FALSE(encodeFormPayload(payload));
    // Starting from a fresh sample each time leaves just one bad number, so each refusal is due to
    // the field under test.
    payload = samplePayload();
    (*payload.draws)[1].baselineFraction = bad;
    EXPECT_FALSE(encodeFormPayload(payload));
    payload = samplePayload();
    (*payload.draws)[0].x = -bad;
    EXPECT_FALSE(encodeFormPayload(payload));
  }
}

}  // namespace
}  // namespace forms::PDFWriting::FendryPackage
