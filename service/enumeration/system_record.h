#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Length of the getSysteminfo reply.
#define SYSTEM_RECORD_SIZE 544

// The texts of the record, as SystemMessage gathers them.
struct SystemRecordTexts {
    QString systemName;
    QString systemVersion;
    QStringList board; // manufacturer, version
    QString processor;
    QString controller;
    QStringList memory; // total, free
    QStringList bios;   // vendor, version
};

// The 544-byte record: each text's UTF-8 bytes at the start of its
// zero-padded field, cut to fit it; a missing list item leaves its field zero.
QByteArray build_system_record(const SystemRecordTexts& texts);

// Gathers the texts for the disk sysdevname and builds the record.
QByteArray system_information_record(const QString& sysdevname);
