#pragma once
// Small pieces every device set-up screen uses: the bundle artwork by the names the screens
// give, the top bar they share, the edit rules' view of a text ("the resulting text", "its last
// character"), a text put into a field right after an edit was refused, and the lift of the
// screen when the keyboard comes up. Main thread.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QRectF>
#include <QString>

namespace SetupScreenKit {

// Artwork by the screens' names ("single_0.png", "EditCleanBtn.png"): the bundle holds it as
// drawings, so the name is looked up without its extension.
platform::UIImage imageNamed(const QString& name);

// The text a field would hold after replacing `range` of its text with `replacement`.
QString resultOfEdit(const QString& text, platform::NSRange range, const QString& replacement);
// The last character (a whole code point, so a character outside the basic plane counts as
// one) and the text without it; empty for an empty text.
QString lastCharacter(const QString& text);
QString withoutLastCharacter(const QString& text);
bool isAsciiLetterOrDigit(const QString& character);

// Puts the text into the field once the edit being refused has been undone: the field restores
// its previous text when its delegate refuses, so the replacement follows on the main queue.
void setTextAfterRefusal(platform::UITextField* field, const QString& text);

// The blue bar at the top of a set-up screen, with its title label and a back button on the
// left; both are returned through the pointers. The bar is added to `root`.
platform::UIView* addTopBar(platform::UIView* root, platform::UILabel** title, platform::UIButton** back,
                            const QColor& colour = QColor());
// Height of the top bar (status bar and navigation bar).
double topBarHeight();

// The lift of the bind and list screens when the keyboard comes up: on will-show (and on a
// frame change) a view whose origin is not above the screen is saved in `saved` and moved up
// by 80 points over 0.3 s; on will-hide it goes back to the saved frame over 0.3 s.
constexpr double kKeyboardLift = 80;
constexpr double kKeyboardLiftDuration = 0.3;
void liftForKeyboard(platform::UIView* view, QRectF& saved);
void lowerAfterKeyboard(platform::UIView* view, const QRectF& saved);

} // namespace SetupScreenKit
