/*
 * Builds the generated texts of a locked picture by joining fixed pieces. The page script starts
 * with the decrypt functions. It then emits script that opens an outer table, computes the tile
 * key KEY3 in the browser, and loops over rows KEY6 and columns KEY7, writing one img per tile
 * whose address is a slice of that key. The protected page loads that script by the picture's
 * percent-encoded name plus ".JS". isGeneratedPageScript recognises a script by the same function
 * text that pageScriptText writes first, so both depend on the one constant.
 */
#include "engine/pagefiles.h"

namespace tavrel {

namespace {

// The script's own decrypt and decryptsub: the browser computes the tile key
// with them, so these characters never change.
constexpr std::string_view scriptFunctions =
    "function decrypt(Key1, Key2){if (Key1.length > 5) {Key1 = decrypt(Key1.substring(5, Key1.length),"
    "Key1.substring(0,5));}for (j = 1;j<=Key1.length;j++) {C = eval(Key1.charAt(j-1));Key2 = decryptsub(C, "
    "Key2);}return Key2;}function decryptsub(C, key){key3 =new String('');if (C==5) {C=1;}if (C==0) {C=1;}"
    "if (C==7) {C=2;}if (C==9) {C=3;}if (C==8) {C=4;}if (C==6) {C=4;}if (C==1) {tempkey=key;for (i=1;"
    "i<=tempkey.length;i++) {key3=key3+tempkey.charAt(tempkey.length-i);}}if (C==2) {for (i=1;i<=key.length;"
    "i++) {tempint=eval(key.charAt(i-1));tempint=tempint-1;if (tempint==-1) {tempint=9;}tempkey="
    "tempint.toString();key3=key3+tempkey;}}if (C==3) {tempkey = key + key;for (i=1;i<=key.length;i++) "
    "{key3=key3+tempkey.charAt(i);}}if (C==4) {;tempkey = key + key+ key;for (i=1;i<=key.length;i++) "
    "{tempint=eval(key.charAt(i-1));tempint=tempint+eval(tempkey.charAt(i+1));if (tempint>9) "
    "{tempint=tempint-10;}key3=key3+tempint.toString();}}return key3;}";

constexpr std::string_view borderlessTable = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">";

// Tile index (KEY6-1)*KEY5+KEY7-1 takes characters index*64/n to (index+1)*64/n, where n =
// KEY4*KEY5. For 2 x 2, row 2 column 1 is index 2, so characters 32 to 48. With counts of 1, 2 or
// 4, n divides 64 and every slice is whole.
constexpr std::string_view tileSlice =
    "Tavrelfiles/'+KEY3.substring(((KEY6-1)*KEY5+KEY7-1)*64/(KEY4*KEY5),((KEY6-1)*KEY5+KEY7)*64/(KEY4*KEY5))+'";

constexpr std::string_view blockedMouseEvents =
    "document.write(' onmousedown = \"return false;\" onmouseup = \"return false;\" oncontextmenu=\"return "
    "false;\" ondrag=\"return false;\" onclick=\"return false;\"');";

}  // namespace

std::string pageScriptText(std::string_view scrambleKey, std::string_view scrambledTileKey, int rows, int cols,
                           std::string_view tileExtension)
{
    std::string text;
    // Only an estimate of the final size; appending past it still works.
    text.reserve(scrambleKey.size() + 1700);
    text += scriptFunctions;
    text += "document.write('";
    text += borderlessTable;
    text += "<tr><td>');";
    text += "KEY1='";
    text += scrambleKey;
    text += "';KEY2='";
    text += scrambledTileKey;
    // The tile key is worked out in the browser from the two keys, never written in the page.
    text += "';KEY3=decrypt(KEY1,KEY2);";
    text += "KEY4=" + std::to_string(rows) + ";";
    text += "KEY5=" + std::to_string(cols) + ";";
    text += "for (KEY6=1;KEY6<=KEY4;KEY6++){";
    text += "document.write('";
    text += borderlessTable;
    text += "<tr>');";
    text += "for (KEY7=1;KEY7<=KEY5;KEY7++){";
    text += "document.write('<td><img src=\"";
    // tileSlice closes the quoted string and reopens it, so the extension lands inside the src
    // value before the closing quote.
    text += tileSlice;
    text += tileExtension;
    text += "\"');";
    text += blockedMouseEvents;
    text += "document.write('></td>');}";
    text += "document.write('</tr></table>');}";
    text += "document.write('</td></tr></table>');";
    // The whole script is one line; the only line end comes last.
    text += generatedLineEnd;
    return text;
}

std::string protectedPageText(std::string_view pictureName)
{
    std::string text;
    text += "<html><body bgcolor=\"#FFFFFF\" topmargin=\"0\" leftmargin=\"0\" onselectstart=\"return false;\">";
    text += generatedLineEnd;
    text += "<script src=\"";
    // Escaping lets any file name load, as the header promises.
    text += percentEncode(pictureName);
    text += ".JS\"></script>";
    text += generatedLineEnd;
    text += "</body></html>";
    text += generatedLineEnd;
    return text;
}

bool isGeneratedPageScript(std::string_view text)
{
    // A text shorter than the functions yields a shorter prefix and compares unequal.
    return text.substr(0, scriptFunctions.size()) == scriptFunctions;
}

std::string_view pageScriptFunctions()
{
    return scriptFunctions;
}

std::string_view pageScriptTileSlice()
{
    return tileSlice;
}

std::string guardPageText()
{
    return std::string("<html><body>Access forbiden.</body></html>") + std::string(generatedLineEnd);
}

}  // namespace tavrel
