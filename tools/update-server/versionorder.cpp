/*
 * Compares version texts run by run, a run being a maximal stretch of digits or of non-digits.
 */
#include "versionorder.h"

namespace {

// The run of digits or of other characters that starts at `pos`.
QStringRef nextRun(const QString& text, int pos)
{
    const bool digits = text.at(pos).isDigit();
    int end = pos;
    while (end < text.size() && text.at(end).isDigit() == digits)
        ++end;
    return text.midRef(pos, end - pos);
}

int compareNumbers(QStringRef a, QStringRef b)
{
    // Leading zeros are dropped, keeping one digit, so a longer run is a larger number and equal
    // lengths compare digit by digit: 010 against 9 becomes 10 against 9, so greater.
    while (a.size() > 1 && a.at(0) == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.at(0) == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringRef runA = nextRun(a, i);
        const QStringRef runB = nextRun(b, j);
        // A digit run against a non-digit run compares as text.
        const bool numbers = runA.at(0).isDigit() && runB.at(0).isDigit();
        const int order = numbers ? compareNumbers(runA, runB) : runA.compare(runB);
        if (order != 0)
            return order < 0 ? -1 : 1;
        i += runA.size();
        j += runB.size();
    }
    // All shared runs equal: the text with more left is newer, so VT1.9 is older than VT1.9.1.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
