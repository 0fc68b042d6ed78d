/*
 * Checks how the content streams of a page become one text. The tests build a one-page document in
 * memory, open a reader on it and ask for the text by page index, or for one stream by object
 * number. Broken or absent contents are expected to give empty text and not an error.
 */
#include <gtest/gtest.h>

#include "platform/core/Zlib.h"
#include "platform/pdf/Reader.h"
#include "raster/ContentText.h"
#include "raster/PageFixture.h"
#include "raster/PageObjectReads.h"

namespace raster {
namespace {

using rastertest::streamObject;

std::string contentOf(const std::string& contentsEntry, const std::vector<std::string>& objects) {
  rastertest::OnePage page;
  page.pageEntries = contentsEntry;
  page.objects = objects;
  auto reader = rastertest::openOnePage(page);
  EXPECT_TRUE(reader);
  // The view belongs to a temporary, so its bytes are copied into a string before the temporary
  // goes away.
  return reader ? std::string(UnhintedCoverage::contentText(*reader, 0).view()) : std::string();
}

TEST(ContentText, JoinsTheStreamsOfAPage) {
  // The length is given as 8 bytes. E9 80 FF is not valid UTF-8, so a conversion to text on the
  // way would alter it.
  const std::string high("(\xE9\x80\xFF) Tj", 8);
  struct Case {
    const char* label;
    std::string contents;
    std::string expected;
  };
  const Case cases[] = {
      {"one stream, as it is", "/Contents 4 0 R", "BT (A) Tj ET"},
      {"bytes stay bytes", "/Contents 6 0 R", high},
      {"an array ends each stream with a line feed", "/Contents [4 0 R 5 0 R]", "BT (A) Tj ET\nET\n"},
      {"elements that are not streams add nothing", "/Contents [4 0 R 7 0 R 12 5 0 R]", "BT (A) Tj ET\nET\n"},
      {"an indirect array", "/Contents 8 0 R", "ET\nBT (A) Tj ET\n"},
      {"an empty array", "/Contents []", ""},
      {"an empty stream", "/Contents 9 0 R", ""},
      {"a dictionary", "/Contents 7 0 R", ""},
      {"no contents", "", ""},
  };
  // These objects are numbered from 4, so 4 and 5 are the short streams, 7 the dictionary, 8 the
  // indirect array and 9 the empty stream. The order matters, because the cases above refer to the
  // numbers.
  const std::vector<std::string> objects = {
      streamObject("BT (A) Tj ET"), streamObject("ET"), streamObject(high), "<< /Kids [] >>", "[5 0 R 4 0 R]",
      streamObject(""),
  };
  for (const Case& c : cases) EXPECT_EQ(contentOf(c.contents, objects), c.expected) << c.label;
}

TEST(ContentText, DecodesFilteredStreams) {
  const std::string text = "BT /F1 12 Tf (compressed) Tj ET";
  const core::Bytes packed = *core::deflate(core::bytesOf(text), 1 << 20);
  // Compressed data may contain zero bytes, so the string is built from a pointer and a size.
  const std::string data(reinterpret_cast<const char*>(packed.data()), packed.size());
  EXPECT_EQ(contentOf("/Contents 4 0 R", {streamObject(data, "/Filter /FlateDecode")}), text);
}

TEST(ContentText, BadPagesGiveEmptyText) {
  rastertest::OnePage page;
  page.pageEntries = "/Contents 4 0 R";
  page.objects = {streamObject("q Q")};
  auto reader = rastertest::openOnePage(page);
  ASSERT_TRUE(reader);
  EXPECT_EQ(UnhintedCoverage::contentText(*reader, 0).view(), "q Q");
  // Page indexes start at 0, so 1 is already past the end of this document.
  EXPECT_TRUE(UnhintedCoverage::contentText(*reader, 1).empty());
  EXPECT_TRUE(UnhintedCoverage::contentText(*reader, -1).empty());
  // Reading a single stream reports failure as an empty optional, unlike contentText, which gives
  // empty text.
  EXPECT_FALSE(contentStreamText(*reader, 1000));
  EXPECT_FALSE(contentStreamText(*reader, 1));  // the catalog is no stream
}

}  // namespace
}  // namespace raster
