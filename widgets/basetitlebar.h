#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

// The title bar of the program's frameless windows: an icon, a title and the
// input-language, help, minimise and close buttons drawn with the FontAwesome
// icon font, with a language menu and a help menu. Its background colour comes
// from the "/*TitleBackGround:#" marker of the title bar's theme file.
class BaseTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit BaseTitleBar(QWidget* parent = nullptr);

    void setTitleContent(const QString& titleContent);
    void setTitleIcon(const QString& path);
    void setBackgroundColor(int r, int g, int b);
    QColor backgroundColor() const;
    void setTitleWidth(int width);
    void setTitleRoll();
    void saveRestoreInfo(const QPoint& point, const QSize& size);
    void getRestoreInfo(QPoint& point, QSize& size) const;
    void setNoButtonHelp();
    void setNoModeButton();
    void setNoMinButton();
    void translateUI();

    // Puts `glyph` of the icon font on `button` (12 points); leaves the button
    // unchanged when the font is not available.
    static void GenerateButtonImageFont(QPushButton* button, QChar glyph);

signals:
    void signalButtonMinClicked();
    void signalButtonCloseClicked();
    void signalButtonHelpClicked();
    void signalButtonInputModeClicked();
    void signalAboutClicked();
    void signalHelpClicked();
    void signalEnglishClicked();
    void signalChineseClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onButtonMinClicked();
    void onButtonCloseClicked();
    void onRollTitle();
    void onButtonHelpClicked();
    void onMenuAboutClick();
    void onMenuHelpClick();
    void onMenuEnglishClick();
    void onMenuChineseClick();

private:
    void loadBackgroundColor();
    void initControl();
    void initConnections();
    void initMenus();

    QLabel* m_pIcon;
    QLabel* m_pTitleContent;
    QPushButton* m_pButtonMin;
    QPushButton* m_pButtonClose;
    QPushButton* m_pButtonHelp;
    QPushButton* m_pButtonInputMode;
    QMenu* m_pInputLangModeMenu;
    QAction* m_pEnglishAction;
    QAction* m_pChineseAction;
    QMenu* m_pHelpMenu;
    QAction* m_pAboutAction;
    QAction* m_pHelpAction;
    int m_colorR = 31;
    int m_colorG = 32;
    int m_colorB = 38;
    QPoint m_restorePos;
    QSize m_restoreSize;
    bool m_isPressed = false;
    QPoint m_startMovePos;
    QTimer m_titleRollTimer;
    QString m_titleContent;
};
