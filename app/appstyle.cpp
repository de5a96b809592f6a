#include "appstyle.h"

#include "appdefs.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

void SetAppStyle()
{
    QFile file(gQssFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString styleSheet = QString::fromUtf8(file.readAll());
    file.close();

    // The theme keeps its base colour ("#RRGGBB") at characters 20 to 26.
    const QColor base(styleSheet.mid(20, 7));
    qApp->setPalette(QPalette(base));
    qApp->setStyleSheet(styleSheet);
}
