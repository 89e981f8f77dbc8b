#pragma once
// The link audit of a site: which of its pages, style sheets and scripts
// still name a locked picture by its own name (the file is no longer there:
// the browser shows a broken picture), and which name files in a tile folder
// (their names change with every lock, and only the page scripts may know
// them). Generated protected pages and page scripts are not audited.

#include "platform/message.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

namespace fs = std::filesystem;
class FileSystem;

struct AuditFinding {
    std::string file;       // site path of the referring file, "sub/page.htm"
    std::size_t line = 0;   // from 1
    std::string reference;  // the address as written, without query or fragment
    bool tileFolder = false;
    bool tooDeep = false;  // the file nests too deeply to be read past line
};

struct SiteAudit {
    std::vector<AuditFinding> findings;  // files in walk order, each file's by line
    std::vector<Message> problems;       // "cannot read ..." for what could not be read
};

// Audits every .htm, .html, .php, .css and .js file in folders (paths
// relative to root, as siteFolders lists them). Locked pictures are looked
// for in the same folders. Reads through files.
SiteAudit auditSite(const fs::path& root, const std::vector<fs::path>& folders, FileSystem& files);

// The finding as one line:
//   "FILE:LINE: NAME is locked; link its protected page NAME.htm instead"
//   "FILE:LINE: NAME reaches into Tavrelfiles, whose files change with every
//    lock; link a protected page instead"
//   "FILE:LINE: the page nests too deeply to be read whole; its links from
//    here on are not audited"
Message auditLine(const AuditFinding& finding);

// The site path (folders joined by "/", no leading "/") that url leads to
// when written in a file of folder (a site path; "" for the site folder).
// Query and fragment are dropped, percent-escapes decoded, "\" read as "/",
// "." and ".." resolved; a path that starts with "/" starts at the site
// folder. Empty when url leads out of the site: to another host or scheme
// (http:, data:, mailto:, ...), above the site folder, or nowhere (a bare
// fragment).
std::optional<std::string> siteTarget(std::string_view url, std::string_view folder);

// The folder (a site path) against which the references of an HTML page of
// folder resolve: folder itself, or the one its first <base href> names.
// Nothing when that base lies outside the site (another host or scheme,
// above the site folder): the page's references then name no file of it.
std::optional<std::string> baseFolderOf(std::string_view page, std::string_view folder);

}  // namespace tavrel
