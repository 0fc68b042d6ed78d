// Saving an open document after one edit, against copying the file in the same run (goal: at most 1.5 times
// the copy), and the part of the save that blocks the main thread: the snapshot (goal: under 50 ms for the
// 50 MB form). The rest, which a save runs on a worker thread, is timed here on the same thread.
// Two comparisons per edit:
// - in memory: the saved bytes made (the original shared as it is held, the update after it), against a copy
//   of the file's bytes already in memory (save_over_copy);
// - on disk, what the user waits for: the saved bytes made and written the way a save writes them (to a
//   temporary file, synced, renamed over the target), against copying the file: its bytes read from disk and
//   written the same way (disk_save_over_copy).
#include <benchmark/benchmark.h>

#include "../ReusedHeapMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <utility>

#include "GeneratedForm.h"
#include "document/AtomicFile.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"

namespace {

using document::PDFFileDocument;

void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "document_save_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum Edit { oneFieldOfTheFiftyMegabyteForm, newTextBoxOfTheLongFile, rotatedPageOfTheLongFile, oneFieldOfTheLongForm };

// 2,000 pages, each with a text field of its own in the form, as a class worksheet run off for a school.
const core::Bytes& longForm() {
  static const core::Bytes bytes = benchdocument::generatedForm(2000, 250, 2000);
  return bytes;
}

std::unique_ptr<PDFFileDocument> editedDocument(Edit edit) {
  if (edit == oneFieldOfTheFiftyMegabyteForm) {
    auto document = PDFFileDocument::initWithData(benchdocument::fiftyMegabyteForm(1000));
    document->mergeFieldValues({{"f999", QString::fromUtf16(u"Zoë 42")}});
    return document;
  }
  if (edit == oneFieldOfTheLongForm) {
    auto document = PDFFileDocument::initWithData(longForm());
    document->mergeFieldValues({{"f1999", QString::fromUtf16(u"Zażółć Łukasz")}});
    return document;
  }
  // The generated long file has no form: its one edit is a new text box (the form writer's update) or a turned page
  // (an update of the live document).
  auto document = PDFFileDocument::initWithData(testsupport::twoThousandPageFile());
  const auto page = document->pdf()->page(1999);
  if (edit == newTextBoxOfTheLongFile) {
    auto box = pdf::Annotation::create("FreeText", {72, 600, 200, 30});
    box->setContents("Last page");
    page->annotations().add(box);
    document->newTextBoxesDidChange(std::set<int>{1999});
  } else {
    page->setRotation(90);
    document->documentDidChange(std::set<int>{1999});
  }
  return document;
}

void BM_SaveAfterOneEditAgainstCopy(benchmark::State& state) {
  ensureApplication();
  const auto document = editedDocument(static_cast<Edit>(state.range(0)));
  const core::Bytes& file = document->templateData();
  const auto copyTime = [&] {
    return secondsOf([&] {
      core::Bytes copy = file;
      benchmark::DoNotOptimize(copy.data());
    });
  };
  // Snapshot and bytes: the snapshot's share is the main thread's.
  const auto saveTimes = [&] {
    PDFFileDocument::SaveSnapshot snapshot;
    const double snapshotTime = secondsOf([&] { snapshot = document->makeSaveSnapshot(); });
    // The worker's part, run here: a thread started per iteration would time its fresh heap arena too.
    const double serialiseTime = secondsOf([&] {
      document::SavedBytes saved = PDFFileDocument::serializedData(snapshot);
      benchmark::DoNotOptimize(saved.rest.data());
    });
    return std::pair{snapshotTime, snapshotTime + serialiseTime};
  };
  // On disk: the file is where the save reads nothing from; its copy reads it back first.
  QTemporaryDir folder;
  if (!folder.isValid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const QString original = folder.filePath("original.pdf"), copied = folder.filePath("copy.pdf"),
                saved = folder.filePath("saved.pdf");
  document::writeFileAtomically(original, file);
  const auto diskCopyTime = [&] {
    return secondsOf([&] {
      QFile source(original);
      if (!source.open(QIODevice::ReadOnly)) std::abort();
      const QByteArray bytes = source.readAll();
      document::writeFileAtomically(copied, core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                           static_cast<std::size_t>(bytes.size())));
    });
  };
  const auto diskSaveTime = [&](PDFFileDocument& edited) {
    return secondsOf([&] {
      const PDFFileDocument::SaveSnapshot snapshot = edited.makeSaveSnapshot();
      document::writeFileAtomically(saved, PDFFileDocument::serializedData(snapshot).parts());
    });
  };
  // The first save after opening learns the form's fields; the saves after it reuse that. A copy made
  // before either is timed lets both find the heap already grown to the file's size.
  copyTime();
  const double firstCopy = copyTime();
  const double firstSave = saveTimes().second;
  // The same first save written to disk, by a document opened afresh. The first sync after the disk has been
  // idle (as it is while a document opens) is slower than the next ones, whatever writes it: one untimed copy
  // takes that, so that the copy and the save timed next meet the disk alike.
  const auto fresh = editedDocument(static_cast<Edit>(state.range(0)));
  const double idleCopy = diskCopyTime();
  const double firstDiskCopy = diskCopyTime();
  const double firstDiskSave = diskSaveTime(*fresh);
  state.counters["idle_disk_copy_ms"] = idleCopy * 1e3;
  state.counters["first_disk_copy_ms"] = firstDiskCopy * 1e3;
  state.counters["first_disk_save_ms"] = firstDiskSave * 1e3;
  double copying = 0, snapshotting = 0, saving = 0, diskCopying = 0, diskSaving = 0;
  for (auto _ : state) {
    copying += copyTime();
    const auto [snapshotTime, saveTime] = saveTimes();
    snapshotting += snapshotTime;
    saving += saveTime;
    diskCopying += diskCopyTime();
    diskSaving += diskSaveTime(*document);
    state.SetIterationTime(saveTime);
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  // What the update adds to the file.
  state.counters["appended_kB"] =
      static_cast<double>(PDFFileDocument::serializedData(document->makeSaveSnapshot()).size() - file.size()) / 1e3;
  state.counters["copy_ms"] = benchmark::Counter(copying * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["main_thread_ms"] = benchmark::Counter(snapshotting * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_ms"] = benchmark::Counter(saving * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_over_copy"] = saving / copying;
  state.counters["first_save_ms"] = firstSave * 1e3;
  state.counters["first_save_over_copy"] = firstSave / firstCopy;
  state.counters["disk_copy_ms"] = benchmark::Counter(diskCopying * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["disk_save_ms"] = benchmark::Counter(diskSaving * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["disk_save_over_copy"] = diskSaving / diskCopying;
  state.counters["first_disk_save_over_copy"] = firstDiskSave / firstDiskCopy;
}

// The iterations are counted by the in-memory save alone while each also writes the file to disk twice: a
// short minimum keeps a run of all four edits to minutes rather than hours.
BENCHMARK(BM_SaveAfterOneEditAgainstCopy)
    ->ArgName("edit")
    ->Arg(oneFieldOfTheFiftyMegabyteForm)
    ->Arg(newTextBoxOfTheLongFile)
    ->Arg(rotatedPageOfTheLongFile)
    ->Arg(oneFieldOfTheLongForm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.25);

// A class worksheet of 100 names in four scripts, saved as filled (the form writer's update alone) and saved
// after a turned page (the live document's update, whose appearances the form writer reads back, then the
// form writer's): the second at most 1.5 times the first. Snapshot and bytes are timed together.
std::unique_ptr<PDFFileDocument> filledWorksheet(bool turnedPage) {
  static const core::Bytes worksheet = benchdocument::generatedForm(100, 2'000, 100);
  static const char16_t* const names[] = {u"Zoë Łódź", u"Καλημέρα Σωκράτη", u"Čeněk Šťastný", u"Ada Lovelace"};
  auto document = PDFFileDocument::initWithData(worksheet);
  forms::FieldValues values;
  for (int k = 0; k < 100; ++k)
    values[QStringLiteral("f%1").arg(k)] = QString::fromUtf16(names[k % 4]) + QStringLiteral(" %1").arg(k);
  document->mergeFieldValues(values);
  if (turnedPage) {
    document->pdf()->page(99)->setRotation(90);
    document->documentDidChange(std::set<int>{99});
  }
  return document;
}

void BM_WorksheetSaveAfterAPageEdit(benchmark::State& state) {
  ensureApplication();
  const auto filled = filledWorksheet(false);
  const auto turned = filledWorksheet(true);
  const auto saveTime = [](PDFFileDocument& document) {
    return secondsOf([&] {
      document::SavedBytes saved = PDFFileDocument::serializedData(document.makeSaveSnapshot());
      benchmark::DoNotOptimize(saved.rest.data());
    });
  };
  saveTime(*filled);
  saveTime(*turned);
  double plain = 0, edited = 0;
  for (auto _ : state) {
    plain += saveTime(*filled);
    const double time = saveTime(*turned);
    edited += time;
    state.SetIterationTime(time);
  }
  state.counters["filled_save_ms"] = benchmark::Counter(plain * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["after_page_edit_ms"] = benchmark::Counter(edited * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["page_edit_over_filled"] = edited / plain;
}

BENCHMARK(BM_WorksheetSaveAfterAPageEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnReusedHeap(argc, argv); }
