#pragma once

#include <QString>

// Orders firmware version texts: runs of digits compare as numbers, other
// runs as text, so VT1.10.0 is newer than VT1.9.2. Negative, zero or
// positive like strcmp.
int compareVersions(const QString& a, const QString& b);
