#pragma once
// The general pasteboard: the text a user copies and pastes between screens and programs, on
// the desktop's clipboard. Main thread only; the pasteboard lives for the process.

#include <QString>

namespace platform {

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();

    // The text on the pasteboard; a null string when it holds none.
    QString string() const;
    // Replaces what the pasteboard holds; a null string empties it.
    void setString(const QString& text);

private:
    UIPasteboard() = default;
};

} // namespace platform
