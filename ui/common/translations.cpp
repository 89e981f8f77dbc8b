#include "ui/common/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace tavrel::ui {

namespace {

// The compiled translations are resources of the program.
constexpr const char* translationFolder = ":/i18n";

std::vector<std::unique_ptr<QTranslator>>& installed()
{
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

QString& spokenLanguage()
{
    static QString code;
    return code;
}

}  // namespace

bool installTranslations(const QLocale& locale)
{
    for (const auto& translator : installed())
        QCoreApplication::removeTranslator(translator.get());
    installed().clear();
    spokenLanguage().clear();

    // The user's languages in order of preference: the first one that is
    // English or that the program speaks wins.
    for (QString language : locale.uiLanguages()) {
        language.replace('-', '_');
        if (language == "en" || language.startsWith("en_") || language == "C")
            return false;
        auto own = std::make_unique<QTranslator>();
        if (!own->load("tavrel_" + language, translationFolder))
            continue;
        auto qt = std::make_unique<QTranslator>();
        if (qt->load("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            installed().push_back(std::move(qt));
        }
        // The translation's own language, else the one it was found for.
        spokenLanguage() = QLocale(own->language().isEmpty() ? language : own->language()).name().section('_', 0, 0);
        QCoreApplication::installTranslator(own.get());
        installed().push_back(std::move(own));
        return true;
    }
    return false;
}

QString translationLanguage()
{
    return spokenLanguage();
}

}  // namespace tavrel::ui
