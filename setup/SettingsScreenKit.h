#pragma once
// Layout pieces shared by the device settings, password, firmware, list transfer and detector
// list screens: their blue top bar with a title and a back button, the grey section header of
// the transfer lists, the rounded action buttons, and the edit rules' view of a field's text
// (the text after an edit, its last character, a text put back after a refused edit).
// Main thread.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QString>

// The rounded blue button of these screens; it fades while disabled.
class SettingsActionButton : public platform::UIButton {
    Q_OBJECT

public:
    explicit SettingsActionButton(const QRectF& frame = QRectF());
    void setEnabled(bool enabled) override;
};

namespace SettingsScreenKit {

// The blue of the top bars and of the links.
QColor barColour();
// Height of the top bar (status bar and navigation bar).
double topBarHeight();
// Adds the top bar to `root` and returns it; its title label and back button through the
// pointers (either may be null).
platform::UIView* addTopBar(platform::UIView* root, platform::UILabel** title, platform::UIButton** back);
// A rounded button with a blue background that fades while disabled.
platform::UIButton* makeActionButton(const QRectF& frame);
// A one-line grey caption over a field or a line.
platform::UILabel* makeCaption(const QRectF& frame, const QString& text = {});

// The text a field would hold after replacing `range` of its text with `replacement`.
QString resultOfEdit(const QString& text, platform::NSRange range, const QString& replacement);
// The last character (a whole code point) and the text without it; empty for an empty text.
QString lastCharacter(const QString& text);
QString withoutLastCharacter(const QString& text);
// A character that takes three bytes in UTF-8 (the Chinese characters, among others).
bool isWideCharacter(const QString& character);
bool isAsciiDigit(const QString& character);
bool isAsciiLetterOrDigit(const QString& character);
// Puts the text into the field once the refused edit has been undone: the field restores its
// previous text when its delegate refuses, so the replacement follows on the main queue.
void setTextAfterRefusal(platform::UITextField* field, const QString& text);

} // namespace SettingsScreenKit
