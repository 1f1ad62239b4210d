/*
 * Archives and restores a device's module version record under fixed string keys, with a
 * ventilation subclass that adds three firmware ids on top of the base keys. Both classes register
 * with the unarchiver under their class names during static initialisation, so an archive naming
 * either class can be rebuilt. Each class reports its own name and a hierarchy list that ends in
 * NSObject. The subclass's encode and decode call the base first and then handle its own keys, so
 * a ventilation archive also carries every purifier key.
 */
#include "DeviceModule/VXCleanerHardwareParameters.h"

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

const QString VXCleanerHardwareParameters::kClassName = QStringLiteral("VXCleanerHardwareParameters");
const QString VXVentilationHardwareParameter::kClassName = QStringLiteral("VXVentilationHardwareParameter");

namespace {

// Evaluated once at static start-up. The && runs the second registration only when the first
// returns true, and nothing in this file reads the stored result.
[[maybe_unused]] const bool g_registered = KeyedUnarchiver::registerClass<VXCleanerHardwareParameters>(QStringLiteral("VXCleanerHardwareParameters"))
    && KeyedUnarchiver::registerClass<VXVentilationHardwareParameter>(QStringLiteral("VXVentilationHardwareParameter"));

// Reads a 32-bit archived value and keeps only its low 16 bits, so a stored 70000 comes back as
// 4464 (70000 - 65536).
int16_t read16(KeyedUnarchiver& coder, const char* key)
{
    return int16_t(coder.decodeInt32(QLatin1String(key)));
}

} // namespace

QString VXCleanerHardwareParameters::className() const
{
    return kClassName;
}

QStringList VXCleanerHardwareParameters::classHierarchy() const
{
    return {kClassName, QStringLiteral("NSObject")};
}

void VXCleanerHardwareParameters::encodeWithCoder(KeyedArchiver& coder) const
{
    // The key spellings (Bl, ManfCfg, C3 for the 9331 module) differ from the accessor names and
    // must match initWithCoder's keys exactly, letter for letter.
    coder.encodeInt32(C1HwVer(), QStringLiteral("CleanerHwVerC1HwVer"));
    coder.encodeInt32(C1FwVer(), QStringLiteral("CleanerHwVerC1FwVer"));
    coder.encodeInt32(C1BLVer(), QStringLiteral("CleanerHwVerC1BlVer"));
    coder.encodeInt32(C1ProtocolVer(), QStringLiteral("CleanerHwVerC1ProtocolVer"));
    coder.encodeInt32(C1ManfcConfigVer(), QStringLiteral("CleanerHwVerC1ManfCfgVer"));
    coder.encodeInt32(C2HwVer(), QStringLiteral("CleanerHwVerC2HwVer"));
    coder.encodeInt32(C2FwVer(), QStringLiteral("CleanerHwVerC2FwVer"));
    coder.encodeInt32(C2BLVer(), QStringLiteral("CleanerHwVerC2BlVer"));
    coder.encodeInt32(C2ProtocolVer(), QStringLiteral("CleanerHwVerC2ProtocolVer"));
    coder.encodeInt32(N9331HwVer(), QStringLiteral("CleanerHwVerC3HwVer"));
    coder.encodeInt32(N9331FwVer(), QStringLiteral("CleanerHwVerC3FwVer"));
    coder.encodeInt32(N9331BLVer(), QStringLiteral("CleanerHwVerC3BlVer"));
    coder.encodeInt32(N9331ProtocolVer(), QStringLiteral("CleanerHwVerC3ProtocolVer"));
    coder.encodeInt32(N9331ManfcConfigVer(), QStringLiteral("CleanerHwVerC3ManfCfgVer"));
    // A null Filter3ID writes no key at all, while an empty but non-null string is still written.
    if (!Filter3ID().isNull())
        coder.encodeString(Filter3ID(), QStringLiteral("CleanerHwVerFilter3ID"));
}

bool VXCleanerHardwareParameters::initWithCoder(KeyedUnarchiver& coder)
{
    // Set explicitly because no key holds the model number, so an object that is decoded again
    // loses any earlier value.
    setProductModelNo(0);
    setC1HwVer(read16(coder, "CleanerHwVerC1HwVer"));
    setC1FwVer(read16(coder, "CleanerHwVerC1FwVer"));
    setC1BLVer(read16(coder, "CleanerHwVerC1BlVer"));
    setC1ProtocolVer(read16(coder, "CleanerHwVerC1ProtocolVer"));
    setC1ManfcConfigVer(read16(coder, "CleanerHwVerC1ManfCfgVer"));
    setC2HwVer(read16(coder, "CleanerHwVerC2HwVer"));
    setC2FwVer(read16(coder, "CleanerHwVerC2FwVer"));
    setC2BLVer(read16(coder, "CleanerHwVerC2BlVer"));
    setC2ProtocolVer(read16(coder, "CleanerHwVerC2ProtocolVer"));
    setN9331HwVer(read16(coder, "CleanerHwVerC3HwVer"));
    setN9331FwVer(read16(coder, "CleanerHwVerC3FwVer"));
    setN9331BLVer(read16(coder, "CleanerHwVerC3BlVer"));
    setN9331ProtocolVer(read16(coder, "CleanerHwVerC3ProtocolVer"));
    setN9331ManfcConfigVer(read16(coder, "CleanerHwVerC3ManfCfgVer"));
    setFilter3ID(coder.decodeString(QStringLiteral("CleanerHwVerFilter3ID")));
    // The result depends only on the decoder's error flag, checked once after all fifteen reads.
    return !coder.hasError();
}

QString VXVentilationHardwareParameter::className() const
{
    return kClassName;
}

QStringList VXVentilationHardwareParameter::classHierarchy() const
{
    // Three names, most derived first: this class, the purifier record class and NSObject.
    return {kClassName, VXCleanerHardwareParameters::kClassName, QStringLiteral("NSObject")};
}

void VXVentilationHardwareParameter::encodeWithCoder(KeyedArchiver& coder) const
{
    // Writes every base key first, Filter3ID included when it is set, so a ventilation archive
    // contains a full purifier record before the three ids.
    VXCleanerHardwareParameters::encodeWithCoder(coder);
    coder.encodeInt32(C1FwID(), QStringLiteral("VentilationHwVerC1FwID"));
    coder.encodeInt32(C2FwID(), QStringLiteral("VentilationHwVerC2FwID"));
    coder.encodeInt32(N9331FwID(), QStringLiteral("VentilationHwVer9331FwID"));
}

bool VXVentilationHardwareParameter::initWithCoder(KeyedUnarchiver& coder)
{
    // A failed base decode stops here, and the three ids keep the values they had.
    if (!VXCleanerHardwareParameters::initWithCoder(coder))
        return false;
    setC1FwID(read16(coder, "VentilationHwVerC1FwID"));
    setC2FwID(read16(coder, "VentilationHwVerC2FwID"));
    setN9331FwID(read16(coder, "VentilationHwVer9331FwID"));
    // Checked again because the three extra reads can raise the error flag after the base decode
    // has succeeded.
    return !coder.hasError();
}
