// The pieces of the link audit: finding the addresses in pages, style sheets
// and scripts, and following an address to a file of the site.

#include "site/audit.h"
#include "site/references.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Renders each reference as "LINE:URL" on its own line, in the order found, so a whole list
// compares as one string and a failing case prints every reference it got; an empty list gives an
// empty string.
std::string shown(const std::vector<Reference>& references)
{
    std::string text;
    for (const auto& reference : references)
        text += std::to_string(reference.line) + ":" + reference.url + "\n";
    return text;
}

TEST(Audit, ReferencesOfEachKindOfFile)
{
    struct Case {
        const char* what;
        SourceKind kind;
        std::string text;
        std::string expected;  // "LINE:URL\n" each
    };
    const Case cases[] = {
        {"character references are decoded", SourceKind::Html, "<p>\n<img src=\"a&amp;b.jpg\" alt=\"x\">",
         "2:a&b.jpg\n"},
        {"bytes of another encoding pass unchanged", SourceKind::Html, "<img src=\"caf\xe9.jpg\">", "1:caf\xe9.jpg\n"},
        {"a srcset over lines, with descriptors", SourceKind::Html,
         "<img\nsrcset=\"a.jpg 1x,\n  b.jpg 2x,c.jpg\" src=d.jpg>", "2:a.jpg\n3:b.jpg\n3:c.jpg\n3:d.jpg\n"},
        {"style attribute and event handler", SourceKind::Html,
         "<img style=\"background:url(s.gif)\" onmouseover=\"this.src='over.gif'\" src=x.gif>",
         "1:s.gif\n1:over.gif\n1:x.gif\n"},
        {"comments are no references", SourceKind::Html, "<!-- <img src=\"no.jpg\"> -->\n<a href=\"yes.htm\">",
         "2:yes.htm\n"},
        {"HTML written by a script, a regular expression with a quote", SourceKind::Html,
         "<script>\nvar r = /'/g, half = w / 2;\ndocument.write('<img src=\"w.jpg\">');\n</script>", "3:w.jpg\n"},
        {"a script template holds HTML", SourceKind::Html,
         "<script type=\"text/template\">\n<img src=\"t.jpg\"></script>", "2:t.jpg\n"},
        {"style element", SourceKind::Html, "<style>\n\nb { background: url(st.gif) }</style>", "3:st.gif\n"},
        {"CSS: comments, quoted and escaped addresses, strings", SourceKind::Css,
         "/* url(no.jpg) */ a { background: url( 'q.jpg' ) }\nb { background: URL(u\\2e jpg) }\n@import \"i.css\";",
         "1:q.jpg\n2:u.jpg\n3:i.css\n"},
        {"script: comments, escapes, templates", SourceKind::Script,
         "// 'no.jpg'\n/* \"no2.jpg\" */ x = \"a\\x2ejpg\";\ny = `t.jpg` + `${p}.jpg`; z = el.style.background = "
         "'url(bg.gif)';",
         "2:a.jpg\n3:t.jpg\n3:bg.gif\n"},
        {"PHP blocks and the HTML around them", SourceKind::Php,
         "<?php echo \"<img src='p.jpg'>\"; # 'no.jpg'\n?>\n<img src=\"h.jpg\">\n<?= '/x.gif' ?>",
         "1:p.jpg\n3:h.jpg\n4:/x.gif\n"},
    };
    // The case's description is streamed after the check so a failure names the case that broke.
    for (const auto& c : cases)
        EXPECT_EQ(shown(findReferences(c.text, c.kind)), c.expected) << c.what;
}

// siteTarget resolves an address against the page's folder: it trims spaces, drops "?x=1#top",
// walks "." and "..", starts "/" at the site root, decodes "%20" and "%C3%A9" to bytes yet keeps
// "100%" whole, and turns "\" into "/". For example, "../a.jpg" in "sub/deep" gives "sub/a.jpg",
// but in "" it leaves the site, while "/../a.jpg" stays at the root.
TEST(Audit, AddressesLeadToFilesOfTheSite)
{
    struct Case {
        const char* url;
        const char* folder;
        const char* expected;  // nullptr: out of the site
    };
    const Case cases[] = {
        {"a.jpg", "", "a.jpg"},
        {" a.jpg?x=1#top ", "sub", "sub/a.jpg"},
        {"../a.jpg", "sub/deep", "sub/a.jpg"},
        {"./x/./a.jpg", "", "x/a.jpg"},
        {"/a.jpg", "sub", "a.jpg"},
        {"/../a.jpg", "sub", "a.jpg"},
        {"my%20pic.jpg", "", "my pic.jpg"},
        {"caf%C3%A9.jpg", "", "caf\xc3\xa9.jpg"},
        {"100%.jpg", "", "100%.jpg"},
        {"images\\a.jpg", "", "images/a.jpg"},
        {"../a.jpg", "", nullptr},
        {"http://example.org/a.jpg", "", nullptr},
        {"//example.org/a.jpg", "", nullptr},
        {"data:image/gif;base64,R0lG", "", nullptr},
        {"javascript:void(0)", "", nullptr},
        {"#top", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        const auto target = siteTarget(c.url, c.folder);
        if (c.expected)
            EXPECT_EQ(target.value_or("(out of the site)"), c.expected) << c.url << " in " << c.folder;
        else
            EXPECT_FALSE(target) << c.url << " in " << c.folder << " led to " << *target;
    }
}

// A page's references resolve against its first <base href> when that
// lies in the site, and lead nowhere in the site when it does not.
TEST(Audit, APageResolvesAgainstItsBase)
{
    struct Case {
        const char* page;
        const char* folder;
        const char* expected;  // nullptr: outside the site
    };
    // Only a base that has an href counts, tag and attribute names match in any case, and the file
    // name and fragment are dropped: "../index.htm#x" in "sub/deep" gives "sub", "/p/q.htm" gives
    // "p", and "page.htm" keeps the page's own folder.
    const Case cases[] = {
        {"<img src=a.jpg>", "sub", "sub"},
        {"<head><base href=\"pics/\"></head><img src=a.jpg>", "", "pics"},
        {"<BASE HREF='../index.htm#x'><base href=\"other/\">", "sub/deep", "sub"},
        {"<base target=_top><base href=\"/p/q.htm\">", "sub", "p"},
        {"<base href=\"page.htm\">", "sub", "sub"},
        {"<base href=\"http://example.org/\">", "", nullptr},
        {"<base href=\"//example.org/x/\">", "sub", nullptr},
        {"<base href=\"../../\">", "sub", nullptr},
    };
    for (const auto& c : cases) {
        // Each page is handed whole to baseFolderOf together with the folder it sits in; the
        // result is the folder its references resolve against.
        const auto base = baseFolderOf(c.page, c.folder);
        if (c.expected)
            EXPECT_EQ(base.value_or("(outside the site)"), c.expected) << c.page << " in " << c.folder;
        else
            EXPECT_FALSE(base) << c.page << " in " << c.folder << " gave " << *base;
    }
}

}  // namespace
}  // namespace tavrel
