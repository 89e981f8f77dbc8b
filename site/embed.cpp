/*
 * Rewrites HTML pages so that each img src, srcset or a href naming a locked picture points at
 * what the lock provides instead, and can put every such change back. Each rewritten start tag is
 * wrapped between an opening marker comment, which holds the original tag percent-encoded, and a
 * closing marker; undoEdits() finds these spans and restores the originals. embedSite() drives a
 * run: it maps the locked pictures of the site folders and turns each page into sorted,
 * non-overlapping TextEdits through PageEmbedder. It writes the placeholder files before the pages
 * that name them, and on undo it removes the placeholders no page names any more. adviceFor() and
 * staleEmbeddings() report the references that embed leaves alone or can no longer serve.
 */
#include "site/embed.h"

#include "engine/fileset.h"
#include "engine/pagefiles.h"
#include "engine/responsivescript.h"
#include "engine/sitelisting.h"
#include "imaging/pictureformat.h"
#include "platform/failure.h"
#include "platform/filesystem.h"
#include "platform/utf8.h"
#include "site/references.h"
#include "site/sitefolders.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

namespace {

// The opening marker carries the encoded original tag up to "-->". encodeOriginal() escapes every
// '-', so no "-->" can appear inside it and end the comment early.
constexpr std::string_view openMarker = "<!--tavrel-embed ";
constexpr std::string_view openMarkerEnd = "-->";
constexpr std::string_view closeMarker = "<!--/tavrel-embed-->";

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// A page embed reads and rewrites: .htm or .html, in any case.
bool isHtmlPage(std::string_view name)
{
    return endsWithIgnoringCase(name, ".htm") || endsWithIgnoringCase(name, ".html");
}

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The original markup as the comment keeps it, and back.
std::string encodeOriginal(std::string_view text)
{
    // '%' is escaped so that decoding gives back the exact bytes, '-' so that no "--" appears
    // inside the comment, and control bytes so that the encoded tag stays on one line. For
    // example, "<img\nsrc=a-b>" becomes "<img%0Asrc=a%2Db>".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '%' || ch == '-' || byte < 0x20 || byte == 0x7F) {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        } else {
            encoded += ch;
        }
    }
    return encoded;
}

std::optional<std::string> decodeOriginal(std::string_view text)
{
    // Gives nothing for an escape that cannot be decoded, and undoEdits() then leaves that span in
    // place.
    return percentDecode(text);
}

// Character references of an address: the named ones an address uses and
// the numeric ones; anything else stays as written.
std::string decodeReferences(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const auto semicolon = text.find(';', i);
        // Only a ';' within ten bytes of the '&' counts. Otherwise the '&' is copied and scanning
        // goes on; an unknown name such as "&b;" stays as written too.
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        long code = -1;
        if (name == "amp")
            code = '&';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name.size() > 1 && name[0] == '#') {
            try {
                // std::stol reads a leading number and throws when there is none or it overflows.
                // "&#x41;" and "&#65;" both give 65, while "&#xZZ;" throws and stays as written.
                // Negative codes, and codes above U+10FFFF, are kept as written as well.
                code = (name[1] == 'x' || name[1] == 'X') ? std::stol(std::string(name.substr(2)), nullptr, 16)
                                                          : std::stol(std::string(name.substr(1)));
            } catch (const std::exception&) {
                code = -1;
            }
        }
        if (code < 0 || code > 0x10FFFF) {
            out += text[i];
            continue;
        }
        appendUtf8(out, static_cast<char32_t>(code));
        // Jumping to the ';' consumes the whole reference. For an '&' that is kept, only that byte
        // is consumed.
        i = semicolon;
    }
    return out;
}

// Only '&' and '"' are escaped, because every value rewritten here is written inside double
// quotes.
std::string escapeAttribute(std::string_view text)
{
    std::string out;
    for (const char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '"')
            out += "&quot;";
        else
            out += ch;
    }
    return out;
}

// The locked picture an address written in a page of folder names: by its
// bytes as they stand, or (for a page in a single-byte encoding) by their
// Latin-1 reading, as the browser would send them.
const LockedPicture* lockedTarget(std::string_view url, std::string_view folder, const LockedPictures& locked)
{
    // The bytes are tried as written first. Only when they are not valid UTF-8 does the loop go on
    // to their Latin-1 reading; for example, a lone 0xE9 byte is tried again as U+00E9 in UTF-8.
    for (const std::string& candidate : {std::string(url), latin1ToUtf8(url)}) {
        if (const auto target = siteTarget(candidate, folder)) {
            // The keys are lower case, so the lookup ignores ASCII case.
            const auto found = locked.find(lowerAscii(*target));
            if (found != locked.end())
                return &found->second;
        }
        if (isValidUtf8(url))
            break;
    }
    return nullptr;
}

// The address less its query and fragment, and the rest.
std::pair<std::string, std::string> splitAddress(std::string_view url)
{
    // For example, "a.jpg?v=2#x" splits into "a.jpg" and "?v=2#x". The rest is kept for a link's
    // rewritten href.
    const auto cut = std::min(url.find_first_of("?#"), url.size());
    return {std::string(url.substr(0, cut)), std::string(url.substr(cut))};
}

struct SrcsetCandidate {
    std::string url;
    std::string descriptors;
};

// The candidates of a srcset, as the browser splits them.
std::vector<SrcsetCandidate> parseSrcset(std::string_view text)
{
    // Leading spaces and commas are skipped, and the url runs to the next space. A url that ends
    // in ',' ends its candidate with no descriptors; otherwise the descriptors run to the next
    // comma outside parentheses. "a.jpg 1x, b.jpg 2x" gives ("a.jpg", "1x") and ("b.jpg", "2x"),
    // while "a.jpg,b.jpg 2x" gives the one url "a.jpg,b.jpg".
    std::vector<SrcsetCandidate> candidates;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ','))
            ++i;
        if (i >= text.size())
            break;
        const std::size_t start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        std::string_view url = text.substr(start, i - start);
        SrcsetCandidate candidate;
        if (!url.empty() && url.back() == ',') {
            while (!url.empty() && url.back() == ',')
                url.remove_suffix(1);
        } else {
            const std::size_t from = i;
            int depth = 0;
            while (i < text.size() && !(text[i] == ',' && depth == 0)) {
                // depth keeps a comma inside a parenthesised descriptor from ending the candidate.
                depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
                ++i;
            }
            candidate.descriptors = std::string(trimmed(text.substr(from, i - from)));
        }
        candidate.url = std::string(url);
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

// <picture>, which the parser knows only as an element of unknown name.
bool isPicture(const GumboElement& element)
{
    // The name is taken from the source text. gumbo_tag_from_original_text() strips the angle
    // bracket, so "<PICTURE" compares as "picture".
    if (element.tag != GUMBO_TAG_UNKNOWN || !element.original_tag.data)
        return false;
    GumboStringPiece name = element.original_tag;
    gumbo_tag_from_original_text(&name);
    return lowerAscii(std::string_view(name.data, name.length)) == "picture";
}

const GumboAttribute* attributeOf(const GumboElement& element, const char* name)
{
    return gumbo_get_attribute(&element.attributes, name);
}

// The edits of one page, built while its parse is walked.
class PageEmbedder {
public:
    PageEmbedder(std::string_view page, std::string_view folder, const LockedPictures& locked,
                 std::set<std::string>& classic, std::set<std::string>& placeholders)
        : page_(page), folder_(folder), locked_(locked), classic_(classic), placeholders_(placeholders)
    {
    }

    std::vector<TextEdit> run()
    {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;
        std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
            gumbo_parse_with_options(&options, page_.data(), page_.size()));
        if (output)
            visit(output->document);
        // After sorting by start, any edit that begins before the last kept edit ends is dropped.
        // applyEdits() therefore always gets disjoint spans in order.
        std::sort(edits_.begin(), edits_.end(), [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
        // Overlaps cannot come from a sound parse; keep the first of any.
        std::vector<TextEdit> sound;
        for (auto& edit : edits_) {
            if (sound.empty() || edit.start >= sound.back().end)
                sound.push_back(std::move(edit));
        }
        return sound;
    }

private:
    // One group of candidates shown by one img: its own, or a <picture>'s.
    struct Group {
        std::set<std::string> pictures;  // locked site paths (lower case)
        std::string scripts;             // the page scripts to put after the img
    };

    // Where a piece of the parse stands in the page; npos when the parser
    // made it up.
    std::size_t offsetOf(const GumboStringPiece& piece) const
    {
        // A piece that does not lie inside page_ (null, empty, or text the parser supplied) has no
        // place to edit, and every caller skips it.
        if (!piece.data || piece.length == 0 || piece.data < page_.data()
            || piece.data + piece.length > page_.data() + page_.size())
            return std::string_view::npos;
        return static_cast<std::size_t>(piece.data - page_.data());
    }

    // The address an attribute holds, from its bytes as written.
    static std::string addressOf(const GumboAttribute& attribute)
    {
        // original_value keeps the quotes and character references as written. Only outer quotes
        // that match are stripped, so an unquoted value stays whole.
        std::string_view raw(attribute.original_value.data ? attribute.original_value.data : "",
                             attribute.original_value.length);
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
            raw = raw.substr(1, raw.size() - 2);
        return decodeReferences(raw);
    }

    // The placeholder's address for a locked picture that url names, with
    // the page script that paints it put in group on first sight; nothing
    // when url names no picture that can be embedded.
    std::optional<std::string> placeholderFor(const std::string& url, Group& group)
    {
        // There are three outcomes. A picture that is not locked gives nothing. A classic picture
        // is recorded in classic_ and gives nothing. A responsive picture gives its placeholder,
        // built from the address as written less query and fragment; for example, "../a.jpg?v=1"
        // gives "../a.jpg" plus placeholderSuffix.
        const LockedPicture* picture = lockedTarget(trimmed(url), folder_, locked_);
        if (!picture)
            return std::nullopt;
        if (!picture->responsive) {
            classic_.insert(picture->path);
            return std::nullopt;
        }
        const std::string path = splitAddress(trimmed(url)).first;
        // The group adds one script per picture, even when two srcset candidates, or a source and
        // its img, name the same picture. placeholders_ collects the pictures whose placeholder
        // files must exist.
        if (group.pictures.insert(lowerAscii(picture->path)).second) {
            group.scripts +=
                "<script src=\"" + escapeAttribute(path + std::string(scriptSuffix)) + "\" data-tavrel></script>";
            placeholders_.insert(picture->path);
        }
        return path + std::string(placeholderSuffix);
    }

    // The srcset with each locked candidate replaced by its placeholder;
    // nothing when none is.
    std::optional<std::string> embeddedSrcset(const GumboAttribute& attribute, Group& group)
    {
        const auto candidates = parseSrcset(addressOf(attribute));
        std::string srcset;
        bool changed = false;
        for (const auto& candidate : candidates) {
            std::string url = candidate.url;
            if (const auto placeholder = placeholderFor(candidate.url, group)) {
                url = *placeholder;
                changed = true;
            }
            // Candidates are joined with ", " whatever separators they had, each followed by its
            // descriptors as parsed. For example, "a.jpg 1x,b.jpg 2x" with a.jpg locked becomes "P
            // 1x, b.jpg 2x", where P is a.jpg's placeholder address.
            srcset += (srcset.empty() ? "" : ", ") + url;
            if (!candidate.descriptors.empty())
                srcset += " " + candidate.descriptors;
        }
        if (!changed)
            return std::nullopt;
        return srcset;
    }

    // The start tag of element with its src and srcset embedded in group;
    // nothing when nothing in it is locked. marked adds data-tavrel.
    struct TagChange {
        std::size_t start = 0;
        std::string original;
        std::string changed;
    };
    std::optional<TagChange> embeddedTag(const GumboElement& element, Group& group, bool withSrc, bool marked)
    {
        // Edits inside the tag are offsets from its start, so they apply to the tag text alone.
        const std::size_t start = offsetOf(element.original_tag);
        if (start == std::string_view::npos)
            return std::nullopt;
        const std::string_view tag = page_.substr(start, element.original_tag.length);
        std::vector<TextEdit> inTag;
        // withSrc is false for <source>, so only its srcset is embedded.
        if (withSrc) {
            if (const GumboAttribute* src = attributeOf(element, "src")) {
                const std::size_t at = offsetOf(src->original_value);
                const std::string url = addressOf(*src);
                if (at != std::string_view::npos) {
                    if (const auto placeholder = placeholderFor(url, group))
                        inTag.push_back({at - start, at - start + src->original_value.length,
                                         "\"" + escapeAttribute(*placeholder) + "\""});
                }
            }
        }
        if (const GumboAttribute* srcset = attributeOf(element, "srcset")) {
            const std::size_t at = offsetOf(srcset->original_value);
            if (at != std::string_view::npos) {
                if (const auto value = embeddedSrcset(*srcset, group))
                    inTag.push_back({at - start, at - start + srcset->original_value.length,
                                     "\"" + escapeAttribute(*value) + "\""});
            }
        }
        // A marked img still changes when its own attributes name nothing locked but the <source>s
        // before it put pictures into the group. Their scripts must go after it.
        if (inTag.empty() && !(marked && !group.pictures.empty()))
            return std::nullopt;
        if (marked) {
            // After "<img", whatever its case.
            inTag.push_back({4, 4, " data-tavrel"});
        }
        // The zero-length insertion after "<img" is pushed last, so the in-tag edits are sorted
        // again before they are applied.
        std::sort(inTag.begin(), inTag.end(), [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
        return TagChange{start, std::string(tag), applyEdits(tag, inTag)};
    }

    void addEdit(const TagChange& change, const std::string& after = {})
    {
        // The whole start tag becomes: the opening marker, the encoded original, "-->", the
        // changed tag, any page scripts, and the closing marker. The scripts lie inside the span,
        // so undo removes them together with the tag. For example, <img src="a.jpg"> becomes
        // <!--tavrel-embed <img src="a.jpg">--><img data-tavrel src="P"><script
        // ...></script><!--/tavrel-embed-->.
        edits_.push_back({change.start, change.start + change.original.size(),
                          std::string(openMarker) + encodeOriginal(change.original) + std::string(openMarkerEnd)
                              + change.changed + after + std::string(closeMarker)});
    }

    // Only <source>s before the first img count. The img goes into handled_ before it is embedded,
    // so visitImg() skips it when the walk reaches it as a child of the picture.
    void visitPicture(const GumboElement& picture)
    {
        Group group;
        std::vector<TagChange> sources;
        const GumboElement* img = nullptr;
        for (unsigned i = 0; i < picture.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(picture.children.data[i]);
            if (child->type != GUMBO_NODE_ELEMENT)
                continue;
            if (child->v.element.tag == GUMBO_TAG_SOURCE && !img) {
                if (auto change = embeddedTag(child->v.element, group, false, false))
                    sources.push_back(std::move(*change));
            } else if (child->v.element.tag == GUMBO_TAG_IMG && !img) {
                img = &child->v.element;
            }
        }
        if (!img || offsetOf(img->original_tag) == std::string_view::npos)
            return;  // a picture without an img of its own shows nothing to paint
        handled_.insert(img);
        const auto change = embeddedTag(*img, group, true, true);
        // When change is empty, the group holds no picture, so no source changed either. Source
        // edits are added only together with the img's edit, which carries the group's scripts.
        if (!change)
            return;
        for (const auto& source : sources)
            addEdit(source);
        addEdit(*change, group.scripts);
    }

    void visitImg(const GumboElement& img)
    {
        if (handled_.count(&img))
            return;
        Group group;
        if (const auto change = embeddedTag(img, group, true, true))
            addEdit(*change, group.scripts);
    }

    // seenLinks_ keys links by the offset of their tag, so each start tag is rewritten once. A
    // link to any locked picture, classic or responsive, is pointed at its protected page with the
    // rest kept: "../a.jpg?x" becomes "../a.jpg.htm?x".
    void visitLink(const GumboElement& link)
    {
        const GumboAttribute* href = attributeOf(link, "href");
        const std::size_t start = offsetOf(link.original_tag);
        if (!href || start == std::string_view::npos || seenLinks_.count(start))
            return;
        const std::size_t at = offsetOf(href->original_value);
        if (at == std::string_view::npos)
            return;
        seenLinks_.insert(start);
        const std::string url = addressOf(*href);
        if (!lockedTarget(trimmed(url), folder_, locked_))
            return;
        const auto [path, rest] = splitAddress(trimmed(url));
        const std::string_view tag = page_.substr(start, link.original_tag.length);
        const std::vector<TextEdit> inTag{{at - start, at - start + href->original_value.length,
                                           "\"" + escapeAttribute(path + ".htm" + rest) + "\""}};
        addEdit(TagChange{start, std::string(tag), applyEdits(tag, inTag)});
    }

    void visit(const GumboNode* node)
    {
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT)
            return;
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else {
            const GumboElement& element = node->v.element;
            // After a <picture> or any other element, its children are still walked. This reaches
            // the picture's img (skipped through handled_) and the contents of <template>.
            if (isPicture(element))
                visitPicture(element);
            else if (element.tag == GUMBO_TAG_IMG)
                visitImg(element);
            else if (element.tag == GUMBO_TAG_A)
                visitLink(element);
            children = &element.children;
        }
        for (unsigned i = 0; i < children->length; ++i)
            visit(static_cast<const GumboNode*>(children->data[i]));
    }

    std::string_view page_;
    std::string_view folder_;
    const LockedPictures& locked_;
    // classic_ collects the locked pictures with a classic page script that an img src or srcset
    // names; those references get no edit.
    std::set<std::string>& classic_;
    std::set<std::string>& placeholders_;
    std::vector<TextEdit> edits_;
    // handled_ holds the img of each <picture>, whose edit visitPicture() has already made.
    std::set<const GumboElement*> handled_;
    std::set<std::size_t> seenLinks_;
};

// The embedded spans of page: [start, end) of the whole marked span, and
// where its new markup lies.
struct EmbeddedSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view original;  // encoded
    std::string_view embedded;
};

// Scans the page text, not a parse, for the opening marker, its "-->" and the closing marker in
// turn. An opening marker with no closing marker before the next opening marker is skipped, and
// the search goes on after its "-->". Spans therefore never nest.
std::vector<EmbeddedSpan> embeddedSpans(std::string_view page)
{
    std::vector<EmbeddedSpan> spans;
    std::size_t from = 0;
    while (true) {
        const auto start = page.find(openMarker, from);
        if (start == std::string_view::npos)
            break;
        const auto originalStart = start + openMarker.size();
        const auto originalEnd = page.find(openMarkerEnd, originalStart);
        // When an opening marker has no "-->" after it, the scan ends and nothing after it is
        // taken.
        if (originalEnd == std::string_view::npos)
            break;
        const auto embeddedStart = originalEnd + openMarkerEnd.size();
        const auto close = page.find(closeMarker, embeddedStart);
        const auto nextOpen = page.find(openMarker, embeddedStart);
        if (close == std::string_view::npos || nextOpen < close) {
            from = embeddedStart;  // its end was taken out: left as it is
            continue;
        }
        spans.push_back({start, close + closeMarker.size(), page.substr(originalStart, originalEnd - originalStart),
                         page.substr(embeddedStart, close - embeddedStart)});
        from = close + closeMarker.size();
    }
    return spans;
}

// Defaults to Html for names that sourceKindOf() does not know.
SourceKind kindOfName(const std::string& file)
{
    SourceKind kind = SourceKind::Html;
    sourceKindOf(file, kind);
    return kind;
}

}  // namespace

// A picture counts as responsive only when its page script is a file from which
// responsiveScriptSize() reads a size. A missing script leaves it classic, and so does an
// unreadable one, whose failure goes into problems. The map is keyed by lower-case site path, so
// of two names that differ only in case, the later one in listing order replaces the earlier.
LockedPictures lockedPicturesOf(const fs::path& root, const std::vector<fs::path>& folders,
                                std::vector<Message>& problems, FileSystem& files)
{
    LockedPictures locked;
    for (const auto& folder : folders) {
        const fs::path dir = folder.empty() ? root : root / folder;
        std::vector<std::string> names;
        try {
            names = files.listFiles(dir);
        } catch (const Failure& failure) {
            problems.push_back(failure.message());
            continue;
        }
        for (const auto& name : names) {
            if (!matchesPicturePattern(name))
                continue;
            const NavigatorNode node = nodeFor(name);
            if (!node.locked)
                continue;
            LockedPicture picture;
            picture.path = sitePath(folder, node.text);
            const fs::path script = dir / (node.text + std::string(scriptSuffix));
            try {
                if (files.isRegularFile(script)) {
                    if (const auto size = responsiveScriptSize(files.readFile(script))) {
                        picture.responsive = true;
                        picture.width = size->width;
                        picture.height = size->height;
                    }
                }
            } catch (const Failure& failure) {
                problems.push_back(failure.message());
            }
            locked[lowerAscii(picture.path)] = picture;
        }
    }
    return locked;
}

// The base folder takes the place of folder for every address of the page. When no placeholders
// set is given, the ones found go to a local set and are dropped.
std::vector<TextEdit> embedEdits(std::string_view page, std::string_view folder, const LockedPictures& locked,
                                 std::set<std::string>& classic, std::set<std::string>* placeholders)
{
    // Under a base outside the site no reference names a picture of it.
    const auto base = baseFolderOf(page, folder);
    if (!base)
        return {};
    std::set<std::string> unused;
    return PageEmbedder(page, *base, locked, classic, placeholders ? *placeholders : unused).run();
}

// A span whose original cannot be decoded is left in place.
std::vector<TextEdit> undoEdits(std::string_view page)
{
    std::vector<TextEdit> edits;
    for (const auto& span : embeddedSpans(page)) {
        if (const auto original = decodeOriginal(span.original))
            edits.push_back({span.start, span.end, *original});
    }
    return edits;
}

// Reads only the markup inside embedded spans. Each address there that ends in ".JS" or ".htm",
// case as written, names its picture; for example, "img/a.jpg.JS" gives "img/a.jpg".
std::set<std::string> embeddedPictures(std::string_view page, std::string_view folder)
{
    std::set<std::string> pictures;
    const auto base = baseFolderOf(page, folder);
    if (!base)
        return pictures;
    for (const auto& span : embeddedSpans(page)) {
        for (const auto& reference : findReferences(span.embedded, SourceKind::Html)) {
            auto target = siteTarget(isValidUtf8(reference.url) ? reference.url : latin1ToUtf8(reference.url), *base);
            if (!target)
                continue;
            for (std::string_view suffix : {std::string_view(".JS"), std::string_view(".htm")}) {
                if (target->size() > suffix.size() && target->ends_with(suffix))
                    pictures.insert(target->substr(0, target->size() - suffix.size()));
            }
        }
    }
    return pictures;
}

// The edits must be sorted by start and must not overlap. The text between them is copied
// unchanged, and so is the tail after the last one. For example, "abcdef" with {1, 3, "X"} gives
// "aXdef".
std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits)
{
    std::string out;
    std::size_t at = 0;
    for (const auto& edit : edits) {
        out.append(text.substr(at, edit.start - at));
        out += edit.replacement;
        at = edit.end;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

// Edits whose first line lies within 2 × 3 + 1 lines of the current hunk's last line share that
// hunk, which has three lines of context on each side. Each new start line adds the net lines that
// earlier hunks gained or lost.
std::string unifiedDiff(std::string_view text, const std::vector<TextEdit>& edits, const std::string& file)
{
    if (edits.empty())
        return {};
    // Where each line starts; line i is [starts[i], starts[i + 1]).
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A final '\n' starts no line of its own, so "a\nb\n" has starts {0, 2}, which is two
        // lines.
        if (text[i] == '\n' && i + 1 < text.size())
            starts.push_back(i + 1);
    }
    const std::size_t lineCount = starts.size();
    const auto lineOf = [&](std::size_t offset) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    };
    const auto lineEnd = [&](std::size_t line) { return line + 1 < lineCount ? starts[line + 1] : text.size(); };
    const auto linesOf = [](std::string_view chunk) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from < chunk.size()) {
            // Each line keeps its '\n', and a last line without one is given one.
            const auto end = std::min(chunk.find('\n', from), chunk.size() - 1) + 1;
            std::string line(chunk.substr(from, end - from));
            if (line.back() != '\n')
                line += '\n';
            lines.push_back(std::move(line));
            from = end;
        }
        return lines;
    };
    constexpr std::size_t context = 3;
    std::string diff = "--- a/" + file + "\n+++ b/" + file + "\n";
    long shift = 0;  // lines the hunks before have added
    for (std::size_t i = 0; i < edits.size();) {
        std::size_t first = lineOf(edits[i].start);
        // An edit's last line is the line of its last byte. An insertion has no bytes, so it
        // counts the line it starts on.
        std::size_t last = lineOf(edits[i].end > edits[i].start ? edits[i].end - 1 : edits[i].start);
        std::size_t j = i + 1;
        while (j < edits.size() && lineOf(edits[j].start) <= last + 2 * context + 1) {
            last = std::max(last, lineOf(edits[j].end > edits[j].start ? edits[j].end - 1 : edits[j].start));
            ++j;
        }
        const std::size_t from = first >= context ? first - context : 0;
        const std::size_t to = std::min(lineCount - 1, last + context);
        const std::size_t chunkStart = starts[from];
        const std::string_view oldChunk = text.substr(chunkStart, lineEnd(to) - chunkStart);
        std::vector<TextEdit> local;
        for (std::size_t k = i; k < j; ++k)
            local.push_back({edits[k].start - chunkStart, edits[k].end - chunkStart, edits[k].replacement});
        const std::string newChunk = applyEdits(oldChunk, local);
        const auto oldLines = linesOf(oldChunk);
        const auto newLines = linesOf(newChunk);
        // before and after count the unchanged context lines at each end. Everything between them
        // is printed as one block of removals followed by one block of additions.
        const std::size_t before = first - from;
        const std::size_t after = to - last;
        // The '+' start adds shift. For example, a hunk that turns 7 lines into 9 moves the next
        // hunk's new start 2 lines later.
        diff += "@@ -" + std::to_string(from + 1) + "," + std::to_string(oldLines.size()) + " +"
                + std::to_string(static_cast<long>(from + 1) + shift) + "," + std::to_string(newLines.size()) + " @@\n";
        for (std::size_t k = 0; k < before; ++k)
            diff += " " + oldLines[k];
        for (std::size_t k = before; k + after < oldLines.size(); ++k)
            diff += "-" + oldLines[k];
        for (std::size_t k = before; k + after < newLines.size(); ++k)
            diff += "+" + newLines[k];
        for (std::size_t k = oldLines.size() - after; k < oldLines.size(); ++k)
            diff += " " + oldLines[k];
        shift += static_cast<long>(newLines.size()) - static_cast<long>(oldLines.size());
        i = j;
    }
    return diff;
}

std::vector<EmbedAdvice> adviceFor(std::string_view text, const std::string& file, std::string_view folder,
                                   const LockedPictures& locked)
{
    // In embedSite() the text is the page after its edits, so only references that embed left as
    // they were still reach a locked picture. The advice is chosen in this order: a classic
    // picture in a page, a style sheet, a script, a file that is not an .htm or .html page, and
    // finally a page reference that embed does not rewrite.
    const SourceKind kind = kindOfName(file);
    const bool page = kind == SourceKind::Html && isHtmlPage(file);
    std::vector<EmbedAdvice> advice;
    std::set<std::pair<std::size_t, std::string>> seen;
    // Style sheets and scripts have no <base>, so they resolve against their own folder.
    const auto base = kind == SourceKind::Html ? baseFolderOf(text, folder) : std::string(folder);
    if (!base)
        return advice;
    for (const auto& reference : findReferences(text, kind)) {
        const LockedPicture* picture = lockedTarget(reference.url, *base, locked);
        if (!picture)
            continue;
        const std::string written = splitAddress(trimmed(reference.url)).first;
        // Gives one piece of advice for each address on a line, as the audit does.
        if (!seen.insert({reference.line, written}).second)
            continue;
        Message says;
        if (!picture->responsive && page) {
            says = Message("its page script is the classic one, which embed cannot put in place: choose the responsive "
                           "page (tavrel-cli options --page responsive), lock it again, then embed again");
        } else if (kind == SourceKind::Css) {
            says = Message("a style sheet cannot show a protected picture: show it with an img in a page (embed then "
                           "protects it) or leave it unlocked");
        } else if (kind == SourceKind::Script) {
            says = Message("a script names it, which embed cannot follow: let the script open %1.htm or leave it "
                           "unlocked",
                           written);
        } else if (!page) {
            says = Message("embed edits .htm and .html pages only: show it here with <script src=\"%1.JS\"></script> "
                           "and link %1.htm",
                           written);
        } else {
            says = Message("embed cannot change it here (a style url(), a script, or an attribute other than img src "
                           "and srcset, source srcset and a href): show it with an img, or link %1.htm",
                           written);
        }
        advice.push_back({AuditFinding{file, reference.line, written, false}, says});
    }
    std::stable_sort(advice.begin(), advice.end(),
                     [](const EmbedAdvice& a, const EmbedAdvice& b) { return a.finding.line < b.finding.line; });
    return advice;
}

Message adviceLine(const EmbedAdvice& advice)
{
    const std::string line = std::to_string(advice.finding.line);
    // locked chooses between "NAME is locked; ADVICE" and "NAME: ADVICE". staleEmbeddings() sets
    // it when the picture is still locked.
    if (advice.locked)
        return Message("%1:%2: %3 is locked; %4", advice.finding.file, line, advice.finding.reference, advice.advice);
    return Message("%1:%2: %3: %4", advice.finding.file, line, advice.finding.reference, advice.advice);
}

// Checks the page scripts named inside embedded spans. Each script address less scriptSuffix is
// the picture's address, which is looked up again. A picture that is still responsive is fine; a
// classic one, or one no longer locked, gets advice at the line where its span starts.
std::vector<EmbedAdvice> staleEmbeddings(std::string_view text, const std::string& file, std::string_view folder,
                                         const LockedPictures& locked)
{
    std::vector<EmbedAdvice> advice;
    const auto base = baseFolderOf(text, folder);
    if (!base)
        return advice;
    for (const auto& span : embeddedSpans(text)) {
        // The span's line is one more than the number of newlines before its start.
        const std::size_t line = 1
                                 + static_cast<std::size_t>(std::count(
                                     text.begin(), text.begin() + static_cast<std::ptrdiff_t>(span.start), '\n'));
        for (const auto& reference : findReferences(span.embedded, SourceKind::Html)) {
            const std::string url = splitAddress(trimmed(reference.url)).first;
            if (!url.ends_with(scriptSuffix))
                continue;
            const std::string written = url.substr(0, url.size() - scriptSuffix.size());
            const LockedPicture* picture = lockedTarget(written, *base, locked);
            if (picture && picture->responsive)
                continue;
            advice.push_back({AuditFinding{file, line, written, false},
                              picture ? Message("its page script is the classic one now, which cannot paint the "
                                                "embedded img: choose the responsive page, lock it again, or undo "
                                                "the embedding")
                                      : Message("it is embedded here, but no longer locked: undo the embedding "
                                                "(tavrel-cli embed --undo) to give the page back"),
                              picture != nullptr});
        }
    }
    return advice;
}

// An .htm whose stem is a picture name, and whose text is that picture's protected page, is
// refused. Any .html page is accepted, and so is any other .htm.
bool isEmbeddablePage(const std::string& name, std::string_view text)
{
    if (!isHtmlPage(name))
        return false;
    if (endsWithIgnoringCase(name, ".htm")) {
        const std::string stem = name.substr(0, name.size() - 4);
        if (pictureFormatOf(stem) && isProtectedPageOf(std::string(text), stem))
            return false;
    }
    return true;
}

namespace {

// Sorting by plain byte order gives the pages, and their diffs, a fixed order whatever order the
// listing comes in.
std::vector<std::string> sortedNamesOf(FileSystem& files, const fs::path& dir)
{
    auto names = files.listFiles(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

namespace {

// One page of a run, read and with its new text.
struct PageChange {
    fs::path dir;
    std::string name;
    std::string file;  // site path
    std::string before;
    std::string after;
    std::size_t edits = 0;
};

std::string newFileDiff(const std::string& file, const std::string& text)
{
    // The header counts one line, and a '\n' is added when the text lacks a final one.
    return "--- /dev/null\n+++ b/" + file + "\n@@ -0,0 +1 @@\n+" + text + (text.ends_with('\n') ? "" : "\n");
}

std::string removedFileDiff(const std::string& file, const std::string& text)
{
    return "--- a/" + file + "\n+++ /dev/null\n@@ -1 +0,0 @@\n-" + text + (text.ends_with('\n') ? "" : "\n");
}

void flushFolders(FileSystem& files, const std::set<fs::path>& folders, std::vector<Message>& problems)
{
    for (const auto& folder : folders) {
        try {
            files.flushFolder(folder);
        } catch (const Failure& failure) {
            problems.push_back(failure.message());
        }
    }
}

// The placeholders the pages of folders name (lower-case site paths), with
// the texts of changes standing for what is on disk.
std::set<std::string> placeholdersNamed(const fs::path& root, const std::vector<fs::path>& folders,
                                        const std::vector<PageChange>& changes, FileSystem& files)
{
    // Pages that this run changes are read from their new text rather than from disk, so a dry run
    // counts names as if the pages had been written.
    std::map<std::string, const PageChange*> changed;
    for (const auto& change : changes)
        changed[change.file] = &change;
    std::set<std::string> named;
    for (const auto& folder : folders) {
        const fs::path dir = folder.empty() ? root : root / folder;
        try {
            for (const auto& name : sortedNamesOf(files, dir)) {
                if (!isHtmlPage(name))
                    continue;
                const std::string file = sitePath(folder, name);
                const auto found = changed.find(file);
                const std::string text = found != changed.end() ? found->second->after : files.readFile(dir / name);
                const auto base = baseFolderOf(text, folder.generic_string());
                for (const auto& reference : findReferences(text, SourceKind::Html)) {
                    const std::string url = isValidUtf8(reference.url) ? reference.url : latin1ToUtf8(reference.url);
                    const auto target = base ? siteTarget(url, *base) : std::nullopt;
                    // Targets are lower-cased and their suffix is compared without case, to match
                    // the lower-case site paths that the undo loop checks.
                    if (target && endsWithIgnoringCase(*target, placeholderSuffix))
                        named.insert(lowerAscii(*target));
                }
            }
        } catch (const Failure&) {
            named.insert("*");  // a page that cannot be read may name any of them
        }
    }
    return named;
}

}  // namespace

EmbedRun embedSite(const fs::path& root, const std::vector<fs::path>& pageFolders,
                   const std::vector<fs::path>& siteFolders, bool undo, bool dryRun, FileSystem& files)
{
    EmbedRun run;
    // The locked pictures come from siteFolders, so a page may embed a picture from any site
    // folder, while only pageFolders are edited.
    const LockedPictures locked = lockedPicturesOf(root, siteFolders, run.problems, files);
    std::set<std::string> classic;
    std::set<std::string> placeholders;  // site paths of the pictures whose placeholders are named
    std::vector<PageChange> changes;
    for (const auto& folder : pageFolders) {
        const fs::path dir = folder.empty() ? root : root / folder;
        const std::string folderPath = folder.generic_string();
        std::vector<std::string> names;
        try {
            names = sortedNamesOf(files, dir);
        } catch (const Failure& failure) {
            run.problems.push_back(failure.message());
            continue;
        }
        for (const auto& name : names) {
            SourceKind kind;
            if (!sourceKindOf(name, kind) || isTemporaryName(name))
                continue;
            const std::string file = sitePath(folder, name);
            std::string text;
            try {
                text = files.readFile(dir / name);
            } catch (const Failure& failure) {
                run.problems.push_back(failure.message());
                continue;
            }
            if (isEmbeddablePage(name, text)) {
                const auto edits =
                    undo ? undoEdits(text) : embedEdits(text, folderPath, locked, classic, &placeholders);
                if (!edits.empty()) {
                    // In a dry run only the diff is collected, but the change is still recorded,
                    // so the advice, the count of named placeholders and the list of changed pages
                    // all see the new text.
                    std::string changed = applyEdits(text, edits);
                    if (dryRun)
                        run.diff += unifiedDiff(text, edits, file);
                    changes.push_back({dir, name, file, text, changed, edits.size()});
                    // The advice below reads the page as it will be, so references that were just
                    // embedded are not advised on again.
                    text = std::move(changed);
                }
            } else if (endsWithIgnoringCase(name, ".htm") && pictureFormatOf(name.substr(0, name.size() - 4))) {
                continue;  // a protected page
            }
            if (!undo) {
                auto advice = adviceFor(text, file, folderPath, locked);
                const auto stale = staleEmbeddings(text, file, folderPath, locked);
                advice.insert(advice.end(), stale.begin(), stale.end());
                run.advice.insert(run.advice.end(), advice.begin(), advice.end());
            }
        }
    }

    // Embedding: the placeholders first, so that no page names a missing one.
    std::set<fs::path> touched;
    // A placeholder that already holds the same text is left alone. An existing file that is not a
    // placeholder is reported and never overwritten.
    for (const auto& picture : placeholders) {
        // at() always finds the picture, because placeholders only holds the paths of pictures
        // taken from locked.
        const LockedPicture& shown = locked.at(lowerAscii(picture));
        const std::string file = picture + std::string(placeholderSuffix);
        const fs::path path = root / fs::path(file);
        const std::string text = placeholderFileText(shown.width, shown.height);
        try {
            if (files.exists(path)) {
                const std::string there = files.readFile(path);
                if (there == text)
                    continue;
                if (!isPlaceholderFileText(there)) {
                    run.problems.push_back(Message("%1 is not a placeholder of Tavrel's, yet the embedded pages name "
                                                   "it as the placeholder of %2; rename it and embed again",
                                                   file, picture));
                    continue;
                }
            }
            if (dryRun) {
                run.diff += newFileDiff(file, text);
            } else {
                files.writeFile(path, text);
                touched.insert(path.parent_path());
            }
        } catch (const Failure& failure) {
            run.problems.push_back(failure.message());
        }
    }
    // Each folder written to is flushed once, after all of its writes.
    flushFolders(files, touched, run.problems);

    touched.clear();
    // A page whose write fails is reported and left out of changed. In a dry run, every change
    // counts as made.
    for (const auto& change : changes) {
        if (!dryRun) {
            try {
                files.writeFile(change.dir / change.name, change.after);
                touched.insert(change.dir);
            } catch (const Failure& failure) {
                run.problems.push_back(failure.message());
                continue;
            }
        }
        run.changed.emplace_back(change.file, change.edits);
    }
    flushFolders(files, touched, run.problems);

    // Undoing: the placeholders of Tavrel's that no page names any more go.
    if (undo) {
        // Names are gathered across all site folders after the pages are written. A "*" means some
        // folder or page could not be read, and then no placeholder is removed.
        const auto named = placeholdersNamed(root, siteFolders, changes, files);
        touched.clear();
        for (const auto& folder : named.count("*") ? std::vector<fs::path>{} : siteFolders) {
            const fs::path dir = folder.empty() ? root : root / folder;
            try {
                for (const auto& name : sortedNamesOf(files, dir)) {
                    // Only files named as a picture name plus placeholderSuffix, holding
                    // placeholder text, and named by no page are removed.
                    if (!endsWithIgnoringCase(name, placeholderSuffix)
                        || !pictureFormatOf(name.substr(0, name.size() - placeholderSuffix.size())))
                        continue;
                    const std::string file = sitePath(folder, name);
                    if (named.count(lowerAscii(file)))
                        continue;
                    const std::string text = files.readFile(dir / name);
                    if (!isPlaceholderFileText(text))
                        continue;
                    if (dryRun) {
                        run.diff += removedFileDiff(file, text);
                    } else {
                        files.removeFile(dir / name);
                        touched.insert(dir);
                    }
                }
            } catch (const Failure& failure) {
                run.problems.push_back(failure.message());
            }
        }
        flushFolders(files, touched, run.problems);
    }
    return run;
}

// Locks every page folder, and each site folder that has a tile folder or an existing lock file.
// The set orders the folders by path, so the locks are always requested in that order. When a
// folder is busy the constructor throws, and the locks already taken are released as the vector is
// destroyed.
std::vector<SiteLock> takeEmbedLocks(const fs::path& root, const std::vector<fs::path>& pageFolders,
                                     const std::vector<fs::path>& siteFolders, const fs::path& programFolder,
                                     FileSystem& files, std::chrono::milliseconds patience)
{
    std::set<fs::path> folders;
    for (const auto& folder : pageFolders)
        folders.insert(folder.empty() ? root : root / folder);
    // A folder no lock ever worked on holds no locked picture; no lock file
    // is made for it.
    for (const auto& relative : siteFolders) {
        const fs::path folder = relative.empty() ? root : root / relative;
        if (files.isDirectory(tileFolderOf(folder)) || files.exists(siteLockFile(folder, programFolder)))
            folders.insert(folder);
    }
    std::vector<SiteLock> locks;
    for (const auto& folder : folders)
        locks.emplace_back(siteLockFile(folder, programFolder), folder, patience);
    return locks;
}

std::vector<std::string> pagesEmbedding(const fs::path& root, const std::vector<fs::path>& folders,
                                        const std::set<std::string>& pictures, FileSystem& files)
{
    std::vector<std::string> found;
    std::set<std::string> lowered;
    // Pictures are compared without ASCII case. Each hit reads "page: picture", the form that
    // stillEmbeddedNotice() takes.
    for (const auto& picture : pictures)
        lowered.insert(lowerAscii(picture));
    for (const auto& folder : folders) {
        const fs::path dir = folder.empty() ? root : root / folder;
        try {
            for (const auto& name : sortedNamesOf(files, dir)) {
                if (!isHtmlPage(name))
                    continue;
                for (const auto& picture : embeddedPictures(files.readFile(dir / name), folder.generic_string())) {
                    if (lowered.count(lowerAscii(picture)))
                        found.push_back(sitePath(folder, name) + ": " + picture);
                }
            }
        } catch (const Failure&) {
            // A folder or page that cannot be read embeds nothing that can be told.
        }
    }
    return found;
}

Message stillEmbeddedNotice(const std::string& pageAndPicture)
{
    return Message("%1 is still embedded in that page, whose picture is now broken; undo the embedding in its folder "
                   "(tavrel-cli embed --undo, or Tools > Embed in pages) to give the page back as it was",
                   pageAndPicture);
}

}  // namespace tavrel
