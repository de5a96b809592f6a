#include "firmwareversion.h"

#include <QStringList>

#include <utility>

namespace {

const int kVersionOffset = 46;
const int kVersionLength = 8;

} // namespace

bool firmwareVersionFromIdentify(const QByteArray& identify, QString* version)
{
    if (identify.size() < kVersionOffset + kVersionLength)
        return false;
    QByteArray text = identify.mid(kVersionOffset, kVersionLength);
    char* bytes = text.data();
    // Each IDENTIFY word holds its first character in the high byte, so swapping each pair puts
    // the text in reading order: bytes '1','A' become "A1".
    for (int i = 0; i < kVersionLength; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    *version = QString::fromLatin1(text);
    return true;
}

QString firmwareFileName(const QByteArray& serverName)
{
    const QString name = QString::fromUtf8(serverName);
    // With no '/', lastIndexOf gives -1 and mid(0) keeps the whole name. "fw/a.bin" gives "a.bin",
    // and a trailing '/' leaves an empty name.
    const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return QString();
    return file;
}

bool supportedProduct(const QString& productMarker)
{
    static const QStringList kProducts{QStringLiteral("R410E"), QStringLiteral("R420E"), QStringLiteral("R420Q")};
    for (const QString& product : kProducts) {
        // The match is a case-sensitive substring test, so any marker that contains a variant name
        // is accepted.
        if (productMarker.contains(product, Qt::CaseSensitive))
            return true;
    }
    return false;
}
