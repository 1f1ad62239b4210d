#pragma once
// Pieces the user pages (notices, store, feedback, login, registration, lost password) share:
// bundle artwork by the names the pages give, the blue top bar with its title and buttons,
// and the buttons and entry fields of the forms. Main thread.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QString>

namespace UserPageKit {

// Artwork by the pages' names ("CityAQIWarning.png"): the bundle holds drawings, so the name
// is looked up without its extension.
platform::UIImage imageNamed(const QString& name);

// The colour of the bars and of the main buttons.
QColor barColour();

// Height of the top bar (status bar and navigation bar).
double topBarHeight();

// The top bar added to `root`: a title label in the middle and, when asked for, a button at
// the left (an image of that name) and a text button at the right; each comes back through
// its pointer.
platform::UIView* addTopBar(platform::UIView* root, platform::UILabel** title, platform::UIButton** left,
                            const QString& leftImage, platform::UIButton** right = nullptr);

// A filled, rounded button with a white title (greyed while disabled).
platform::UIButton* makeMainButton(const QRectF& frame, const QString& title);
// A text button without a frame.
platform::UIButton* makeTextButton(const QRectF& frame, const QString& title, const QColor& colour);
// An entry field with a placeholder and a line under it.
platform::UITextField* makeField(const QRectF& frame, const QString& placeholder);

} // namespace UserPageKit
