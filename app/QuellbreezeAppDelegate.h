#pragma once
// The application delegate. This part holds its update prompt: given an update notice
// (a dictionary with "update", "version" and "update_log"), it offers the new version unless
// the user chose to skip that very version before; and the window's root, the drawer
// container around the drawer list and its main screen.

#include "screens/LeftListViewController.h"
#include "screens/MMDrawerController.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QuellbreezeAppDelegate {
public:
    // What an update prompt shows.
    struct UpdatePrompt {
        QString version;           // the offered version ("version")
        QString title;             // "Update_HaveNewVersion%@" filled with the version
        QString message;           // the change log ("update_log")
        QString ignoreButtonTitle; // "Update_Ignore": skips this version from now on
        QString updateButtonTitle; // "Update_GotoUpdate": opens the application's store page
    };

    // The prompt for an update notice: one when "update" is true and the version is not the
    // skipped one; none otherwise.
    static std::optional<UpdatePrompt> updatePromptFor(const QVariantMap& dic);
    // Shows the prompt for the notice, if there is one.
    void updateMethod(const QVariantMap& dic);
    // Nothing starts the update prompt on its own.
    void UMCheckupdate() {}

    // Remembers the version the user skipped ("IgnoreUpdateVersion" in the standard user
    // defaults; written with the next coalesced save). A null version forgets it.
    static void ignoreUpdateVersion(const QString& version);
    // True when the version is given and equals the skipped one, ignoring case.
    static bool isIgnoreUpdateOfVersion(const QString& version);

    // The application's page in the application store ("links/appStore").
    static QString appStorePageLink();

    static constexpr const char* IgnoreUpdateVersionKey = "IgnoreUpdateVersion";

    // The drawer container that becomes the window's root: the drawer list's main screen in
    // the centre, the drawer list on the left (four fifths of the screen wide), no right
    // drawer; an edge pan opens the drawer (mask 10), every close gesture but the custom one
    // closes it (mask 254), and the end of every drawer gesture clears the main screen's
    // pressed highlights.
    static std::shared_ptr<MMDrawerController> makeRootDrawerController(const std::shared_ptr<LeftListViewController>& leftList);
    static constexpr int64_t RootOpenDrawerGestureModeMask = 10;
    static constexpr int64_t RootCloseDrawerGestureModeMask = 254;
};
