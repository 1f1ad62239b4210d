/*
 * Reads and writes the purifier and ventilation product-info records as fixed-size byte images,
 * and swaps the byte order of their 16-bit fields. Each record has one templated field list that
 * drives both the reader (fromBytes) and the writer (toBytes), so the field order in those lists
 * is the layout of the image.
 */
#include "DeviceModule/VXDeviceStructs.h"

#include "DeviceModule/RecordImage.h"

#include <QtEndian>

namespace {

// One field list serves reading and writing, so the two can never disagree.
template <typename IO, typename R>
void purifyFields(IO& io, R& r)
{
    io.bytes(r.ProductID);
    io.bytes(r.ProductSN);
    io.number(r.ProductModelNo);
    io.number(r.ProductHwVer);
    io.number(r.LocalFwVer);
    io.number(r.LocalBLVer);
    io.number(r.ProtocolVer);
    io.number(r.ManfcConfigVer);
    io.bytes(r.Filter3ID);
    io.number(r.paramCheck);
    io.bytes(r.retain);
}

template <typename IO, typename R>
void ventilationFields(IO& io, R& r)
{
    io.bytes(r.ProductID);
    io.bytes(r.ProductSN);
    io.number(r.ProductModelNo);
    io.number(r.ProductHwVer);
    io.number(r.LocalFwVer);
    io.number(r.LocalBLVer);
    io.number(r.ProtocolVer);
    io.number(r.ManfcConfigVer);
    io.bytes(r.retain);
    io.number(r.LocalFwID);
    io.bytes(r.retain1);
}

} // namespace

std::optional<_purifyproductinfo> _purifyproductinfo::fromBytes(const uint8_t* data, size_t size)
{
    // A null pointer, or fewer than kSize bytes, gives nullopt. A longer buffer is accepted.
    if (!data || size < kSize)
        return std::nullopt;
    _purifyproductinfo r;
    RecordImageReader in(data);
    purifyFields(in, r);
    return r;
}

QByteArray _purifyproductinfo::toBytes() const
{
    // The writer is made for exactly kSize bytes, the same size fromBytes requires.
    RecordImageWriter out(kSize);
    purifyFields(out, *this);
    return out.take();
}

std::optional<_ventilationproductinfo> _ventilationproductinfo::fromBytes(const uint8_t* data, size_t size)
{
    if (!data || size < kSize)
        return std::nullopt;
    _ventilationproductinfo r;
    RecordImageReader in(data);
    ventilationFields(in, r);
    return r;
}

QByteArray _ventilationproductinfo::toBytes() const
{
    RecordImageWriter out(kSize);
    ventilationFields(out, *this);
    return out.take();
}

uint32_t ByteSwap32(uint32_t value)
{
    return qbswap(value);
}

uint16_t ByteSwap16(uint16_t value)
{
    return qbswap(value);
}

namespace {
// The swap goes through uint16_t, so the bit pattern is kept: 0x0102 becomes 0x0201.
void swap16(int16_t& v)
{
    v = int16_t(ByteSwap16(uint16_t(v)));
}

void swap16(uint16_t& v)
{
    v = ByteSwap16(v);
}
} // namespace

void SwapPurifyProductInfo(_purifyproductinfo* info)
{
    if (!info)
        return;
    // Only the six model and version numbers are swapped; the byte fields keep their order.
    // Swapping twice restores those numbers, but paramCheck is set to 0 on every call.
    swap16(info->ProductModelNo);
    swap16(info->ProductHwVer);
    swap16(info->LocalFwVer);
    swap16(info->LocalBLVer);
    swap16(info->ProtocolVer);
    swap16(info->ManfcConfigVer);
    info->paramCheck = 0;
}

_ventilationproductinfo* SwapVentilationProductInfo(_ventilationproductinfo* info)
{
    if (!info)
        return nullptr;
    swap16(info->ProductModelNo);
    swap16(info->ProductHwVer);
    swap16(info->LocalFwVer);
    swap16(info->LocalBLVer);
    swap16(info->ProtocolVer);
    swap16(info->ManfcConfigVer);
    // On top of the purifier's six fields, LocalFwID is swapped too. The same pointer comes back,
    // or nullptr for a null argument.
    swap16(info->LocalFwID);
    return info;
}
