#pragma once

#include <QString>

// Family name of the FontAwesome icon font compiled into the resources as
// ":/fontawesome-webfont.ttf", added to the application font database on the
// first call; empty when the font cannot be loaded. GUI thread only.
QString iconFontFamily();
