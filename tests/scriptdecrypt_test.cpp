// The page script's own decrypt, run in node, must give the tile key that
// the program computes: the browser finds the tiles only if both agree.

#include "engine/keys.h"
#include "engine/pagefiles.h"
#include "platform/randomgenerator.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrel {
namespace {

TEST(ScriptDecrypt, AgreesWithTheProgramOnRandomKeys)
{
    RandomGenerator random(2024);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 100, 1000}) {
        for (int i = 0; i < 20; ++i)
            pairs.emplace_back(random.digits(static_cast<std::size_t>(length)), random.digits(64));
    }
    // The functions are the script's text up to its first document.write.
    const std::string script = pageScriptText("1", std::string(64, '0'), 1, 1, ".jpg");
    const std::string functions = script.substr(0, script.find("document.write"));

    std::ostringstream program;
    program << functions << "\nconst pairs = [\n";
    for (const auto& [key1, key2] : pairs)
        program << "['" << key1 << "','" << key2 << "'],\n";
    program << "];\nfor (const p of pairs) console.log(decrypt(p[0], p[1]));\n";
    test::ScratchFolder folder;
    test::writeBytes(folder / "decrypt.js", program.str());

    const auto result = test::runShell("node " + test::shellQuote((folder / "decrypt.js").string()));
    ASSERT_EQ(result.status, 0) << "node failed: " << result.errors;
    std::istringstream lines(result.output);
    for (const auto& [key1, key2] : pairs) {
        std::string fromScript;
        ASSERT_TRUE(std::getline(lines, fromScript)) << "node printed too few lines";
        EXPECT_EQ(fromScript, decrypt(key1, key2)) << "KEY1=" << key1 << " KEY2=" << key2;
    }
    std::string extra;
    EXPECT_FALSE(std::getline(lines, extra)) << "node printed more lines than there are keys: " << extra;
}

}  // namespace
}  // namespace tavrel
