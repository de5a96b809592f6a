/*
 * Starts and drives a private X session for GUI tests. start() launches Xvfb and reads the display
 * number it prints. It then starts trayer on that display and waits for its panel window. stop()
 * ends the tray before the display, and the destructor calls stop(). Every tool goes through run()
 * with environment(), so it works on this display; the window, click, key and screenshot helpers
 * build on that.
 */
#include "xsession.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

const int kScreenWidth = 1024;
const int kScreenHeight = 768;

} // namespace

XSession::XSession() = default;

XSession::~XSession()
{
    stop();
}

void XSession::stopProgram(std::unique_ptr<QProcess>& process, int gracefulMs)
{
    // An empty pointer is left alone; a program that has already ended is only released.
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        // TERM comes first; KILL follows only if the program is still running after gracefulMs,
        // and then up to 5 s more are waited.
        if (!process->waitForFinished(gracefulMs)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

std::unique_ptr<QProcess> XSession::startTied(const QString& program, const QStringList& arguments,
                                              const QProcessEnvironment& env, const QString& logFile)
{
    std::unique_ptr<QProcess> process(new QProcess);
    process->setProcessEnvironment(env);
    if (!logFile.isEmpty())
        process->setStandardErrorFile(logFile);
    // setpriv asks the kernel to end the program when this process ends.
    process->start(QStringLiteral("setpriv"),
                   QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("--"), program}
                       + arguments);
    // A program that has not started within 10 s gives null, and its process object is destroyed
    // as the pointer goes out of scope.
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

bool XSession::start(QString* error)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With -displayfd 1, Xvfb picks a free display and writes its number, ended by a newline, to
    // its standard output.
    m_xvfb = startTied(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                       env, QString());
    if (!m_xvfb) {
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    // Output is collected until a newline arrives, Xvfb exits, or 20 s pass.
    while (!number.contains('\n') && timer.elapsed() < 20000) {
        m_xvfb->waitForReadyRead(200);
        number += m_xvfb->readAllStandardOutput();
        if (m_xvfb->state() == QProcess::NotRunning)
            break;
    }
    if (!number.contains('\n')) {
        *error = QStringLiteral("Xvfb did not name its display");
        return false;
    }
    // For example, output "99\n" gives the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    // A loaded machine (a sanitizer build beside the load tests) can keep the
    // tray host from mapping its panel for a long while, or make it give up:
    // it gets a minute of its own and is started again once if it ends.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (startTray(env, error))
            return true;
        // A failed attempt is stopped before the retry, so at most two trayer processes are
        // started, one after the other.
        stopProgram(m_tray, 5000);
    }
    return false;
}

bool XSession::startTray(const QProcessEnvironment& env, QString* error)
{
    // The tray is given environment(env), so it shows on the new display and not on the caller's.
    m_tray = startTied(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                        QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                        QStringLiteral("32"), QStringLiteral("--transparent"), QStringLiteral("false"),
                        QStringLiteral("--tint"), QStringLiteral("0x303030")},
                       environment(env), QString());
    if (!m_tray) {
        *error = QStringLiteral("trayer did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Polls xdotool every 100 ms for a visible window whose name is exactly "panel".
    while (windowsNamed(QStringLiteral("^panel$")).isEmpty()) {
        if (m_tray->state() != QProcess::Running) {
            *error = QStringLiteral("the tray host ended before it showed its panel: ")
                + QString::fromLocal8Bit(m_tray->readAllStandardError()).trimmed();
            return false;
        }
        if (timer.elapsed() > 60000) {
            *error = QStringLiteral("the tray host did not show its panel within a minute");
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

void XSession::stop()
{
    stopProgram(m_tray, 5000);
    stopProgram(m_xvfb, 5000);
}

QProcessEnvironment XSession::environment(const QProcessEnvironment& base) const
{
    QProcessEnvironment env = base;
    // Dropping QT_QPA_PLATFORM, XAUTHORITY and the session bus address keeps the test process's
    // platform choice, X authority and D-Bus session from carrying over to programs on this
    // display.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

QString XSession::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    process.start(program, arguments);
    // A tool that overruns timeoutMs is killed and counts as failed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // A successful run with no output gets an empty, non-null string, so callers can still tell it
    // from a failure with isNull().
    return out.isNull() ? QStringLiteral("") : out;
}

QStringList XSession::windowsNamed(const QString& pattern) const
{
    // A failure (null) and no match (empty) both give an empty list after the split.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XSession::windowsOfProcess(qint64 pid) const
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(pid)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect XSession::geometry(const QString& window) const
{
    // The --shell output has lines of KEY=VALUE. Keys other than X, Y, WIDTH and HEIGHT are
    // ignored, and a failed call leaves a 0 x 0 rectangle at the origin.
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X"))
            x = value;
        else if (key == QLatin1String("Y"))
            y = value;
        else if (key == QLatin1String("WIDTH"))
            w = value;
        else if (key == QLatin1String("HEIGHT"))
            h = value;
    }
    return QRect(x, y, w, h);
}

QImage XSession::screenshot() const
{
    return screenshot(QRect());
}

QImage XSession::screenshot(const QRect& area) const
{
    QProcess process;
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    QStringList arguments{QStringLiteral("-window"), QStringLiteral("root")};
    // Only a valid area is cropped: QRect(10, 20, 300, 200) gives "-crop 300x200+10+20", while a
    // null QRect shoots the whole root window.
    if (area.isValid())
        arguments << QStringLiteral("-crop")
                  << QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    arguments << QStringLiteral("png:-");
    process.start(QStringLiteral("import"), arguments);
    // A timeout gives a null image.
    if (!process.waitForFinished(20000))
        return QImage();
    // Converting to RGB32 makes every pixel opaque, so pixels compare directly with the theme's
    // 0xFF constants.
    return QImage::fromData(process.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

bool XSession::save(const QImage& image, const QString& name) const
{
    const QString dir = screenshotDir();
    QDir().mkpath(dir);
    // For example, name "tabs" is saved as <screenshotDir()>/tabs.png, after the directory is made
    // if needed.
    return image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString XSession::screenshotDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

void XSession::click(const QPoint& at, int button) const
{
    // The pointer is moved and clicked in one xdotool call, so nothing can move it in between.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QString::number(button)});
}

void XSession::key(const QString& keys) const
{
    // Keys are split on spaces, so "ctrl+a Return" sends two key names in sequence.
    xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
}
