#pragma once
// Shows the locked pictures of a site in its pages: every <img> (by src or
// srcset), <picture> source and <a href> that names a locked picture is
// rewritten in place so that the picture's responsive page script paints it
// into the very img the page lays out, and a link leads to its protected
// page. Only the edited tags change; each edit keeps the original markup in
// a comment before it, so that undoing gives the page back byte for byte:
//
//   <!--tavrel-embed ORIGINAL-->NEW<!--/tavrel-embed-->
//
// The img's source (and each locked candidate of a srcset) becomes the
// picture's placeholder NAME.svg beside it (placeholderSuffix): a real
// file, not a data: URL, because a browser may take data: URLs for images
// it holds already and then choose the highest density whatever the
// screen. embed writes the placeholders its pages name; its undo removes
// those that no page of the site names any more.
//
// ORIGINAL is the original markup with "%", "-" and control characters
// written as %HH, so that no "--" or line end can stand in it.

#include "platform/sitelock.h"
#include "site/audit.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class FileSystem;

// A locked picture of the site, by the lower-case site path of its name.
struct LockedPicture {
    std::string path;         // its site path as listed
    bool responsive = false;  // its page script is responsive
    int width = 0;            // its natural size, from a responsive script
    int height = 0;
};
using LockedPictures = std::map<std::string, LockedPicture>;

// The locked pictures of folders (paths relative to root, as siteFolders
// lists them), read through files; what cannot be read goes to problems.
LockedPictures lockedPicturesOf(const fs::path& root, const std::vector<fs::path>& folders,
                                std::vector<Message>& problems, FileSystem& files);

// One change to a text: bytes [start, end) become replacement.
struct TextEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string replacement;
};

// The edits that embed the locked pictures in a page of folder (a site
// path, "" for the site folder), in text order. A locked picture whose page
// script is classic is left as it is and named in classic (site paths).
// The pictures whose placeholders the edits name go into placeholders.
std::vector<TextEdit> embedEdits(std::string_view page, std::string_view folder, const LockedPictures& locked,
                                 std::set<std::string>& classic, std::set<std::string>* placeholders = nullptr);

// The edits that give back the original of every embedded tag of page.
std::vector<TextEdit> undoEdits(std::string_view page);

// The site paths of the pictures the embedded tags of page (in folder)
// show or link to.
std::set<std::string> embeddedPictures(std::string_view page, std::string_view folder);

std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits);

// The edits as a unified diff of file (3 lines of context).
std::string unifiedDiff(std::string_view text, const std::vector<TextEdit>& edits, const std::string& file);

// What embed leaves to the author: references to locked pictures that no
// edit can fix, one per line of a file, with advice.
struct EmbedAdvice {
    AuditFinding finding;
    Message advice;
    bool locked = true;  // the picture is locked (else it was unlocked since it was embedded)
};

// The advice for text, a file of folder named file (a site path) of kind
// told by its name, as embed would leave it.
std::vector<EmbedAdvice> adviceFor(std::string_view text, const std::string& file, std::string_view folder,
                                   const LockedPictures& locked);

// The embedded tags of text (a page named file, of folder) whose picture
// can no longer be painted there: unlocked since, or locked again with the
// classic page script.
std::vector<EmbedAdvice> staleEmbeddings(std::string_view text, const std::string& file, std::string_view folder,
                                         const LockedPictures& locked);

// "FILE:LINE: NAME is locked; " (or "FILE:LINE: NAME: " when it is not)
// and the advice.
Message adviceLine(const EmbedAdvice& advice);

// True for a page embed edits: .htm and .html, not a protected page.
bool isEmbeddablePage(const std::string& name, std::string_view text);

// A run of embed (or of its undo) over the pages of pageFolders, with the
// locked pictures of siteFolders (both relative to root).
struct EmbedRun {
    std::vector<std::pair<std::string, std::size_t>> changed;  // site path of a page, tags changed
    std::string diff;                                          // with dryRun: every change
    std::vector<EmbedAdvice> advice;                           // what is left to the author (not for undo)
    std::vector<Message> problems;                             // what could not be read or written
};

// Embeds (or undoes the embedding of) every page of pageFolders; each page
// is replaced crash-safely (a temporary file renamed over it, the folder
// flushed), or with dryRun left as it is. The advice covers the pages, style
// sheets and scripts of pageFolders as they are after the run.
EmbedRun embedSite(const fs::path& root, const std::vector<fs::path>& pageFolders,
                   const std::vector<fs::path>& siteFolders, bool undo, bool dryRun, FileSystem& files);

// The site locks an embed run over pageFolders with the locked pictures of
// siteFolders (relative to root) holds while it works, so that no lock or
// unlock changes a picture it reads or a page it writes: those of the page
// folders and of every site folder that lock or unlock have worked on (it
// has a tile folder or a lock file), taken in one order. Throws Failure
// naming the folder when another Tavrel still holds one after patience.
std::vector<SiteLock> takeEmbedLocks(const fs::path& root, const std::vector<fs::path>& pageFolders,
                                     const std::vector<fs::path>& siteFolders, const fs::path& programFolder,
                                     FileSystem& files, std::chrono::milliseconds patience = siteLockPatience);

// The pages of folders whose embedded tags show or link to one of pictures
// (site paths), as "page: picture", read through files.
std::vector<std::string> pagesEmbedding(const fs::path& root, const std::vector<fs::path>& folders,
                                        const std::set<std::string>& pictures, FileSystem& files);

// What an unlock tells of a page that pagesEmbedding found ("page: picture").
Message stillEmbeddedNotice(const std::string& pageAndPicture);

}  // namespace tavrel
