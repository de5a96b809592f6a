#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPoint>

class BaseTitleBar;
class QAbstractButton;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QPushButton;

// The program's modal message box: a frameless dialog with its own title bar,
// a large coloured glyph (or a picture) on the left, the message text and a
// row of standard buttons.
class MyStyleMessageBox : public QDialog
{
    Q_OBJECT

public:
    // `parent` is not used: the box is always a top-level window.
    MyStyleMessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton defaultButton);

    void setTitle(const QString& title);
    void setText(const QString& text);
    void setPromptIcon(QChar glyph, const QString& styleSheet);
    void setIcon(const QString& path);
    void addWidget(QWidget* widget);
    void setDefaultButton(QPushButton* button);
    void setDefaultButton(QMessageBox::StandardButton button);
    QAbstractButton* clickedButton() const;
    QMessageBox::StandardButton standardButton(QAbstractButton* button) const;
    int execReturnCode(QAbstractButton* button);
    void translateUI();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void onButtonClicked(QAbstractButton* button);
    void onButtonMinClicked();
    void onButtonCloseClicked();

private:
    QLabel* m_pIconLabel;
    QLabel* m_pLabel;
    QGridLayout* m_pGridLayout;
    QDialogButtonBox* m_pButtonBox;
    QAbstractButton* m_pClickedButton = nullptr;
    QPushButton* m_pDefaultButton = nullptr;
    BaseTitleBar* m_pTitleBar;
    bool m_bPressed = false;
    QPoint m_point;
};

// Each function shows one box modally and returns the user's answer: the
// standard button that closed the box, QMessageBox::NoButton (0) when the
// title bar's close button closed it.
int showInformation(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::StandardButton defaultButton);
int showError(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
              QMessageBox::StandardButton defaultButton);
int showSuccess(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton);
int showQuestion(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton);
int showCritical(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton);
int showWarning(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton);
// Shows `text` as a check box: Yes when Yes was clicked with the box ticked,
// No when Yes was clicked with it clear, Cancel for any other outcome.
int showCheckBoxQuestion(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
// The about box: the program's picture, `title` and `text`.
void showVersionInformation(QWidget* parent, const QString& title, const QString& text,
                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
