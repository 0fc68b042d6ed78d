#include "document/FormSaveLearning.h"

#include <exception>
#include <future>
#include <utility>
#include <vector>

#include "document/FieldAppearance.h"
#include "document/FormFieldTree.h"
#include "objects/Password.h"
#include "platform/core/SecretWipe.h"
#include "platform/core/SerialQueue.h"

namespace document {
namespace {

// The rule of the save: signature fields are never written, a button is always written, a text field
// holding the value with an appearance is left alone.
bool fieldsShow(objects::PDFGraph& graph, const std::vector<std::int64_t>& ids, const QString& value) {
  for (const std::int64_t id : ids) {
    const std::string type = inheritedFieldType(graph, id);
    if (type == "Sig") continue;
    if (type == "Btn" || !showsTextValue(graph, id, value)) return false;
  }
  return true;
}

}  // namespace

void learnHeldValues(FormSaveMemo& memo, const std::map<QString, QString>& values, std::string_view password) {
  try {
    FormSaveMemo::Use known(memo, password, FormSaveMemo::Use::Learning{});
    objects::PDFGraph graph = known.graph();
    const FormFieldTree tree = known.tree() ? FormFieldTree(graph, known.tree()) : FormFieldTree(graph);
    known.setTree(tree.tables());
    for (const auto& [name, value] : values) {
      if (name.isEmpty() || known.holds(name, value)) continue;
      const std::vector<std::int64_t> ids = tree.treeObjects(name);
      if (!ids.empty() && fieldsShow(graph, ids, value)) known.noteHeld(name, value);
    }
  } catch (const std::exception&) {
    // What was noted before holds all the same; the save reads the rest.
  }
}

void learnHeldValuesInBackground(const std::shared_ptr<FormSaveMemo>& memo, std::map<QString, QString> values,
                                 std::string password) {
  static core::SerialQueue queue("FormSaveLearning");
  // A job the queue drops (it is stopped at exit) breaks the promise, which ends the wait all the same.
  auto learnt = std::make_shared<std::promise<void>>();
  memo->awaitLearning(learnt->get_future().share());
  // The task's copy is wiped when the task goes, the argument's at once.
  objects::Password held(password);
  core::wipe(password);
  queue.enqueue([memo, learnt, values = std::move(values), password = std::move(held)] {
    learnHeldValues(*memo, values, password.text());
    learnt->set_value();
  });
}

}  // namespace document
