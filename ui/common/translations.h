#pragma once
// The window's texts in the user's language. English is the language the
// texts are written in and needs no translation.

class QLocale;
class QString;

namespace tavrel::ui {

// Installs the program's translation for the first language of locale that
// is English or has one (a later call replaces what an earlier installed),
// with Qt's own texts in that language when the system has them. Answers
// whether a translation of the program's texts is installed.
bool installTranslations(const QLocale& locale);

// The language the window speaks as installTranslations left it: the
// language code of the installed translation ("fr"), or an empty text for
// English.
QString translationLanguage();

}  // namespace tavrel::ui
