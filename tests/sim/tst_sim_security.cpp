// The drive's ATA security state machine, driven through the command blocks
// a host sends (SECURITY SET PASSWORD, ERASE PREPARE, ERASE UNIT, ...).
#include "sim_fixture.h"

#include <QtTest>

using namespace simdrive;
using namespace simtest;

namespace {

// Drives the simulated drive's ATA security feature with the command blocks a host sends and
// checks the security word it ends up with. transitions_data describes each case as optional drive
// setup text plus a blank-separated list of steps, each marked ok or abort. runStep turns a step
// into the command and 512-byte data block it needs. transitions runs the steps on a fresh drive,
// checks each reply, then compares word 128 as the drive holds it and as IDENTIFY reports it. Two
// further tests check that a full erase zeroes the media and that a short data block is aborted.
const char* const kSetPassword = "85 0b 06 00 00 00 00 00 00 00 00 00 00 40 f1 00";
const char* const kErasePrepare = "85 07 04 00 00 00 00 00 00 00 00 00 00 40 f3 00";
const char* const kEraseUnit = "85 0b 06 00 00 00 01 00 00 00 00 00 00 40 f4 00";
const char* const kUnlock = "85 0a 06 00 00 00 01 00 00 00 00 00 00 40 f2 00";
const char* const kFreezeLock = "85 06 04 00 00 00 00 00 00 00 00 00 00 40 f5 00";
const char* const kDisablePassword = "85 0a 06 00 00 00 01 00 00 00 00 00 00 40 f6 00";
const char* const kIdentify = "85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00";
const char* const kReadDmaExt = "85 15 0e 00 00 00 01 00 00 00 00 00 00 40 25 00";

// One step of a sequence: "set:PW", "erase:PW", "erasemaster:PW", "unlock:PW",
// "unlockmaster:PW", "disable:PW", "prepare", "freeze", "identify" or "read".
SgReply runStep(DriveFixture& f, const QString& step)
{
    const QString name = step.section(':', 0, 0);
    // Everything after the first colon is the password, so a step without one, such as "prepare",
    // gets an empty string.
    const std::string password = step.section(':', 1).toStdString();
    std::vector<uint8_t> in(512, 0);
    if (name == "set")
        return f.sendOut(kSetPassword, securityBlock(password));
    if (name == "erase")
        return f.sendOut(kEraseUnit, securityBlock(password), 60000);
    if (name == "erasemaster")
        return f.sendOut(kEraseUnit, securityBlock(password, 0x0001), 60000);
    if (name == "unlock")
        return f.sendOut(kUnlock, securityBlock(password));
    if (name == "unlockmaster")
        return f.sendOut(kUnlock, securityBlock(password, 0x0001));
    if (name == "disable")
        return f.sendOut(kDisablePassword, securityBlock(password));
    if (name == "prepare")
        return f.sendNoData(kErasePrepare);
    if (name == "freeze")
        return f.sendNoData(kFreezeLock);
    if (name == "identify")
        return f.send(kIdentify, SgDirection::FromDevice, &in);
    if (name == "read")
        return f.send(kReadDmaExt, SgDirection::FromDevice, &in);
    // An unknown step name sends nothing and returns a default reply.
    return SgReply();
}

} // namespace

class SimSecurity : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void eraseCycleClearsTheMedia();
    void shortDataBlockIsAborted();
};

void SimSecurity::transitions_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("steps"); // "step=ok" or "step=abort", blank separated
    // Expected IDENTIFY word 128 after all steps: bit 0 supported, bit 1 enabled, bit 2 locked,
    // bit 3 frozen, bit 4 attempt count expired, bit 8 maximum level.
    QTest::addColumn<int>("word128");

    // Setup text for a drive that starts with security enabled under the password used throughout.
    const QString enabled = "security_enabled = yes\npassword = velta\n";
    const QString p32 = QString(32, 'k');
    QTest::newRow("SET PASSWORD enables security") << ""
                                                   << "set:velta=ok" << 0x0003;
    QTest::newRow("ERASE PREPARE then ERASE UNIT with the password disables it")
        << ""
        << "set:velta=ok prepare=ok erase:velta=ok" << 0x0001;
    QTest::newRow("wrong password is aborted, security stays") << ""
                                                               << "set:velta=ok prepare=ok erase:wrong=abort" << 0x0003;
    // The longer password starts with the set one but is still refused, so the whole field is
    // compared, not a prefix.
    QTest::newRow("a longer password does not match") << ""
                                                      << "set:velta=ok prepare=ok erase:veltax=abort" << 0x0003;
    // 32 bytes fill the whole password field of the block.
    QTest::newRow("32-byte password") << ""
                                      << "set:" + p32 + "=ok prepare=ok erase:" + p32 + "=ok" << 0x0001;
    QTest::newRow("ERASE UNIT without ERASE PREPARE is aborted") << ""
                                                                 << "set:velta=ok erase:velta=abort" << 0x0003;
    QTest::newRow("a command between PREPARE and ERASE UNIT cancels the prepare")
        << ""
        << "set:velta=ok prepare=ok identify=ok erase:velta=abort" << 0x0003;
    // The wrong password uses up the PREPARE, so the right password that follows is aborted too.
    QTest::newRow("one PREPARE serves one ERASE UNIT")
        << ""
        << "set:velta=ok prepare=ok erase:wrong=abort erase:velta=abort" << 0x0003;
    QTest::newRow("ERASE UNIT with no password set is aborted") << ""
                                                                << "prepare=ok erase:velta=abort" << 0x0001;
    // After five wrong ERASE UNITs, the sixth is aborted even with the right password, and bit 4
    // is set: 0x0013 = 0x0010 | 0x0003.
    QTest::newRow("five wrong passwords expire the attempt counter")
        << ""
        << "set:velta=ok prepare=ok erase:a=abort prepare=ok erase:b=abort prepare=ok erase:c=abort "
           "prepare=ok erase:d=abort prepare=ok erase:e=abort prepare=ok erase:velta=abort"
        << 0x0013;
    QTest::newRow("frozen: SET PASSWORD is aborted") << "security_frozen = yes\n"
                                                     << "set:velta=abort" << 0x0009;
    QTest::newRow("frozen: ERASE PREPARE and ERASE UNIT are aborted") << enabled + "security_frozen = yes\n"
                                                                      << "prepare=abort erase:velta=abort" << 0x000B;
    QTest::newRow("FREEZE LOCK freezes") << ""
                                         << "set:velta=ok freeze=ok prepare=abort" << 0x000B;
    QTest::newRow("locked: reads are aborted until UNLOCK")
        << enabled + "security_locked = yes\n"
        << "read=abort identify=ok unlock:velta=ok read=ok" << 0x0003;
    QTest::newRow("locked: a wrong UNLOCK keeps it locked") << enabled + "security_locked = yes\n"
                                                            << "unlock:wrong=abort read=abort" << 0x0007;
    QTest::newRow("DISABLE PASSWORD with the password") << ""
                                                        << "set:velta=ok disable:velta=ok" << 0x0001;
    QTest::newRow("DISABLE PASSWORD with another is aborted") << ""
                                                              << "set:velta=ok disable:x=abort" << 0x0003;
    QTest::newRow("maximum level: the master password erases")
        << enabled + "master_password = chief\nsecurity_level = maximum\n"
        << "prepare=ok erasemaster:chief=ok" << 0x0001;
    // At maximum level the master unlock fails and the user one succeeds, which leaves 0x0103: bit
    // 8 plus enabled and supported, with the locked bit gone.
    QTest::newRow("maximum level: the master password does not unlock")
        << enabled + "master_password = chief\nsecurity_level = maximum\nsecurity_locked = yes\n"
        << "unlockmaster:chief=abort unlock:velta=ok" << 0x0103;
    // With security unsupported even FREEZE LOCK aborts, and word 128 is 0.
    QTest::newRow("no security feature set: everything is aborted")
        << "security_supported = no\n"
        << "set:velta=abort prepare=abort freeze=abort" << 0x0000;
}

void SimSecurity::transitions()
{
    QFETCH(QString, setup);
    QFETCH(QString, steps);
    QFETCH(int, word128);
    DriveFixture f;
    QVERIFY(f.create(setup.toStdString()));
    for (const QString& item : steps.split(' ', Qt::SkipEmptyParts)) {
        const QString step = item.section('=', 0, 0);
        // Anything after '=' other than ok counts as an expected abort.
        const bool expectOk = item.section('=', 1) == "ok";
        const SgReply reply = runStep(f, step);
        QVERIFY2(int(reply.status) == (expectOk ? 0 : 2), qPrintable(item));
        if (!expectOk) {
            const std::vector<uint8_t> ata = ataDescriptor(reply.sense);
            // Every expected abort must be a CHECK CONDITION whose 14-byte ATA descriptor has
            // error 04h and status 51h.
            QVERIFY2(ata.size() == 14 && ata[3] == 0x04 && ata[13] == 0x51, qPrintable(item));
        }
    }
    QCOMPARE(int(f.drive().securityWord()), word128);
    // IDENTIFY reports the same state in word 128 and word 85 bit 1
    std::vector<uint8_t> identify(512, 0);
    QCOMPARE(int(f.send(kIdentify, SgDirection::FromDevice, &identify).status), 0);
    // Word 128 is bytes 256 and 257, low byte first; word 85 starts at byte 170, and its bit 1
    // must match the enabled bit 0x0002.
    QCOMPARE(identify[256] | identify[257] << 8, word128);
    QCOMPARE(bool(identify[170] & 0x02), bool(word128 & 0x0002));
}

void SimSecurity::eraseCycleClearsTheMedia()
{
    DriveFixture f;
    QVERIFY(f.create());
    QVERIFY(f.fillImageSector(0, 0x5C));
    // 0x1FFFFFF is the last of the base drive's 0x2000000 sectors, so the erase must reach both
    // ends of the media.
    QVERIFY(f.fillImageSector(0x1FFFFFF, 0x5D));
    QCOMPARE(int(runStep(f, "set:velta").status), 0);
    QCOMPARE(int(runStep(f, "prepare").status), 0);
    // ERASE PREPARE alone leaves the media as it was.
    QCOMPARE(f.imageSector(0), std::vector<uint8_t>(512, 0x5C));
    QCOMPARE(int(runStep(f, "erase:velta").status), 0);
    QCOMPARE(f.imageSector(0), std::vector<uint8_t>(512, 0));
    QCOMPARE(f.imageSector(0x1FFFFFF), std::vector<uint8_t>(512, 0));
    // Filled with 0xEE so that zeros after the read can only come from the drive.
    std::vector<uint8_t> sector(512, 0xEE);
    QCOMPARE(int(f.send(kReadDmaExt, SgDirection::FromDevice, &sector).status), 0);
    QCOMPARE(sector, std::vector<uint8_t>(512, 0));
}

void SimSecurity::shortDataBlockIsAborted()
{
    DriveFixture f;
    QVERIFY(f.create());
    std::vector<uint8_t> half = securityBlock("velta");
    // Cut to half of the 512 bytes SET PASSWORD expects; word 128 stays 0x0001, so no password was
    // set.
    half.resize(256);
    const SgReply reply = f.sendOut(kSetPassword, half);
    QCOMPARE(int(reply.status), 2);
    QCOMPARE(int(f.drive().securityWord()), 0x0001);
}

QTEST_GUILESS_MAIN(SimSecurity)
#include "tst_sim_security.moc"
