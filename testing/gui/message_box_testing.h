#pragma once

#include "mystylemessagebox.h"

#include <QApplication>
#include <QWidget>

namespace testing {

// The message box that is on screen now, or null.
inline MyStyleMessageBox* shownMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<MyStyleMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace testing
