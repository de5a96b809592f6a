/*
 * Checks MyStyleMessageBox and its show functions: how a box is built, the glyph and style each
 * show function gives its icon, and the value a modal show returns for a click, Enter or the
 * title-bar close. It also covers the check-box question, the version box picture, default-button
 * rules and button retranslation. Modal shows block, so each test first arms whenShown. Its timer
 * fires inside the show's event loop, finds the box and acts on it, and the test checks what was
 * recorded once show returns.
 */
#include "basetitlebar.h"
#include "message_box_testing.h"
#include "mystylemessagebox.h"
#include "programtree.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

using ShowFunction = int (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                             QMessageBox::StandardButton);
// Lets the show helpers' plain function pointers be stored in QTest data columns and fetched back.
Q_DECLARE_METATYPE(ShowFunction)

namespace {

// Runs `act` on the message box once the show function has it on screen. A
// box that is still open after five seconds is closed, so that a failing
// test ends.
void whenShown(const std::function<void(MyStyleMessageBox*)>& act)
{
    // Shared by the poll and the fallback timer, which both outlive this call, since whenShown
    // returns before the modal show starts.
    auto acted = std::make_shared<bool>(false);
    // Has no parent; it is freed by deleteLater, either once it has acted or from the fallback.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act, acted] {
        MyStyleMessageBox* box = testing::shownMessageBox();
        // Waits for the box to be the active window, not just to exist, so that key clicks such as
        // Return land in it.
        if (!box || !box->isActiveWindow())
            return;
        // Stopped and marked before act runs, so act runs only once and the fallback leaves the
        // box alone.
        poll->stop();
        poll->deleteLater();
        *acted = true;
        act(box);
    });
    poll->start();
    // Fallback after 30,000 ms: if nothing acted, the poll is dropped and any shown box ends with
    // -2, a value no test expects, so the modal show returns and the test fails instead of
    // hanging. A poll that has acted has already called deleteLater, so this branch does not touch
    // it.
    QTimer::singleShot(30000, [poll, acted] {
        if (*acted)
            return;
        poll->deleteLater();
        if (MyStyleMessageBox* box = testing::shownMessageBox())
            box->done(-2);
    });
}

QPushButton* standardButton(MyStyleMessageBox* box, QDialogButtonBox::StandardButton which)
{
    // Expects the box to hold a button box that contains the requested button.
    return box->findChild<QDialogButtonBox*>()->button(which);
}

QLabel* promptLabel(MyStyleMessageBox* box)
{
    for (QLabel* label : box->findChildren<QLabel*>()) {
        // The icon label is told apart from the other labels only by its fixed 80 × 100 size; the
        // result is null when no label has that size.
        if (label->size() == QSize(80, 100))
            return label;
    }
    return nullptr;
}

void clickTitleBarClose(MyStyleMessageBox* box)
{
    // Goes through the title bar's ButtonClose rather than the dialog's buttons, which is the path
    // the NoButton and Cancel rows check.
    box->findChild<BaseTitleBar*>()->findChild<QPushButton*>(QStringLiteral("ButtonClose"))->click();
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void parentIsNotUsed();
    void showFunctions_data();
    void showFunctions();
    void clickedButton_data();
    void clickedButton();
    void enterPressesDefaultButton_data();
    void enterPressesDefaultButton();
    void titleBarCloseGivesNoButton_data();
    void titleBarCloseGivesNoButton();
    void checkBoxQuestion_data();
    void checkBoxQuestion();
    void versionInformation();
    void defaultButtonOfAnotherBoxIsRefused();
    void translatesButtons();

private:
    // The program tree the tests run in; initTestCase copies the stage picture to
    // files/res/morvik.png in it before any test runs.
    ProgramTree m_tree;
};

void TestMessageBox::initTestCase()
{
    m_tree.copy(QStringLiteral(MORVIK_STAGE_RES_DIR "/morvik.png"), QStringLiteral("files/res/morvik.png"));
}

// Checks a box as built: a frameless window, minimum size, the title in the title bar,
// left-aligned content that opens external links, a scaled icon, Cancel as the default button, and
// the grid margins.
void TestMessageBox::construction()
{
    MyStyleMessageBox box(nullptr, QStringLiteral("Title"), QStringLiteral("Text"),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    QCOMPARE(box.objectName(), QStringLiteral("MyStyleMessageBox"));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box.minimumSize(), QSize(300, 150));

    auto* bar = box.findChild<BaseTitleBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("TitleContent"))->text(), QStringLiteral("Title"));
    auto* content = box.findChild<QLabel*>(QStringLiteral("contentLabel"));
    QVERIFY(content);
    QCOMPARE(content->text(), QStringLiteral("Text"));
    QCOMPARE(content->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(content->openExternalLinks());

    QLabel* icon = promptLabel(&box);
    QVERIFY(icon);
    QVERIFY(icon->hasScaledContents());

    auto* buttons = box.findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(buttons->button(QDialogButtonBox::Cancel)->isDefault());
    QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isDefault());

    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 10, 10));

    // Title-bar button visibility only means something once the box is shown; of the buttons
    // checked, only the close button stays visible.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(bar->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonHelp"))->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonInputMode"))->isVisible());
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ButtonMin"))->isVisible());
    QVERIFY(bar->findChild<QPushButton*>(QStringLiteral("ButtonClose"))->isVisible());
}

void TestMessageBox::parentIsNotUsed()
{
    // The given parent is dropped: the box ends up with no parent and is a window of its own.
    QWidget parent;
    MyStyleMessageBox box(&parent, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::Ok, QMessageBox::Ok);
    QVERIFY(box.parent() == nullptr);
    QVERIFY(box.isWindow());
}

void TestMessageBox::showFunctions_data()
{
    QTest::addColumn<ShowFunction>("show");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<QString>("styleSheet");
    // Error, critical and warning share one glyph code, and error differs from the other two only
    // by its style sheet. The check-box question uses the question glyph and style.
    QTest::newRow("information") << &showInformation << 0xF05A << QStringLiteral("color:#94BBE9");
    QTest::newRow("error") << &showError << 0xF071 << QStringLiteral("color:#FF0000");
    QTest::newRow("success") << &showSuccess << 0xF058 << QStringLiteral("color:#55AF00");
    QTest::newRow("question") << &showQuestion << 0xF059 << QStringLiteral("color:#ECB40F");
    QTest::newRow("critical") << &showCritical << 0xF071 << QStringLiteral("color:#ECB40F");
    QTest::newRow("warning") << &showWarning << 0xF071 << QStringLiteral("color:#ECB40F");
    QTest::newRow("check-box question") << &showCheckBoxQuestion << 0xF059 << QStringLiteral("color:#ECB40F");
}

void TestMessageBox::showFunctions()
{
    QFETCH(ShowFunction, show);
    QFETCH(int, glyph);
    QFETCH(QString, styleSheet);

    QString seenTitle, seenGlyph, seenStyle, seenFamily;
    // Reads the title and the icon's glyph, style and font family while the box is up, then clicks
    // Ok to end the modal show.
    whenShown([&](MyStyleMessageBox* box) {
        seenTitle = box->findChild<QLabel*>(QStringLiteral("TitleContent"))->text();
        if (QLabel* icon = promptLabel(box)) {
            seenGlyph = icon->text();
            seenStyle = icon->styleSheet();
            seenFamily = icon->font().family();
        }
        standardButton(box, QDialogButtonBox::Ok)->click();
    });
    show(nullptr, QStringLiteral("The title"), QStringLiteral("The text"), QMessageBox::Ok, QMessageBox::Ok);
    QCOMPARE(seenTitle, QStringLiteral("The title"));
    QCOMPARE(seenGlyph, QString(QChar(glyph)));
    QCOMPARE(seenStyle, styleSheet);
    // Every show function draws its glyph in the FontAwesome family.
    QCOMPARE(seenFamily, QStringLiteral("FontAwesome"));
}

void TestMessageBox::clickedButton_data()
{
    QTest::addColumn<ShowFunction>("show");
    QTest::addColumn<int>("click");
    // Every row offers all five buttons with Ok as the default, so the result shows which button
    // was clicked, not which was the default.
    QTest::newRow("information Ok") << &showInformation << int(QMessageBox::Ok);
    QTest::newRow("information Cancel") << &showInformation << int(QMessageBox::Cancel);
    QTest::newRow("error Ok") << &showError << int(QMessageBox::Ok);
    QTest::newRow("success Ok") << &showSuccess << int(QMessageBox::Ok);
    QTest::newRow("question Yes") << &showQuestion << int(QMessageBox::Yes);
    QTest::newRow("question No") << &showQuestion << int(QMessageBox::No);
    QTest::newRow("critical Ignore") << &showCritical << int(QMessageBox::Ignore);
    QTest::newRow("warning Ignore") << &showWarning << int(QMessageBox::Ignore);
    QTest::newRow("warning Ok") << &showWarning << int(QMessageBox::Ok);
}

void TestMessageBox::clickedButton()
{
    QFETCH(ShowFunction, show);
    QFETCH(int, click);
    const QMessageBox::StandardButtons buttons =
        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore;
    whenShown(
        [click](MyStyleMessageBox* box) { standardButton(box, QDialogButtonBox::StandardButton(click))->click(); });
    const int result = show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"), buttons, QMessageBox::Ok);
    QCOMPARE(result, click);
}

void TestMessageBox::enterPressesDefaultButton_data()
{
    QTest::addColumn<ShowFunction>("show");
    QTest::newRow("information") << &showInformation;
    QTest::newRow("error") << &showError;
    QTest::newRow("success") << &showSuccess;
    QTest::newRow("question") << &showQuestion;
    QTest::newRow("critical") << &showCritical;
    QTest::newRow("warning") << &showWarning;
}

void TestMessageBox::enterPressesDefaultButton()
{
    QFETCH(ShowFunction, show);
    whenShown([](MyStyleMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    // Ignore is the default, not the first-offered Ok, so a result of Ignore shows that Enter
    // follows the default button.
    const int result = show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"),
                            QMessageBox::Ok | QMessageBox::Ignore, QMessageBox::Ignore);
    QCOMPARE(result, int(QMessageBox::Ignore));
}

void TestMessageBox::titleBarCloseGivesNoButton_data()
{
    // Uses the same show functions as the Enter test.
    enterPressesDefaultButton_data();
}

void TestMessageBox::titleBarCloseGivesNoButton()
{
    QFETCH(ShowFunction, show);
    whenShown(clickTitleBarClose);
    const int result = show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"),
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Closing from the title bar returns NoButton even though Ok is the default.
    QCOMPARE(result, int(QMessageBox::NoButton));
}

void TestMessageBox::checkBoxQuestion_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("expected");
    // Ticking matters only with Yes: Yes ticked gives Yes and Yes clear gives No. No, ticked or
    // clear, gives Cancel, and so does closing from the title bar.
    QTest::newRow("Yes ticked") << true << QStringLiteral("yes") << int(QMessageBox::Yes);
    QTest::newRow("Yes clear") << false << QStringLiteral("yes") << int(QMessageBox::No);
    QTest::newRow("No ticked") << true << QStringLiteral("no") << int(QMessageBox::Cancel);
    QTest::newRow("No clear") << false << QStringLiteral("no") << int(QMessageBox::Cancel);
    QTest::newRow("Enter on default Yes, ticked") << true << QStringLiteral("enter") << int(QMessageBox::Yes);
    QTest::newRow("title-bar close, ticked") << true << QStringLiteral("close") << int(QMessageBox::Cancel);
}

void TestMessageBox::checkBoxQuestion()
{
    QFETCH(bool, tick);
    QFETCH(QString, answer);
    QFETCH(int, expected);

    QString checkText;
    bool contentHidden = false;
    whenShown([&](MyStyleMessageBox* box) {
        auto* check = box->findChild<QCheckBox*>();
        // Without a check box the box ends with -2, so the result matches no row.
        if (!check) {
            box->done(-2);
            return;
        }
        checkText = check->text();
        // The question text is placed on the check box and the content label stays hidden.
        contentHidden = !box->findChild<QLabel*>(QStringLiteral("contentLabel"))->isVisible();
        check->setChecked(tick);
        if (answer == QLatin1String("yes"))
            standardButton(box, QDialogButtonBox::Yes)->click();
        else if (answer == QLatin1String("no"))
            standardButton(box, QDialogButtonBox::No)->click();
        else if (answer == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            clickTitleBarClose(box);
    });
    const int result = showCheckBoxQuestion(nullptr, QStringLiteral("Title"), QStringLiteral("Keep watching sdb"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    QCOMPARE(checkText, QStringLiteral("Keep watching sdb"));
    QVERIFY(contentHidden);
    QCOMPARE(result, expected);
}

void TestMessageBox::versionInformation()
{
    bool hasPicture = false;
    // Starts non-empty so that a run where act never ran also fails the empty-glyph check.
    QString glyphText = QStringLiteral("unset");
    whenShown([&](MyStyleMessageBox* box) {
        QLabel* icon = promptLabel(box);
        // The version box shows a picture in the icon label instead of a glyph.
        hasPicture = icon && !icon->pixmap(Qt::ReturnByValue).isNull();
        glyphText = icon ? icon->text() : QString();
        standardButton(box, QDialogButtonBox::Ok)->click();
    });
    showVersionInformation(nullptr, QStringLiteral("Morvik"), QStringLiteral("Morvik 2.0.5"), QMessageBox::Ok,
                           QMessageBox::Ok);
    QVERIFY(hasPicture);
    QVERIFY(glyphText.isEmpty());
}

void TestMessageBox::defaultButtonOfAnotherBoxIsRefused()
{
    MyStyleMessageBox box(nullptr, QStringLiteral("A"), QStringLiteral("a"), QMessageBox::Ok | QMessageBox::Cancel,
                          QMessageBox::Ok);
    MyStyleMessageBox other(nullptr, QStringLiteral("B"), QStringLiteral("b"), QMessageBox::Ok | QMessageBox::Cancel,
                            QMessageBox::Ok);
    QPushButton* foreign = other.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    // A button owned by another box is ignored: it does not become the default, and Ok keeps that
    // role.
    box.setDefaultButton(foreign);
    QVERIFY(!foreign->isDefault());
    QVERIFY(box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isDefault());

    // A standard button the box does not hold changes nothing either.
    box.setDefaultButton(QMessageBox::Ignore);
    QVERIFY(box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isDefault());
}

void TestMessageBox::translatesButtons()
{
    MyStyleMessageBox box(nullptr, QStringLiteral("A"), QStringLiteral("a"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel
                              | QMessageBox::Ignore,
                          QMessageBox::Ok);
    auto* buttons = box.findChild<QDialogButtonBox*>();
    // Untranslated, the box labels this button "Ok", not "OK".
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Ok"));
    QCOMPARE(buttons->button(QDialogButtonBox::Ignore)->text(), QStringLiteral("Ignore"));

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(MORVIK_STAGE_LOCALE_DIR "/MorvikCn.qm")));
    QCoreApplication::installTranslator(&translator);
    // processEvents lets the language change reach the box's buttons before their texts are read;
    // removing the translator and processing again brings back the source texts.
    QCoreApplication::processEvents();
    QCOMPARE(buttons->button(QDialogButtonBox::Yes)->text(), QStringLiteral("是"));
    QCOMPARE(buttons->button(QDialogButtonBox::No)->text(), QStringLiteral("否"));
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons->button(QDialogButtonBox::Ignore)->text(), QStringLiteral("忽略"));
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Ok"));
}

// QTEST_MAIN creates the QApplication that these widget tests need.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
