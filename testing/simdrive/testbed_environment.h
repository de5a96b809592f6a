#pragma once

#include "sim_testbed.h"

#include <QProcessEnvironment>

namespace simdrive {

// `base` with the testbed's variables added (SimTestbed::serviceEnvironment):
// the environment that puts a program in front of the testbed's drives.
QProcessEnvironment testbedEnvironment(const SimTestbed& testbed,
                                       const QProcessEnvironment& base = QProcessEnvironment());

} // namespace simdrive
