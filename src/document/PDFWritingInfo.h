#pragma once
// The document information of the PDFs this program makes, and the Producer it puts on documents it writes.

#include <map>
#include <string>

namespace pdf {
class Document;
}

namespace document::PDFWriting {

// What a caller hands in to describe the new file: "Title", "Subject", "Keywords", "RAVAvidirFormB64".
using SourceMap = std::map<std::string, std::string>;

// The /Info entries of a new file: Creator and Producer always the product name; Title, Subject and Keywords
// when given and not empty; RAVAvidirFormB64 when given, even empty.
std::map<std::string, std::string> documentInformation(const SourceMap& source);

// The source map of a printable copy: the document's Title when it is not empty, nothing else.
SourceMap printableSource(const pdf::Document& document);

// Keeps the document's information and sets its Producer to the product name.
void setProducer(pdf::Document& document);

}  // namespace document::PDFWriting
