#pragma once

#include <QObject>

// Thread functions (see Thread). window must implement DeviceScanHost;
// for any other object they return at once.

// Learns the system disk's name, reads every disk the service lists,
// registers those whose identify data is usable (disks that arrived
// meanwhile stay registered), then calls the host's emitScanFinsh().
void scanDevice(QObject* window);
// Scans each disk that waits in the host's arrival list, adds it to the
// registry, also when its identify data cannot be read (empty identity),
// and tells the host with arrivalScanned().
void scanDeviceSpecific(QObject* window);
