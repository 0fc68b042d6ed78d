#pragma once
// What a protected PDF lets the user do, read from the document in one call. The window consults it before
// each command such a PDF may forbid (printing tests allowsPrinting, page commands allowsDocumentAssembly).

namespace pdf {
class Document;
}

namespace document {

struct PermissionSnapshot {
  bool allowsPrinting = false;
  bool allowsCopying = false;
  bool allowsDocumentChanges = false;
  bool allowsDocumentAssembly = false;
  bool allowsCommenting = false;
  bool allowsFormFieldEntry = false;
  bool isEncrypted = false;
  bool isLocked = false;

  friend bool operator==(const PermissionSnapshot&, const PermissionSnapshot&) = default;
};

// A locked document allows nothing, whatever its permission bits say. An unlocked one allows what the
// password that unlocked it grants (everything for the owner password or an unprotected file).
PermissionSnapshot permissionSnapshot(const pdf::Document& document);

}  // namespace document
