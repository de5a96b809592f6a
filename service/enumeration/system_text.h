#pragma once

#include <QString>

// Reading of the system tools' output: pure text in, values out.

// The processor name from a cpuinfo value: blanks trimmed at both ends and
// inner runs collapsed to one.
QString processor_text(const QString& line);

// The driver modules hwinfo names, without its double quotes
// ("ahci", "sd_mod" gives ahci, sd_mod).
QString controller_text(const QString& line);

// A memory size as whole GiB plus the whole MiB of the rest as a fraction,
// with two decimals and the unit: 8264646656 gives "7.70 GB".
QString memory_text(unsigned long long bytes);
