/*
 * Maps numeric failure codes to translated sentences through two lookup tables, one for a failed
 * upgrade and one for a failed inquiry. It also maps the disk service's answer to an upgrade
 * result code. QT_TRANSLATE_NOOP leaves the English source text in the tables. textOf translates
 * the found text in the kContext context only when it is looked up, so the translator installed at
 * that moment decides the language. Several codes share one text, for example every send or
 * receive timeout.
 */
#include "upgradefailure.h"

#include "neterrors.h"
#include "result_codes.h"

#include <QCoreApplication>

namespace {

struct Cause {
    int code;
    const char* text;
};

// Must equal the context given to every QT_TRANSLATE_NOOP below, or translate finds no translation
// and answers with the English text.
const char kContext[] = "UpgradeProductFw";

const char kUnreachable[] = QT_TRANSLATE_NOOP("UpgradeProductFw", "The update server cannot be reached.");
const char kInterrupted[] =
    QT_TRANSLATE_NOOP("UpgradeProductFw", "The connection to the update server was interrupted.");
const char kDamaged[] = QT_TRANSLATE_NOOP("UpgradeProductFw", "The update server sent damaged or incomplete data.");

// Covers network codes and NetFlashResult codes; a code not listed gives an empty reason, and
// dealDone then shows only its general sentence.
const Cause kUpgradeCauses[] = {
    {NET_MALLOC_FAILED, QT_TRANSLATE_NOOP("UpgradeProductFw", "There is not enough memory for the firmware.")},
    {NET_DATA_TOO_LONG, kDamaged},
    {NET_CONNECT_FAILED, kUnreachable},
    {NET_SEND_FAILED, kInterrupted},
    {NET_SEND_TIMEOUT, kInterrupted},
    {NET_RECEIVE_TIMEOUT, kInterrupted},
    {NET_CRC_ERROR, kDamaged},
    {NET_HEADER_INVALID, kDamaged},
    {NET_BUFFER_TOO_SMALL, kDamaged},
    {NET_IDENTIFY_FAILED, QT_TRANSLATE_NOOP("UpgradeProductFw", "The disk's identity cannot be read.")},
    {NET_FW_LENGTH_ERROR,
     QT_TRANSLATE_NOOP("UpgradeProductFw", "The update server offered firmware of an unusable size.")},
    {NET_CHUNK_REFUSED, kDamaged},
    {NET_CHUNK_SHORT, kDamaged},
    {NETFLASH_NOTHING_OFFERED,
     QT_TRANSLATE_NOOP("UpgradeProductFw", "The update server no longer offers newer firmware for this disk.")},
    {NETFLASH_FILE_NOT_WRITTEN, QT_TRANSLATE_NOOP("UpgradeProductFw", "The firmware cannot be saved for the upgrade.")},
    {NETFLASH_NOT_AUTHORIZED,
     QT_TRANSLATE_NOOP("UpgradeProductFw", "You are not allowed to change the disk's firmware.")},
    {NETFLASH_SERVICE_NO_ANSWER, QT_TRANSLATE_NOOP("UpgradeProductFw", "The disk service does not answer.")},
    {NETFLASH_DRIVE_REFUSED, QT_TRANSLATE_NOOP("UpgradeProductFw", "The drive refused the firmware.")},
    {NETFLASH_STOPPED,
     QT_TRANSLATE_NOOP("UpgradeProductFw", "The upgrade was stopped before the firmware was written.")},
    {NETFLASH_SIGNATURE_INVALID,
     QT_TRANSLATE_NOOP(
         "UpgradeProductFw",
         "The firmware's signature is missing or not from a trusted key; nothing was written to the disk.")},
};

const char kNoAnswer[] = QT_TRANSLATE_NOOP("UpgradeProductFw", "No usable answer from the update server");

// Lists only network codes, so a server status such as 0 or 19 is absent and inquiryFailureText
// answers empty for it. A code here gets a shorter label text than in kUpgradeCauses:
// NET_SEND_TIMEOUT gives "No usable answer from the update server" here and the
// interrupted-connection sentence there.
const Cause kInquiryCauses[] = {
    {NET_MALLOC_FAILED, kNoAnswer},
    {NET_DATA_TOO_LONG, kNoAnswer},
    {NET_CONNECT_FAILED, QT_TRANSLATE_NOOP("UpgradeProductFw", "Update server unreachable")},
    {NET_SEND_FAILED, kNoAnswer},
    {NET_SEND_TIMEOUT, kNoAnswer},
    {NET_RECEIVE_TIMEOUT, kNoAnswer},
    {NET_CRC_ERROR, kNoAnswer},
    {NET_HEADER_INVALID, kNoAnswer},
    {NET_BUFFER_TOO_SMALL, kNoAnswer},
    {NET_IDENTIFY_FAILED, QT_TRANSLATE_NOOP("UpgradeProductFw", "Disk identity unreadable")},
};

// Searches the fixed array in order, with its size N taken from the array type; the first entry
// with the code wins, and no match yields a null QString.
template <size_t N>
QString textOf(const Cause (&causes)[N], int code)
{
    for (const Cause& cause : causes) {
        if (cause.code == code)
            return QCoreApplication::translate(kContext, cause.text);
    }
    return QString();
}

} // namespace

QString upgradeFailureReason(int result)
{
    return textOf(kUpgradeCauses, result);
}

QString inquiryFailureText(int code)
{
    return textOf(kInquiryCauses, code);
}

// Turns the service answer into the result that dealDone reports. Only SERVICE_OK becomes 0
// (success), and any answer not named below, unknown ones included, counts as the drive refusing
// the firmware.
int flashResult(int serviceAnswer)
{
    switch (serviceAnswer) {
    case SERVICE_OK:
        return 0;
    case SERVICE_NOT_AUTHORIZED:
        return NETFLASH_NOT_AUTHORIZED;
    case CLIENT_CALL_FAILED:
        return NETFLASH_SERVICE_NO_ANSWER;
    default:
        return NETFLASH_DRIVE_REFUSED;
    }
}
