#pragma once
// Sets /NeedAppearances in the interactive form dictionary through the update: on for fields whose value
// was written without an appearance, off once every valued field shows its value, so that other readers
// draw what is written instead of drawing the fields again in a font that may lack their letters.

#include "document/UpdateFormat.h"
#include "objects/PDFGraph.h"

namespace document {

// Writes the interactive form object when the catalogue refers to one, else the catalogue with its
// inline (or a new) /AcroForm. Throws what re-encoding an object-stream member's strings throws; the
// table is then unchanged.
void setNeedAppearances(objects::PDFGraph& graph, NewObjectTable& table, bool on = true);

// Whether the file's interactive form asks readers to make the fields' appearances.
bool formNeedsAppearances(objects::PDFGraph& graph);

// The dictionary of an object as it must be written back as a regular object of the update: the strings of
// an object-stream member are encoded again for the object's own number.
Bytes writableDictionary(const objects::PDFGraph& graph, const objects::PDFObject& object);

}  // namespace document
