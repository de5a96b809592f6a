/*
 * Builds the fixed 544-byte system-information record. system_information_record gathers the texts
 * from SystemMessage, and build_system_record writes each into its own zero-padded field at a
 * fixed offset, the fields lying back to back. Only the total memory item is stored, not the free
 * one.
 */
#include "system_record.h"

#include "system_message.h"
#include "text_field.h"

namespace {

struct Field {
    int offset;
    int width;
};

const Field kSystemName = {0, 64};
const Field kSystemVersion = {64, 64};
const Field kBoardMaker = {128, 64};
const Field kBoardVersion = {192, 64};
const Field kProcessor = {256, 64};
const Field kController = {320, 64};
const Field kMemoryTotal = {384, 32};
const Field kBiosVendor = {416, 64};
const Field kBiosVersion = {480, 64};
// Only the end of the last field is checked; each offset must still equal the previous offset plus
// its width.
static_assert(480 + 64 == SYSTEM_RECORD_SIZE, "fields end with the record");

void put(QByteArray& record, Field field, const QString& text)
{
    // Text longer than the width is cut at a UTF-8 character boundary.
    copy_text_field(record.data() + field.offset, static_cast<size_t>(field.width), text.toUtf8().toStdString());
}

} // namespace

QByteArray build_system_record(const SystemRecordTexts& texts)
{
    QByteArray record(SYSTEM_RECORD_SIZE, '\0');
    put(record, kSystemName, texts.systemName);
    put(record, kSystemVersion, texts.systemVersion);
    // QStringList::value gives an empty string for a missing item, which leaves the field all
    // zero.
    put(record, kBoardMaker, texts.board.value(0));
    put(record, kBoardVersion, texts.board.value(1));
    put(record, kProcessor, texts.processor);
    put(record, kController, texts.controller);
    put(record, kMemoryTotal, texts.memory.value(0));
    put(record, kBiosVendor, texts.bios.value(0));
    put(record, kBiosVersion, texts.bios.value(1));
    return record;
}

QByteArray system_information_record(const QString& sysdevname)
{
    SystemMessage message;
    SystemRecordTexts texts;
    texts.systemName = message.systemNameLinux();
    texts.systemVersion = message.systemVersionLinux();
    texts.board = message.computerManufacturerLinux();
    texts.processor = message.processorLinux();
    texts.controller = message.controllerNameOneLinux(sysdevname);
    texts.memory = message.memoryLinux();
    texts.bios = message.BiosManufacturerLinux();
    return build_system_record(texts);
}
