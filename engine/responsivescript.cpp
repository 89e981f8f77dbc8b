#include "engine/responsivescript.h"

#include "engine/pagefiles.h"
#include "imaging/metadata.h"
#include "imaging/pictureformat.h"
#include "imaging/pngcodec.h"

#include <charconv>

namespace tavrel {

namespace {

// The placeholder's text before the width, between width and height, and
// so on; every character a URL parser would change is escaped, so that the
// browser's currentSrc gives back these very characters.
constexpr std::string_view placeholderStart =
    "data:image/svg+xml,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%20width%3D%22";
constexpr std::string_view placeholderHeight = "%22%20height%3D%22";
constexpr std::string_view placeholderViewBox = "%22%20viewBox%3D%220%200%20";
constexpr std::string_view placeholderEnd = "%22%2F%3E";

// The script after its keys and geometry. It finds (or makes) its img,
// paints the tiles as background layers and keeps the picture from being
// taken: context menu, long-press callout, drag and selection are off.
//
// Seams: the browsers snap each background layer to device pixels, its
// place and its size each on its own, so two layers that meet at a
// fraction of a pixel may snap a pixel apart and let the page show through.
// An opaque picture (O: cut, and no pixel transparent) is painted twice: on top each
// tile exactly in its place, and under it each tile but the last of its band
// (and of the column) 1 px wider (taller) than its share, which fills such a
// pixel with the tile's own edge while every other pixel comes from the
// exact layer. A picture that may be transparent is painted once, the tiles
// 1 px larger, for a second layer would darken its translucent parts. A
// layer of fraction a of the box at offset fraction o, e px larger, is placed
// with calc(q% + q e/100 px), q = 100 o / (1 - a): the percentage of a
// background position counts from the box less the layer.
//
// The tiles paint the content box only; a last empty layer keeps the page's
// background colour where the page had it (under padding, say).
constexpr std::string_view scriptBody =
    "var s=document.currentScript||(function(){var a=document.getElementsByTagName('script');"
    "return a[a.length-1];})();"
    "var u=s.src.replace(/[?#].*$/,'');var d=u.replace(/[^\\/]*$/,'');"
    "var m=s.getAttribute('data-tavrel');var e=s.previousElementSibling;"
    "while(e&&e.tagName=='SCRIPT'){e=e.previousElementSibling;}var g;"
    "if(m!==null&&e&&e.tagName=='IMG'&&e.hasAttribute('data-tavrel')){g=e;}"
    "else{m=null;g=document.createElement('img');g.src=Z(W,H);"
    "try{g.alt=decodeURIComponent(u.replace(/^.*\\//,'').replace(/\\.JS$/i,''));}catch(x){}"
    "g.style.maxWidth='100%';g.style.height='auto';s.parentNode.insertBefore(g,s);}"
    "var K=(getComputedStyle(g).backgroundClip||'border-box').split(',').pop();"
    "function z(a,A,e){return a>=A?'100%':e?'calc('+(100*a/A)+'% + '+e+'px)':(100*a/A)+'%';}"
    "function p(o,a,A,e){if(a>=A){return '0%';}var q=100*o/(A-a);return e?'calc('+q+'% + '+(q*e/100)+'px)':q+'%';}"
    "var f=u.replace(/\\.JS$/i,'.svg');"
    "function paint(){if(m!==null&&(g.currentSrc||'').replace(/[?#].*$/,'')!==f){"
    "if(g.getAttribute('data-tavrel-shown')===f){g.style.backgroundImage='';g.removeAttribute('data-tavrel-shown');}"
    "return;}"
    "var L=[],S=[],P=[],C=[],y=0;for(var k=O?0:1;k<2;k++){y=0;for(KEY6=1;KEY6<=KEY4;KEY6++){var r=B[KEY6-1],x=0;"
    "for(KEY7=1;KEY7<=KEY5;KEY7++){L.push(T(KEY6,KEY7));S.push(z(r[KEY7],W,k)+' '+z(r[0],H,k));"
    "P.push(p(x,r[KEY7],W,k)+' '+p(y,r[0],H,k));C.push('content-box');x+=r[KEY7];}y+=r[0];}}"
    "L.push('none');S.push('auto');P.push('0% 0%');C.push(K);"
    "var t=g.style;t.backgroundImage=L.join(',');t.backgroundSize=S.join(',');t.backgroundPosition=P.join(',');"
    "t.backgroundRepeat='no-repeat';t.backgroundOrigin=C.join(',');t.backgroundClip=C.join(',');"
    "g.setAttribute('data-tavrel-shown',f);}"
    "g.draggable=false;var t=g.style;t.setProperty('-webkit-touch-callout','none');"
    "t.setProperty('-webkit-user-select','none');t.setProperty('user-select','none');"
    "t.setProperty('-webkit-user-drag','none');"
    "var n=function(v){v.preventDefault();return false;};"
    "['contextmenu','dragstart','selectstart','mousedown'].forEach(function(k){g.addEventListener(k,n);});"
    "g.addEventListener('load',paint);if(m===null||(g.complete&&g.currentSrc)){paint();}})();";

std::string number(int value)
{
    return std::to_string(value);
}

std::optional<int> numberAfter(std::string_view text, std::string_view marker)
{
    const auto at = text.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* first = text.data() + at + marker.size();
    const char* last = text.data() + text.size();
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == last || *end != ';' || value <= 0)
        return std::nullopt;
    return value;
}

// The size at which a browser shows the picture file's bytes: its stored
// size, sides swapped for an orientation that turns it.
std::optional<ShownSize> shownSizeOf(const std::string& bytes, std::string_view name)
{
    const auto format = pictureFormatOf(name);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto sniffed = sniffPictureFormat(data, bytes.size());
    if (!format || !sniffed)
        return std::nullopt;
    const auto size = readPictureSize(*sniffed, data, bytes.size());
    if (!size || size->width <= 0 || size->height <= 0)
        return std::nullopt;
    int orientation = 1;
    if (*sniffed == PictureFormat::Jpeg)
        orientation = readJpegMetadata(data, bytes.size()).orientation;
    else if (*sniffed == PictureFormat::Png)
        orientation = pngcodec::orientation(data, bytes.size());
    if (swapsSides(orientation))
        return ShownSize{size->height, size->width};
    return ShownSize{size->width, size->height};
}

}  // namespace

TileGeometry wholeGeometry(int width, int height)
{
    return TileGeometry{width, height, {height}, {{width}}};
}

TileGeometry planGeometry(const MosaicPlan& plan)
{
    TileGeometry geometry;
    for (int r = plan.rows - 1; r >= 0; --r) {
        const MosaicRow& row = plan.row[static_cast<std::size_t>(r)];
        geometry.bandHeights.push_back(row.height);
        geometry.height += row.height;
        std::vector<int> widths;
        int width = 0;
        for (int c = 0; c < plan.cols; ++c) {
            widths.push_back(row.width[static_cast<std::size_t>(c)]);
            width += row.width[static_cast<std::size_t>(c)];
        }
        geometry.width = width;
        geometry.tileWidths.push_back(std::move(widths));
    }
    return geometry;
}

std::string placeholderFileText(int width, int height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" + number(height)
           + "\" viewBox=\"0 0 " + number(width) + " " + number(height) + "\"/>" + std::string(generatedLineEnd);
}

bool isPlaceholderFileText(std::string_view text)
{
    constexpr std::string_view start = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    if (text.size() > 200 || text.substr(0, start.size()) != start)
        return false;
    int width = 0;
    int height = 0;
    const auto rest = text.substr(start.size());
    const auto [afterWidth, widthError] = std::from_chars(rest.data(), rest.data() + rest.size(), width);
    if (widthError != std::errc())
        return false;
    const auto quoted = std::string_view(afterWidth, static_cast<std::size_t>(rest.data() + rest.size() - afterWidth));
    constexpr std::string_view between = "\" height=\"";
    if (quoted.substr(0, between.size()) != between)
        return false;
    const auto heightText = quoted.substr(between.size());
    std::from_chars(heightText.data(), heightText.data() + heightText.size(), height);
    return width > 0 && height > 0 && text == placeholderFileText(width, height);
}

std::string placeholderUrl(int width, int height)
{
    std::string url;
    url += placeholderStart;
    url += number(width);
    url += placeholderHeight;
    url += number(height);
    url += placeholderViewBox;
    url += number(width) + "%20" + number(height);
    url += placeholderEnd;
    return url;
}

std::string responsiveScriptText(std::string_view scrambleKey, std::string_view scrambledTileKey,
                                 const TileGeometry& geometry, std::string_view tileExtension, bool opaque)
{
    const int rows = static_cast<int>(geometry.bandHeights.size());
    const int cols = geometry.tileWidths.empty() ? 1 : static_cast<int>(geometry.tileWidths.front().size());
    std::string text(pageScriptFunctions());
    text += "(function(){";
    text += "var KEY1='";
    text += scrambleKey;
    text += "';var KEY2='";
    text += scrambledTileKey;
    text += "';var KEY3=decrypt(KEY1,KEY2);";
    text += "var KEY4=" + number(rows) + ";";
    text += "var KEY5=" + number(cols) + ";";
    text += "var KEY6;var KEY7;";
    // Painted twice only when cut: one layer has no seam.
    text += std::string("var O=") + (opaque && rows * cols > 1 ? "1" : "0") + ";";
    text += "var W=" + number(geometry.width) + ";";
    text += "var H=" + number(geometry.height) + ";";
    text += "var B=[";
    for (std::size_t r = 0; r < geometry.bandHeights.size(); ++r) {
        text += r ? ",[" : "[";
        text += number(geometry.bandHeights[r]);
        for (const int width : geometry.tileWidths[r]) {
            text += ',';
            text += number(width);
        }
        text += "]";
    }
    text += "];";
    // The tile formula of the classic script, its extension closing the
    // CSS url() where the classic one closes the img's src attribute.
    text += "function T(KEY6,KEY7){return 'url(\"'+d+'";
    text += pageScriptTileSlice();
    text += tileExtension;
    text += "\")';}";
    text += "function Z(w,h){return '";
    text += placeholderStart;
    text += "'+w+'";
    text += placeholderHeight;
    text += "'+h+'";
    text += placeholderViewBox;
    text += "'+w+'%20'+h+'";
    text += placeholderEnd;
    text += "';}";
    text += scriptBody;
    text += generatedLineEnd;
    return text;
}

std::string responsivePageText(std::string_view pictureName)
{
    std::string text;
    text += "<!DOCTYPE html>";
    text += generatedLineEnd;
    text += "<html><head><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><style>"
            "html,body{margin:0;padding:0;overflow:hidden;background:transparent}"
            "img{display:block;max-width:100vw!important;max-height:100vh!important}"
            "</style></head><body oncontextmenu=\"return false;\" onselectstart=\"return false;\">";
    text += generatedLineEnd;
    text += "<script src=\"";
    text += percentEncode(pictureName);
    text += ".JS\"></script>";
    text += generatedLineEnd;
    text += "</body></html>";
    text += generatedLineEnd;
    return text;
}

std::optional<ShownSize> responsiveScriptSize(std::string_view scriptText)
{
    if (!isGeneratedPageScript(scriptText))
        return std::nullopt;
    const auto width = numberAfter(scriptText, ";var W=");
    const auto height = numberAfter(scriptText, ";var H=");
    if (!width || !height)
        return std::nullopt;
    return ShownSize{*width, *height};
}

bool isProtectedPageOf(const std::string& text, std::string_view pictureName, bool beginning)
{
    for (const std::string& page : {protectedPageText(pictureName), responsivePageText(pictureName)}) {
        if (text == page || (beginning && text.size() <= page.size() && page.compare(0, text.size(), text) == 0))
            return true;
    }
    return false;
}

std::string lockScriptText(const ProtectionOptions& options, std::string_view scrambleKey,
                           std::string_view scrambledTileKey, const MosaicOutcome& mosaic,
                           std::string_view tileExtension, const fs::path& picture, FileSystem& files)
{
    if (options.ResponsivePage == optionTrue) {
        if (mosaic.written && mosaic.plan.rows > 0 && mosaic.plan.cols > 0)
            return responsiveScriptText(scrambleKey, scrambledTileKey, planGeometry(mosaic.plan), tileExtension,
                                        mosaic.opaque);
        if (!mosaic.written) {
            if (const auto size = shownSizeOf(files.readFile(picture), picture.filename().string()))
                return responsiveScriptText(scrambleKey, scrambledTileKey, wholeGeometry(size->width, size->height),
                                            tileExtension);
        }
    }
    return pageScriptText(scrambleKey, scrambledTileKey, mosaic.rows, mosaic.cols, tileExtension);
}

std::string lockPageText(const ProtectionOptions& options, std::string_view pictureName)
{
    return options.ResponsivePage == optionTrue ? responsivePageText(pictureName) : protectedPageText(pictureName);
}

}  // namespace tavrel
