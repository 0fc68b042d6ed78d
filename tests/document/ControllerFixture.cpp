/*
 * Supplies the controller tests with small PDFs, a wait that keeps the event loop turning, and a
 * DocumentController whose saver returns bytes chosen by the test. A save goes from saveAndWait to
 * the controller, which uses the job made by testSaver, and ends in a callback that waitFor
 * watches for. Flags record which threads the steps ran on.
 */
#include "ControllerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <optional>
#include <stdexcept>

#include "DocumentFixtures.h"
#include "support/Unprivileged.h"
#include "platform/core/MainThread.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace documenttest {

// The mark is drawn as page text, so versions differ in bytes, yet marks with equally many digits
// give equal sizes.
core::Bytes markedPdf(int mark, const std::string& payload) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Version " + std::to_string(mark) + ") Tj ET";
  const std::string pdf = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /Payload 6 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(payload.size()) + " >>\nstream\n" + payload + "\nendstream",
  });
  return core::bytesOf(pdf);
}

bool waitFor(const std::function<bool()>& done, double seconds) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one already met succeeds even with zero seconds.
  // Sleeping without processing events would hold up callbacks queued for this thread.
  while (!done()) {
    if (timer.elapsed() > seconds * 1000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void ControllerFixture::SetUp() {
  ensureApplication();
  temp_ = std::make_unique<TestFolder>();
  folder = temp_->path;
  controller = std::make_unique<document::DocumentController>(prompts, testSaver());
}

void ControllerFixture::TearDown() {
  // The controller goes first, while the folder object still exists.
  controller.reset();
  temp_.reset();
}

document::DocumentSaver ControllerFixture::testSaver() {
  return [this](document::PDFFileDocument&) -> document::SaveJob {
    if (!core::isMainThread()) completionOnMainThread = false;
    // The bytes are copied when the job is made, so later changes to savedBytes affect only later
    // saves. The failure flag is read when the job runs.
    return [bytes = savedBytes, fail = failWrites, offMain = jobRanOffMainThread]() -> core::Bytes {
      *offMain = !core::isMainThread();
      if (*fail) throw std::runtime_error("writer failed half-way");
      return bytes;
    };
  };
}

bool ControllerFixture::saveAndWait(document::PDFFileDocument* document, bool saveAs) {
  // Empty means not called back yet, which false could not tell from a refused save.
  std::optional<bool> result;
  auto done = [&](bool saved) {
    if (!core::isMainThread()) completionOnMainThread = false;
    result = saved;
  };
  if (saveAs) {
    controller->saveAs(document, done);
  } else {
    controller->save(document, done);
  }
  EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
  return result.value_or(false);
}

}  // namespace documenttest
