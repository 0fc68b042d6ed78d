// The inspector on a generated form of 2,000 fields: first showing until every row is laid out, and the
// refresh that follows each change of the document's generation (every annotation or page edit makes one),
// each beside qpdf listing the same file's form as JSON (`qpdf --json --json-key=acroform`), a separate
// process that reads the file and every field. The paired benchmark runs all three in each iteration and
// reports the ratios, and how many row widgets a refresh made (none: rows are kept by position).
//
// Run: QT_QPA_PLATFORM=offscreen ./build/test/bench/app/inspector_bench

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../ReusedHeapMain.h"
#include "app/InspectorFieldList.h"
#include "app/InspectorFieldRow.h"
#include "app/InspectorSidebar.h"
#include "app/InspectorForms.h"
#include "document/PDFFileDocument.h"
#include "support/TestSupport.h"

namespace {

constexpr int kFields = 2000;
constexpr int kFieldsPerPage = 20;

// Text fields with a check box and a choice in every ten.
core::Bytes generatedForm() {
  std::vector<apptest::FieldSpec> fields;
  for (int index = 0; index < kFields; ++index) {
    using Kind = apptest::FieldSpec::Kind;
    const Kind kind = index % 10 == 3 ? Kind::checkbox : index % 10 == 7 ? Kind::choice : Kind::text;
    apptest::FieldSpec field = apptest::field("Field " + std::to_string(index + 1), kind, index / kFieldsPerPage);
    if (kind == Kind::choice) {
      field.options = {"Tak", "Nie", "Może"};
      field.value = "Tak";
    } else if (kind == Kind::text && index % 2 == 0) {
      field.value = "Wartość " + std::to_string(index);
    }
    fields.push_back(field);
  }
  return apptest::formWithFields(fields, kFields / kFieldsPerPage);
}

const core::Bytes& formBytes() {
  static const core::Bytes bytes = generatedForm();
  return bytes;
}

const std::string& formPath() {
  static testsupport::TempDir dir;
  static const std::string path = [] {
    const std::string file = dir.file("form-2000-fields.pdf");
    testsupport::writeBytes(file, formBytes());
    return file;
  }();
  return path;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Until no layout request is left: rows laid out.
void settle() {
  for (int turn = 0; turn < 3; ++turn) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
}

std::unique_ptr<document::PDFFileDocument> openForm() {
  auto document = document::PDFFileDocument::initWithData(formBytes());
  document->formIndex();  // built before the timing: the window has it from opening
  QApplication::processEvents();
  return document;
}

std::unique_ptr<app::InspectorSidebar> showSidebar(document::PDFFileDocument* document) {
  auto sidebar = std::make_unique<app::InspectorSidebar>(document);
  sidebar->resize(320, 900);
  sidebar->show();
  settle();
  return sidebar;
}

void bumpGeneration(document::PDFFileDocument& document) {
  document.setGeneration(document.generation() + 1);
  settle();
}

void qpdfAcroformJson() {
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=acroform", formPath()});
  if (result.exitCode != 0 && result.exitCode != 3) throw std::runtime_error("qpdf failed: " + result.err);
  benchmark::DoNotOptimize(result.out.size());
}

void BM_InspectorFirstShow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto document = openForm();
    state.ResumeTiming();
    auto sidebar = showSidebar(document.get());
    state.PauseTiming();
    sidebar.reset();
    document.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InspectorFirstShow)->Unit(benchmark::kMillisecond);

void BM_InspectorRefreshAfterGeneration(benchmark::State& state) {
  auto document = openForm();
  auto sidebar = showSidebar(document.get());
  for (auto _ : state) bumpGeneration(*document);
}
BENCHMARK(BM_InspectorRefreshAfterGeneration)->Unit(benchmark::kMillisecond);

void BM_QpdfAcroformJson(benchmark::State& state) {
  formPath();
  for (auto _ : state) qpdfAcroformJson();
}
BENCHMARK(BM_QpdfAcroformJson)->Unit(benchmark::kMillisecond);

// All three in each iteration, so that the ratios compare runs on the same machine at the same moment.
void BM_InspectorAgainstQpdf(benchmark::State& state) {
  formPath();
  double qpdf = 0, firstShow = 0, refresh = 0;
  qsizetype rowsMadeByRefreshes = 0, rows = 0;
  for (auto _ : state) {
    qpdf += secondsOf(qpdfAcroformJson);
    auto document = openForm();
    std::unique_ptr<app::InspectorSidebar> sidebar;
    const double shown = secondsOf([&] { sidebar = showSidebar(document.get()); });
    firstShow += shown;
    rows = sidebar->findChildren<app::InspectorFieldRow*>().size();
    refresh += secondsOf([&] { bumpGeneration(*document); });
    rowsMadeByRefreshes += sidebar->findChildren<app::InspectorFieldRow*>().size() - rows;
    state.SetIterationTime(shown);
  }
  const double n = double(state.iterations());
  state.counters["fields"] = kFields;
  state.counters["rows"] = double(rows);
  state.counters["rows_made_by_refresh"] = double(rowsMadeByRefreshes);
  state.counters["qpdf_json_ms"] = qpdf / n * 1000;
  state.counters["first_show_ms"] = firstShow / n * 1000;
  state.counters["refresh_ms"] = refresh / n * 1000;
  state.counters["first_show_per_qpdf"] = qpdf > 0 ? firstShow / qpdf : 0;
  state.counters["refresh_per_qpdf"] = qpdf > 0 ? refresh / qpdf : 0;
  state.counters["refresh_per_first_show"] = firstShow > 0 ? refresh / firstShow : 0;
}
BENCHMARK(BM_InspectorAgainstQpdf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runRegisteredBenchmarks(argc, argv);
}
