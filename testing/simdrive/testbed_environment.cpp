/*
 * Copies base and inserts each NAME=VALUE string from the testbed, splitting at the first '=' so
 * values may contain '='; a repeated name keeps its last value.
 */
#include "testbed_environment.h"

namespace simdrive {

QProcessEnvironment testbedEnvironment(const SimTestbed& testbed, const QProcessEnvironment& base)
{
    QProcessEnvironment env = base;
    for (const std::string& assignment : testbed.serviceEnvironment()) {
        const QString text = QString::fromStdString(assignment);
        env.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
    }
    return env;
}

} // namespace simdrive
