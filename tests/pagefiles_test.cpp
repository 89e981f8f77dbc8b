/*
 * Checks the text the engine writes for a protected page. It covers the script's single CR LF line
 * and its fixed size around the scramble key, and the tile layout loop with its tile extension. It
 * also covers the three-line HTML page that loads the script under a percent-encoded name. Finally
 * it tests readPageScriptKeys, which reads KEY1, KEY2, KEY4, KEY5 and the tile extension back and
 * returns either PageScriptKeys or a Message naming the damage. pageScriptText takes the scramble
 * key, the tile key, rows, columns and the extension, in that order, as the read-back test shows.
 */
#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "engine/pagescript.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// 64 digits, the length readPageScriptKeys demands of KEY2.
const std::string key2 = "1234567890123456789012345678901234567890123456789012345678901234";

// Counts occurrences, overlapping ones included, because each search resumes one character after
// the last hit: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Everything except the scramble key has a fixed size. With a 50-digit key the line holds 1710
// characters before its CR LF. A single CR and a single LF show there is no other line break.
TEST(PageScript, OneCrLfLineAsLongAsTheScrambleKeyPlus1660)
{
    for (std::size_t keyLength : {0u, 10u, 50u, 100u, 1000u}) {
        const std::string text = pageScriptText(std::string(keyLength, '5'), key2, 1, 1, ".jpg");
        SCOPED_TRACE("key length " + std::to_string(keyLength));
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(text.size() - 2, keyLength + 1660);
        EXPECT_EQ(count(text, "\r"), 1u);
        EXPECT_EQ(count(text, "\n"), 1u);
        EXPECT_EQ(count(text, "KEY1='"), 1u);
        EXPECT_EQ(count(text, "KEY2='"), 1u);
        EXPECT_EQ(text.find("function decrypt(Key1, Key2){"), 0u);
    }
}

TEST(PageScript, LayoutAndTileExtensionAfterTheFunctions)
{
    // Every tile extension a lock writes, each named by its own literal.
    for (const char* extension : {".jpg", ".gif", ".png", ".webp"}) {
        SCOPED_TRACE(extension);
        // Two rows of four tiles. The script hands each tile its slice of the 64-character
        // decrypted key, 64/(2*4) = 8 characters long. Tile (row 1, column 1) takes characters 0
        // up to 8, and tile (row 2, column 4) takes (1*4+3)*64/8 = 56 up to 64. Each slice becomes
        // that tile's file name under Tavrelfiles.
        const std::string text = pageScriptText("0123456789", key2, 2, 4, extension);
        const std::string expectedTail =
            "document.write('<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr><td>');"
            "KEY1='0123456789';KEY2='"
            + key2
            + "';KEY3=decrypt(KEY1,KEY2);KEY4=2;KEY5=4;"
              "for (KEY6=1;KEY6<=KEY4;KEY6++){"
              "document.write('<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr>');"
              "for (KEY7=1;KEY7<=KEY5;KEY7++){"
              "document.write('<td><img src=\"Tavrelfiles/'+KEY3.substring(((KEY6-1)*KEY5+KEY7-1)*64/(KEY4*KEY5),"
              "((KEY6-1)*KEY5+KEY7)*64/(KEY4*KEY5))+'"
            + extension
            + "\"');"
              "document.write(' onmousedown = \"return false;\" onmouseup = \"return false;\" oncontextmenu=\"return "
              "false;\" ondrag=\"return false;\" onclick=\"return false;\"');"
              "document.write('></td>');}"
              "document.write('</tr></table>');}"
              "document.write('</td></tr></table>');\r\n";
        ASSERT_GT(text.size(), expectedTail.size());
        EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
        // The length of the functions ahead of the tail does not depend on the tile extension.
        EXPECT_EQ(text.size() - expectedTail.size(), 937u) << "the script functions";
        // The extension is written once, inside the img source, so "+'." occurs exactly once.
        EXPECT_EQ(count(text, "+'."), 1u) << "one tile extension";
    }
}

// Each page line ends in CR LF. The page loads its script under the picture's name plus ".JS", and
// guardPageText is a one-line page.
TEST(ProtectedPage, ThreeCrLfLines)
{
    EXPECT_EQ(protectedPageText("photo.jpg"),
              "<html><body bgcolor=\"#FFFFFF\" topmargin=\"0\" leftmargin=\"0\" onselectstart=\"return false;\">\r\n"
              "<script src=\"photo.jpg.JS\"></script>\r\n"
              "</body></html>\r\n");
    EXPECT_EQ(guardPageText(), "<html><body>Access forbiden.</body></html>\r\n");
}

// Letters, digits and - _ . ~ stay as they are. Every other byte becomes % with two upper-case hex
// digits, and UTF-8 is encoded byte by byte. So a space is %20 and % itself is %25.
TEST(ProtectedPage, ScriptReferenceIsPercentEncoded)
{
    struct Case {
        const char* name;
        const char* reference;
    };
    const Case cases[] = {
        {"Photo-1_a~b.JPG", "Photo-1_a~b.JPG.JS"},
        {"my photo #1.jpg", "my%20photo%20%231.jpg.JS"},
        {"100%?&.gif", "100%25%3F%26.gif.JS"},
        {"say \"hi\" it's <b>.gif", "say%20%22hi%22%20it%27s%20%3Cb%3E.gif.JS"},
        {"\xC3\xA9t\xC3\xA9.jpg", "%C3%A9t%C3%A9.jpg.JS"},  // été.jpg in UTF-8
    };
    for (const auto& test : cases) {
        const std::string page = protectedPageText(test.name);
        EXPECT_NE(page.find(std::string("<script src=\"") + test.reference + "\"></script>\r\n"), std::string::npos)
            << test.name;
    }
}

// Keys round-trip: the first argument comes back as scrambleKey, the second as scrambledTileKey,
// the third as rows and the fourth as cols.
TEST(PageScriptKeys, ReadBackFromAWrittenScript)
{
    const auto keys = readPageScriptKeys(pageScriptText("98765", key2, 4, 2, ".jpg"));
    ASSERT_TRUE(std::holds_alternative<PageScriptKeys>(keys));
    const auto& read = std::get<PageScriptKeys>(keys);
    EXPECT_EQ(read.scrambleKey, "98765");
    EXPECT_EQ(read.scrambledTileKey, key2);
    EXPECT_EQ(read.rows, 4);
    EXPECT_EQ(read.cols, 2);

    // An empty scramble key reads back as empty, not as missing.
    const auto empty = readPageScriptKeys(pageScriptText("", key2, 1, 1, ".jpg"));
    ASSERT_TRUE(std::holds_alternative<PageScriptKeys>(empty));
    EXPECT_EQ(std::get<PageScriptKeys>(empty).scrambleKey, "");

    // The longest scramble key a KeyLength can ask for reads back too.
    const std::string longest(longestScrambleKey, '7');
    const auto longKeys = readPageScriptKeys(pageScriptText(longest, key2, 1, 1, ".jpg"));
    // The streamed message is evaluated only when the assertion fails, that is, when a Message was
    // returned.
    ASSERT_TRUE(std::holds_alternative<PageScriptKeys>(longKeys)) << std::get<Message>(longKeys).text();
    EXPECT_EQ(std::get<PageScriptKeys>(longKeys).scrambleKey, longest);
}

// good holds only the fragments the reader looks for, not a whole script, and still must parse.
// Each case damages one fragment, and the returned Message must name that damage.
TEST(PageScriptKeys, DamagedScriptsSayWhat)
{
    const std::string good = "KEY1='12345';KEY2='" + key2 + "';KEY4=1;KEY5=2;*64/(KEY4*KEY5))+'.jpg\"";
    struct Case {
        std::string text;
        const char* damage;
    };
    // An unclosed quote counts as missing when nothing follows it. It counts as non-digits when a
    // later quote closes it across ";KEY2=". A KEY4 x KEY5 of 3 x 1 gets the missing message,
    // while 1 x 1 passes on to the extension check. An extension holding a path counts as missing,
    // and 32768 digits is one past the accepted length.
    const Case cases[] = {
        {"", "KEY1 is missing"},
        {"KEY1='12345;KEY2='" + key2 + "';KEY4=1;KEY5=1;", "KEY1 is not all digits"},
        {"KEY1='12345", "KEY1 is missing"},
        {"KEY1='12a45';KEY2='" + key2 + "';KEY4=1;KEY5=1;", "KEY1 is not all digits"},
        {"KEY1='12345';KEY4=1;KEY5=1;", "KEY2 is missing"},
        {"KEY1='12345';KEY2='123';KEY4=1;KEY5=1;", "KEY2 is not 64 digits"},
        {"KEY1='12345';KEY2='" + key2 + "';", "KEY4 x KEY5 is missing"},
        {"KEY1='12345';KEY2='" + key2 + "';KEY4=3;KEY5=1;", "KEY4 x KEY5 is missing"},
        {"KEY1='" + std::string(32768, '1') + "';KEY2='" + key2 + "';KEY4=1;KEY5=1;", "longer than 32767 digits"},
        {"KEY1='12345';KEY2='" + key2 + "';KEY4=1;KEY5=1;", "tile extension is missing"},
        {"KEY1='12345';KEY2='" + key2 + "';KEY4=1;KEY5=1;*64/(KEY4*KEY5))+'.j/../x\"", "tile extension is missing"},
    };
    for (const auto& test : cases) {
        const auto keys = readPageScriptKeys(test.text);
        ASSERT_TRUE(std::holds_alternative<Message>(keys)) << test.text;
        EXPECT_NE(std::get<Message>(keys).text().find(test.damage), std::string::npos)
            << test.text << " -> " << std::get<Message>(keys).text();
    }
    EXPECT_TRUE(std::holds_alternative<PageScriptKeys>(readPageScriptKeys(good)));
}

}  // namespace
}  // namespace tavrel
