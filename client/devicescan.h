#pragma once

#include <QObject>

// Thread functions (see Thread). window must implement DeviceScanHost;
// for any other object they return at once.

// Reads every disk the service lists, replaces the registry with those whose
// identify data is usable, then calls the host's emitScanFinsh().
void scanDevice(QObject* window);
// Scans each disk that waits in the host's arrival list and adds it to the
// registry, also when its identify data cannot be read (empty identity).
void scanDeviceSpecific(QObject* window);
