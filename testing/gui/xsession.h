#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

// A private X display (Xvfb) with a system-tray host (trayer), and the
// tools to drive it: xdotool for the pointer, keys and window lookups,
// ImageMagick's import for screenshots. Everything it starts ends with it,
// and with the test process if that dies first.
class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool start(QString* error);
    void stop();
    QString display() const { return m_display; }
    // The environment for a program shown on this display.
    QProcessEnvironment environment(const QProcessEnvironment& base) const;

    // Runs a tool on the display; its standard output, or a null string when
    // it failed or took longer than timeoutMs.
    QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;
    QString xdotool(const QStringList& arguments) const { return run(QStringLiteral("xdotool"), arguments); }

    // Window ids of visible windows whose name matches `pattern` (a regular
    // expression, as xdotool takes it).
    QStringList windowsNamed(const QString& pattern) const;
    QStringList windowsOfProcess(qint64 pid) const;
    QRect geometry(const QString& window) const;

    QImage screenshot() const;
    QImage screenshot(const QRect& area) const;
    // Saves <name>.png in screenshotDir(): "screenshots" beside the test program.
    bool save(const QImage& image, const QString& name) const;
    static QString screenshotDir();

    void click(const QPoint& at, int button = 1) const;
    void key(const QString& keys) const;

    // Starts `program` so that it ends when this process ends.
    static std::unique_ptr<QProcess> startTied(const QString& program, const QStringList& arguments,
                                               const QProcessEnvironment& env, const QString& logFile);

    // Ends a program started here: TERM, gracefulMs to end, then KILL; the
    // process object goes too.
    static void stopProgram(std::unique_ptr<QProcess>& process, int gracefulMs = 10000);

private:
    bool startTray(const QProcessEnvironment& env, QString* error);

    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_tray;
    QString m_display;
};
