#pragma once
// Copies objects of one PDF document into another.
//
// Grafting (the default): each source object reached is copied once under a new number, following
// indirect references. Unlike pdf_graft_*, it can redirect references: a source page that is being copied
// maps to its new page, any other page or page tree node becomes null (so links and /P never drag in the
// source's page tree), and /Kids arrays keep only the references the caller allows (so a field keeps only
// widgets that come along).
//
// Mirroring: references keep their numbers and are not followed; the caller copies each object it wants
// with copyObject(). For two documents with the same object numbering.
//
// Main thread only (it works on the live document). Every MuPDF call is guarded; a source object that cannot
// be read is copied as null.

#include <functional>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "platform/mupdf/Handles.h"

namespace pdf {

class ObjectCopier {
 public:
  enum class Numbering { graft, mirror };
  ObjectCopier(pdf_document* source, pdf_document* target, Numbering numbering = Numbering::graft);

  // References to this source object become references to the target object.
  void redirect(int sourceNumber, int targetNumber);
  // Decides which references in a /Kids array survive; all do when none is set.
  void setKidsFilter(std::function<bool(int sourceNumber)> keep) { keepKid_ = std::move(keep); }

  // A copy of a value for the target document: a reference to the copied object for a reference, a deep
  // copy for a direct value. Copies every object it reaches before returning.
  mupdf::PdfObjRef copy(pdf_obj* value);
  // The target number a source object was copied to, 0 when it was not (or became null).
  int copiedNumber(int sourceNumber) const;
  // Copies one object (and its stream data) into the target under the given number.
  void copyObject(int sourceNumber, int targetNumber);

 private:
  mupdf::PdfObjRef copyDirect(pdf_obj* value, int depth, bool inKids);
  mupdf::PdfObjRef referenceTo(int sourceNumber, int generation);
  void copyPendingObjects();

  pdf_document* source_;
  pdf_document* target_;
  Numbering numbering_;
  std::unordered_map<int, int> numbers_;  // source number -> target number; 0 = becomes null
  std::vector<int> pending_;              // source numbers allocated but not yet copied
  std::function<bool(int)> keepKid_;
};

}  // namespace pdf
