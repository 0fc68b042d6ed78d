#pragma once
// What an encrypted document allows, from the /P bits of its security handler, read the way qpdf and the
// PDF reference read them (revision 2 has no separate assembly and form-filling bits).

namespace pdf {

struct Permissions {
  bool allowsPrinting = true;
  bool allowsCopying = true;
  bool allowsDocumentChanges = true;
  bool allowsDocumentAssembly = true;
  bool allowsCommenting = true;
  bool allowsFormFieldEntry = true;

  static Permissions all() { return {}; }
  // p: the /P value; revision: the handler's /R.
  static Permissions fromBits(int p, int revision);

  friend bool operator==(const Permissions&, const Permissions&) = default;
};

}  // namespace pdf
