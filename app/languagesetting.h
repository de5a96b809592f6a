#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

// The language of the window and the plug-ins. The numbers are those of
// IPlugin::currentInputMOdeChanged: 0 English, 1 Chinese.
enum class UiLanguage { English = 0, Chinese = 1 };

// The user's choice from the language menu lives in the user's own settings
// file, QSettings(kLanguageOrganization, kLanguageApplication) in user scope:
// ~/.config/morvik/morvik-gui.conf (or under XDG_CONFIG_HOME), key
// kLanguageKey, value "en" or "zh".
inline const QString kLanguageOrganization = QStringLiteral("morvik");
inline const QString kLanguageApplication = QStringLiteral("morvik-gui");
inline const QString kLanguageKey = QStringLiteral("ui/language");

// The language of a locale: Chinese when the system locale's language is
// Chinese or the locale variable that decides messages (the first set of
// LC_ALL, LC_MESSAGES, LANG) names a zh locale; English otherwise.
UiLanguage localeLanguage(QLocale::Language systemLanguage, const QByteArray& lcAll, const QByteArray& lcMessages,
                          const QByteArray& lang);
// The language to start in: the saved choice ("en" or "zh") when there is
// one, the locale's language when there is none or it is not understood.
UiLanguage startLanguage(const QString& saved, UiLanguage locale);

// The saved choice, empty when the user never chose.
QString savedLanguage();
// Remembers the user's choice for the next start.
void saveLanguage(UiLanguage language);
// startLanguage() with this user's saved choice and this process's locale.
UiLanguage userStartLanguage();
// The program's compiled translation of a language.
QString translationFile(UiLanguage language);
