// The package checksum and the payload layouts, checked against zlib and
// against the byte offsets the server and client agree on.
#include "lmcrc32.h"
#include "netmessages.h"
#include "netpackage.h"

#include <QtTest>

#include <zlib.h>

#include <cstring>
#include <vector>

// Each slot checks one part of the wire format in its own process, so a failure points to the
// checksum table, the checksum routine, the package header or one payload layout.
class NetflashWire : public QObject
{
    Q_OBJECT

private slots:
    // The checksum only matches other implementations if every one of the 256 entries matches,
    // because each input byte picks its entry by index.
    void tableIsZlibsTable()
    {
        const z_crc_t* zlibTable = get_crc_table();
        for (int i = 0; i < 256; ++i)
            QCOMPARE(CRCTable[i], uint32_t(zlibTable[i]));
    }

    // The rows grow from three bytes up to one full 32768-byte chunk of the download, so both
    // short runs and a long table-driven run are compared.
    void checksumAgreesWithZlib_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("abc") << QByteArray("abc");
        QTest::newRow("one zero byte") << QByteArray(1, '\0');
        QTest::newRow("all byte values") << [] {
            QByteArray b;
            for (int i = 0; i < 256; ++i)
                b.append(char(i));
            return b;
        }();
        QTest::newRow("a chunk of 32768 bytes") << [] {
            QByteArray b(32768, '\0');
            for (int i = 0; i < b.size(); ++i)
                b[i] = char(i * 131 + (i >> 8));
            return b;
        }();
    }

    void checksumAgreesWithZlib()
    {
        QFETCH(QByteArray, data);
        // zlib's crc32 inverts its start value on entry and its result on return. Starting it at
        // 0xFFFFFFFF and inverting its answer therefore gives the bare register, which lm_CRC32
        // started at 0 must equal.
        const uLong zlib = crc32(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        QCOMPARE(lm_CRC32(0, data.constData(), size_t(data.size())), uint32_t(~zlib));
    }

    void knownValues()
    {
        // Because the start value is not inverted, an empty input returns the start value
        // unchanged, as the next two checks show.
        QCOMPARE(lm_CRC32(0, "abc", 3), 0xCA6598D0u);
        QCOMPARE(lm_CRC32(0, "", 0), 0u);
        QCOMPARE(lm_CRC32(0x12345678u, "", 0), 0x12345678u);
        // The start value carries on: two halves give the checksum of the whole.
        QCOMPARE(lm_CRC32(lm_CRC32(0, "ab", 2), "c", 1), 0xCA6598D0u);
    }

    // The 0xEE fill shows any byte writePackage touched beyond the package.
    void packageFraming()
    {
        unsigned char out[64];
        std::memset(out, 0xEE, sizeof out);
        QCOMPARE(writePackage(out, sizeof out, "abc", 3, 1), size_t(15));
        // The header is 12 bytes: the total length 12 + 3 = 15, then the checksum of "abc"
        // (0xCA6598D0), then the last-request flag 1. Each is a little-endian 32-bit word, so the
        // checksum appears as D0 98 65 CA.
        const unsigned char expectedHeader[12] = {15, 0, 0, 0, 0xD0, 0x98, 0x65, 0xCA, 1, 0, 0, 0};
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 12),
                 QByteArray(reinterpret_cast<const char*>(expectedHeader), 12));
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out) + 12, 3), QByteArray("abc"));
        QCOMPARE(out[15], 0xEE); // nothing beyond the package
        const PackageHeader header = readPackageHeader(out);
        QCOMPARE(header.totalLength, 15u);
        QCOMPARE(header.checksum, 0xCA6598D0u);
        QCOMPARE(header.lastRequest, 1u);
    }

    // writePackage returns 0 rather than writing a partial package whenever the payload exceeds
    // kMaxPackagePayload or the package does not fit the buffer.
    void packageLimits()
    {
        std::vector<unsigned char> payload(kMaxPackagePayload + 1, 0x5A);
        std::vector<unsigned char> out(kPackageBufferSize + 16);
        // A payload of exactly kMaxPackagePayload fills kPackageBufferSize.
        QCOMPARE(writePackage(out.data(), out.size(), payload.data(), kMaxPackagePayload, 0),
                 size_t(kPackageBufferSize));
        QCOMPARE(writePackage(out.data(), out.size(), payload.data(), kMaxPackagePayload + 1, 0), size_t(0));
        // A buffer one byte too small takes nothing.
        QCOMPARE(writePackage(out.data(), 14, payload.data(), 3, 0), size_t(0));
    }

    void requestLayout()
    {
        // Zeroing first means fields the setters skip cannot leave stray bytes behind.
        cilentrequest_s request;
        std::memset(&request, 0, sizeof request);
        setRequestCommand(request, kCommandChunk);
        std::memcpy(request.chunk.name, "fw/R420E.sfb", 12);
        setChunkFields(request, 65536, 4464, 0xBEEF);
        QCOMPARE(request.bytes[4], 0x00);
        // Offset 65536 is 0x00010000, stored little-endian from byte 4, so byte 4 holds 0 and byte
        // 6 holds 1.
        QCOMPARE(request.bytes[6], 0x01); // offset 65536, little-endian
        QCOMPARE(request.bytes[8], 0x70);
        QCOMPARE(request.bytes[9], 0x11); // length 4464 = 0x1170
        QCOMPARE(QByteArray(reinterpret_cast<char*>(request.bytes) + 12, 12), QByteArray("fw/R420E.sfb"));
        // The echo word sits at bytes 524 and 525, low byte first.
        QCOMPARE(request.bytes[524], 0xEF);
        QCOMPARE(request.bytes[525], 0xBE);
        QCOMPARE(chunkOffset(request), 65536u);
        QCOMPARE(chunkLength(request), 4464u);
        QCOMPARE(chunkEcho(request), uint16_t(0xBEEF));
        QCOMPARE(chunkName(request), std::string("fw/R420E.sfb"));
        // An inquiry's FD page starts at byte 516.
        QCOMPARE(int(reinterpret_cast<unsigned char*>(request.inquiry.fd) - request.bytes), 516);
    }

    void responseLayout()
    {
        serverresponse_s response;
        // The 0xAA fill marks every byte setInquiryResponse leaves alone, including byte 534, just
        // past the last field.
        std::memset(&response, 0xAA, sizeof response);
        setInquiryResponse(response, 0, "R420E_VT130.sfb", "VT1.3.0", 70000, 0x1234);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(response.bytes) + 4), QByteArray("R420E_VT130.sfb"));
        QCOMPARE(QByteArray(reinterpret_cast<char*>(response.bytes) + 516), QByteArray("VT1.3.0"));
        // The firmware length 70000 is 0x00011170, stored little-endian at 528 as 70 11 01 00.
        QCOMPARE(response.bytes[528], 0x70);
        QCOMPARE(response.bytes[529], 0x11);
        QCOMPARE(response.bytes[530], 0x01);
        QCOMPARE(response.bytes[532], 0x34);
        QCOMPARE(response.bytes[533], 0x12);
        QCOMPARE(response.bytes[534], 0xAA); // the fields end at 534
        QCOMPARE(responseFirmwareLength(response), 70000);
        QCOMPARE(responseEcho(response), uint16_t(0x1234));
        QCOMPARE(responseStatus(response), 0);
    }

    // Text fields keep their terminating zero; a field without one is read
    // only up to its end.
    void textFieldsStayInside()
    {
        // A 600-character name is cut to 511 characters plus its zero, so the name field is 512
        // bytes, from 4 to 515. "VERSION-TOO-LONG" keeps 11 characters, so the version field is 12
        // bytes, from 516 to 527.
        serverresponse_s response;
        std::memset(&response, 0, sizeof response);
        setInquiryResponse(response, 19, std::string(600, 'n'), "VERSION-TOO-LONG", -1, 0);
        QCOMPARE(responseFirmwareName(response), std::string(511, 'n'));
        QCOMPARE(responseVersion(response), std::string("VERSION-TOO"));
        QCOMPARE(responseStatus(response), 19);
        // The length is signed, so -1 is stored and read back as -1.
        QCOMPARE(responseFirmwareLength(response), -1);
        std::memset(response.inquiry.version, 'v', sizeof response.inquiry.version);
        QCOMPARE(responseVersion(response), std::string(12, 'v'));
    }
};

QTEST_APPLESS_MAIN(NetflashWire)
#include "tst_netflash_wire.moc"
