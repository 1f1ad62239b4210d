/*
 * Drains queued sends one chunk at a time. enqueue appends a send and calls pump. pump takes the
 * first chunk of the first send and writes it synchronously on the serial send queue, repeating
 * until the pending list is empty or a batch pause is set. A pause is ended by a run-loop timer
 * that clears the flag and calls pump again, so chunks queued during the pause wait for it.
 */
#include "ble/BleChunkWriter.h"

#include "platform/foundation/RunLoop.h"

BleChunkWriter::BleChunkWriter(const Batching& batching, Write write)
    : m_batching(batching), m_write(std::move(write)), m_queue(platform::DispatchQueue::serial(QStringLiteral("Send Queue")))
{
}

std::shared_ptr<BleChunkWriter> BleChunkWriter::create(const Batching& batching, Write write)
{
    return std::make_shared<BleChunkWriter>(batching, std::move(write));
}

QList<QByteArray> BleChunkWriter::wholeChunks(const uint8_t* data, uint32_t length, uint32_t chunkSize)
{
    QList<QByteArray> chunks;
    if (!data || chunkSize == 0)
        return chunks;
    // Only whole chunks are taken. With length 25 and chunkSize 10, the chunks start at 0 and 10,
    // and the last 5 bytes are left out.
    for (uint32_t at = 0; at + chunkSize <= length; at += chunkSize)
        chunks << QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(chunkSize));
    return chunks;
}

void BleChunkWriter::enqueue(QList<QByteArray> writes, bool batched)
{
    if (writes.isEmpty())
        return;
    m_pending << PendingSend{std::move(writes), batched, 0};
    pump();
}

void BleChunkWriter::pump()
{
    while (!m_batchPause && !m_pending.isEmpty()) {
        PendingSend& send = m_pending.first();
        const QByteArray value = send.writes.takeFirst();
        ++send.written;
        // written counts chunks across the whole send. With 10 chunks per batch, a 25-chunk send
        // pauses after chunks 10 and 20. A 20-chunk send pauses only after chunk 10, unless
        // pauseAfterLastBatch is set, in which case it also pauses after chunk 20.
        const bool fullBatch = send.batched && send.written % m_batching.chunksPerBatch == 0;
        const bool pause = fullBatch && (m_batching.pauseAfterLastBatch || !send.writes.isEmpty());
        // value was copied out before the send is removed, and send is not used again after
        // removal.
        if (send.writes.isEmpty())
            m_pending.removeFirst();
        // Each write is handed over on the link's own queue, in order, while we wait.
        m_queue->sync([&] { m_write(value); });
        if (!pause)
            continue;
        m_batchPause = true;
        // The timer holds only a weak pointer. If the writer is gone when the timer fires, the
        // pause simply ends and nothing is pumped.
        std::weak_ptr<BleChunkWriter> weak = weak_from_this();
        platform::RunLoopTimer::schedule(m_batching.pauseSeconds, false, [weak] {
            if (auto self = weak.lock()) {
                self->m_batchPause = false;
                self->pump();
            }
        });
    }
}
