// Firmware signatures as the plug-in checks them: which signature makes a
// firmware acceptable under which configuration, which keys a key folder
// yields, the signature file names, and the signed download from the real
// update server, where a refused firmware leaves nothing to flash.
#include "bytes.h"
#include "firmwaretrust.h"
#include "neterrors.h"
#include "result_codes.h"
#include "signaturecheck.h"
#include "signaturefile.h"
#include "signeddownload.h"
#include "signingkey.h"
#include "tcpsendrecvdata.h"
#include "trustedkeys.h"
#include "updateserverprocess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// Lets SignatureVerdict be used as a QTest data column.
Q_DECLARE_METATYPE(SignatureVerdict)

namespace {

// Both the host that acceptFirmware is told the firmware came from and the value the tests put in
// unsignedServer to allow unsigned firmware.
const QString kHost = QStringLiteral("127.0.0.1");

// bytes is taken by value, so the caller's array is unchanged; index must be in range.
QByteArray flipped(QByteArray bytes, int index)
{
    bytes[index] = char(bytes.at(index) ^ 0x01);
    return bytes;
}

} // namespace

class NetflashSignature : public QObject
{
    Q_OBJECT

    SigningKey m_signer;
    // A second key, never trusted unless a row names it, used to make signatures that look valid
    // but must fail.
    SigningKey m_other;
    QByteArray m_firmware = testing::firmwarePattern(70000, 11);

    const SigningKey* key(const QString& name) const
    {
        // Any name other than "signer" or "other" gives nullptr, which verdicts() would
        // dereference, so the data rows use only these two names.
        return name == QLatin1String("signer") ? &m_signer : name == QLatin1String("other") ? &m_other : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_signer.isValid());
        QVERIFY(m_other.isValid());
        QVERIFY(m_signer.publicPem().startsWith("-----BEGIN PUBLIC KEY-----"));
    }

    // Each row gives the keys to trust, the firmware and its signature, the server allowed to send
    // unsigned firmware, then the verdict of checkSignature and the result of acceptFirmware.
    void verdicts_data()
    {
        QTest::addColumn<QStringList>("trusted");
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QString>("allowUnsignedFrom");
        QTest::addColumn<SignatureVerdict>("verdict");
        QTest::addColumn<int>("result");
        const QByteArray good = m_signer.sign(m_firmware);
        const QByteArray forged = m_other.sign(m_firmware);
        const QStringList signer{"signer"};
        // Every refusal gives this one code, whatever the verdict.
        const int refused = NETFLASH_SIGNATURE_INVALID;
        QTest::newRow("good signature") << signer << m_firmware << good << "" << SignatureVerdict::Valid << 0;
        QTest::newRow("good signature, second trusted key")
            << QStringList{"other", "signer"} << m_firmware << good << "" << SignatureVerdict::Valid << 0;
        QTest::newRow("wrong key") << signer << m_firmware << forged << "" << SignatureVerdict::Mismatch << refused;
        QTest::newRow("flipped firmware byte")
            << signer << flipped(m_firmware, 40000) << good << "" << SignatureVerdict::Mismatch << refused;
        QTest::newRow("flipped signature byte")
            << signer << m_firmware << flipped(good, 10) << "" << SignatureVerdict::Mismatch << refused;
        // A 63-byte signature counts as a mismatch, not as missing; only an empty one is Missing.
        QTest::newRow("signature one byte short")
            << signer << m_firmware << good.left(63) << "" << SignatureVerdict::Mismatch << refused;
        QTest::newRow("missing signature")
            << signer << m_firmware << QByteArray() << "" << SignatureVerdict::Missing << refused;
        QTest::newRow("no trusted key") << QStringList() << m_firmware << good << "" << SignatureVerdict::NoTrustedKey
                                        << refused;
        // Unsigned firmware from the one server the configuration names.
        QTest::newRow("unsigned allowed")
            << signer << m_firmware << QByteArray() << kHost << SignatureVerdict::Missing << 0;
        QTest::newRow("unsigned allowed without any trusted key")
            << QStringList() << m_firmware << QByteArray() << kHost << SignatureVerdict::Missing << 0;
        QTest::newRow("unsigned allowed from another server")
            << signer << m_firmware << QByteArray() << "mirror.example" << SignatureVerdict::Missing << refused;
        // Allowing unsigned firmware from a server does not let a present but wrong signature
        // through.
        QTest::newRow("wrong key from the server allowed unsigned")
            << signer << m_firmware << forged << kHost << SignatureVerdict::Mismatch << refused;
    }

    void verdicts()
    {
        QFETCH(QStringList, trusted);
        QFETCH(QByteArray, firmware);
        QFETCH(QByteArray, signature);
        QFETCH(QString, allowUnsignedFrom);
        QFETCH(SignatureVerdict, verdict);
        QFETCH(int, result);
        TrustedKeys keys;
        for (const QString& name : trusted)
            QVERIFY(keys.addPem(key(name)->publicPem()));
        QCOMPARE(checkSignature(keys, firmware, signature), verdict);
        FirmwareTrust trust;
        trust.unsignedServer = allowUnsignedFrom;
        // Every unsigned firmware let through is in the log.
        if (result == 0 && verdict == SignatureVerdict::Missing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^accepting UNSIGNED firmware from \"127.0.0.1\""));
        if (result != 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^firmware refused, its signature: "));
        QCOMPARE(acceptFirmware(verdict, trust, kHost), result);
    }

    // Only files named *.pem holding an Ed25519 public key become keys.
    void keyFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The files: maker.pem is the only valid key. other.txt is skipped by its name, with no
        // warning, while private.pem, garbage.pem and the 20000-byte huge.pem are skipped with the
        // warnings below.
        QVERIFY(writeFile(dir.filePath("maker.pem"), m_signer.publicPem()));
        QVERIFY(writeFile(dir.filePath("other.txt"), m_other.publicPem()));
        QVERIFY(writeFile(dir.filePath("private.pem"), m_other.privatePem()));
        QVERIFY(writeFile(dir.filePath("garbage.pem"), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
        QVERIFY(writeFile(dir.filePath("huge.pem"), QByteArray(20000, 'A')));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^firmware key file skipped, no Ed25519 public key: .*"
                                                "garbage.pem\"$"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^firmware key file skipped, unreadable or too large: "
                                                ".*huge.pem\"$"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^firmware key file skipped, no Ed25519 public key: .*"
                                                "private.pem\"$"));
        TrustedKeys keys;
        // loadFolder returns the number of keys it loaded.
        QCOMPARE(keys.loadFolder(dir.path()), 1);
        QVERIFY(keys.verifies(m_firmware, m_signer.sign(m_firmware)));
        // other.txt holds this key, so a failure here shows the .txt file was never read.
        QVERIFY(!keys.verifies(m_firmware, m_other.sign(m_firmware)));
        TrustedKeys none;
        // A missing folder gives 0 keys and no warning.
        QCOMPARE(none.loadFolder(dir.filePath("absent")), 0);
    }

    void trustFromTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("unsignedServer");
        QTest::newRow("nothing said") << QByteArray("[LOG]\nLEVEL=0\n") << "";
        // The spaces around the value are trimmed when it is read.
        QTest::newRow("a server named") << QByteArray("[NetFlash]\nAllowUnsignedFrom= updates.example \n")
                                        << "updates.example";
    }

    void trustFromTheConfiguration()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, unsignedServer);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("common.ini"), ini));
        const FirmwareTrust trust = readFirmwareTrust(dir.filePath("common.ini"));
        QCOMPARE(trust.unsignedServer, unsignedServer);
        // The key folder keeps this default whether or not the file names one.
        QCOMPARE(trust.keyFolder, QStringLiteral("./../config/firmware-keys"));
    }

    void signatureFileNames_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("signature");
        QTest::newRow("firmware name") << "R420E_VT130.sfb"
                                       << "R420E_VT130.sfb.sig";
        QTest::newRow("no name") << ""
                                 << "";
        // The name field of a chunk request holds 511 bytes and a zero.
        QTest::newRow("longest name that leaves room") << QString(507, 'a') << QString(507, 'a') + ".sig";
        QTest::newRow("name one byte too long") << QString(508, 'a') << "";
    }

    void signatureFileNames()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, signature);
        QCOMPARE(QString::fromStdString(signatureFileName(firmware.toStdString())), signature);
        if (!signature.isEmpty())
            QCOMPARE(QString::fromStdString(signedFileName(signature.toStdString())), firmware);
        // signedFileName gives an empty name when there is no ".sig" suffix, or when nothing comes
        // before it.
        QCOMPARE(signedFileName("fw.bin"), std::string());
        QCOMPARE(signedFileName(".sig"), std::string());
    }

    void signedDownload_data()
    {
        QTest::addColumn<QString>("serverKey"); // "" for a server that does not sign
        QTest::addColumn<bool>("allowUnsigned");
        QTest::addColumn<int>("result");
        // 0 when the server served the .sig file, 20 when a server without a key refused it.
        QTest::addColumn<int>("signatureStatus"); // of the signature chunk in the server's log
        QTest::newRow("signed with the trusted key") << "signer" << false << 0 << 0;
        QTest::newRow("signed with another key") << "other" << false << int(NETFLASH_SIGNATURE_INVALID) << 0;
        QTest::newRow("unsigned") << "" << false << int(NETFLASH_SIGNATURE_INVALID) << 20;
        QTest::newRow("unsigned, allowed from this server") << "" << true << 0 << 20;
        QTest::newRow("signed with another key, unsigned allowed")
            << "other" << true << int(NETFLASH_SIGNATURE_INVALID) << 0;
    }

    void signedDownload()
    {
        QFETCH(QString, serverKey);
        QFETCH(bool, allowUnsigned);
        QFETCH(int, result);
        QFETCH(int, signatureStatus);
        UpdateServerProcess server;
        QVERIFY(server.addFile("fw.sfb", m_firmware));
        QVERIFY(server.setCatalogue(catalogueEntry("a", "fw.sfb", "VT9.0.0")));
        if (!serverKey.isEmpty())
            QVERIFY(server.setSigningKey(key(serverKey)->privatePem()));
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTemporaryDir keys;
        QVERIFY(writeFile(keys.filePath("maker.pem"), m_signer.publicPem()));
        FirmwareTrust trust;
        trust.keyFolder = keys.path();
        // Unsigned firmware is allowed only from kHost, the host the download uses.
        trust.unsignedServer = allowUnsigned ? kHost : QString();
        UpdateServerAddress address;
        address.port = server.port();
        address.waitTimeoutMs = 2000;
        TcpSendRecvData net(address);

        QByteArray device("/dev/sdz");
        // out is larger than the firmware and filled with 0x55, so any bytes left over from a
        // refused firmware would show.
        QByteArray out(80000, '\x55');
        // One byte more than the name field, so a full-length name still ends in a zero.
        char name[kFirmwareNameSize + 1] = {};
        int length = -1;
        QCOMPARE(getSignedUpdateFW(net, trust, device.data(), out.data(), out.size(), name, &length), result);
        // The firmware name is reported even when the firmware is refused.
        QCOMPARE(QByteArray(name), QByteArray("fw.sfb"));
        if (result == 0) {
            QCOMPARE(length, m_firmware.size());
            QCOMPARE(out.left(length), m_firmware);
        } else {
            // Nothing of the refused firmware is left to flash.
            QCOMPARE(length, 0);
            // A refusal clears the firmware's bytes to zero, not just its length.
            QCOMPARE(out.left(m_firmware.size()), QByteArray(m_firmware.size(), '\0'));
        }
        const QList<LoggedChunk> chunks = server.chunks();
        // Three firmware chunks (32768, 32768, 4464) and then the signature request, which comes
        // after the firmware in every row.
        QCOMPARE(chunks.size(), 4);
        QCOMPARE(chunks.last().file, QStringLiteral("fw.sfb.sig"));
        QCOMPARE(chunks.last().offset, 0u);
        QCOMPARE(chunks.last().length, 64u);
        // The signature is asked for with the same echo word as the firmware.
        QCOMPARE(chunks.last().echo, chunks.first().echo);
        QCOMPARE(chunks.last().status, signatureStatus);
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(NetflashSignature)
#include "tst_netflash_signature.moc"
