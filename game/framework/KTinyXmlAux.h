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
// A file that includes itself, directly or through others, and a link that copies the block it
// sits in, directly or through copies, would never end: both are refused with a log line. What one
// document merges from its includes is bounded (kMaxIncludedFiles files, kMaxIncludedNodes nodes
// over all of them): each include re-reads its file, so a few small files that include each other
// many times would otherwise multiply without end. The include past a bound is refused with a log
// line, as a failed include.
namespace KTinyXmlAux {

// What one document may merge: the files its includes load, nested includes too, and the nodes
// those files hold. The game's own files merge a handful of files and a few thousand nodes.
constexpr size_t kMaxIncludedFiles = 64;
constexpr size_t kMaxIncludedNodes = 50000;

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
    // On the top document: the files and nodes its includes have merged so far, and whether an
    // include was refused for going past the bounds (every later one is refused unread).
    size_t includedFiles = 0;
    size_t includedNodes = 0;
    bool includesRefused = false;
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
// copied something (the caller removes it), else null.
TiXmlNode* XmlResolveLinkNodes(TiXmlNode* node, TiXmlElement* root);
// The first load error of the document or its includes: "<description> on <file>".
bool XmlGetLoadError(const KTinyXmlAux::sDocumentData& document, str& message);

// Value readers with defaults. Numbers are the leading decimal digits of the text.
int XmlGetChildInt(const TiXmlElement* element, const char* name, int whenMissing, int whenEmpty);
str XmlGetChildText(const TiXmlElement* element, const char* name, const str& fallback);
str XmlGetAttributeStr(const TiXmlElement* element, const char* name, const str& fallback);

} // namespace TS50
