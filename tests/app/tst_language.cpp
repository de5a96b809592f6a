// The language the program starts in: the user's saved choice, else the
// locale's; the choice from the title bar's menu is saved in the user's own
// settings file and the next window starts in it.
#include "basetitlebar.h"
#include "languagesetting.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Needed so UiLanguage can be a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(UiLanguage)

namespace {

// Requires the title bar to own a QMenu named "menuhelp" with at least one action, because neither
// the lookup result nor the action list is checked before use.
QString helpMenuAbout(MainWindow& window)
{
    return window.titleBar()->findChild<QMenu*>(QStringLiteral("menuhelp"))->actions().first()->text();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localeLanguage_data();
    void localeLanguage();
    void startLanguage_data();
    void startLanguage();
    void choiceIsSavedInTheUserSettingsFile();
    void englishChosenStartsTheNextWindowInEnglish();

private:
    // Holds the user-scope settings for the whole run and is deleted with the test object.
    QTemporaryDir m_config;
};

void TestLanguage::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Never the settings of the user running the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    // Every MainWindow built later in this run starts from this working directory; the case stops
    // here if the directory is absent.
    QVERIFY(QDir::setCurrent(QStringLiteral(MORVIK_TREE_NONE "/files/bin")));
}

void TestLanguage::localeLanguage_data()
{
    QTest::addColumn<QLocale::Language>("system");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<UiLanguage>("expected");

    // A default QByteArray is null, and rows use it for an environment variable with no value.
    const QByteArray none;
    QTest::newRow("Chinese system locale") << QLocale::Chinese << none << none << none << UiLanguage::Chinese;
    QTest::newRow("LANG zh_CN") << QLocale::C << none << none << QByteArray("zh_CN.UTF-8") << UiLanguage::Chinese;
    QTest::newRow("LANG zh_TW") << QLocale::C << none << none << QByteArray("zh_TW") << UiLanguage::Chinese;
    QTest::newRow("LC_ALL zh_CN") << QLocale::C << QByteArray("zh_CN.UTF-8") << none << none << UiLanguage::Chinese;
    // The rows fix the precedence: LC_ALL over LC_MESSAGES over LANG, then the system language.
    // Here LC_MESSAGES zh_CN wins over LANG en_US and over an English system locale.
    QTest::newRow("LC_MESSAGES zh_CN over LANG en_US")
        << QLocale::English << none << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8") << UiLanguage::Chinese;
    QTest::newRow("LANG en_US") << QLocale::English << none << none << QByteArray("en_US.UTF-8") << UiLanguage::English;
    QTest::newRow("LANG de_DE") << QLocale::German << none << none << QByteArray("de_DE.UTF-8") << UiLanguage::English;
    QTest::newRow("no locale at all") << QLocale::C << none << none << none << UiLanguage::English;
    // A set LC_ALL decides even when it is "C", so the Chinese LANG under it is never looked at.
    QTest::newRow("LC_ALL C over LANG zh_CN")
        << QLocale::C << QByteArray("C") << none << QByteArray("zh_CN.UTF-8") << UiLanguage::English;
    QTest::newRow("LC_ALL en_US over LC_MESSAGES zh_CN")
        << QLocale::English << QByteArray("en_US.UTF-8") << QByteArray("zh_CN.UTF-8") << none << UiLanguage::English;
}

void TestLanguage::localeLanguage()
{
    QFETCH(QLocale::Language, system);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(UiLanguage, expected);
    // The :: prefix calls the free function; without it the name resolves to this slot.
    QCOMPARE(::localeLanguage(system, lcAll, lcMessages, lang), expected);
}

void TestLanguage::startLanguage_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<UiLanguage>("locale");
    QTest::addColumn<UiLanguage>("expected");

    QTest::newRow("nothing saved, Chinese locale") << QString() << UiLanguage::Chinese << UiLanguage::Chinese;
    QTest::newRow("nothing saved, English locale") << QString() << UiLanguage::English << UiLanguage::English;
    QTest::newRow("English saved, Chinese locale")
        << QStringLiteral("en") << UiLanguage::Chinese << UiLanguage::English;
    QTest::newRow("Chinese saved, English locale")
        << QStringLiteral("zh") << UiLanguage::English << UiLanguage::Chinese;
    // A saved value that is neither "en" nor "zh" is ignored, and the locale's language is used.
    QTest::newRow("unknown value saved") << QStringLiteral("fr") << UiLanguage::Chinese << UiLanguage::Chinese;
}

void TestLanguage::startLanguage()
{
    QFETCH(QString, saved);
    QFETCH(UiLanguage, locale);
    QFETCH(UiLanguage, expected);
    // Global qualifier for the same reason as in localeLanguage.
    QCOMPARE(::startLanguage(saved, locale), expected);
}

void TestLanguage::choiceIsSavedInTheUserSettingsFile()
{
    // The file saveLanguage writes below the path set in initTestCase. It is removed first so that
    // savedLanguage starts from nothing.
    const QString file = m_config.filePath(QStringLiteral("morvik/morvik-gui.conf"));
    QFile::remove(file);
    // With no saved value, savedLanguage gives a null QString, not a default code.
    QCOMPARE(savedLanguage(), QString());

    saveLanguage(UiLanguage::English);
    QCOMPARE(savedLanguage(), QStringLiteral("en"));
    QCOMPARE(userStartLanguage(), UiLanguage::English);
    QSettings written(file, QSettings::IniFormat);
    // An independent QSettings reads the file itself, showing that "en" reached disk under the key
    // ui/language.
    QCOMPARE(written.value(QStringLiteral("ui/language")).toString(), QStringLiteral("en"));

    saveLanguage(UiLanguage::Chinese);
    QCOMPARE(savedLanguage(), QStringLiteral("zh"));
    QCOMPARE(userStartLanguage(), UiLanguage::Chinese);
    // Leaves no saved choice behind for the next test.
    QFile::remove(file);
}

void TestLanguage::englishChosenStartsTheNextWindowInEnglish()
{
    // Saving Chinese first makes the first window start in Chinese whatever the machine's locale
    // is.
    saveLanguage(UiLanguage::Chinese);
    {
        MainWindow window;
        QCOMPARE(helpMenuAbout(window), QString::fromUtf8("关于"));
        // Emitting the title bar's signal has the same effect as picking English from its menu.
        emit window.titleBar()->signalEnglishClicked();
        // The language change reaches the title bar as a posted event.
        QTRY_COMPARE(helpMenuAbout(window), QStringLiteral("About"));
        // The choice is already saved while the window is still open.
        QCOMPARE(savedLanguage(), QStringLiteral("en"));
    }
    {
        // Each window lives in its own scope, so it is destroyed before the next one reads the
        // saved language.
        MainWindow window;
        QCOMPARE(helpMenuAbout(window), QStringLiteral("About"));
        emit window.titleBar()->signalChineseClicked();
        QTRY_COMPARE(helpMenuAbout(window), QString::fromUtf8("关于"));
        QCOMPARE(savedLanguage(), QStringLiteral("zh"));
    }
    // A third window proves that the last choice, Chinese, was kept.
    MainWindow window;
    QCOMPARE(helpMenuAbout(window), QString::fromUtf8("关于"));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
