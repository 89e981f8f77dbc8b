#include "site/references.h"

#include "platform/names.h"
#include "platform/utf8.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

namespace {

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view start)
{
    if (text.size() - std::min(at, text.size()) < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (lowerAscii(text[at + i]) != start[i])
            return false;
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view part)
{
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (startsWithNoCase(text, i, part))
            return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decoded character reference, as browsers take it: a surrogate or a
// number beyond Unicode is U+FFFD.
void appendCharacter(std::string& out, unsigned long code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    appendUtf8(out, static_cast<char32_t>(code));
}

// A line ends at LF, CR LF or a CR alone, as browsers and editors count.
bool endsLine(std::string_view text, std::size_t i)
{
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// Line numbers of the offsets of one text whose first line is firstLine.
class LineCounter {
public:
    LineCounter(std::string_view text, std::size_t firstLine) : firstLine_(firstLine)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (endsLine(text, i))
                newlines_.push_back(i);
        }
    }
    std::size_t lineAt(std::size_t offset) const
    {
        const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin();
        return firstLine_ + static_cast<std::size_t>(before);
    }

private:
    std::size_t firstLine_;
    std::vector<std::size_t> newlines_;
};

std::size_t newlinesIn(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        count += endsLine(text, i) ? 1 : 0;
    return count;
}

// HTML found inside a script string or attribute inside HTML, and so on:
// each level scans a part of the one around it, so a bound on the levels
// bounds the work.
constexpr std::size_t deepestEmbeddedHtml = 8;

// Elements nested deeper than this are not read: browsers flatten such
// trees themselves, and the parser's work grows with the depth.
constexpr std::size_t deepestNesting = 512;

struct References {
    std::vector<Reference> found;
    std::size_t htmlLevel = 0;    // HTML scans open around the current one
    std::size_t tooDeepLine = 0;  // the first line not read, 0 when all was

    void push_back(Reference reference) { found.push_back(std::move(reference)); }
    void stopAt(std::size_t line) { tooDeepLine = tooDeepLine ? std::min(tooDeepLine, line) : line; }
};

// Runs scan, which reads text decoded from the lines firstLine to lastLine
// of the file (escapes and character references turned into what they
// stand for, line breaks among them): what it finds lies on those lines.
template <typename Scan>
void scanDecoded(References& out, std::size_t firstLine, std::size_t lastLine, Scan scan)
{
    const std::size_t from = out.found.size();
    const std::size_t stopped = out.tooDeepLine;
    scan();
    for (std::size_t i = from; i < out.found.size(); ++i)
        out.found[i].line = std::clamp(out.found[i].line, firstLine, lastLine);
    if (out.tooDeepLine != stopped) {
        const std::size_t line = std::clamp(out.tooDeepLine, firstLine, lastLine);
        out.tooDeepLine = stopped ? std::min(stopped, line) : line;
    }
}

void scanHtml(std::string_view text, std::size_t firstLine, References& out);
void scanCss(std::string_view text, std::size_t firstLine, References& out);
std::size_t scanScript(std::string_view text, std::size_t firstLine, bool php, References& out);

void addUrl(std::string_view url, std::size_t line, References& out)
{
    url = trimmed(url);
    if (!url.empty())
        out.push_back(Reference{std::string(url), line});
}

// A string literal of a script, on the lines line to lastLine: HTML and CSS
// inside it are scanned as such, anything else may be an address.
void addScriptString(const std::string& content, std::size_t line, std::size_t lastLine, References& out)
{
    scanDecoded(out, line, lastLine, [&] {
        if (content.find('<') != std::string::npos)
            scanHtml(content, line, out);
        else if (containsNoCase(content, "url("))
            scanCss(content, line, out);
        else
            addUrl(content, line, out);
    });
}

// ---- CSS -------------------------------------------------------------------

// Reads a CSS escape after the backslash at text[i]; returns the index after it.
std::size_t cssEscape(std::string_view text, std::size_t i, std::string& out)
{
    ++i;
    if (i >= text.size())
        return i;
    if (text[i] == '\n')
        return i + 1;
    if (hexDigitValue(text[i]) < 0) {
        out += text[i];
        return i + 1;
    }
    unsigned long code = 0;
    std::size_t digits = 0;
    while (i < text.size() && digits < 6 && hexDigitValue(text[i]) >= 0) {
        code = code * 16 + static_cast<unsigned long>(hexDigitValue(text[i]));
        ++i;
        ++digits;
    }
    if (i < text.size() && isSpace(text[i]))
        ++i;
    appendCharacter(out, code);
    return i;
}

// Reads the CSS string that starts with the quote at text[i].
std::size_t cssString(std::string_view text, std::size_t i, std::string& content)
{
    const char quote = text[i++];
    while (i < text.size() && text[i] != quote && text[i] != '\n') {
        if (text[i] == '\\')
            i = cssEscape(text, i, content);
        else
            content += text[i++];
    }
    return i < text.size() && text[i] == quote ? i + 1 : i;
}

void scanCss(std::string_view text, std::size_t firstLine, References& out)
{
    const LineCounter lines(text, firstLine);
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (ch == '"' || ch == '\'') {
            std::string content;
            const std::size_t start = i;
            i = cssString(text, i, content);
            addUrl(content, lines.lineAt(start), out);
        } else if (ch == '\\') {
            std::string ignored;
            i = cssEscape(text, i, ignored);
        } else if (startsWithNoCase(text, i, "url(")
                   && (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '-'))) {
            i += 4;
            while (i < text.size() && isSpace(text[i]))
                ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\''))
                continue;  // read as a string on the next turn
            std::string content;
            const std::size_t start = i;
            while (i < text.size() && text[i] != ')') {
                if (text[i] == '\\')
                    i = cssEscape(text, i, content);
                else
                    content += text[i++];
            }
            addUrl(content, lines.lineAt(start), out);
        } else {
            ++i;
        }
    }
}

// ---- JavaScript and PHP ----------------------------------------------------

bool isWordChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'
           || static_cast<unsigned char>(ch) >= 0x80;
}

// Reads the script string that starts with the quote at text[i], decoding the
// escapes of JavaScript (PHP's differ only in ways that do not matter for an
// address). Returns the index after the closing quote.
std::size_t scriptString(std::string_view text, std::size_t i, std::string& content)
{
    const char quote = text[i++];
    while (i < text.size() && text[i] != quote) {
        const char ch = text[i];
        if ((ch == '\n' || ch == '\r') && quote != '`')
            return i;  // unterminated: the line ends it
        if (ch != '\\') {
            content += ch;
            ++i;
            continue;
        }
        if (++i >= text.size())
            break;
        const char escaped = text[i++];
        switch (escaped) {
        case 'n':
            content += '\n';
            break;
        case 't':
            content += '\t';
            break;
        case 'r':
            content += '\r';
            break;
        case '\r':
        case '\n':
            if (escaped == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            break;
        case 'x':
        case 'u': {
            unsigned long code = 0;
            std::size_t digits = escaped == 'x' ? 2 : 4;
            const bool braced = escaped == 'u' && i < text.size() && text[i] == '{';
            if (braced) {
                ++i;
                digits = 6;
            }
            std::size_t read = 0;
            while (read < digits && i < text.size() && hexDigitValue(text[i]) >= 0) {
                code = code * 16 + static_cast<unsigned long>(hexDigitValue(text[i++]));
                ++read;
            }
            if (braced && i < text.size() && text[i] == '}')
                ++i;
            appendCharacter(content, code);
            break;
        }
        default:
            content += escaped;
        }
    }
    return i < text.size() ? i + 1 : i;
}

// True when a "/" after this token starts a regular expression rather than
// a division.
bool regexMayFollow(char previous, const std::string& word)
{
    static constexpr std::array<std::string_view, 14> keywords = {"return",     "typeof", "case",  "do",     "else",
                                                                  "in",         "of",     "new",   "delete", "void",
                                                                  "instanceof", "throw",  "yield", "await"};
    if (previous == 0)
        return true;
    if (previous == 'a')
        return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
    return std::string_view("(,=:[!&|?{};+-*%<>~^").find(previous) != std::string_view::npos;
}

std::size_t skipLine(std::string_view text, std::size_t i, bool php)
{
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
        if (php && text[i] == '?' && i + 1 < text.size() && text[i + 1] == '>')
            return i;
        ++i;
    }
    return i;
}

// Scans script text for string literals from its start; a PHP block ends at
// "?>" outside strings and block comments. Returns where the scan stopped.
std::size_t scanScript(std::string_view text, std::size_t firstLine, bool php, References& out)
{
    const LineCounter lines(text, firstLine);
    char previous = 0;  // last significant character; 'a' for a word, '"' for a string
    std::string word;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (php && ch == '?' && next == '>')
            return i;
        if (isSpace(ch)) {
            ++i;
        } else if ((ch == '/' && next == '/') || (php && ch == '#')
                   || (!php && ch == '<' && text.substr(i, 4) == "<!--")) {
            i = skipLine(text, i, php);
        } else if (ch == '/' && next == '*') {
            const auto end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (ch == '"' || ch == '\'' || ch == '`') {
            std::string content;
            const std::size_t start = i;
            i = scriptString(text, i, content);
            if (ch != '`' || content.find("${") == std::string::npos)
                addScriptString(content, lines.lineAt(start), lines.lineAt(i - 1), out);
            previous = '"';
        } else if (ch == '/' && !php && regexMayFollow(previous, word)) {
            bool inClass = false;
            ++i;
            while (i < text.size() && text[i] != '\n') {
                if (text[i] == '\\') {
                    i += 2;
                    continue;
                }
                if (text[i] == '[')
                    inClass = true;
                else if (text[i] == ']')
                    inClass = false;
                else if (text[i] == '/' && !inClass)
                    break;
                ++i;
            }
            ++i;
            while (i < text.size() && isWordChar(text[i]))
                ++i;
            previous = '"';
        } else if (isWordChar(ch)) {
            const std::size_t start = i;
            while (i < text.size() && isWordChar(text[i]))
                ++i;
            word.assign(text.substr(start, i - start));
            previous = 'a';
        } else {
            previous = ch;
            ++i;
        }
    }
    return text.size();
}

// ---- How deep a page nests ---------------------------------------------------

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The elements that the parser opens again when they were closed by the
// end of another.
bool isFormatting(std::string_view name)
{
    return isOneOf(name,
                   {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// Elements that a start tag of name closes when one is open near the top:
// the list items, paragraphs, table parts and the like whose end tags HTML
// lets an author leave out.
bool closesItsKind(std::string_view name, std::string_view open)
{
    if (isOneOf(name, {"li", "p", "option", "optgroup", "tr"}))
        return open == name;
    if (isOneOf(name, {"dt", "dd"}))
        return isOneOf(open, {"dt", "dd"});
    if (isOneOf(name, {"td", "th"}))
        return isOneOf(open, {"td", "th"});
    if (isOneOf(name, {"thead", "tbody", "tfoot"}))
        return isOneOf(open, {"thead", "tbody", "tfoot"});
    if (isOneOf(name, {"rb", "rt", "rp", "rtc"}))
        return isOneOf(open, {"rb", "rt", "rp", "rtc"});
    return false;
}

// Where a page first nests its elements deeper than deepestNesting: the
// offset of the start tag that goes too deep, or npos. The count follows
// the tags with a small model of an HTML parser (void elements, text-only
// elements, end tags that authors leave out, formatting elements that the
// parser opens again), erring on the deep side; each tag costs a bounded
// number of steps, so the whole count is linear in the page.
std::size_t tooDeepAt(std::string_view text)
{
    constexpr std::size_t lookBack = 64;  // how far an end tag looks for its element
    std::vector<std::string> open;
    std::size_t formatting = 0;  // formatting elements the parser may open again
    std::size_t foreign = 0;     // open svg and math elements, where "/>" closes
    auto popTo = [&](std::size_t index) {
        for (std::size_t k = index; k < open.size(); ++k)
            foreign -= isOneOf(open[k], {"svg", "math"}) ? 1 : 0;
        open.resize(index);
    };
    auto find = [&](auto matches) -> std::size_t {
        for (std::size_t k = open.size(); k > 0 && open.size() - k < lookBack; --k) {
            if (matches(open[k - 1]))
                return k - 1;
        }
        return std::string_view::npos;
    };
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::size_t tag = i;
        if (text.substr(i, 4) == "<!--") {
            const auto end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        const bool endTag = i + 1 < text.size() && text[i + 1] == '/';
        std::size_t at = i + (endTag ? 2 : 1);
        if (at >= text.size() || !std::isalpha(static_cast<unsigned char>(text[at]))) {
            if (at < text.size() && (text[at] == '!' || text[at] == '?' || endTag)) {
                const auto end = text.find('>', at);  // a declaration or a bogus comment
                i = end == std::string_view::npos ? text.size() : end + 1;
            } else {
                i = at;
            }
            continue;
        }
        std::string name;
        while (at < text.size() && !isSpace(text[at]) && text[at] != '/' && text[at] != '>')
            name += lowerAscii(text[at++]);
        // The attributes, up to the ">" outside quotes.
        char quote = 0;
        bool selfClosing = false;
        for (; at < text.size(); ++at) {
            const char ch = text[at];
            if (quote) {
                quote = ch == quote ? 0 : quote;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                selfClosing = text[at - 1] == '/';
                break;
            }
        }
        i = at + 1;
        if (endTag) {
            const auto index = find([&](const std::string& element) { return element == name; });
            if (index != std::string_view::npos)
                popTo(index);
            if (formatting > 0 && isFormatting(name))
                --formatting;
            continue;
        }
        if (isOneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                           "keygen", "link", "meta", "param", "source", "track", "wbr"})
            || (selfClosing && foreign > 0))
            continue;
        if (isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"})) {
            // Text up to the element's end tag, which ends it.
            std::size_t end = i;
            while ((end = text.find("</", end)) != std::string_view::npos && !startsWithNoCase(text, end + 2, name))
                end += 2;
            i = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        if (name == "plaintext")
            break;  // the rest is text
        const auto same = find([&](const std::string& element) { return closesItsKind(name, element); });
        if (same != std::string_view::npos)
            popTo(same);
        foreign += isOneOf(name, {"svg", "math"}) ? 1 : 0;
        formatting += isFormatting(name) ? 1 : 0;
        open.push_back(std::move(name));
        if (open.size() + formatting > deepestNesting)
            return tag;
    }
    return std::string_view::npos;
}

// ---- HTML ------------------------------------------------------------------

struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

bool isAddressAttribute(std::string_view name)
{
    static constexpr std::array<std::string_view, 8> names = {"src",  "href",   "background", "poster",
                                                              "data", "lowsrc", "dynsrc",     "longdesc"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The candidates of a srcset: each address up to white space (or a comma
// that ends it), then descriptors up to the next comma outside parentheses.
void addSrcset(std::string_view value, std::size_t firstLine, References& out)
{
    std::size_t i = 0;
    std::size_t line = firstLine;
    while (i < value.size()) {
        while (i < value.size() && (isSpace(value[i]) || value[i] == ',')) {
            line += endsLine(value, i) ? 1 : 0;
            ++i;
        }
        const std::size_t start = i;
        while (i < value.size() && !isSpace(value[i]))
            ++i;
        std::string_view url = value.substr(start, i - start);
        const bool ended = !url.empty() && url.back() == ',';
        while (!url.empty() && url.back() == ',')
            url.remove_suffix(1);
        addUrl(url, line, out);
        if (ended)
            continue;
        int depth = 0;
        while (i < value.size() && (depth > 0 || value[i] != ',')) {
            depth += value[i] == '(' ? 1 : value[i] == ')' ? -1 : 0;
            line += endsLine(value, i) ? 1 : 0;
            ++i;
        }
    }
}

class HtmlScan {
public:
    HtmlScan(std::string_view text, std::size_t firstLine, References& out)
        : text_(text), lines_(text, firstLine), out_(out)
    {
    }

    void run()
    {
        // A page that nests too deeply is read up to where it does.
        std::string_view page = text_;
        const std::size_t deep = tooDeepAt(text_);
        if (deep != std::string_view::npos) {
            out_.stopAt(lines_.lineAt(deep));
            page = text_.substr(0, deep);
        }
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;
        std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
            gumbo_parse_with_options(&options, page.data(), page.size()));
        if (output)
            walk(output->document);
    }

private:
    // Offset of a piece of the parse in the text, or of its recorded position
    // when the piece was made by the parser.
    std::size_t offsetOf(const GumboStringPiece& piece, const GumboSourcePosition& position) const
    {
        if (piece.data && piece.data >= text_.data() && piece.data <= text_.data() + text_.size())
            return static_cast<std::size_t>(piece.data - text_.data());
        return std::min<std::size_t>(position.offset, text_.size());
    }

    // An attribute's value: the bytes as they stand when there is no
    // character reference to decode, so names in any encoding survive.
    static std::string_view valueOf(const GumboAttribute& attribute)
    {
        std::string_view raw(attribute.original_value.data ? attribute.original_value.data : "",
                             attribute.original_value.length);
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
            raw = raw.substr(1, raw.size() - 2);
        return raw.find('&') == std::string_view::npos ? raw : std::string_view(attribute.value);
    }

    void visitAttribute(const GumboAttribute& attribute)
    {
        if (attribute.original_value.length == 0)
            return;
        const std::string_view name(attribute.name);
        const std::string_view value = valueOf(attribute);
        const std::size_t line = lines_.lineAt(offsetOf(attribute.original_value, attribute.value_start));
        const std::size_t lastLine =
            line + newlinesIn(std::string_view(attribute.original_value.data, attribute.original_value.length));
        scanDecoded(out_, line, lastLine, [&] {
            if (isAddressAttribute(name)) {
                const auto leading = value.size() - trimmed(value).size();
                addUrl(value, line + newlinesIn(value.substr(0, std::min(leading, value.size()))), out_);
            } else if (name == "srcset" || name == "imagesrcset") {
                addSrcset(value, line, out_);
            } else if (name == "style") {
                scanCss(value, line, out_);
            } else if (name.size() > 2 && name.substr(0, 2) == "on") {
                scanScript(value, line, false, out_);
            }
        });
    }

    void visitContent(const GumboElement& element)
    {
        const bool style = element.tag == GUMBO_TAG_STYLE;
        bool html = false;
        if (const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type"))
            html = containsNoCase(type->value, "html") || containsNoCase(type->value, "template");
        for (unsigned i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE)
                continue;
            const GumboText& text = child->v.text;
            const std::size_t start = offsetOf(text.original_text, text.start_pos);
            std::string_view content(text.text);
            if (text.original_text.data == text_.data() + start)
                content = text_.substr(start, text.original_text.length);
            const std::size_t line = lines_.lineAt(start);
            if (style)
                scanCss(content, line, out_);
            else if (html)
                scanHtml(content, line, out_);
            else
                scanScript(content, line, false, out_);
        }
    }

    // Every node of the parse in document order, without recursion: a page
    // may nest as deep as its parse allows.
    void walk(const GumboNode* document)
    {
        std::vector<const GumboNode*> pending{document};
        while (!pending.empty()) {
            const GumboNode* node = pending.back();
            pending.pop_back();
            const GumboVector* children = nullptr;
            if (node->type == GUMBO_NODE_DOCUMENT) {
                children = &node->v.document.children;
            } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
                const GumboElement& element = node->v.element;
                for (unsigned i = 0; i < element.attributes.length; ++i)
                    visitAttribute(*static_cast<const GumboAttribute*>(element.attributes.data[i]));
                if (element.tag == GUMBO_TAG_STYLE || element.tag == GUMBO_TAG_SCRIPT)
                    visitContent(element);
                else
                    children = &element.children;
            }
            for (unsigned i = children ? children->length : 0; i > 0; --i)
                pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }

    std::string_view text_;
    LineCounter lines_;
    References& out_;
};

void scanHtml(std::string_view text, std::size_t firstLine, References& out)
{
    if (out.htmlLevel >= deepestEmbeddedHtml) {
        out.stopAt(firstLine);
        return;
    }
    ++out.htmlLevel;
    HtmlScan(text, firstLine, out).run();
    --out.htmlLevel;
}

// A PHP file: each block between "<?" and "?>" is scanned as script and then
// blanked (line ends kept), so that the HTML around it is read as the
// browser gets it, without PHP's own "<" and ">" in the way.
void scanPhp(std::string_view text, References& out)
{
    std::string html(text);
    const LineCounter lines(text, 1);
    std::size_t at = 0;
    while ((at = html.find("<?", at)) != std::string::npos) {
        std::size_t begin = at + 2;
        if (startsWithNoCase(html, begin, "php"))
            begin += 3;
        else if (begin < html.size() && html[begin] == '=')
            ++begin;
        else if (startsWithNoCase(html, begin, "xml")) {
            at = begin;  // an XML declaration, not PHP
            continue;
        }
        const std::size_t end =
            begin + scanScript(std::string_view(html).substr(begin), lines.lineAt(begin), true, out);
        const std::size_t stop = std::min(end + 2, html.size());
        for (std::size_t i = at; i < stop; ++i) {
            if (html[i] != '\n' && html[i] != '\r')
                html[i] = ' ';
        }
        at = stop;
    }
    scanHtml(html, 1, out);
    std::stable_sort(out.found.begin(), out.found.end(),
                     [](const Reference& a, const Reference& b) { return a.line < b.line; });
}

}  // namespace

ReferenceScan scanReferences(std::string_view text, SourceKind kind)
{
    References out;
    switch (kind) {
    case SourceKind::Html:
        scanHtml(text, 1, out);
        break;
    case SourceKind::Php:
        scanPhp(text, out);
        break;
    case SourceKind::Css:
        scanCss(text, 1, out);
        break;
    case SourceKind::Script:
        scanScript(text, 1, false, out);
        break;
    }
    return ReferenceScan{std::move(out.found), out.tooDeepLine};
}

std::vector<Reference> findReferences(std::string_view text, SourceKind kind)
{
    return scanReferences(text, kind).references;
}

bool sourceKindOf(std::string_view name, SourceKind& kind)
{
    struct Extension {
        std::string_view text;
        SourceKind kind;
    };
    static constexpr std::array<Extension, 5> extensions = {Extension{".htm", SourceKind::Html},
                                                            {".html", SourceKind::Html},
                                                            {".php", SourceKind::Php},
                                                            {".css", SourceKind::Css},
                                                            {".js", SourceKind::Script}};
    for (const auto& extension : extensions) {
        if (name.size() > extension.text.size()
            && startsWithNoCase(name, name.size() - extension.text.size(), extension.text)) {
            kind = extension.kind;
            return true;
        }
    }
    return false;
}

}  // namespace tavrel
