#pragma once
// Every limit that bounds work driven by file input, in one place, each with its reason. A file may claim any
// size, count or depth; these keep a crafted or damaged one from hanging the program or exhausting memory.
// Code names these constants instead of repeating numbers.

#include <cstddef>
#include <cstdint>

namespace core::limits {

// --- Files

// The largest file the application reads. Files are read whole into memory before parsing.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{2} << 30;
// A PDF's "%PDF-" header may follow other bytes; readers accept it within the first 1,024 bytes.
inline constexpr std::size_t kHeaderSearchBytes = 1024;

// --- Decompression

// Deflate cannot expand data by more than about 1032 to 1; a size taken from a file is capped by it.
inline constexpr std::int64_t kMaxDeflateExpansion = 1032;
// One stream decoded by the object layer: far above real content, far below what a bomb asks for.
inline constexpr std::int64_t kInflateOutputLimit = 32'000'000;
// A part of a fallback package: at most what its compressed bytes can expand to plus this slack...
inline constexpr std::int64_t kPackageInflateSlack = 64 * 1024;
// ...and never more than this, whatever the part claims.
inline constexpr std::int64_t kPackageInflateLimit = std::int64_t{1} << 30;
// What MuPDF may allocate while one page's contents are decoded and recorded (page text, display lists,
// content bytes). Dense real pages stay well under it; a page whose content stream is a Flate bomb stops
// at it and shows as an error instead of taking gigabytes.
inline constexpr std::size_t kPageContentMemoryLimit = std::size_t{256} << 20;

// --- Cross-reference data and objects

// At most this many cross-reference sections are read, however many updates the file holds.
inline constexpr int kMaxXRefSections = 8;
// A cross-reference stream row wider than this is not a real row.
inline constexpr std::int64_t kMaxXRefRowWidth = 1 << 20;
// How deep object fetches may nest (an indirect /Length, an object stream inside a fetch).
inline constexpr std::size_t kMaxFetchDepth = 32;
// What one object graph may read and decode: a fixed allowance plus a multiple of the file's size that
// well exceeds the Flate expansion of real files.
inline constexpr std::int64_t kBaseReadBudget = std::int64_t{1} << 30;
inline constexpr std::int64_t kReadBudgetPerFileByte = 32;

// --- Recursion

// Page trees, field trees, /Parent chains, nested dictionaries and arrays, font descendants: deeper than
// this is a loop or a hostile file, never a real document. Walks also keep visited sets.
inline constexpr int kMaxTreeDepth = 32;
// Direct (not indirect) objects nested inside one another, copied between documents.
inline constexpr int kMaxDirectObjectDepth = 64;

// --- Rasters

// A page's raster is at most this many device pixels a side: page boxes come from the file, and a larger
// raster would not fit the memory budget of the screen caches.
inline constexpr std::int64_t kMaxRasterSide = 29'999;
// One render of a large page covers at most this many pixels (24 MB of pixels), so a page of any size is
// drawn in strips that each fit the render budget.
inline constexpr std::int64_t kMaxStripPixels = 6'000'000;
// An image file put on a page of its own is read into memory whole once; the header's size may claim
// anything, and Qt's image reader refuses more than this too.
inline constexpr std::int64_t kMaxImageSampleBytes = std::int64_t{256} << 20;

// --- Page content read by the glyph pass

// Arrays in content streams (pages, appearance streams) nest this deep at most; a deeper one reads as empty.
// Deep enough for any real text array.
inline constexpr int kContentArrayDepth = 32;
// Operands the text interpreter keeps when operators leave them behind. It never clears its operand list
// (operators it does not know leave theirs), so content full of path operators would keep every number; only
// content whose operators run short by more than this many operands reads differently.
inline constexpr std::size_t kOperandWindow = 65536;
// Saved graphics states; "q" beyond this depth is counted but saves nothing, and its "Q" restores nothing.
inline constexpr std::size_t kGraphicsStateDepth = 65536;

// --- Walks and scans moved here from the readers that keep them (form fields, packages, fonts, syntax)

// A field's text look is read from the field and at most this many ancestors along /Parent: a form's own
// nesting never comes near it, and the form-wide defaults are read apart from the chain.
inline constexpr int kMaxFieldAncestors = 7;
// A package is written from a chain of classic cross-reference tables followed along /Prev; a longer chain
// than any file's real updates is a loop in a crafted file.
inline constexpr int kMaxChainedXRefTables = 4096;
// Codes read from one /ToUnicode map at most: a composite font's map may name every two-byte code.
inline constexpr std::uint32_t kMaxMappedCodes = 65536;
// Unterminated literal strings inside one dictionary or array are read as ordinary bytes, and each costs a
// scan to the end of the buffer; past this many the value is taken as unterminated, so that a crafted run
// of "(" cannot make one walk quadratic in the file size.
inline constexpr int kMaxUnterminatedStrings = 8;

// --- Object numbers and the cross-reference table
// (Kept as one block: the sizes the cross-reference data claims, and what opening may spend on them.)

// The largest object number read: the PDF implementation limit, and MuPDF's own. A /Size beyond it is taken
// as this, and subsection rows past it are not read, so that new objects are numbered where every reader,
// ours included, still finds them.
inline constexpr std::int64_t kMaxObjectNumber = 8'388'607;
// MuPDF sizes its cross-reference table from the largest object number a file claims (its /Size, a
// subsection's first number and count, a stream's /Index), about 44 bytes for every number, used or not: a
// 340-byte file claiming eight million objects would take 370 MB at each opening. Opening a file (reading
// its cross-reference data and trailer, no page yet) may allocate this much plus the multiple of the file's
// size below, which is far above what real files need (a few bytes per object); a file that claims more
// has its table rebuilt from the objects it really holds, as for any damaged table (and only a file whose
// objects really are numbered that high is then opened without the allowance).
inline constexpr std::size_t kOpenMemoryBase = std::size_t{32} << 20;
inline constexpr std::size_t kOpenMemoryPerFileByte = 64;

}  // namespace core::limits
