#pragma once

#include <QByteArray>

namespace testing {

// A structured firmware image made with the project's image builder: the
// payload cut into 32 KiB download segments, enciphered or plain; empty when
// the builder refuses the payload.
QByteArray firmwareImage(const QByteArray& payload, bool encipher);

} // namespace testing
