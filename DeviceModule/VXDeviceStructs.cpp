#include "VXDeviceStructs.h"

#include "RecordImage.h"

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
    if (!data || size < kSize)
        return std::nullopt;
    _purifyproductinfo r;
    RecordImageReader in(data);
    purifyFields(in, r);
    return r;
}

QByteArray _purifyproductinfo::toBytes() const
{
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
