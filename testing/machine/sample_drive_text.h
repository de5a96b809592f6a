#pragma once

#include <QString>

namespace testing {

// The text of a shared sample drive description (testing/drives), to which
// a test appends lines: a later scalar line overrides the sample's, attr and
// threshold lines add items. Empty when the file cannot be read.
QString sampleDriveText(const QString& file);

} // namespace testing
