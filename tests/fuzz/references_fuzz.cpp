// Fuzz target: the reference scanner on any text, of each kind. Besides
// what the sanitizers catch: every reference and the line where reading
// stopped lie on a line of the text.

#include "site/references.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr tavrel::SourceKind kinds[] = {tavrel::SourceKind::Html, tavrel::SourceKind::Php,
                                                   tavrel::SourceKind::Css, tavrel::SourceKind::Script};
    const tavrel::SourceKind kind = kinds[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    const auto scan = tavrel::scanReferences(text, kind);
    for (const auto& reference : scan.references) {
        if (reference.line < 1 || reference.line > lines)
            std::abort();
    }
    if (scan.tooDeepLine > lines)
        std::abort();
    return 0;
}
