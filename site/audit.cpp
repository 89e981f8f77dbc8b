/*
 * Audits a site's text files for references that land on a locked picture or inside a tile folder.
 * auditSite() first lists every folder, gathering the locked pictures by lower-case site path and
 * the files to audit, so a page in one folder can be caught naming a picture in another. It then
 * reads each file, scans its references, and resolves each one through baseFolderOf() and
 * siteTarget(). It records one finding for each distinct address written on a line.
 */
#include "site/audit.h"

#include "engine/pagefiles.h"
#include "engine/sitelisting.h"
#include "imaging/pictureformat.h"
#include "platform/failure.h"
#include "platform/names.h"
#include "site/references.h"
#include "site/sitefolders.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

namespace tavrel {

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The address less its query and fragment, trimmed.
std::string_view pathPart(std::string_view url)
{
    while (!url.empty() && (url.front() == ' ' || url.front() == '\t' || url.front() == '\n' || url.front() == '\r'))
        url.remove_prefix(1);
    url = url.substr(0, url.find_first_of("?#"));
    while (!url.empty() && (url.back() == ' ' || url.back() == '\t' || url.back() == '\n' || url.back() == '\r'))
        url.remove_suffix(1);
    return url;
}

// A scheme is a letter followed by letters, digits, '+', '-' or '.' up to a ':'. So "mailto:x" has
// one; "a/b:c" has none because '/' comes first; and a name without any ':' has none.
bool hasScheme(std::string_view url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (const char ch : url) {
        if (ch == ':')
            return true;
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.'))
            return false;
    }
    return false;
}

// Generated files of a locked picture: NAME.htm and NAME.JS beside it, for
// a picture of any format.
bool isGenerated(const std::string& name)
{
    const std::string lower = lowerAscii(name);
    for (std::string_view end : {".htm", ".js"}) {
        // The ending is found on the lower-cased name, so ".HTM" and ".JS" count too. What stands
        // before the ending, as written, must be a name that pictureFormatOf() accepts.
        if (endsWith(lower, end) && pictureFormatOf(std::string_view(name).substr(0, name.size() - end.size())))
            return true;
    }
    return false;
}

// Compares each '/'-separated part of the lower-cased target with the tile folder name, so the
// tile folder matches at any depth, including as the last part. Because the loop runs while start
// <= size, the empty part after a trailing '/' is compared as well.
bool inTileFolder(const std::string& target)
{
    const std::string tiles = lowerAscii(tileFolderName);
    std::size_t start = 0;
    const std::string lower = lowerAscii(target);
    while (start <= lower.size()) {
        const auto end = std::min(lower.find('/', start), lower.size());
        if (lower.compare(start, end - start, tiles) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> sortedNames(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(), nameBefore);
    return names;
}

}  // namespace

std::optional<std::string> siteTarget(std::string_view url, std::string_view folder)
{
    std::string path(pathPart(url));
    // Tested on the trimmed path part, so a bare "#top" or "?q" leaves an empty path and no
    // target.
    if (path.empty() || hasScheme(path))
        return std::nullopt;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/')
        return std::nullopt;  // another host
    // path is not empty here, so path[0] exists. A relative path starts from the non-empty parts
    // of folder.
    const bool fromRoot = path[0] == '/';
    std::vector<std::string> parts;
    if (!fromRoot) {
        for (std::size_t start = 0; start < folder.size();) {
            const auto end = std::min(folder.find('/', start), folder.size());
            if (end > start)
                parts.emplace_back(folder.substr(start, end - start));
            start = end + 1;
        }
    }
    // Because start <= size, the loop sees the last part even when it is empty. Each part is
    // percent-decoded before "." and ".." are judged.
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string part = percentDecodeLeniently(std::string_view(path).substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // From the root, a ".." with nothing left to drop is ignored, so "/../a" gives "a". A
        // relative one leaves the site. For example, in folder "sub", "../../x" pops "sub" and
        // then finds nothing left to drop, so it gives nothing.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            else if (!fromRoot)
                return std::nullopt;  // above the site folder
            continue;
        }
        parts.push_back(part);
    }
    // For example, "../img/a%20b.jpg?x" written in folder "sub" gives "img/a b.jpg".
    std::string target;
    for (const auto& part : parts)
        target += (target.empty() ? "" : "/") + part;
    return target;
}

namespace {

// The href of the first <base> below node that has one.
const GumboAttribute* firstBaseHref(const GumboNode* node)
{
    // Walks depth first in document order, so the first <base> in source order that carries an
    // href wins. A <base> without an href is passed over, and its children are still searched.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT)
        return nullptr;
    const GumboVector* children = &node->v.document.children;
    if (node->type != GUMBO_NODE_DOCUMENT) {
        if (node->v.element.tag == GUMBO_TAG_BASE) {
            if (const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href"))
                return href;
        }
        children = &node->v.element.children;
    }
    for (unsigned i = 0; i < children->length; ++i) {
        if (const GumboAttribute* href = firstBaseHref(static_cast<const GumboNode*>(children->data[i])))
            return href;
    }
    return nullptr;
}

struct ParseDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

}  // namespace

std::optional<std::string> baseFolderOf(std::string_view page, std::string_view folder)
{
    // Most pages have none: no parse for them.
    if (lowerAscii(std::string(page)).find("<base") == std::string::npos)
        return std::string(folder);
    // Reaching here, the case-blind check has found "<base" somewhere, perhaps in "<basefont" or
    // in a comment. The parse decides whether a real <base> with an href is there. With max_errors
    // 0, no parse errors are recorded.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    std::unique_ptr<GumboOutput, ParseDeleter> output(gumbo_parse_with_options(&options, page.data(), page.size()));
    const GumboAttribute* href = output ? firstBaseHref(output->document) : nullptr;
    if (!href)
        return std::string(folder);
    std::string base(pathPart(href->value));
    std::replace(base.begin(), base.end(), '\\', '/');
    if (base.empty())
        return std::string(folder);
    if (hasScheme(base) || (base.size() >= 2 && base[0] == '/' && base[1] == '/'))
        return std::nullopt;
    // The folder part: a base names a file, or a folder when it ends in "/".
    base = base.substr(0, base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    // For example, the href "img/x.htm" keeps "img/", and "/img/" stays "/img/". A bare "x.htm"
    // keeps nothing, so the folder stays as it is.
    if (base.empty())
        return std::string(folder);
    // A base of "/" is the site folder itself, whose site path is the empty string rather than
    // nothing.
    if (base == "/")
        return std::string();
    // Any other base resolves like a reference written in the page's own folder; one above the
    // site gives nothing.
    return siteTarget(base, folder);
}

SiteAudit auditSite(const fs::path& root, const std::vector<fs::path>& folders, FileSystem& files)
{
    SiteAudit audit;

    // Locked pictures by lower-case site path, and the files to audit.
    std::set<std::string> locked;
    std::vector<std::pair<fs::path, std::vector<std::string>>> sources;
    for (const auto& folder : folders) {
        std::vector<std::string> names;
        try {
            // A folder that cannot be listed is reported once and skipped. Its pictures then count
            // as unlocked for the rest of the audit.
            names = sortedNames(files.listFiles(folder.empty() ? root : root / folder));
        } catch (const Failure& failure) {
            audit.problems.push_back(failure.message());
            continue;
        }
        std::vector<std::string> audited;
        for (const auto& name : names) {
            SourceKind kind;
            // Names that match the picture pattern are never audited themselves. A locked one is
            // keyed by its lower-case site path, so the match below ignores ASCII case.
            if (matchesPicturePattern(name)) {
                const NavigatorNode node = nodeFor(name);
                if (node.locked)
                    locked.insert(lowerAscii(sitePath(folder, node.text)));
            } else if (sourceKindOf(name, kind) && !isGenerated(name)) {
                audited.push_back(name);
            }
        }
        sources.emplace_back(folder, std::move(audited));
    }

    for (const auto& [folder, names] : sources) {
        const std::string folderPath = folder.generic_string();
        for (const auto& name : names) {
            SourceKind kind = SourceKind::Html;
            sourceKindOf(name, kind);
            std::string text;
            try {
                text = files.readFile((folder.empty() ? root : root / folder) / name);
            } catch (const Failure& failure) {
                audit.problems.push_back(failure.message());
                continue;
            }
            const std::string file = sitePath(folder, name);
            // seen drops repeats of the same address on the same line. first marks where this
            // file's findings start, so the stable sort below orders them by line without moving
            // the findings of other files.
            std::set<std::pair<std::size_t, std::string>> seen;
            const std::size_t first = audit.findings.size();
            const ReferenceScan scan = scanReferences(text, kind);
            // A page's references resolve against its base; none when that
            // lies outside the site.
            const auto base = kind == SourceKind::Html ? baseFolderOf(text, folderPath) : folderPath;
            // The too-deep finding goes in first, so a reference on the same line stays after it
            // through the stable sort.
            if (scan.tooDeepLine)
                audit.findings.push_back(AuditFinding{file, scan.tooDeepLine, {}, false, true});
            for (const auto& reference : scan.references) {
                const auto target = base ? siteTarget(reference.url, *base) : std::nullopt;
                if (!target)
                    continue;
                const bool tiles = inTileFolder(*target);
                // A target inside a tile folder is reported even when no picture there is locked.
                if (!tiles && !locked.count(lowerAscii(*target)))
                    continue;
                std::string written(pathPart(reference.url));
                if (seen.insert({reference.line, written}).second)
                    audit.findings.push_back(AuditFinding{file, reference.line, written, tiles});
            }
            std::stable_sort(audit.findings.begin() + static_cast<std::ptrdiff_t>(first), audit.findings.end(),
                             [](const AuditFinding& a, const AuditFinding& b) { return a.line < b.line; });
        }
    }
    return audit;
}

Message auditLine(const AuditFinding& finding)
{
    const std::string line = std::to_string(finding.line);
    if (finding.tooDeep)
        return Message("%1:%2: the page nests too deeply to be read whole; its links from here on are not audited",
                       finding.file, line);
    if (finding.tileFolder)
        return Message("%1:%2: %3 reaches into %4, whose files change with every lock; link a protected page instead",
                       finding.file, line, finding.reference, tileFolderName);
    return Message("%1:%2: %3 is locked; link its protected page %3.htm instead", finding.file, line,
                   finding.reference);
}

}  // namespace tavrel
