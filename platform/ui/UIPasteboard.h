#pragma once
// The general pasteboard: the text a user copies and pastes between screens and programs, on
// the desktop's clipboard. Main thread only; the pasteboard lives for the process.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform {

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();

    // The text on the pasteboard; a null string when it holds none.
    QString string() const;
    // Replaces what the pasteboard holds; a null string empties it.
    void setString(const QString& text);
    // The text together with further formats (MIME type -> bytes), for example the hint
    // "x-kde-passwordManagerHint" = "secret" that asks clipboard managers not to keep a text
    // that carries secrets. A null text empties the pasteboard.
    void setString(const QString& text, const QHash<QString, QByteArray>& extraFormats);
    // The bytes of one format on the pasteboard; null when it holds none.
    QByteArray dataForType(const QString& mimeType) const;

private:
    UIPasteboard() = default;
};

} // namespace platform
