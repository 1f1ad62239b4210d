#pragma once
// Helpers shared by the test programs.

#include <QString>

#include <functional>

namespace platform {
class VirtualClock;
} // namespace platform

namespace qbtest {

// Processes events (real time) until the predicate holds or the timeout passes.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// Runs main-queue tasks and posted events until nothing is left (no time passes).
void settle();

// Lets virtual time pass in steps of `step` seconds, giving the network up to 200 ms of real
// time and settling after each, until the predicate holds or `maxSeconds` have passed;
// whether it holds.
bool stepUntil(platform::VirtualClock& clock, const std::function<bool()>& done, double maxSeconds, double step = 0.25);

// Directory where tests keep PNGs for a person to look at (created on demand).
QString screenshotDir();

// The build tree and the source tree.
QString buildDir();
QString sourceDir();

} // namespace qbtest

#include <QByteArray>
#include <QStringList>
#include <ostream>

// Readable gtest messages for Qt values.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << b.toHex(' ').toStdString(); }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
