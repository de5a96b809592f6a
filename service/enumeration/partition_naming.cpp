/*
 * Builds the user-facing name of a partition. partition_size_text turns a byte count into text.
 * partition_display_name picks among the label, that size text and the fixed root and data names,
 * using the mount point.
 */
#include "partition_naming.h"

#include <QByteArray>

std::string partition_size_text(unsigned long long bytes)
{
    // Divisors are powers of 1000, but the cut-off is 1024, so the units overlap. For example,
    // 1000000 bytes gives 1000 in KB, which is below 1024, so the result is "1000.0KB卷".
    static const struct {
        double divisor;
        const char* unit;
    } units[] = {{1e3, "KB"}, {1e6, "MB"}, {1e9, "GB"}, {1e12, "TB"}};
    for (const auto& unit : units) {
        const double value = static_cast<double>(bytes) / unit.divisor;
        // The first unit whose value is below 1024 wins. For 500107862016 bytes, KB gives
        // 500107862 and MB gives 500107.862, both too large; GB gives 500.107862, so the result is
        // "500.1GB卷".
        if (value < 1024) {
            // The value is shown in single precision, with the C locale's point.
            const float shown = static_cast<float>(value);
            return QByteArray::number(static_cast<double>(shown), 'f', 1).toStdString() + unit.unit
                + PARTITION_SIZE_SUFFIX;
        }
    }
    // Reached only when bytes / 1e12 is 1024 or more.
    return std::string();
}

std::string partition_display_name(const std::string& label, const std::string& sizeText, const std::string& mountPoint)
{
    // The empty-label case is decided first, so the label searches below only see real labels.
    if (label.empty())
        return mountPoint == "/" ? PARTITION_NAME_ROOT : sizeText;
    if (label.find("_dde_data") != std::string::npos && mountPoint == "/data")
        return PARTITION_NAME_DATA;
    if (label.find("Roota") != std::string::npos && mountPoint == "/")
        return PARTITION_NAME_ROOT;
    // A data or root label mounted somewhere else keeps its own label as its name.
    return label;
}
