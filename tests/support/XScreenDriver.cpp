/*
 * Drives an X display through Xlib and the XTest extension, as a user at that display would.
 * open() connects and requires XTest; every other method returns early, or returns an empty
 * result, while no connection is held. The pointer and key methods fake events, then flush() waits
 * for the server to process them, and most of them pause for kStepPause so that each step reaches
 * the client as its own event; press() and release() first move the pointer to their point.
 * grabScreen() copies root-window pixels into a QImage. topLevelWindows() lists the mapped
 * children of the root together with their _NET_WM_PID, and windowsOfProcess() filters that list.
 */
#include "tests/support/XScreenDriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace qbtest {

namespace {

// Qt reads the pointer and the keys from the events the server sends it; a short pause
// between the steps of one gesture lets each arrive as a separate event, as a hand makes them.
constexpr useconds_t kStepPause = 15000;

// A window may go between the listing of the windows and a question about it (a program
// closing one): the failed request then leaves that window out instead of ending this
// program, as Xlib's default handler would.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

XScreenDriver::~XScreenDriver()
{
    close();
}

bool XScreenDriver::open(const QString& display, QString* error)
{
    // Closing first means a second open() drops the earlier connection instead of holding two.
    close();
    // Xlib's error handler is process-wide, so it stays installed after close() as well.
    XSetErrorHandler(ignoreError);
    m_display = XOpenDisplay(display.toLatin1().constData());
    if (!m_display) {
        if (error)
            *error = QStringLiteral("cannot connect to the X display %1").arg(display);
        return false;
    }
    // Only the yes/no answer is used; the extension's event base, error base and version are
    // ignored.
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &errorBase, &major, &minor)) {
        // Clearing m_display here makes isOpen() report false after a failed open.
        close();
        if (error)
            *error = QStringLiteral("the X display %1 has no XTest extension").arg(display);
        return false;
    }
    return true;
}

void XScreenDriver::close()
{
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
}

QSize XScreenDriver::screenSize() const
{
    if (!m_display)
        return {};
    const int screen = DefaultScreen(m_display);
    return {DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
}

QImage XScreenDriver::grabScreen(const QRect& area) const
{
    if (!m_display)
        return {};
    const QRect screen(QPoint(0, 0), screenSize());
    // A null area (the default) means the whole screen; any other area is clipped to it. For
    // example, (1000,0,100,50) on a 1024-wide screen becomes (1000,0,24,50), and an area wholly
    // off screen is empty and yields a null image.
    const QRect grabbed = area.isNull() ? screen : area.intersected(screen);
    if (grabbed.isEmpty())
        return {};
    const QSize size = grabbed.size();
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), grabbed.x(), grabbed.y(), unsigned(size.width()),
                              unsigned(size.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(size, QImage::Format_RGB32);
    // When the server's pixels are 32-bit little-endian with the same masks as Qt's RGB32, a row
    // can be copied byte for byte instead of being decoded pixel by pixel.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000
                        && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (direct) {
            // Rows are copied one at a time because the source row stride is bytes_per_line, which
            // can exceed width×4 through padding.
            std::memcpy(line, image->data + y * image->bytes_per_line, size_t(size.width()) * 4);
            for (int x = 0; x < size.width(); ++x)
                line[x] |= 0xff000000u;
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Finds the mask's lowest set bit and scales the field to 0–255. For a 16-bit red mask
            // 0xf800, shift is 11 and max is 31, so a raw 31 gives 255 and a raw 16 gives
            // 16×255/31 = 131.
            const auto channel = [p](unsigned long mask) {
                if (!mask)
                    return 0;
                int shift = 0;
                // This ends because a zero mask has already returned above.
                while (!((mask >> shift) & 1))
                    ++shift;
                const unsigned long max = mask >> shift;
                return int(((p & mask) >> shift) * 255 / max);
            };
            line[x] = qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
        }
    }
    // Freed after either path, once the rows have been copied out.
    XDestroyImage(image);
    return out;
}

QList<std::pair<qint64, QRect>> XScreenDriver::topLevelWindows() const
{
    QList<std::pair<qint64, QRect>> windows;
    if (!m_display)
        return windows;
    // With only_if_exists set, None means no client has interned the atom, so no window can carry
    // the property and the list stays empty.
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are asked about; frames of deeper windows are not listed.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Skips windows that are not viewable, and windows that have gone since the tree was read
        // (the call fails quietly through ignoreError).
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for one 32-bit CARDINAL item at offset 0. A missing property returns no data and
        // the window is skipped.
        if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                != Success
            || !data)
            continue;
        // For format 32, Xlib hands items back as C longs, so the value is read as unsigned long
        // even where long is 64 bits. The position is relative to the root, which is screen
        // pixels.
        if (format == 32 && items == 1)
            windows.append({qint64(*reinterpret_cast<unsigned long*>(data)), QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
        // Freed whenever data came back, including when the format or item count did not match.
        XFree(data);
    }
    if (children)
        XFree(children);
    // Sorted by area, largest first. std::sort is not stable, so windows of equal area come out in
    // no set order.
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return a.second.width() * a.second.height() > b.second.width() * b.second.height();
    });
    return windows;
}

QList<QRect> XScreenDriver::windowsOfProcess(qint64 pid) const
{
    QList<QRect> frames;
    for (const auto& [owner, frame] : topLevelWindows()) {
        if (owner == pid)
            frames.append(frame);
    }
    return frames;
}

void XScreenDriver::move(const QPoint& to)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), to.x(), to.y(), CurrentTime);
    flush();
    usleep(kStepPause);
}

void XScreenDriver::press(const QPoint& at)
{
    // The pointer is moved to the point first (move() also pauses), so the button goes down
    // exactly there.
    move(at);
    if (!m_display)
        return;
    // Button 1 is the first, usually left, button.
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    flush();
}

void XScreenDriver::release(const QPoint& at)
{
    move(at);
    if (!m_display)
        return;
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    flush();
    usleep(kStepPause);
}

void XScreenDriver::tap(const QPoint& at, int holdMs)
{
    press(at);
    // A negative hold is clamped to zero, so the release follows at once.
    usleep(useconds_t(std::max(0, holdMs)) * 1000);
    release(at);
}

void XScreenDriver::key(const char* keysymName, bool control)
{
    // An unknown name gives NoSymbol, and then nothing is sent.
    const KeySym symbol = XStringToKeysym(keysymName);
    if (symbol != NoSymbol)
        strike(symbol, control);
}

void XScreenDriver::typeText(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Only printable ASCII from space to '~' is typed; newlines, tabs and non-ASCII characters
        // are dropped.
        if (u < 0x20 || u > 0x7e)
            continue;
        // The printable ASCII key symbols are the characters' own codes.
        strike(KeySym(u), false);
    }
}

void XScreenDriver::strike(unsigned long keysym, bool control)
{
    if (!m_display)
        return;
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    // A symbol with no key on the current keyboard map yields keycode 0, and nothing is sent.
    if (!code)
        return;
    // The symbol is on the key's second level (an upper-case letter, "@") when the key's first
    // level is another symbol.
    const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    const KeyCode controlCode = XKeysymToKeycode(m_display, XK_Control_L);
    // Modifiers go down before the key and come up after it in reverse order, as a hand holds
    // them.
    if (control)
        XTestFakeKeyEvent(m_display, controlCode, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(m_display, controlCode, False, CurrentTime);
    flush();
    usleep(kStepPause);
}

void XScreenDriver::flush() const
{
    // XSync with False waits until the server has handled every request, without discarding queued
    // events.
    if (m_display)
        XSync(m_display, False);
}

} // namespace qbtest
