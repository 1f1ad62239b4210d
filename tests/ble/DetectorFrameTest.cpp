// The dust detector's frame: recorded golden bytes, the length rule, and the checksum, each
// checked against sums computed here independently.

#include "ble/ControllerFrame.h"
#include "ble/DetectorFrame.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct BleFree {
    void operator()(void* p) const { BleSafeFree(p); }
};
using Bytes = std::unique_ptr<uint8_t, BleFree>;

QByteArray pack(uint16_t command, const QByteArray& payload)
{
    uint32_t length = 12345;
    Bytes bytes(PackDetectorFrame(command, payload.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(payload.constData()),
                                  uint32_t(payload.size()), &length));
    if (!bytes) {
        EXPECT_EQ(length, 0u);
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.get()), qsizetype(length));
}

uint16_t le16(const QByteArray& b, int at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The checksum as the detector computes it: every byte from offset 8 on, kept in 16 bits.
uint16_t independentChecksum(const QByteArray& frame)
{
    uint16_t sum = 0;
    for (int i = 8; i < frame.size(); ++i)
        sum = uint16_t(sum + uint8_t(frame[i]));
    return sum;
}

} // namespace

TEST(DetectorFrameTest, TheLinkReadyFrameIsTwentyKnownBytes)
{
    const QByteArray frame = pack(0x0102, {});
    ASSERT_EQ(frame.size(), 20);
    const uint16_t sequence = le16(frame, 6);
    QByteArray expected = QByteArray::fromHex("99880300140000000201") + QByteArray(10, '\0');
    expected[6] = char(sequence & 0xFF);
    expected[7] = char(sequence >> 8);
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(le16(frame, 2), independentChecksum(frame));

    // Every frame built takes the next sequence number.
    const QByteArray next = pack(0x0101, {});
    EXPECT_EQ(le16(next, 6), uint16_t(sequence + 1));
    EXPECT_EQ(le16(next, 2), independentChecksum(next));
}

TEST(DetectorFrameTest, TheLengthIsWholeChunksWithRoomForTheHeader)
{
    struct Case {
        int payload;
        int total;
    } cases[] = {{0, 20}, {8, 20}, {9, 40}, {10, 40}, {28, 40}, {29, 60}, {1013, 1040}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        QByteArray payload(c.payload, '\0');
        for (int i = 0; i < c.payload; ++i)
            payload[i] = char(0x30 + i % 40);
        const QByteArray frame = pack(0x0601, payload);
        ASSERT_EQ(frame.size(), c.total);
        EXPECT_EQ(le16(frame, 0), 0x8899);
        EXPECT_EQ(le16(frame, 4), c.total);
        EXPECT_EQ(le16(frame, 8), 0x0601);
        EXPECT_EQ(frame.mid(10, c.payload), payload);
        EXPECT_EQ(frame.mid(10 + c.payload), QByteArray(c.total - 10 - c.payload, '\0'));
        EXPECT_EQ(le16(frame, 2), independentChecksum(frame));
    }
}

TEST(DetectorFrameTest, TheChecksumKeepsSixteenBitsOfTheSum)
{
    // 0x9C40 exactly: 03 06 (command), 2A 00, 156 x FF and A9 sum to 40000.
    QByteArray payload = QByteArray::fromHex("2a00") + QByteArray(156, char(0xFF)) + QByteArray::fromHex("a9");
    QByteArray frame = pack(0x0603, payload);
    EXPECT_EQ(frame.mid(2, 2), QByteArray::fromHex("409c"));

    // Past 65535 the sum wraps: 7 + 300 x 255 = 76507 = 65536 + 10971.
    frame = pack(0x0601, QByteArray(300, char(0xFF)));
    EXPECT_EQ(le16(frame, 2), 10971);
    EXPECT_EQ(le16(frame, 2), independentChecksum(frame));

    // The plain sum does not wrap.
    const QByteArray ff(300, char(0xFF));
    EXPECT_EQ(DetectorFrameByteSum(reinterpret_cast<const uint8_t*>(ff.constData()), 300), 76500);
    EXPECT_EQ(DetectorFrameByteSum(reinterpret_cast<const uint8_t*>(ff.constData()), 0), 0);
    EXPECT_EQ(DetectorFrameByteSum(reinterpret_cast<const uint8_t*>(ff.constData()), -5), 0);
    EXPECT_EQ(DetectorFrameByteSum(nullptr, 4), 0);
}

TEST(DetectorFrameTest, FramesThatCannotBeBuiltAreRefused)
{
    // No payload bytes for a payload length.
    uint32_t length = 99;
    EXPECT_EQ(PackDetectorFrame(0x0601, nullptr, 8, &length), nullptr);
    EXPECT_EQ(length, 0u);

    // The largest frame whose length fits its 16-bit field, and one byte more.
    EXPECT_EQ(pack(0x0601, QByteArray(65508, 'x')).size(), 65520);
    EXPECT_TRUE(pack(0x0601, QByteArray(65509, 'x')).isEmpty());

    // The out length may be left out.
    Bytes bytes(PackDetectorFrame(0x0102, nullptr, 0, nullptr));
    EXPECT_TRUE(bytes);
}
