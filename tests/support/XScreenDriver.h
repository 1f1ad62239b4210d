#pragma once
// A person at an X display: real input through the XTest extension (the pointer pressed,
// moved and released, keys struck, ASCII text typed) and the pixels the X server holds for
// the whole screen (the root window), never a widget's own rendering. What a program does with
// the input, and what it leaves on the screen, is exactly what a user of the display gets.
// Positions are screen pixels; RealWindowApp maps a window's points to them.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <utility>

struct _XDisplay;

namespace qbtest {

class XScreenDriver {
public:
    XScreenDriver() = default;
    ~XScreenDriver();
    XScreenDriver(const XScreenDriver&) = delete;
    XScreenDriver& operator=(const XScreenDriver&) = delete;

    // Connects to the display (":<number>"); false, with the reason, when it cannot, or when
    // the server has no XTest extension.
    bool open(const QString& display, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_display != nullptr; }

    QSize screenSize() const;
    // The screen as the X server has it now: the whole of it, or the part of it in `area`
    // (screen pixels).
    QImage grabScreen(const QRect& area = {}) const;

    // The mapped top-level windows that name their process (the _NET_WM_PID toolkits set):
    // the process and the frame (screen pixels), largest first.
    QList<std::pair<qint64, QRect>> topLevelWindows() const;
    // The frames of the windows of one process, largest first.
    QList<QRect> windowsOfProcess(qint64 pid) const;

    // The pointer: a press holds the first button down where it is put.
    void move(const QPoint& to);
    void press(const QPoint& at);
    void release(const QPoint& at);
    // A finger's tap: press, held for `holdMs` as a person holds it, release at the same place.
    void tap(const QPoint& at, int holdMs = 120);

    // One key (an X key symbol name: "Return", "BackSpace", "a"), with Control held if asked.
    void key(const char* keysymName, bool control = false);
    // Types printable ASCII text key by key (Shift where the character needs it).
    void typeText(const QString& text);

private:
    void strike(unsigned long keysym, bool control);
    void flush() const;

    _XDisplay* m_display = nullptr;
};

} // namespace qbtest
