#include "platform/ui/UIPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

UIPasteboard& UIPasteboard::generalPasteboard()
{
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
    if (text.isNull()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

} // namespace platform
