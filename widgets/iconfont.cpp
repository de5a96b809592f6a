#include "iconfont.h"

#include <QFontDatabase>
#include <QStringList>

// Outside any namespace: Q_INIT_RESOURCE declares the resource's initialiser
// at the scope it is used in.
static QString loadIconFont()
{
    // The resource lives in a static library: referencing its initialiser
    // keeps the linker from dropping it.
    Q_INIT_RESOURCE(fontawesome);
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fontawesome-webfont.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QString iconFontFamily()
{
    static const QString family = loadIconFont();
    return family;
}
