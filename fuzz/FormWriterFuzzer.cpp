// Feeds the incremental writer a mutated original file with a fixed set of values and text boxes. Whatever
// the bytes, a save either fails with the writer's errors or gives the original bytes followed by an
// update, and saving again on top of that works the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <QLoggingCategory>

#include "document/OriginalFormSave.h"
#include "document/UpdateSections.h"

namespace {

using document::OriginalFormSave::FreeText;

std::vector<FreeText> fuzzTextBoxes() {
  FreeText first;
  first.pageIndex = 0;
  first.x = 10;
  first.y = 20;
  first.width = 120;
  first.height = 18;
  first.contents = QStringLiteral("Note (1) \\ it's");
  FreeText second = first;
  second.pageIndex = 1;
  second.fontName = QStringLiteral("Times Roman");
  second.quadding = 1;
  return {first, second};
}

// Saves, and checks that a result starts with the original bytes. Gives the result, or the input when the
// save failed as it may.
core::Bytes saveChecked(const core::Bytes& original, const std::map<QString, QString>& values,
                        const std::vector<FreeText>& boxes) {
  try {
    core::Bytes saved = document::OriginalFormSave::save(original, values, boxes);
    if (saved.size() < original.size() || !std::equal(original.begin(), original.end(), saved.begin())) std::abort();
    return saved;
  } catch (const document::OriginalFormSaveError&) {
  } catch (const document::UpdateFormatError&) {
  }
  return original;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The permission lines of encrypted inputs would flood the fuzzer's output.
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("*.save=false"));
    return true;
  }();
  (void)quiet;
  const core::Bytes original(data, data + size);
  // Field names of the writer's test forms and common form names; values in WinAnsi, so that every
  // appearance is made by the writer itself.
  static const std::map<QString, QString> values = {
      {QStringLiteral("Name"), QStringLiteral("Zo\u00eb (x) \\ it's")},
      {QStringLiteral("a"), QStringLiteral("1")},
  };
  static const std::vector<FreeText> boxes = fuzzTextBoxes();
  saveChecked(original, values, boxes);
  const core::Bytes once = saveChecked(original, {{QStringLiteral("Name"), QStringLiteral("v")}}, boxes);
  saveChecked(once, {{QStringLiteral("Name"), QStringLiteral("w")}}, {});
  return 0;
}
