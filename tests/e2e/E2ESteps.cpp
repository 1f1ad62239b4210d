#include "tests/e2e/E2ESteps.h"

#include "registry/AppUser.h"

#include "tests/support/ChildTest.h"

#include <cstdio>

namespace e2e {

namespace {
const QString kKeptLine = QStringLiteral("KEPT ");
} // namespace

// Run by followedPurifiers() in a child whose home is the program's.
TEST(FlowStepsE2E, DISABLED_ReportTheFollowedPurifiers)
{
    for (const auto& device : AppUser::sharedAppUser()->attentionCleaners())
        printf("KEPT %s %s\n", qPrintable(device->devID()), device->devName().toUtf8().constData());
    fflush(stdout);
}

QStringList followedPurifiers(const QString& home)
{
    qbtest::ChildTestOptions options;
    options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home);
    // The child draws nothing: it reads the home and prints, off any display.
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.mergeErrors = true;
    const qbtest::ChildTestResult child = qbtest::runChildTest(QStringLiteral("FlowStepsE2E.DISABLED_ReportTheFollowedPurifiers"), options);
    QStringList purifiers;
    for (const QString& line : child.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(kKeptLine))
            purifiers << line.mid(kKeptLine.size());
    }
    if (purifiers.isEmpty())
        purifiers << QStringLiteral("(none; the child said: %1)").arg(child.output);
    return purifiers;
}

} // namespace e2e
