// Calls of updateFW that must not reach the drive: paths without a firmware
// suffix, files that cannot be sent, a disk that cannot be opened, and a
// caller that polkit refuses.
#include "bytes.h"
#include "firmware_folder.h"
#include "firmware_update.h"
#include "machine.h"
#include "result_codes.h"

#include "FwImageBuilder.h"

#include <QDir>
#include <QtTest>

namespace {

const QString kSda = QStringLiteral("/dev/sda");
// Passed to gdbusCallAs in refusedCaller as the caller's user id, so the call comes from an
// account that polkit refuses.
const int kNobody = 65534;

// Builds an image from 98,304 pattern bytes (3 × 32,768) with default builder options. If the
// builder fails it only warns and returns the vector as the builder left it, and the fw.sfb check
// in initTestCase then catches the bad image.
std::vector<uint8_t> threeSegmentImage()
{
    FwImageOptions options;
    std::vector<uint8_t> image;
    std::string error;
    if (build_fw_image(testing::toByteVector(testing::firmwarePattern(3 * 32768, 4)), options, image, error) != 0)
        qWarning("image builder: %s", error.c_str());
    return image;
}

} // namespace

class UpgradeRefusals : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    testing::FirmwareFolder m_firmware;
    // 100,000 raw bytes: 128 blocks and then 68 blocks, so an accepted send takes two commands.
    QByteArray m_raw = testing::firmwarePattern(100000, 8);
    QByteArray m_image = testing::toByteArray(threeSegmentImage());

private slots:
    void initTestCase()
    {
        QVERIFY(m_firmware.isValid());
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        // The same contents are accepted under their proper names.
        const QString raw = m_firmware.write(QStringLiteral("fw.bin"), m_raw);
        // Control run: the same bytes under fw.bin and fw.sfb go through, so any later refusal
        // comes from the name, the device or the caller, not from the contents.
        QCOMPARE(testing::updateFirmware(m_machine, kSda, raw, 0), int(SERVICE_OK));
        QCOMPARE(m_machine.drive()->commandLog().size(), size_t(2));
        const QString image = m_firmware.write(QStringLiteral("fw.sfb"), m_image);
        QCOMPARE(testing::updateFirmware(m_machine, kSda, image, 0), int(SERVICE_OK));
        QCOMPARE(m_machine.drive()->commandLog().size(), size_t(3));
    }

    void cleanupTestCase() { m_machine.stop(); }

    // Suffixes must match exactly, case included. Each row still carries the contents its
    // look-alike suffix would take, so only the name differs from the control run.
    void unsendablePathsSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rawContents");
        QTest::newRow("upper-case .BIN") << "fw.BIN" << true;
        QTest::newRow("upper-case .SFB") << "fw.SFB" << false;
        QTest::newRow(".sfbx") << "fw.sfbx" << false;
        QTest::newRow(".bin.old") << "fw.bin.old" << true;
        QTest::newRow("no suffix") << "fw" << true;
        QTest::newRow("suffix without the dot") << "fwbin" << true;
        QTest::newRow("missing .bin file") << "missing.bin" << true;
        QTest::newRow("missing .sfb file") << "missing.sfb" << false;
    }

    void unsendablePathsSendNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, rawContents);
        // Rows named "missing" get a path in the folder but no file, so the path is non-empty yet
        // nothing exists there.
        const QString path = name.startsWith(QLatin1String("missing"))
            ? m_firmware.path(name)
            : m_firmware.write(name, rawContents ? m_raw : m_image);
        QVERIFY(!path.isEmpty());
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
    }

    // A ".bin" that is not a regular file is not read at all.
    void directoryNamedBinSendsNothing()
    {
        // mkpath makes a directory whose name ends in .bin, so the refusal has to come from the
        // file type, not the suffix.
        const QString path = m_firmware.path(QStringLiteral("folder.bin"));
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
    }

    void diskThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rawContents");
        QTest::newRow(".bin") << "fw.bin" << true;
        QTest::newRow(".sfb") << "fw.sfb" << false;
    }

    void diskThatCannotBeOpened()
    {
        QFETCH(QString, name);
        QFETCH(bool, rawContents);
        const QString path = m_firmware.write(name, rawContents ? m_raw : m_image);
        // A path in the firmware folder that is never created stands as the device; both suffixes
        // must fail before the drive sees a command.
        const QString noDisk = m_firmware.path(QStringLiteral("no-such-disk"));
        QCOMPARE(testing::updateFirmware(m_machine, noDisk, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
    }

    void refusedCaller()
    {
        const QString path = m_firmware.write(QStringLiteral("fw.bin"), m_raw);
        // This call goes to the rig directly, so the log is cleared here to make the empty check
        // below cover only this call.
        m_machine.drive()->clearCommandLog();
        const QStringList args{kSda, path, QStringLiteral("0")};
        int exitCode = -1;
        // The reply is compared as the text of a one-element tuple. An exit code of 0 means the
        // call itself went through and the refusal is carried in the answer.
        QCOMPARE(m_machine.rig().gdbusCallAs(kNobody, QStringLiteral("updateFW"), args, &exitCode),
                 QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        QCOMPARE(exitCode, 0);
        QVERIFY(m_machine.drive()->commandLog().empty());
        // The log line is only checked when a system log receiver captures this run; otherwise the
        // test is skipped once the bus checks have passed.
        if (!ServiceRig::logCaptured())
            QSKIP("no system log receiver for this run");
        QVERIFY(m_machine.rig().waitForLog(QStringLiteral("updateFW AUTHOR_FAILED")));
    }
};

QTEST_GUILESS_MAIN(UpgradeRefusals)
#include "tst_upgrade_refusals.moc"
