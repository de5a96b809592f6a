/*
 * Copies the payload into a byte vector, builds with only the encipher option set, and turns any
 * nonzero result into an empty array, dropping the builder's error text.
 */
#include "firmware_image.h"

#include "FwImageBuilder.h"

#include <string>
#include <vector>

namespace testing {

QByteArray firmwareImage(const QByteArray& payload, bool encipher)
{
    FwImageOptions options;
    options.encipher = encipher;
    std::vector<unsigned char> image;
    std::string error;
    const std::vector<unsigned char> bytes(payload.begin(), payload.end());
    if (build_fw_image(bytes, options, image, error) != 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}

} // namespace testing
