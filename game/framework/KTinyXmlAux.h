#pragma once

#include "core/base/str.h"

#include <memory>
#include <tinyxml.h>
#include <vector>

namespace TS50 {

// The game's XML data files, read through the engine's file layer, with two features of their
// own on top of plain XML:
// - an "includes" element under the root whose children name further files (their text plus
//   ".xml", relative to the folder of the first load); the top-level elements of those files are
//   appended to the including document's root, nested includes first;
// - "linkNode" elements, replaced by copies of the children of the root's first child element
//   named by their "id" attribute.
// A file that includes itself, directly or through others, and a link that copies the block it sits
// in, directly or through copies, would never end: both are refused with a log line, the include as
// a failed include, the link node left in place (the first few of either kind in a document are
// logged one by one, the rest counted in one line). What one document merges is bounded: each
// include re-reads its file and each link node copies a block, so a few small files that include
// each other many times, or links that copy large blocks many times, would otherwise multiply
// without end. The bounds hold over the whole merged document (its own file, each included file as
// read and as copied into it, each copy a link node makes): kMaxIncludedFiles files loaded for its
// includes, and kMaxMergedBytes bytes, each node and attribute charged the XML reader's object for
// it and its text, so that the bytes bound the memory the document takes; a file longer than what
// is left of the bytes is refused unread. Over all of that, reading a document is held to a budget
// of work proportional to the bytes of its files: every step of the reading (each byte read, each
// node made, copied or visited, each block a link's target is checked against, each log line) is
// charged, and the budget is kWorkPerByte for each byte of each file it reads, counted once per
// file, plus kWorkAllowance. A document that would pass a bound or its budget is refused whole,
// with a log line naming it and the bound: it loads as a file that failed to parse (the reader's
// general error "Error", no root, no includes), so that nothing of it is half loaded.
namespace KTinyXmlAux {

// What one document may merge. The game's own files merge at most five files and 0.9 MB (the
// draw specifications with their includes, 3,600 nodes); a level with its floor 150 kB.
constexpr size_t kMaxIncludedFiles = 64;
constexpr size_t kMaxMergedBytes = 16u << 20;
// The work a document may take, in steps: a step is a byte of memory, or about a nanosecond. The
// game's own files take at most 6% of their budgets (the draw specifications with their includes,
// 15 steps a byte of their files; a level with its floor 5%).
constexpr size_t kWorkPerByte = 256;
constexpr size_t kWorkAllowance = 256u << 10;
// What each kind of step costs beyond the memory it takes.
constexpr size_t kWorkVisit = 16;       // visiting a node, or a child of the root to index it
constexpr size_t kWorkLineageEntry = 4; // checking a link's target against one enclosing block
constexpr size_t kWorkCopy = 64;        // remembering where a copy came from
constexpr size_t kWorkLogLine = 4096;   // writing a log line
// The refused link nodes (and includes) of a document logged one by one; the rest are counted in
// one line.
constexpr size_t kLoggedRefusals = 4;

// What a merged document holds so far, against the bounds.
struct sMergedSize {
    // Files loaded for its includes, nested includes too.
    size_t files = 0;
    // The nodes it holds, and the bytes they are charged.
    size_t nodes = 0;
    size_t bytes = 0;
    // The work taken so far, and what it may take: kWorkAllowance, and kWorkPerByte for each byte of
    // each file read (once per file).
    size_t work = 0;
    size_t workBudget = kWorkAllowance;
    // The files whose bytes were added to the budget, as the locations they resolved to.
    std::vector<str> filesBudgeted;
    // A bound was passed: whatever comes later is refused unread, and the document with it.
    bool refused = false;
};

// One loaded file.
struct sDocumentData {
    // The parsed file, named by its path; carries the reader's error flag and description.
    TiXmlDocument document;
    // The document's first child element, set after a successful load.
    TiXmlElement* root = nullptr;
    // The documents loaded for its "includes" element, in include order.
    std::vector<std::shared_ptr<sDocumentData>> included;
    // folder + name, as loaded.
    str fileName;
    // The files being loaded from the top document down to this one, each as the location it
    // resolved to: an include naming one of them is a cycle.
    std::vector<str> includeChain;
    // On the top document: what the merged document holds so far.
    sMergedSize merged;
};

} // namespace KTinyXmlAux

// Loads folder + name with its includes and, when resolveLinks is on and no load error is
// found, resolves the link nodes of the merged document.
std::shared_ptr<KTinyXmlAux::sDocumentData>
XmlExpandIncludes(const str& folder, const str& name, KTinyXmlAux::sDocumentData* top, bool resolveLinks);
// Loads one file and merges its includes into the top document (the file itself without one).
std::shared_ptr<KTinyXmlAux::sDocumentData> XmlLoadFile(const str& folder, const str& name,
                                                        KTinyXmlAux::sDocumentData* top);
// Handles the "includes" element of one document; false when an include failed to load, which
// stops the merging and leaves the "includes" element in place.
bool XmlMergeIncludes(KTinyXmlAux::sDocumentData& document, const str& folder,
                      KTinyXmlAux::sDocumentData* top);
// Resolves the link nodes at and below the node; answers the node when it was a link node that
// copied something (the caller removes it), else null. Called on its own, its copies are bounded
// by kMaxMergedBytes and its work by kWorkPerByte for each byte the root's tree is charged, plus
// kWorkAllowance: past either it copies no more, with a log line.
TiXmlNode* XmlResolveLinkNodes(TiXmlNode* node, TiXmlElement* root);
// The first load error of the document or its includes: "<description> on <file>".
bool XmlGetLoadError(const KTinyXmlAux::sDocumentData& document, str& message);

// Value readers with defaults. Numbers are the leading decimal digits of the text.
int XmlGetChildInt(const TiXmlElement* element, const char* name, int whenMissing, int whenEmpty);
str XmlGetChildText(const TiXmlElement* element, const char* name, const str& fallback);
str XmlGetAttributeStr(const TiXmlElement* element, const char* name, const str& fallback);

} // namespace TS50
