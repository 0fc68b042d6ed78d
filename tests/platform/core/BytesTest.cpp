/*
 * Checks that byte buffers survive conversion to text, QByteArray and hex, and that reading a file
 * replaces the buffer on success and leaves it alone on failure.
 */
#include "platform/core/Bytes.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

TEST(Bytes, ConversionsKeepEveryByte) {
  // The explicit length keeps the text going past the NUL, where a plain literal would stop after
  // "a".
  const std::string text("a\0b\xff\x80z", 6);
  const core::Bytes bytes = core::bytesOf(text);
  ASSERT_EQ(bytes.size(), 6u);
  EXPECT_EQ(bytes[3], 0xff);
  EXPECT_EQ(core::textView(bytes), text);
  const QByteArray qt = core::toQByteArray(bytes);
  EXPECT_EQ(qt.size(), 6);
  EXPECT_EQ(core::fromQByteArray(qt), bytes);
  EXPECT_EQ(core::hexLower(bytes), "610062ff807a");
  EXPECT_EQ(core::hexLower({}), "");
}

TEST(Bytes, ReadFileReadsWholeFilesAndReportsMissingOnes) {
  testsupport::TempDir dir;
  core::Bytes large(200'000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31);
  testsupport::writeBytes(dir.file("large.bin"), large);
  testsupport::writeBytes(dir.file("empty.bin"), {});

  // Old contents show that a read replaces the buffer and does not append to it.
  core::Bytes out{1, 2, 3};
  ASSERT_TRUE(core::readFile(dir.file("large.bin"), out));
  EXPECT_EQ(out, large);
  ASSERT_TRUE(core::readFile(dir.file("empty.bin"), out));
  EXPECT_TRUE(out.empty());

  // Refilled because the empty file has just cleared it, which would hide a change made by a
  // failed read.
  out = {1, 2, 3};
  EXPECT_FALSE(core::readFile(dir.file("missing.bin"), out));
  EXPECT_FALSE(core::readFile(dir.path(), out));  // a folder
  EXPECT_EQ(out, (core::Bytes{1, 2, 3}));
}

}  // namespace
