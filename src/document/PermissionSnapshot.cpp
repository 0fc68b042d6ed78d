/*
 * Copies a document's encryption, lock and permission state into a plain value, which does not
 * follow later changes such as an unlock.
 */
#include "document/PermissionSnapshot.h"

#include "platform/pdf/Document.h"

namespace document {

PermissionSnapshot permissionSnapshot(const pdf::Document& document) {
  PermissionSnapshot snapshot;
  snapshot.isEncrypted = document.isEncrypted();
  // A locked document's permissions are not queried; those fields keep their defaults, while
  // isEncrypted is already set.
  if (document.isLocked()) {
    snapshot.isLocked = true;
    return snapshot;
  }
  const pdf::Permissions granted = document.permissions();
  snapshot.allowsPrinting = granted.allowsPrinting;
  snapshot.allowsCopying = granted.allowsCopying;
  snapshot.allowsDocumentChanges = granted.allowsDocumentChanges;
  snapshot.allowsDocumentAssembly = granted.allowsDocumentAssembly;
  snapshot.allowsCommenting = granted.allowsCommenting;
  snapshot.allowsFormFieldEntry = granted.allowsFormFieldEntry;
  return snapshot;
}

}  // namespace document
