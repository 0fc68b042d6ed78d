/*
 * Checks that each document has a draw lock of its own and that its reads wait for it. Two readers
 * opened from the same one-page source must get different locks. The test then holds the first
 * reader's lock while a second thread asks that reader for its page count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "raster/DocumentDrawLock.h"
#include "support/PdfFromObjects.h"

namespace {

std::shared_ptr<pdf::Reader> onePageReader() {
  const std::string pdf = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
  });
  return pdf::Reader::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()));
}

TEST(DocumentDrawLockTest, OneLockPerDocumentThatItsReadsTake) {
  const auto first = onePageReader(), second = onePageReader();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(&raster::documentDrawLock(*first), &raster::documentDrawLock(*first));
  EXPECT_NE(&raster::documentDrawLock(*first), &raster::documentDrawLock(*second));

  // While one thread holds the lock, another thread's read of that document waits; the other document's does not.
  std::atomic<bool> readDone{false};
  // Declared outside the block so that the join comes after the lock is released; joined inside
  // it, the test would wait for a thread that is itself waiting for the lock.
  std::thread reader;
  {
    std::lock_guard hold(raster::documentDrawLock(*first));
    EXPECT_EQ(second->pageCount(), 1);
    reader = std::thread([&] {
      EXPECT_EQ(first->pageCount(), 1);
      readDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(readDone.load());
  }
  reader.join();
  EXPECT_TRUE(readDone.load());
}

}  // namespace
