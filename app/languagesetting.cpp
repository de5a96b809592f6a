/*
 * Picks the interface language from a saved choice or from the locale, and stores the choice in
 * the user's own settings. userStartLanguage feeds in the saved value and this process's
 * environment. localeLanguage and startLanguage take all their inputs as arguments and read no
 * process state.
 */
#include "languagesetting.h"

#include "appdefs.h"

#include <QSettings>

namespace {

const QString kEnglishValue = QStringLiteral("en");
const QString kChineseValue = QStringLiteral("zh");

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kLanguageOrganization, kLanguageApplication);
}

} // namespace

UiLanguage localeLanguage(QLocale::Language systemLanguage, const QByteArray& lcAll, const QByteArray& lcMessages,
                          const QByteArray& lang)
{
    // A Chinese system locale wins whatever the environment variables say.
    if (systemLanguage == QLocale::Chinese)
        return UiLanguage::Chinese;
    // The same order the C library uses for the messages category.
    const QByteArray& messages = !lcAll.isEmpty() ? lcAll : (!lcMessages.isEmpty() ? lcMessages : lang);
    // Example: LC_ALL empty, LC_MESSAGES "zh_CN.UTF-8" and LANG "en_US.UTF-8" give Chinese; the
    // prefix test is case-sensitive, so "ZH" gives English.
    return messages.startsWith("zh") ? UiLanguage::Chinese : UiLanguage::English;
}

UiLanguage startLanguage(const QString& saved, UiLanguage locale)
{
    // Any other stored string, the empty one included, falls back to the locale's language.
    if (saved == kEnglishValue)
        return UiLanguage::English;
    if (saved == kChineseValue)
        return UiLanguage::Chinese;
    return locale;
}

QString savedLanguage()
{
    return userSettings().value(kLanguageKey).toString();
}

void saveLanguage(UiLanguage language)
{
    QSettings settings = userSettings();
    settings.setValue(kLanguageKey, language == UiLanguage::Chinese ? kChineseValue : kEnglishValue);
    // sync writes the file at once instead of leaving the write to QSettings' later flush.
    settings.sync();
}

UiLanguage userStartLanguage()
{
    return startLanguage(
        savedLanguage(),
        localeLanguage(QLocale::system().language(), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")));
}

QString translationFile(UiLanguage language)
{
    return language == UiLanguage::Chinese ? gChineseTranslation : gEnglishTranslation;
}
