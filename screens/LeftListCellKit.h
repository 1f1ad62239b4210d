#pragma once
// What the drawer list's four row classes share: the row's template size, the name label that
// shrinks a long name to fit, the selection mark shown on the row whose page is on the main
// screen, and the detail button of the device rows with its pressed look. The rows are laid out
// for a 320-point template; the drawer shows their left 300 points, so everything a finger
// needs stays inside that. Main thread.

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QPointer>
#include <QString>

namespace leftlistcell {

constexpr double kTemplateWidth = 320;
constexpr double kRowHeight = 44;
constexpr double kNameLeft = 24;
// The detail button's right edge stays inside the drawer's visible width.
constexpr double kDetailButtonX = 244;
constexpr double kDetailButtonWidth = 52;

// The detail button's background while a finger is on it: RGB 80, 80, 80 at alpha 0.4.
QColor detailPressedColour();
QColor nameColour();
// The drawer's background, which the rows share so that a lifted row is drawn as it looks.
QColor rowBackgroundColour();

// A cell of the template size on the drawer's background; its content view is clear.
void prepareRow(platform::UITableViewCell* cell);
// The row's name label, `width` points wide; with `shrinks` a long name is made smaller to fit.
platform::UILabel* addNameLabel(platform::UITableViewCell* cell, double width, bool shrinks);
// The selection mark at the row's left end, hidden.
platform::UIView* addSelectedFlagView(platform::UITableViewCell* cell);
// The detail button at the row's right end; its events are connected by the row.
platform::UIButton* addDetailButton(platform::UITableViewCell* cell);

} // namespace leftlistcell

// The part the purifier and ventilation rows share: the name, the selection mark and the
// detail button, whose touch-down gives it the pressed background and whose touch-up (inside,
// outside) or cancel clears it again; only a touch-up inside tells the row's delegate, through
// detailButtonReleased.
class LeftListDeviceRowCell : public platform::UITableViewCell {
    Q_OBJECT

public:
    explicit LeftListDeviceRowCell(const QString& reuseIdentifier);

    platform::UILabel* deviceNameLabel() const { return m_deviceNameLabel.data(); }
    platform::UIView* selectedFlagView() const { return m_selectedFlagView.data(); }
    platform::UIButton* deviceDetailBtn() const { return m_deviceDetailBtn.data(); }

    void onHBDetailBtnTouchDown(platform::UIControl* sender);
    void onHBDetailBtnClicked(platform::UIControl* sender);
    void onHBDetailBtnTouchUpOutside(platform::UIControl* sender);
    void onHBDetailBtnTouchCancel(platform::UIControl* sender);

protected:
    // A touch-up inside the detail button: the row tells its delegate, if it still has one.
    virtual void detailButtonReleased(platform::UIButton* button) = 0;
    // Shows a device name; the label shrinks a long one to fit.
    void showName(const QString& name);

private:
    QPointer<platform::UILabel> m_deviceNameLabel;
    QPointer<platform::UIView> m_selectedFlagView;
    QPointer<platform::UIButton> m_deviceDetailBtn;
};
