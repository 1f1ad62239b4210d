/*
 * Reads and writes the desktop clipboard through QGuiApplication for one process-wide pasteboard.
 * A null string maps to an emptied clipboard.
 */
#include "platform/ui/UIPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

UIPasteboard& UIPasteboard::generalPasteboard()
{
    // A function-local static, created on the first call and kept for the life of the process.
    static UIPasteboard pasteboard;
    return pasteboard;
}

QString UIPasteboard::string() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return QString();
    return data->text();
}

void UIPasteboard::setString(const QString& text)
{
    // Null and empty differ here: only a null string clears the clipboard, while an empty string
    // is set as text.
    if (text.isNull()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void UIPasteboard::setString(const QString& text, const QHash<QString, QByteArray>& extraFormats)
{
    if (text.isNull()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    auto* data = new QMimeData();
    data->setText(text);
    for (auto it = extraFormats.cbegin(); it != extraFormats.cend(); ++it)
        data->setData(it.key(), it.value());
    // QClipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray UIPasteboard::dataForType(const QString& mimeType) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(mimeType))
        return QByteArray();
    return data->data(mimeType);
}

} // namespace platform
