#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"

namespace {

// Two pages; the first is turned a quarter and has its contents split over two streams.
core::Bytes readerPdf() {
  const std::string a = "0 0 1 rg 10 20 30", b = "40 re f";
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [5 5 195 95] /Rotate 90 "
      "/Contents [5 0 R 6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Length " + std::to_string(a.size()) + " >>\nstream\n" + a + "\nendstream",
      "<< /Length " + std::to_string(b.size()) + " >>\nstream\n" + b + "\nendstream",
  });
}

// Where a recorded list draws, found by running it through a bounding-box device.
fz_rect drawnBounds(fz_display_list* recorded) {
  return mupdf::guarded([&](fz_context* ctx) {
    fz_rect box = fz_empty_rect;
    fz_device* device = fz_new_bbox_device(ctx, &box);
    fz_try(ctx) {
      fz_run_display_list(ctx, recorded, device, fz_identity, fz_infinite_rect, nullptr);
      fz_close_device(ctx, device);
    }
    fz_always(ctx) fz_drop_device(ctx, device);
    fz_catch(ctx) fz_rethrow(ctx);
    return box;
  });
}

TEST(ReaderTest, ReadsPagesOfItsOwnCopy) {
  core::Bytes bytes = readerPdf();
  auto reader = pdf::Reader::open(bytes);
  ASSERT_TRUE(reader);
  bytes.assign(bytes.size(), 0);  // the reader holds its own copy
  EXPECT_FALSE(reader->isEncrypted());
  EXPECT_FALSE(reader->isLocked());
  EXPECT_EQ(reader->pageCount(), 2);
  const gfx::Rect crop = *reader->pageBox(0, pdf::Box::crop);
  EXPECT_EQ(crop.minX(), 5);
  EXPECT_EQ(crop.maxY(), 95);
  EXPECT_EQ(reader->pageRotation(0), 90);
  EXPECT_EQ(reader->pageRotation(1), 0);
  EXPECT_FALSE(reader->pageBox(2, pdf::Box::media).has_value());
  EXPECT_FALSE(reader->pageContents(-1).has_value());

  const core::Bytes contents = *reader->pageContents(0);
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "0 0 1 rg 10 20 30\n40 re f");
  EXPECT_TRUE(reader->pageContents(1)->empty());

  const std::string type = reader->withDocument([](fz_context* ctx, pdf_document* doc) {
    return pdf_to_name(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 1), PDF_NAME(Type)));
  });
  EXPECT_EQ(type, "Page");
}

// A reader opened on shared bytes reads them where they are and keeps them alive after its opener lets go.
TEST(ReaderTest, ReadsSharedBytesInPlaceAndKeepsThem) {
  auto bytes = std::make_shared<const core::Bytes>(readerPdf());
  const std::weak_ptr<const core::Bytes> watch = bytes;
  const std::uint8_t* const first = bytes->data();
  auto reader = pdf::Reader::openShared(std::move(bytes));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->bytes().data(), first);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(reader->pageCount(), 2);
  const core::Bytes contents = *reader->pageContents(0);
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "0 0 1 rg 10 20 30\n40 re f");
  reader.reset();
  EXPECT_TRUE(watch.expired());

  EXPECT_FALSE(pdf::Reader::openShared(nullptr));
  const auto notPdf = std::make_shared<const core::Bytes>(core::bytesOf("no pdf here"));
  EXPECT_FALSE(pdf::Reader::openShared(notPdf));
  EXPECT_EQ(notPdf.use_count(), 1);  // a reader that did not open keeps nothing
}

// The recorded contents are in user space whatever the page's rotation and crop box, and not clipped.
TEST(ReaderTest, RecordedContentsAreInUserSpace) {
  auto reader = pdf::Reader::open(readerPdf());
  auto list = reader->recordContents(0);
  ASSERT_TRUE(list);
  const fz_rect drawn = drawnBounds(list.get());
  EXPECT_NEAR(drawn.x0, 10, 0.01);
  EXPECT_NEAR(drawn.y0, 20, 0.01);
  EXPECT_NEAR(drawn.x1, 40, 0.01);
  EXPECT_NEAR(drawn.y1, 60, 0.01);
  EXPECT_FALSE(reader->recordContents(7));
}

TEST(ReaderTest, LockedUnlessTheEmptyPasswordOpensIt) {
  auto source = pdftest::documentWithPageSizes({{100, 100}});
  struct Case {
    std::string user;
    bool locked;
  };
  for (const Case& c : {Case{"", false}, Case{"secret", true}}) {
    SCOPED_TRACE(c.user);
    auto reader = pdf::Reader::open(source->write({c.user, "owner"}));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->isEncrypted());
    EXPECT_EQ(reader->isLocked(), c.locked);
    EXPECT_EQ(reader->unlockWithEmptyPassword(), !c.locked);
    EXPECT_EQ(reader->pageCount(), c.locked ? 0 : 1);
  }
  EXPECT_FALSE(pdf::Reader::open(core::bytesOf("no pdf here")));
}

// A reader on other threads reads and records pages while the main thread edits the live document; the
// recorded lists are run by several threads at once. Built with -fsanitize=thread this must stay quiet.
TEST(ReaderThreadTest, ReadsOnOtherThreadsWhileTheLiveDocumentChanges) {
  auto live = pdftest::documentWithPageSizes({{100, 100}, {200, 200}, {300, 300}, {400, 400}});
  auto reader = pdf::Reader::open(readerPdf());
  ASSERT_TRUE(reader);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  auto readLoop = [&] {
    while (!stop.load()) {
      for (int i = 0; i < reader->pageCount(); ++i) {
        EXPECT_TRUE(reader->pageBox(i, pdf::Box::crop).has_value());
        EXPECT_TRUE(reader->pageContents(i).has_value());
        auto list = reader->recordContents(i);
        EXPECT_TRUE(list);
        fz_display_list* recorded = list.get();
        // Run the immutable list on two threads at once, without the reader's lock.
        auto runList = [recorded] { drawnBounds(recorded); };
        std::thread other(runList);
        runList();
        other.join();
        ++reads;
      }
    }
  };
  std::thread first(readLoop), second(readLoop);
  for (int round = 0; round < 30; ++round) {
    live->movePage(0, 3);
    live->page(1)->setRotation(90 * round);
    live->insertBlankPage(2);
    live->removePage(2);
    live->setAttributes({{"Title", std::to_string(round)}});
    if (round % 10 == 0) live->writeIncremental();
  }
  while (reads.load() < 20) std::this_thread::yield();
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(live->pageCount(), 4);
}

}  // namespace
