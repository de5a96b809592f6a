/*
 * Reads Qt Linguist .ts XML files into flat lists of messages and checks the translations three
 * ways. The first test checks that each language file has a finished translation for every
 * message, and that both files cover the same context and source pairs. The second runs lupdate
 * afresh over the app and widgets sources and checks that every text it finds has a finished
 * translation. The third loads the compiled .qm files from the stage locale directory and
 * translates a few known texts. readTs and key are shared by the first two tests; both data
 * functions supply one .ts path per language.
 */
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One <message> element, together with the context name that was current when it started.
struct Message {
    QString context;
    QString source;
    QString translation;
    // Copied from the translation element's type attribute; it stays empty when that attribute is
    // absent.
    QString type; // "unfinished", "obsolete", "vanished" or empty
};

// Stream-parses the file. The context comes from the latest <name> start element anywhere and is
// stamped into each message as its <message> starts; the message is appended at its end tag. An
// unreadable file gives an empty list, and a parse error ends the loop because atEnd() turns true,
// so the list holds only what was read up to that point.
QList<Message> readTs(const QString& path)
{
    QList<Message> messages;
    QFile file(path);
    // The callers' isEmpty and size checks turn a missing file into a test failure.
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // readElementText consumes through the matching end tag, so the loop never sees the
            // </name> end element.
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("message"))
                current = Message{context, QString(), QString(), QString()};
            else if (xml.name() == QLatin1String("source"))
                current.source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                // The attributes must be read while the reader is still on the start element;
                // after readElementText it stands on the end element.
                current.type = xml.attributes().value(QLatin1String("type")).toString();
                current.translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // A message with no translation element is still appended, with an empty translation
            // and type, which sourcesAreComplete rejects.
            messages << current;
        }
    }
    return messages;
}

// The 0x1f separator keeps the parts apart: ("a", "bc") gives "a\x1fbc" while ("ab", "c") gives
// "ab\x1fc", so the two keys differ.
QString key(const Message& m)
{
    return m.context + QLatin1Char('\x1f') + m.source;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void sourcesAreComplete_data();
    void sourcesAreComplete();
    void everyProgramTextIsTranslated_data();
    void everyProgramTextIsTranslated();
    void compiledTranslationsLoad_data();
    void compiledTranslationsLoad();
};

void TestTranslations::sourcesAreComplete_data()
{
    QTest::addColumn<QString>("ts");
    QTest::newRow("Chinese") << QStringLiteral(MORVIK_SOURCE_DIR "/locale/MorvikCn.ts");
    QTest::newRow("English") << QStringLiteral(MORVIK_SOURCE_DIR "/locale/MorvikEn.ts");
}

void TestTranslations::sourcesAreComplete()
{
    QFETCH(QString, ts);
    const QList<Message> messages = readTs(ts);
    // Guards against a vacuous pass when the file is missing or unparsable.
    QVERIFY(!messages.isEmpty());
    for (const Message& m : messages) {
        QVERIFY2(!m.translation.isEmpty(), qPrintable(key(m)));
        // A non-empty type means the entry is marked unfinished, obsolete or vanished, so it does
        // not count as translated.
        QVERIFY2(m.type.isEmpty(), qPrintable(key(m)));
    }
    // Both languages translate the same texts.
    QSet<QString> chinese, english;
    // Both files are read whatever the current row is, so this comparison runs once per data row.
    for (const Message& m : readTs(QStringLiteral(MORVIK_SOURCE_DIR "/locale/MorvikCn.ts")))
        chinese << key(m);
    for (const Message& m : readTs(QStringLiteral(MORVIK_SOURCE_DIR "/locale/MorvikEn.ts")))
        english << key(m);
    // Sets collapse duplicate keys, so only which texts are present is compared, not how often
    // they occur.
    QCOMPARE(chinese, english);
}

void TestTranslations::everyProgramTextIsTranslated_data()
{
    sourcesAreComplete_data();
}

void TestTranslations::everyProgramTextIsTranslated()
{
    QFETCH(QString, ts);
    // Extract the translatable texts of the program's sources afresh.
    QTemporaryDir dir;
    // The file lives in the temporary directory and is removed together with it when the test
    // ends.
    const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
    QProcess lupdate;
    lupdate.start(QStringLiteral(MORVIK_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral(MORVIK_SOURCE_DIR "/app"),
                   QStringLiteral(MORVIK_SOURCE_DIR "/widgets"), QStringLiteral("-ts"), extracted});
    // This also fails if lupdate could not be started at all, since waitForFinished then returns
    // false.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    const QList<Message> found = readTs(extracted);
    // The lower bound catches an extraction that finds almost nothing, for example through wrong
    // source paths, which would otherwise pass trivially.
    QVERIFY(found.size() >= 12);
    QSet<QString> translated;
    for (const Message& m : readTs(ts)) {
        // Only entries that would pass sourcesAreComplete count as translated here.
        if (!m.translation.isEmpty() && m.type.isEmpty())
            translated << key(m);
    }
    for (const Message& m : found)
        QVERIFY2(translated.contains(key(m)), qPrintable(QStringLiteral("%1: \"%2\"").arg(m.context, m.source)));
}

void TestTranslations::compiledTranslationsLoad_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("about");
    QTest::addColumn<QString>("ok");
    QTest::newRow("Chinese") << QStringLiteral(MORVIK_STAGE_LOCALE_DIR "/MorvikCn.qm") << QStringLiteral("关于")
                             << QStringLiteral("确定");
    QTest::newRow("English") << QStringLiteral(MORVIK_STAGE_LOCALE_DIR "/MorvikEn.qm") << QStringLiteral("About")
                             << QStringLiteral("OK");
}

void TestTranslations::compiledTranslationsLoad()
{
    QFETCH(QString, qm);
    QFETCH(QString, about);
    QFETCH(QString, ok);
    QTranslator translator;
    // load() returns false when the .qm file is missing or unreadable.
    QVERIFY(translator.load(qm));
    // translate() returns an empty string for an unknown context or source, so a missing entry
    // fails these comparisons.
    QCOMPARE(translator.translate("BaseTitleBar", "about"), about);
    QCOMPARE(translator.translate("MyStyleMessageBox", "Ok"), ok);
    // The leading space is part of the source text, and lookups match it exactly.
    QVERIFY(!translator.translate("MainWindow", " life value abnormal").isEmpty());
    QVERIFY(!translator.translate("DiskTabWidget", "The current operation is not complete").isEmpty());
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
