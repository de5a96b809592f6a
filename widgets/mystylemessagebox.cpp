/*
 * Builds the program's frameless message box and the show* helpers that run it. Each helper builds
 * a box on the stack, sets a glyph from the icon font in a given colour, and runs it modally
 * through execBox. A button click stores that button and ends the dialog with done(). execBox then
 * reads the stored button back as a QMessageBox::StandardButton, so the click must be recorded
 * before exec() returns. Dragging with the mouse moves the window, since FramelessWindowHint
 * removes the frame.
 */
#include "mystylemessagebox.h"

#include "basetitlebar.h"
#include "iconfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr QChar kGlyphInfo(0xF05A);     // info-circle
constexpr QChar kGlyphTriangle(0xF071); // exclamation-triangle
constexpr QChar kGlyphCheck(0xF058);    // check-circle
constexpr QChar kGlyphQuestion(0xF059); // question-circle

// A relative path, resolved against the process's working directory rather than the resources.
const QString kVersionPicture = QStringLiteral("./../res/morvik.png");

// Runs `box` modally and turns the way it ended into a standard button.
int execBox(MyStyleMessageBox& box)
{
    // A result of -1 maps to Cancel. Every other ending is read from the stored clicked button,
    // which stays null after a title-bar close, so standardButton() gives NoButton.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

int showPrompt(QChar glyph, const char* styleSheet, QWidget* parent, const QString& title, const QString& text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The box ignores `parent` and always opens as a top-level window.
    MyStyleMessageBox box(parent, title, text, buttons, defaultButton);
    box.setPromptIcon(glyph, QLatin1String(styleSheet));
    box.setTitle(title);
    box.setText(text);
    return execBox(box);
}

} // namespace

MyStyleMessageBox::MyStyleMessageBox(QWidget* /*parent*/, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
    : QDialog(nullptr)
{
    // With no frame, the BaseTitleBar below supplies the title and close button, and the mouse
    // handlers supply dragging.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_pTitleBar = new BaseTitleBar(this);
    m_pTitleBar->setNoButtonHelp();
    m_pTitleBar->setNoModeButton();
    m_pTitleBar->setNoMinButton();
    m_pTitleBar->setTitleContent(title);

    setObjectName(QStringLiteral("MyStyleMessageBox"));
    setMinimumSize(300, 150);

    m_pButtonBox = new QDialogButtonBox(this);
    // The QMessageBox and QDialogButtonBox standard-button enums share values, so the int cast
    // carries the flags across.
    m_pButtonBox->setStandardButtons(QDialogButtonBox::StandardButtons(int(buttons)));
    // Must follow setStandardButtons, because the default is looked up among the buttons just
    // created. A default that is not in `buttons` is ignored.
    setDefaultButton(defaultButton);

    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("contentLabel"));
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabel->setOpenExternalLinks(true);
    m_pLabel->setText(text);

    m_pIconLabel = new QLabel(this);
    m_pIconLabel->setFixedSize(80, 100);
    // Scaling only affects a pixmap from setIcon, which is stretched to the fixed 80×100 size. A
    // glyph is drawn as text.
    m_pIconLabel->setScaledContents(true);

    auto* iconHolder = new QWidget(this);
    auto* iconLayout = new QHBoxLayout(iconHolder);
    // The empty label sits left of the icon as spacing.
    iconLayout->addWidget(new QLabel(iconHolder));
    iconLayout->addWidget(m_pIconLabel);

    m_pGridLayout = new QGridLayout(this);
    // The title bar spans both columns of row 0, the glyph and text share row 1, and the buttons
    // sit under the text in row 2.
    m_pGridLayout->addWidget(m_pTitleBar, 0, 0, 1, 2, Qt::AlignTop);
    m_pGridLayout->addWidget(iconHolder, 1, 0, Qt::AlignLeft);
    m_pGridLayout->addWidget(m_pLabel, 1, 1);
    m_pGridLayout->addWidget(m_pButtonBox, 2, 1, Qt::AlignTop);
    m_pGridLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    // Zero left and top margins keep the title bar flush with those edges.
    m_pGridLayout->setContentsMargins(0, 0, 10, 10);

    // Relabels the buttons just created. event() repeats this on every language change.
    translateUI();

    connect(m_pButtonBox, &QDialogButtonBox::clicked, this, &MyStyleMessageBox::onButtonClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalButtonMinClicked, this, &MyStyleMessageBox::onButtonMinClicked);
    connect(m_pTitleBar, &BaseTitleBar::signalButtonCloseClicked, this, &MyStyleMessageBox::onButtonCloseClicked);
}

void MyStyleMessageBox::setTitle(const QString& title)
{
    m_pTitleBar->setTitleContent(title);
}

void MyStyleMessageBox::setText(const QString& text)
{
    m_pLabel->setText(text);
}

void MyStyleMessageBox::setPromptIcon(QChar glyph, const QString& styleSheet)
{
    // If the icon font failed to load, the label shows no glyph but still takes the style sheet.
    const QString family = iconFontFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPointSize(30);
        m_pIconLabel->setFont(font);
        m_pIconLabel->setText(glyph);
    }
    m_pIconLabel->setStyleSheet(styleSheet);
}

void MyStyleMessageBox::setIcon(const QString& path)
{
    // A pixmap replaces any glyph text already on the label.
    m_pIconLabel->setPixmap(QPixmap(path));
}

void MyStyleMessageBox::addWidget(QWidget* widget)
{
    // Hiding the label frees its cell. The widget spans rows 0 and 1 of column 1.
    m_pLabel->hide();
    m_pGridLayout->addWidget(widget, 0, 1, 2, 1);
}

void MyStyleMessageBox::setDefaultButton(QPushButton* button)
{
    // Also rejects a null pointer, which button() returns for a standard button the box does not
    // hold.
    if (!m_pButtonBox->buttons().contains(button))
        return;
    m_pDefaultButton = button;
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

void MyStyleMessageBox::setDefaultButton(QMessageBox::StandardButton button)
{
    setDefaultButton(m_pButtonBox->button(QDialogButtonBox::StandardButton(int(button))));
}

QAbstractButton* MyStyleMessageBox::clickedButton() const
{
    return m_pClickedButton;
}

QMessageBox::StandardButton MyStyleMessageBox::standardButton(QAbstractButton* button) const
{
    return QMessageBox::StandardButton(int(m_pButtonBox->standardButton(button)));
}

int MyStyleMessageBox::execReturnCode(QAbstractButton* button)
{
    // Gives NoButton (0) for a button the box did not create as a standard button.
    return int(m_pButtonBox->standardButton(button));
}

void MyStyleMessageBox::translateUI()
{
    const struct {
        QDialogButtonBox::StandardButton which;
        const char* text;
    } texts[] = {
        {QDialogButtonBox::Yes, QT_TR_NOOP("Yes")},       {QDialogButtonBox::No, QT_TR_NOOP("No")},
        {QDialogButtonBox::Ok, QT_TR_NOOP("Ok")},         {QDialogButtonBox::Cancel, QT_TR_NOOP("Cancel")},
        {QDialogButtonBox::Ignore, QT_TR_NOOP("Ignore")},
    };
    // Only buttons present in the box are relabelled. QT_TR_NOOP marks the strings for extraction,
    // and tr() translates them at run time.
    for (const auto& t : texts) {
        if (QPushButton* button = m_pButtonBox->button(t.which))
            button->setText(tr(t.text));
    }
}

bool MyStyleMessageBox::event(QEvent* event)
{
    // The button box resets its standard texts on a language change, after
    // the dialog's own change handling: translate once it has done so.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        translateUI();
    return handled;
}

void MyStyleMessageBox::mousePressEvent(QMouseEvent* event)
{
    // Any mouse button starts a drag. m_point keeps the cursor's offset from the window's top-left
    // corner.
    m_bPressed = true;
    m_point = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void MyStyleMessageBox::mouseMoveEvent(QMouseEvent* event)
{
    // Example: with the window at (100,100), a press at global (150,120) gives m_point (50,20),
    // and moving to (160,130) gives target (110,110). The move happens only when target's
    // Manhattan length exceeds the start-drag distance. The offset is then re-taken from the new
    // position.
    if (m_bPressed && event->buttons() != Qt::NoButton) {
        const QPoint target = event->globalPos() - m_point;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            m_point = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void MyStyleMessageBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPressed = false;
    QDialog::mouseReleaseEvent(event);
}

void MyStyleMessageBox::onButtonClicked(QAbstractButton* button)
{
    // Stored before done() so clickedButton() still answers after exec() returns. done() ends exec
    // with the button's standard value, for example 0x4000 for Yes.
    m_pClickedButton = button;
    done(execReturnCode(button));
}

void MyStyleMessageBox::onButtonMinClicked()
{
    showMinimized();
}

void MyStyleMessageBox::onButtonCloseClicked()
{
    // Closing rejects the dialog without setting a clicked button, which execBox turns into
    // NoButton.
    close();
}

int showInformation(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::StandardButton defaultButton)
{
    return showPrompt(kGlyphInfo, "color:#94BBE9", parent, title, text, buttons, defaultButton);
}

int showError(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton defaultButton)
{
    return showPrompt(kGlyphTriangle, "color:#FF0000", parent, title, text, buttons, defaultButton);
}

int showSuccess(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton)
{
    return showPrompt(kGlyphCheck, "color:#55AF00", parent, title, text, buttons, defaultButton);
}

int showQuestion(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton)
{
    return showPrompt(kGlyphQuestion, "color:#ECB40F", parent, title, text, buttons, defaultButton);
}

int showCritical(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton)
{
    // Uses the same triangle glyph as showError, in a different colour.
    return showPrompt(kGlyphTriangle, "color:#ECB40F", parent, title, text, buttons, defaultButton);
}

int showWarning(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton)
{
    // Shares showCritical's glyph and colour.
    return showCritical(parent, title, text, buttons, defaultButton);
}

int showCheckBoxQuestion(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    MyStyleMessageBox box(parent, title, text, buttons, defaultButton);
    // The check box shows `text` in place of the hidden label. It belongs to the box, so it is
    // still alive when read after exec().
    auto* checkBox = new QCheckBox(text, &box);
    box.addWidget(checkBox);
    box.setPromptIcon(kGlyphQuestion, QStringLiteral("color:#ECB40F"));
    box.setTitle(title);
    box.setText(text);
    if (execBox(box) != QMessageBox::Yes)
        return QMessageBox::Cancel;
    return checkBox->isChecked() ? QMessageBox::Yes : QMessageBox::No;
}

void showVersionInformation(QWidget* parent, const QString& title, const QString& text,
                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    MyStyleMessageBox box(parent, title, text, buttons, defaultButton);
    // The picture set next replaces this glyph, while the style sheet stays on the label.
    box.setPromptIcon(kGlyphTriangle, QStringLiteral("color:#FF0000"));
    box.setIcon(kVersionPicture);
    box.setTitle(title);
    box.setText(text);
    box.exec();
}
