#pragma once
// The writer of a Bluetooth link's outgoing chunks. Sends go out in the order they are
// queued, chunk by chunk; each chunk is handed to the link's write on the link's serial
// "Send Queue" while the calling thread waits. After a full batch of chunks the writer pauses
// (a run-loop timer, so the calling thread is not held up), and every later chunk waits for
// the pause to end.
//
// The links differ in where they pause: the device link only between the batches of one
// long frame, the detector link after every full batch, also the last of a send. Their links
// own one each (bleRemoteVirtualDevice, bleRemoteDetectorDevice). Main thread.

#include "platform/foundation/DispatchQueue.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class BleChunkWriter : public std::enable_shared_from_this<BleChunkWriter> {
public:
    // Writes one chunk; runs on the send queue while the caller waits.
    using Write = std::function<void(const QByteArray& value)>;

    struct Batching {
        int chunksPerBatch = 10;
        double pauseSeconds = 1.0;
        // A send whose last batch is full pauses too before the next send goes out.
        bool pauseAfterLastBatch = false;
    };

    static std::shared_ptr<BleChunkWriter> create(const Batching& batching, Write write);

    // The whole `chunkSize`-byte chunks of the bytes, in order; a shorter rest is left out.
    static QList<QByteArray> wholeChunks(const uint8_t* data, uint32_t length, uint32_t chunkSize);

    // Queues one send and writes what may go out now. A send that is not `batched` never
    // pauses. An empty send is ignored.
    void enqueue(QList<QByteArray> writes, bool batched = true);
    // Drops the writes still waiting; a pause under way runs out as planned.
    void clear() { m_pending.clear(); }
    bool isPaused() const { return m_batchPause; }

    BleChunkWriter(const Batching& batching, Write write);
    BleChunkWriter(const BleChunkWriter&) = delete;
    BleChunkWriter& operator=(const BleChunkWriter&) = delete;

private:
    void pump();

    struct PendingSend {
        QList<QByteArray> writes;
        bool batched = true;
        int written = 0;
    };

    Batching m_batching;
    Write m_write;
    platform::DispatchQueuePtr m_queue;
    QList<PendingSend> m_pending;
    bool m_batchPause = false;
};
