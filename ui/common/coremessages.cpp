/*
 * Translates the core's Message values into the window's language, and holds the list of every
 * English pattern the core can use. translated() handles two kinds of message: verbatim ones pass
 * through as they are (or through printable()), and patterned ones are looked up in the
 * "tavrel::core" context of the installed translators and then filled with their arguments.
 * Arguments are themselves messages, so filling recurses into them with the same printableNames
 * choice. QT_TRANSLATE_NOOP only marks each literal for lupdate and leaves the English text in
 * corePatterns, and coreMessagePatterns() exposes that array so a test can match it against the
 * core. The lookup key is the exact English text, so a pattern the core changes by one character,
 * but not changed the same way here, shows in English.
 */
#include "ui/common/coremessages.h"

#include "platform/failure.h"

#include <QCoreApplication>

#include <array>

namespace tavrel::ui {

namespace {

// The patterns of the core's messages, for lupdate and the window. A
// pattern added to the core goes here too (tests/coremessages_test.cpp
// checks that none is missing and that each is translated).
constexpr std::array corePatterns = {
    QT_TRANSLATE_NOOP("tavrel::core", "cannot write %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot read %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot flush the folder %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot read the folder %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot create the folder %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot keep the date and permissions of %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot flush %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot delete %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: %2"),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "another Tavrel is working on the site folder %1; nothing was changed. Try again when it has finished"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot create the folder %1: a file of that name is in the way"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot lock the site folder with %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"),
    QT_TRANSLATE_NOOP("tavrel::core", "Failed to save to JPG %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "Failed to save to %1 %2 (%3)"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 (%2)"),
    QT_TRANSLATE_NOOP("tavrel::core", "Failed to initialise the IJL library: %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "Failed to read JPG %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "Cannot create DIB for %1: its header claims %2 x %3 pixels"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "Cannot create DIB for %1: %2 x %3 pixels need more than the %4 MiB that one picture may take"),
    QT_TRANSLATE_NOOP("tavrel::core", "Cannot create DIB for %1: there is not enough memory for %2 x %3 pixels"),
    QT_TRANSLATE_NOOP("tavrel::core", "Cannot read Image Data from file."),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot replace %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "the mosaic plan has an empty tile"),
    QT_TRANSLATE_NOOP("tavrel::core", "the mosaic plan does not fit the picture: %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "Repairing the site folder %1 failed: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "Locking failed: %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "Unlocking failed: %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "Locking %1 failed: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "Unlocking %1 failed: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "the tile folder %1 is a link: Tavrel never writes or removes tiles through a "
                                      "link; put a folder of its own in its place"),
    QT_TRANSLATE_NOOP("tavrel::core", "the tile folder %1 is a link to %2: Tavrel never writes or removes tiles "
                                      "through a link; put a folder of its own in its place"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "%1 is a file, not a tile folder: Tavrel never writes tiles in its place; rename or move it"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "the tile folder %1 has no free tile name left; unlock some pictures of this folder first"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 is locked, stored whole in one tile"),
    QT_TRANSLATE_NOOP("tavrel::core", "Can't backup file because backup directory has been damaged"),
    QT_TRANSLATE_NOOP("tavrel::core", "it is missing"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "The page script %1 is damaged: %2. %3 is locked again; its old tiles were left in %4."),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 was locked again"),
    QT_TRANSLATE_NOOP("tavrel::core", "there is not enough memory for it"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1, but the transaction record of the work could not be finished (%2); the next "
                                      "command on this folder finishes it."),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 holds the picture's bytes, but not its date and permissions: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 already protects a picture of this name; unlock it before locking %2 again"),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "%1 is already in the folder and would be replaced by the page script; rename it, then lock %2 again"),
    QT_TRANSLATE_NOOP("tavrel::core", "The backup of %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "The picture was locked"),
    QT_TRANSLATE_NOOP("tavrel::core", "The pictures were locked"),
    QT_TRANSLATE_NOOP("tavrel::core", "The pictures were locked again"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "%1 is locked again, but its protected page could not be rewritten for the new page script: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 is stored whole, not cut into a mosaic: %2"),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "%1: its colour profile of %2 bytes is too large to go with every tile; the tiles show it in sRGB"),
    QT_TRANSLATE_NOOP("tavrel::core", "it is no %1 picture that can be read"),
    QT_TRANSLATE_NOOP("tavrel::core", "its scramble key KEY1 is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "its scramble key KEY1 is not all digits"),
    QT_TRANSLATE_NOOP("tavrel::core", "its scramble key KEY1 is longer than %1 digits"),
    QT_TRANSLATE_NOOP("tavrel::core", "its scrambled tile key KEY2 is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "its scrambled tile key KEY2 is not 64 digits"),
    QT_TRANSLATE_NOOP("tavrel::core", "its tile layout KEY4 x KEY5 is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "its tile extension is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "The interrupted lock of %1 was finished."),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "The interrupted lock of %1 was finished; a different file %1 beside its page was left as it is."),
    QT_TRANSLATE_NOOP("tavrel::core", "The restored %1"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "The interrupted lock of %1 was undone; the picture is whole in the site folder."),
    QT_TRANSLATE_NOOP("tavrel::core", "The interrupted new lock of %1 was finished."),
    QT_TRANSLATE_NOOP("tavrel::core", "The interrupted new lock of %1 was undone; its earlier lock stays."),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "The interrupted unlock of %1 cannot be settled: its backup %2 is gone. Its files were left as they are."),
    QT_TRANSLATE_NOOP("tavrel::core", "The interrupted unlock of %1 was undone; the picture stays locked."),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "The interrupted unlock of %1 was finished; the picture is whole in the site folder."),
    QT_TRANSLATE_NOOP("tavrel::core", "The interrupted unlock of %1 was finished; a different file %1 stands in the "
                                      "site folder, and the picture's copy stays in %2."),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "The page script %1 has no page and no picture or backup to go with it; it was left."),
    QT_TRANSLATE_NOOP("tavrel::core", "The unfinished lock of %1 was finished."),
    QT_TRANSLATE_NOOP("tavrel::core", "The unfinished lock of %1 was undone; the picture is whole in the site folder."),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "The unfinished unlock of %1 was undone; the picture is whole in the site folder."),
    QT_TRANSLATE_NOOP("tavrel::core", "Repairing the site folder %1 was put off: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "The transaction record %1 cannot be read; it was left for you to look at."),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "a different file named %1 is already in the folder; move it away, then unlock again"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 is not the page script of %2 but a folder or another kind of file; it was "
                                      "left as it is. %2 was restored; its tiles were left in %3."),
    QT_TRANSLATE_NOOP("tavrel::core", "The page script %1 is damaged: %2. %3 was restored; its tiles were left in %4."),
    QT_TRANSLATE_NOOP("tavrel::core", "The picture was unlocked"),
    QT_TRANSLATE_NOOP("tavrel::core", "The pictures were unlocked"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "%1:%2: the page nests too deeply to be read whole; its links from here on are not audited"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "%1:%2: %3 reaches into %4, whose files change with every lock; link a protected page instead"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1:%2: %3 is locked; link its protected page %3.htm instead"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 is still embedded in that page, whose picture is now broken; undo the "
                                      "embedding in its folder (tavrel-cli embed --undo, or Tools > Embed in pages) "
                                      "to give the page back as it was"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1 is not a placeholder of Tavrel's, yet the embedded pages name it as the "
                                      "placeholder of %2; rename it and embed again"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "%1: the backup record cannot be read in full; backups without a line in it are unchecked"),
    QT_TRANSLATE_NOOP("tavrel::core", "it is a folder, not a file"),
    QT_TRANSLATE_NOOP("tavrel::core", "it is not a regular file"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: the page script cannot be read back: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: its tile %2 is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: protected page without its page script %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: the picture stands beside its protected page %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: its backup %2 is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: its backup %2 is no longer the bytes that were locked"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: its backup is unchecked: it was locked before backups were recorded"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: page script without its protected page %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: the guard page of the tile folder is missing"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: orphan tile: no page script of the folder names it"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: temporary file left behind"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: unfinished transaction record that cannot be read"),
    QT_TRANSLATE_NOOP("tavrel::core", "lock of %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "unlock of %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "relock of %1"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1, %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1: unfinished transaction record: %2"),
    QT_TRANSLATE_NOOP("tavrel::core", "cannot check %1: %2"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "its page script is the classic one, which embed cannot put in place: choose the responsive page "
                      "(tavrel-cli options --page responsive), lock it again, then embed again"),
    QT_TRANSLATE_NOOP("tavrel::core", "a style sheet cannot show a protected picture: show it with an img in a page "
                                      "(embed then protects it) or leave it unlocked"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "a script names it, which embed cannot follow: let the script open %1.htm or leave it unlocked"),
    QT_TRANSLATE_NOOP(
        "tavrel::core",
        "embed edits .htm and .html pages only: show it here with <script src=\"%1.JS\"></script> and link %1.htm"),
    QT_TRANSLATE_NOOP("tavrel::core",
                      "embed cannot change it here (a style url(), a script, or an attribute other than img src and "
                      "srcset, source srcset and a href): show it with an img, or link %1.htm"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1:%2: %3 is locked; %4"),
    QT_TRANSLATE_NOOP("tavrel::core", "%1:%2: %3: %4"),
    QT_TRANSLATE_NOOP("tavrel::core", "its page script is the classic one now, which cannot paint the embedded img: "
                                      "choose the responsive page, lock it again, or undo the embedding"),
    QT_TRANSLATE_NOOP("tavrel::core", "it is embedded here, but no longer locked: undo the embedding (tavrel-cli embed "
                                      "--undo) to give the page back"),
};

}  // namespace

// Recursive: every argument is a Message and goes through this same function, so a nested message
// is translated and, with printableNames, its verbatim names are made printable too.
QString translated(const Message& message, bool printableNames)
{
    // A verbatim message has no pattern to look up; it is shown as stored, which is where file
    // names and other user texts come from.
    if (message.isVerbatim()) {
        const std::string& text = message.verbatimText();
        return QString::fromStdString(printableNames ? printable(text) : text);
    }
    // The English pattern is the lookup key; QCoreApplication::translate returns that same key
    // when no installed translator has it, so an untranslated pattern still fills correctly.
    const QString pattern = QCoreApplication::translate("tavrel::core", message.pattern().c_str());
    const auto& arguments = message.arguments();
    // Each %N (N from 1 to 9) becomes its argument in one pass, as
    // Message::text() fills the English pattern.
    QString filled;
    // Scans the translated pattern once, left to right, copying text into filled and swapping each
    // %N for its argument. Example: "cannot read %1: %2" with the arguments "a.jpg" and "denied"
    // gives "cannot read a.jpg: denied". Inserted text is never scanned again, so an argument that
    // itself contains "%2" stays as written. A translation may also reorder the markers, say "%2 …
    // %1".
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        // Only a single digit 1 to 9 counts: "%10" is argument 1 followed by "0". "%0", "%%" and a
        // "%" at the very end are copied as they stand.
        if (ch == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
            // The digit becomes a zero-based index: '1' gives 0, '9' gives 8.
            const auto index = static_cast<std::size_t>(pattern[i + 1].unicode() - u'1');
            // A marker whose number exceeds the argument count is not replaced; with two
            // arguments, "%3" falls through and stays in the text as "%3".
            if (index < arguments.size()) {
                filled += translated(arguments[index], printableNames);
                // Skips the digit just consumed, so it is not copied after the argument.
                ++i;
                continue;
            }
        }
        // Every character that is not part of a filled marker, including an unfilled "%", is
        // copied unchanged.
        filled += ch;
    }
    return filled;
}

// corePatterns is a namespace-scope constexpr array with static storage, so the returned span
// stays valid for the whole run of the program.
std::span<const char* const> coreMessagePatterns()
{
    return corePatterns;
}

}  // namespace tavrel::ui
