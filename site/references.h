#pragma once
// The references that a web page, style sheet or script makes to other files
// of a site, as a browser would follow them: HTML through a real HTML5
// tokenizer (src, href, srcset and the other address attributes, style
// attributes and elements, scripts and event handlers), CSS through a small
// tokenizer of its own (url(...) and strings), JavaScript and PHP through a
// small tokenizer that finds string literals outside comments. A string that
// holds HTML ("<img src='a.jpg'>") or CSS ("url(a.jpg)") is scanned as such;
// any other string counts as an address, and it is for the caller to decide
// whether it names a file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One address as written in the file (character references and escapes
// decoded, no other change) and the line it stands on, counted from 1.
struct Reference {
    std::string url;
    std::size_t line = 0;
    bool operator==(const Reference&) const = default;
};

enum class SourceKind { Html, Php, Css, Script };

// The references of a file's text, in the order they stand in it. Bytes that
// are not UTF-8 pass through unchanged where they can (addresses without
// character references). Never throws for malformed input.
std::vector<Reference> findReferences(std::string_view text, SourceKind kind);

// The references of a file's text, and where its reading stopped: a page
// whose elements nest more than a few hundred deep (or whose scripts write
// HTML that writes HTML, and so on, more than a few levels deep) is read up
// to the line where it goes too deep.
struct ReferenceScan {
    std::vector<Reference> references;  // as findReferences gives them
    std::size_t tooDeepLine = 0;        // the line where reading stopped; 0 when all was read
};
ReferenceScan scanReferences(std::string_view text, SourceKind kind);

// The kind of file that name is by its extension (.htm, .html, .php, .css,
// .js, any case), or false when it is none of them.
bool sourceKindOf(std::string_view name, SourceKind& kind);

}  // namespace tavrel
