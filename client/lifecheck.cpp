/*
 * Decides a disk's remaining-life state from SMART attribute 202 in the attribute page and its
 * entry in the threshold page, both fetched through DiskInterface.
 */
#include "lifecheck.h"

#include "diskinterface.h"
#include "protocoltype.h"

#include <QDebug>

uint64_t smartRawValue(const SMART_D0_DATA_ITEM& item)
{
    uint64_t value = 0;
    // raw[6] ends up most significant: raw = 05 01 00 00 00 00 00 gives 0x0105 = 261.
    for (int i = 6; i >= 0; --i)
        value = (value << 8) | item.raw[i];
    return value;
}

bool lifeAbnormal(const SMART_D0_DATA_ITEM& attribute, const SMART_D1_DATA_ITEM& threshold)
{
    const bool flagged = (attribute.reserved0 & 0x01) != 0;
    // With thresh 10, a flagged raw value of 10 or less is abnormal and 11 is not; an unflagged
    // attribute never is.
    return flagged && uint64_t(threshold.thresh) >= smartRawValue(attribute);
}

LifeState checkDeviceLife(const QString& name)
{
    const char lifeId = static_cast<char>(LIFE_ATTRIBUTE_ID);
    DiskInterface* disks = DiskInterface::GetInstance();
    SmartD0Map d0;
    // Every failed read or missing entry yields Unknown. The threshold page is read only once the
    // attribute has been found.
    if (disks->getSmartD0(name, d0, SELECT_SCSI_ATA_TYPE) != 0)
        return LifeState::Unknown;
    const auto attribute = d0.find(lifeId);
    if (attribute == d0.end())
        return LifeState::Unknown;
    SmartD1Map d1;
    if (disks->getSmartD1(name, d1, SELECT_SCSI_ATA_TYPE) != 0)
        return LifeState::Unknown;
    const auto threshold = d1.find(lifeId);
    if (threshold == d1.end())
        return LifeState::Unknown;

    const bool flagged = (attribute->second.reserved0 & 0x01) != 0;
    qDebug() << "Life Warning d0_value" << smartRawValue(attribute->second) << "d1_value"
             << int(threshold->second.thresh) << "type" << (flagged ? "true" : "false");
    return lifeAbnormal(attribute->second, threshold->second) ? LifeState::Abnormal : LifeState::Normal;
}
