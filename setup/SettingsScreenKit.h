#pragma once
// Pieces the device settings, password, firmware, list transfer and detector list screens
// share beyond the set-up screens' kit (SetupScreenKit: top bar, edit rules' view of a text):
// the blue of their controls, their rounded action button, and two character classes of the
// input rules. Main thread.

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

// The blue of the top bars and of the action buttons.
QColor barColour();
// A rounded button with a blue background that fades while disabled.
platform::UIButton* makeActionButton(const QRectF& frame);

// A character that takes three bytes in UTF-8 (the Chinese characters, among others).
bool isWideCharacter(const QString& character);
bool isAsciiDigit(const QString& character);

} // namespace SettingsScreenKit
