// libFuzzer target: arbitrary bytes as the theme file. Every line the theme
// reader hands out goes through the marker readers (value, colour, tab font)
// the way the title bar, the disk list and the plug-in tabs use them, and the
// plug-in tab style reads the whole file from the path the program reads it
// from.
// Colours must come out as 0xRRGGBB or the fallback, and a font value that is
// not three parts must leave the font alone.
#include "appdefs.h"
#include "horizontalstyletab.h"
#include "thememarker.h"

#include "fuzz_check.h"
#include "quiet_qt.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const QString* const kColourMarkers[] = {
    &gDiskTabNoramlStart,      &gDiskTabHoverStart,
    &gDiskTabSelectedStart,    &gPluginTabNormalStart,
    &gPluginTabHoverStart,     &gPluginTabSelectedStart,
    &gPluginTabDisableStart,   &gPluginTabBorderColorStart,
    &gPluginTabTextColorStart, &gPluginTabTextColorDisableStart,
    &gTitleBarBGStart,
};

const int kFallback = -7; // no colour can have this value

int g_themeFd = -1;

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

void checkColour(const QString& value)
{
    const int colour = themeColor(value, kFallback);
    bool hex = !value.isEmpty() && value.size() <= 6;
    for (const QChar c : value)
        hex = hex && isHexDigit(c);
    if (!hex) {
        FUZZ_CHECK(colour == kFallback);
        return;
    }
    FUZZ_CHECK(colour >= 0 && colour <= 0xFFFFFF);
    FUZZ_CHECK(colour == value.toInt(nullptr, 16));
}

void checkLine(const QString& line)
{
    // As the readers do: a marker's value is only taken from a line that
    // starts with the marker.
    for (const QString* marker : kColourMarkers) {
        if (!line.startsWith(*marker))
            continue;
        const QString value = themeMarkerValue(line, *marker);
        FUZZ_CHECK(value.size() <= qMax(line.size() - marker->size() - 2, 0));
        FUZZ_CHECK(line.midRef(marker->size()).startsWith(value));
        checkColour(value);
    }
    if (!line.startsWith(gPluginTabTextFontStart))
        return;
    const FontInfo before{QStringLiteral("unchanged"), -1, -2};
    FontInfo info = before;
    HorizontalStyleTab::parseTextFont(line, info);
    const int parts = themeMarkerValue(line, gPluginTabTextFontStart).split(QLatin1Char(';')).size();
    if (parts != 3)
        FUZZ_CHECK(info.font == before.font && info.fontsize == before.fontsize
                   && info.fontweight == before.fontweight);
}

bool colourOrDefault(int colour)
{
    return colour >= 0 && colour <= 0xFFFFFF;
}

} // namespace

// The program reads the theme at gQssFilePath relative to its working
// directory: a scratch tree whose theme file is a link to an in-memory file.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quietQtMessages();
    char scratch[] = "/tmp/morvik-fuzz-theme-XXXXXX";
    if (!mkdtemp(scratch))
        return 0;
    const QString root = QString::fromLocal8Bit(scratch);
    QDir().mkpath(root + QStringLiteral("/bin"));
    QDir().mkpath(root + QStringLiteral("/config"));
    g_themeFd = memfd_create("fuzz-theme", 0);
    const std::string target = "/proc/self/fd/" + std::to_string(g_themeFd);
    const QString themePath = root + QStringLiteral("/bin/") + gQssFilePath;
    if (symlink(target.c_str(), QDir::cleanPath(themePath).toLocal8Bit().constData()) != 0
        || chdir((root + QStringLiteral("/bin")).toLocal8Bit().constData()) != 0)
        g_themeFd = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    FUZZ_CHECK(g_themeFd >= 0);
    FUZZ_CHECK(ftruncate(g_themeFd, 0) == 0);
    FUZZ_CHECK(pwrite(g_themeFd, data, size, 0) == ssize_t(size));
    int lines = 0;
    FUZZ_CHECK(forEachThemeLine(gQssFilePath, [&lines](const QString& line) {
        checkLine(line);
        return ++lines < 4096;
    }));
    HorizontalStyleTab style; // reads the theme file
    for (const int colour : {style.textColor(), style.textColorDisable(), style.selectedColor(), style.hoverColor(),
                             style.normalColor(), style.borderColor(), style.disableColor()})
        FUZZ_CHECK(colourOrDefault(colour));
    return 0;
}
