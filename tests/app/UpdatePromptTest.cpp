// The skipped update version kept in the standard user defaults, and the update prompt that
// reads it.
#include "app/QuellbreezeAppDelegate.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

// Skipping stores the version text under "IgnoreUpdateVersion", and the check compares it ignoring
// letter case but otherwise exactly: "2.1.0-BETA" matches "2.1.0-beta", while "2.1.0", a trailing
// space, empty text and a null string do not.
TEST(QuellbreezeAppDelegate, SkippedVersionMatchesInAnyLetterCaseOnly)
{
    EXPECT_FALSE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("2.1.0-beta")));
    QuellbreezeAppDelegate::ignoreUpdateVersion(QStringLiteral("2.1.0-beta"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("IgnoreUpdateVersion")), QStringLiteral("2.1.0-beta"));

    const struct {
        QString asked;
        bool skipped;
    } cases[] = {
        {QStringLiteral("2.1.0-beta"), true},
        {QStringLiteral("2.1.0-BETA"), true},
        {QStringLiteral("2.1.0"), false},
        {QStringLiteral("2.1.0-beta "), false},
        {QString(""), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(c.asked), c.skipped) << c.asked.toStdString();

    // Replacing the stored text with the integer 210 shows that only a stored string can match;
    // the number does not count as the text "210".
    UserDefaults::standard().setInteger(210, QStringLiteral("IgnoreUpdateVersion"));
    EXPECT_FALSE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("210"))) << "a stored value that is not a text";
}

// A prompt comes only when "update" is true or the text "YES". Its title is built as "New version
// " + version + " available", and its message comes from "update_log".
TEST(QuellbreezeAppDelegate, UpdatePromptOffersANewVersionUnlessItWasSkipped)
{
    // Clearing the skipped version first keeps whatever an earlier test left in the standard
    // defaults from hiding the prompt.
    QuellbreezeAppDelegate::ignoreUpdateVersion(QString());
    const QVariantMap notice{{QStringLiteral("update"), true},
                             {QStringLiteral("version"), QStringLiteral("2.2")},
                             {QStringLiteral("update_log"), QStringLiteral("Faster pages")}};
    const auto prompt = QuellbreezeAppDelegate::updatePromptFor(notice);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->version, QStringLiteral("2.2"));
    EXPECT_EQ(prompt->title, QStringLiteral("New version 2.2 available"));
    EXPECT_EQ(prompt->message, QStringLiteral("Faster pages"));
    EXPECT_EQ(prompt->ignoreButtonTitle, QStringLiteral("Ignore"));
    EXPECT_EQ(prompt->updateButtonTitle, QStringLiteral("Update"));

    QVariantMap textFlag = notice;
    textFlag[QStringLiteral("update")] = QStringLiteral("YES");
    EXPECT_TRUE(QuellbreezeAppDelegate::updatePromptFor(textFlag).has_value());
    QVariantMap noUpdate = notice;
    noUpdate[QStringLiteral("update")] = false;
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor(noUpdate).has_value());
    // An empty notice has no "update" flag, so it yields no prompt, just like an explicit false.
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor({}).has_value());

    // Skipping "2.2" hides only that version; "2.3" below is still offered.
    QuellbreezeAppDelegate::ignoreUpdateVersion(QStringLiteral("2.2"));
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor(notice).has_value());
    QVariantMap newer = notice;
    newer[QStringLiteral("version")] = QStringLiteral("2.3");
    EXPECT_TRUE(QuellbreezeAppDelegate::updatePromptFor(newer).has_value());
}

} // namespace
