#pragma once
// Documents for the document model's tests: a six-page form with fields on several pages, the same form
// with a stored payload, locked copies made with qpdf, and the event loop the model's deferred steps run on.

#include <map>
#include <string>

#include "forms/FieldValues.h"
#include "platform/core/Bytes.h"

namespace documenttest {

// Makes the process's QCoreApplication once: posted steps and the coalesced change signal need its loop.
void ensureApplication();
// Runs what was posted before the call: one turn of the main queue.
void runOneTurn();

// Six Letter pages. Page 0: text fields "Name" and "Student 1"; page 1: check box "Agree" (on state /Yes);
// page 2: text field "City" holding "Paris" with an appearance that shows it; page 3: no widget; page 4: signature field "Signature";
// page 5: text field "Notes" and the letter boxes "S1L1" to "S1L3" of student 1. `catalogExtras` is spliced
// into the catalog, `acroFormExtras` into the /AcroForm dictionary.
core::Bytes sixPageForm(const std::string& catalogExtras = "", const std::string& acroFormExtras = "");

// The bytes written again with these /Info text entries.
core::Bytes withAttributes(core::ByteView pdf, const std::map<std::string, std::string>& attributes);
// A stored form payload of these values (base64 JSON under "RAVAvidirFormB64").
core::Bytes withStoredPayload(core::ByteView pdf, const forms::FieldValues& values);
// AES-256 encryption by qpdf with the two passwords; empty when qpdf is missing or fails.
core::Bytes encryptedWithQpdf(core::ByteView pdf, const std::string& userPassword, const std::string& ownerPassword);

}  // namespace documenttest
