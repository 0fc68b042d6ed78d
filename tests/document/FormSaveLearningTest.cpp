// Learning an original's form before its first save: the same tree and held values a save would learn,
// and saves with what was learnt give the bytes saves without it give.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "document/FormSaveLearning.h"
#include "document/OriginalFormSave.h"
#include "document/WriterFixtures.h"
#include "objects/PDFGraph.h"

namespace document {
namespace {

using testing::classicFile;
using testing::formBodies;
using testing::appearanceShowing;

std::string textField(const std::string& name, const std::string& extra) {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /Rect [100 200 300 220] /DA (/Helv 0 Tf 0 g) /P 3 0 R " +
         extra + " >>";
}

// Text fields with and without an appearance, a button, a signature and a name given by two fields.
std::shared_ptr<const core::Bytes> mixedForm() {
  return std::make_shared<const core::Bytes>(classicFile(formBodies(
      {textField("shown", "/V (same) /AP << /N 11 0 R >>"), textField("bare", "/V (same)"),
       "<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [0 0 10 10] /V /Off /AS /Off "
       "/AP << /N << /Yes 11 0 R /Off 11 0 R >> >> >>",
       "<< /FT /Sig /T (sig) /Rect [0 0 10 10] >>", "<< /T (twice) /Kids [10 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (twice) /Parent 9 0 R /Rect [0 20 50 30] /V (same) /AP << /N 11 0 R >> >>",
       appearanceShowing("same")})));
}

// The values the form above holds, as opening reads them, and one name that is none of its fields.
const std::map<QString, QString> kOpened = {{"bare", "same"}, {"cb", "Off"},  {"outside", "x"},
                                            {"shown", "same"}, {"sig", ""},   {"twice", "same"}};

std::vector<std::pair<QString, std::int64_t>> namesOf(const FormFieldTree::Tables& tables) {
  std::vector<std::pair<QString, std::int64_t>> names(tables.byName.begin(), tables.byName.end());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FormSaveLearning, LearnsTheTreeAndTheNamesWhoseFieldsAlreadyShowTheirValues) {
  const auto form = mixedForm();
  FormSaveMemo memo(form);
  learnHeldValues(memo, kOpened, {});
  FormSaveMemo::Use learnt(memo, {});
  ASSERT_TRUE(learnt.tree());
  objects::PDFGraph graph(*form);
  EXPECT_EQ(namesOf(*learnt.tree()), namesOf(*FormFieldTree(graph).tables()));
  // Asked in name order, as a save asks. A text field without an appearance (also the parent named like
  // its widget) and a button are written by every save; a name outside the tree is left to the save.
  const std::vector<std::tuple<QString, QString, bool>> cases = {
      {"bare", "same", false}, {"cb", "Off", false},  {"outside", "x", false},
      {"shown", "same", true}, {"sig", "", true},     {"twice", "same", false},
  };
  for (const auto& [name, value, held] : cases) EXPECT_EQ(learnt.holds(name, value), held) << name.toStdString();
}

TEST(FormSaveLearning, SavesWithWhatWasLearntGiveTheBytesOfSavesWithout) {
  const auto form = mixedForm();
  // One document's saves in turn: values changed after opening, changed back, and the same again.
  const std::vector<std::map<QString, QString>> turns = {
      {{"shown", "same"}, {"bare", "same"}, {"cb", "Off"}, {"sig", ""}, {"twice", "same"}},
      {{"shown", "new"}, {"bare", "same"}, {"cb", "Off"}, {"sig", ""}, {"twice", "same"}},
      {{"shown", "same"}, {"bare", "new"}, {"cb", "1"}, {"sig", ""}, {"twice", "other"}},
      {{"shown", "same"}, {"bare", "same"}, {"cb", "Off"}, {"sig", ""}, {"twice", "same"}},
  };
  FormSaveMemo memo(form);
  learnHeldValues(memo, kOpened, {});
  for (std::size_t k = 0; k < turns.size(); ++k)
    EXPECT_EQ(OriginalFormSave::save(*form, turns[k], {}, {}, &memo), OriginalFormSave::save(*form, turns[k], {}))
        << "turn " << k;
}

// The cross-reference is read once per original: by the learning, then shared by every save whatever the
// password, and the saves of an encrypted original still give the bytes saves without a memo give.
TEST(FormSaveLearning, SavesShareTheCrossReferenceTheLearningRead) {
  const auto plain = mixedForm();
  // RC4, whose output is the same on every save (AES draws a new vector for each string).
  const auto locked =
      testing::qpdfRewrite(*plain, {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"});
  if (!locked) GTEST_SKIP() << "qpdf not available";
  const auto form = std::make_shared<const core::Bytes>(*locked);
  FormSaveMemo memo(form);
  learnHeldValues(memo, kOpened, "user");
  const auto learnt = FormSaveMemo::Use(memo, "user").graph().sections();
  ASSERT_TRUE(learnt);
  const std::map<QString, QString> changed = {{"shown", "new"}, {"bare", "same"}, {"twice", "other"}};
  for (const std::string password : {"user", "owner", "user"}) {
    EXPECT_EQ(OriginalFormSave::save(*form, changed, {}, password, &memo), OriginalFormSave::save(*form, changed, {}, password))
        << password;
    EXPECT_EQ(FormSaveMemo::Use(memo, password).graph().sections(), learnt) << password;
  }
}

// Names noted out of order, and while a save walks the names in order, keep the walk in step: each name
// asked afterwards in order gets the value noted last.
TEST(FormSaveLearning, NamesNotedDuringAWalkKeepItInStep) {
  FormSaveMemo memo(std::make_shared<const core::Bytes>());
  {
    FormSaveMemo::Use use(memo, {});
    for (const char* name : {"b", "d", "a"}) use.noteHeld(name, "1");
  }
  {
    FormSaveMemo::Use use(memo, {});
    EXPECT_TRUE(use.holds("a", "1"));
    EXPECT_FALSE(use.holds("b", "2"));
    use.noteHeld("b", "2");
    EXPECT_FALSE(use.holds("c", "1"));
    use.noteHeld("c", "1");
    EXPECT_TRUE(use.holds("d", "1"));
    EXPECT_FALSE(use.holds("e", "1"));
    use.noteHeld("e", "1");
    // Asked again, a name is not looked back for.
    EXPECT_FALSE(use.holds("d", "1"));
  }
  {
    FormSaveMemo::Use use(memo, {});
    const std::vector<std::pair<QString, QString>> held = {{"a", "1"}, {"b", "2"}, {"c", "1"}, {"d", "1"}, {"e", "1"}};
    for (const auto& [name, value] : held) EXPECT_TRUE(use.holds(name, value)) << name.toStdString();
  }
  // What was noted with another password is dropped.
  EXPECT_FALSE(FormSaveMemo::Use(memo, "other").holds("a", "1"));
}

TEST(FormSaveLearning, AnOriginalTheWriterCannotReadTeachesNothing) {
  FormSaveMemo memo(std::make_shared<const core::Bytes>(core::bytesOf("not a PDF")));
  learnHeldValues(memo, kOpened, {});
  FormSaveMemo::Use learnt(memo, {});
  EXPECT_FALSE(learnt.tree());
  EXPECT_FALSE(learnt.holds("shown", "same"));
}

}  // namespace
}  // namespace document
