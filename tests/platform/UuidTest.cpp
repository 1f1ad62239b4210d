/*
 * Checks that Uuid::newString gives 36-character upper-case version-4 UUIDs with the RFC 4122
 * variant and that 100 in a row all differ.
 */
#include "platform/foundation/Uuid.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace platform;

TEST(Uuid, NewStringsAreRandomUpperCaseUuids)
{
    const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = Uuid::newString();
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100);
}
