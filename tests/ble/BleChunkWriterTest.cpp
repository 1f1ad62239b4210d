// The links' chunk writer on the virtual clock: whole chunks only, the writes on the send queue
// in order, and where each link's batching pauses (the device link only inside a long frame,
// the detector link after every full batch, the last of a send too).

#include "ble/BleChunkWriter.h"

#include "platform/foundation/Clock.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray bytes(int n, int first = 0)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(first + i);
    return b;
}

struct Writer {
    QList<QByteArray> written;
    bool offMainThread = true;
    std::shared_ptr<BleChunkWriter> writer;
    explicit Writer(const BleChunkWriter::Batching& batching)
    {
        QThread* main = QThread::currentThread();
        writer = BleChunkWriter::create(batching, [this, main](const QByteArray& value) {
            offMainThread = offMainThread && QThread::currentThread() != main;
            written << value;
        });
    }
    void send(const QByteArray& data, bool batched = true)
    {
        writer->enqueue(BleChunkWriter::wholeChunks(reinterpret_cast<const uint8_t*>(data.constData()),
                                                    uint32_t(data.size()), 20),
                        batched);
    }
};

} // namespace

TEST(BleChunkWriterTest, WholeChunksLeaveAShortRestOut)
{
    const QByteArray data = bytes(45);
    const auto chunks = BleChunkWriter::wholeChunks(reinterpret_cast<const uint8_t*>(data.constData()), 45, 20);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0], data.mid(0, 20));
    EXPECT_EQ(chunks[1], data.mid(20, 20));
    EXPECT_TRUE(BleChunkWriter::wholeChunks(reinterpret_cast<const uint8_t*>(data.constData()), 19, 20).isEmpty());
    EXPECT_TRUE(BleChunkWriter::wholeChunks(nullptr, 40, 20).isEmpty());
}

TEST(BleChunkWriterTest, WhereEachLinkPausesAfterAFullBatch)
{
    struct Case {
        const char* name;
        int perBatch;
        bool pauseAfterLastBatch;
        int firstChunks;      // chunks of the first send
        int beforePause;      // chunks out at once (both sends queued)
        int afterPause;       // chunks out once the second has passed
    };
    const Case cases[] = {
        // The device link: a frame of exactly one batch leaves the next frame free to go.
        {"device, one full batch", 10, false, 10, 11, 11},
        {"device, a long frame", 10, false, 12, 10, 13},
        // The detector link: a full last batch holds the next send for the second too.
        {"detector, one full batch", 9, true, 9, 9, 10},
        {"detector, a long send", 9, true, 11, 9, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        Writer w({c.perBatch, 1.0, c.pauseAfterLastBatch});
        const QByteArray first = bytes(20 * c.firstChunks);
        const QByteArray second = bytes(20, 200);
        w.send(first);
        w.send(second);
        EXPECT_EQ(w.written.size(), c.beforePause);
        clock.advance(0.99);
        EXPECT_EQ(w.written.size(), c.beforePause) << "the pause lasts a second";
        clock.advance(0.02);
        ASSERT_EQ(w.written.size(), c.afterPause);
        EXPECT_EQ(w.written.last(), second) << "the later send goes out last";
        for (int i = 0; i < c.firstChunks; ++i)
            EXPECT_EQ(w.written[i], first.mid(i * 20, 20)) << "chunk " << i;
        EXPECT_TRUE(w.offMainThread) << "writes are made on the send queue";
    }
}

TEST(BleChunkWriterTest, AnUnbatchedSendNeverPausesAndClearDropsWhatWaits)
{
    VirtualClock clock;
    Writer w({2, 1.0, true});
    for (int i = 0; i < 3; ++i)
        w.writer->enqueue({bytes(5, i)}, false);
    EXPECT_EQ(w.written.size(), 3);
    EXPECT_FALSE(w.writer->isPaused());

    w.send(bytes(60)); // a pause after its first two chunks
    EXPECT_EQ(w.written.size(), 5);
    EXPECT_TRUE(w.writer->isPaused());
    w.writer->clear();
    clock.advance(1.5);
    EXPECT_EQ(w.written.size(), 5);
    EXPECT_FALSE(w.writer->isPaused());
}
