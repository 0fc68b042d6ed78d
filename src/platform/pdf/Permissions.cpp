#include "platform/pdf/Permissions.h"

namespace pdf {

Permissions Permissions::fromBits(int p, int revision) {
  auto bit = [p](int n) { return (p & (1 << (n - 1))) != 0; };  // bits are numbered from 1
  Permissions result;
  result.allowsPrinting = bit(3);
  result.allowsDocumentChanges = bit(4);
  result.allowsCopying = bit(5);
  result.allowsCommenting = bit(6);
  // Revision 2 has no bits 9 and 11: form filling follows bit 6, assembly follows bit 4.
  result.allowsFormFieldEntry = revision >= 3 ? bit(9) : bit(6);
  result.allowsDocumentAssembly = revision >= 3 ? bit(11) : bit(4);
  return result;
}

}  // namespace pdf
