/*
 * Builds save errors through the static factories and pins their kinds, field names and exact
 * wording, so rewording a message means changing it here too.
 */
#include <gtest/gtest.h>

#include "objects/OriginalFormSaveError.h"

namespace objects {
namespace {

TEST(OriginalFormSaveError, DescriptionsOfEachCase) {
  using Kind = OriginalFormSaveError::Kind;
  const auto missing = OriginalFormSaveError::fieldsNotFound({"A", "B"});
  EXPECT_EQ(missing.kind(), Kind::fieldsNotFound);
  EXPECT_EQ(missing.fieldNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(missing.description(), "Could not find form fields to update: A, B.");
  const auto encryption = OriginalFormSaveError::unsupportedEncryption("Any message, unchanged.");
  EXPECT_EQ(encryption.kind(), Kind::unsupportedEncryption);
  // EXPECT_STREQ compares characters; EXPECT_EQ on a C string would compare pointers. The caller's
  // text must come back with nothing added.
  EXPECT_STREQ(encryption.what(), "Any message, unchanged.");
  EXPECT_EQ(OriginalFormSaveError::noStartXRef().description(),
            "No startxref, so an incremental update cannot be appended.");
  EXPECT_EQ(OriginalFormSaveError::noRoot().description(),
            "The trailer has no /Root, so an incremental update cannot be appended.");
}

}  // namespace
}  // namespace objects
