#pragma once
// One row of the Wi-Fi network accordion: a 50-point header (the network's name, a lock for a
// secured network, the signal strength and a chevron, under a button that covers it all) and,
// one point below it, the area that holds the view of the row's content controller (the
// password panel). The row clips what lies below its own height, so a closed row shows its
// header only. CollapseClickForWifiArrow is the chevron. Main thread; owned by the accordion,
// and the row owns its content controller.

#include "controls/CollapseClickCell.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"

#include <QPainterPath>
#include <QPointer>

#include <memory>

// The chevron: points right; turned a quarter it points down. White until drawn with another
// colour; the drawing (chevronInRect) is CollapseClickArrow's.
class CollapseClickForWifiArrow : public CollapseClickArrow {
    Q_OBJECT

public:
    explicit CollapseClickForWifiArrow(const QRectF& frame = QRectF());

    // The chevron for the view's frame scaled by 0.8 both ways and centred.
    QPainterPath drawBezierPathOfArrow() const;
};

// The header's background, title, button and chevron, the content area (from kContentTop),
// the index and the unused isClicked are CollapseClickCellBase's.
class CollapseClickForWifiCell : public CollapseClickCellBase {
    Q_OBJECT

public:
    // Not secured, signal 0.
    explicit CollapseClickForWifiCell(const QRectF& frame = QRectF());

    // A row laid out like its layout file, with the title, the index (also the header
    // button's tag) and the content controller, whose view goes into ContentView (which takes
    // that view's height). Lock and signal images start hidden; the title's font follows its
    // length: 21-25 UTF-16 units 14 points, 26 or more 12 points, else the layout's 16.
    static CollapseClickForWifiCell* newCollapseClickForWifiCellWithTitle(
        const QString& title, int32_t index, const std::shared_ptr<platform::UIViewController>& content);

    bool isSecurity() const { return mIsSecurity; }
    // The lock shows exactly for a secured network.
    void setIsSecurity(bool secured);
    int32_t signalQuality() const { return mSignalQuality; }
    // The signal image for quality / 25 (truncated): 0, 1, 2 or anything else (3); shown.
    void setSignalQuality(int32_t quality);
    // "single_0.png" .. "single_3.png" for a quality.
    static QString signalImageNameForQuality(int32_t quality);
    static constexpr const char* kLockImageName = "LockImg.png";
    // The layout's title font size, kept for titles of 20 UTF-16 units or fewer.
    static constexpr double kTitleFontSize = 16;

    CollapseClickForWifiArrow* TitleArrow() const { return static_cast<CollapseClickForWifiArrow*>(m_titleArrow.data()); }
    platform::UIImageView* signalQualityImg() const { return m_signalQualityImg.data(); }
    platform::UIImageView* isSecurityImg() const { return m_isSecurityImg.data(); }
    std::shared_ptr<platform::UIViewController> retainSubViewCtrl() const { return m_retainSubViewCtrl; }
    void setRetainSubViewCtrl(const std::shared_ptr<platform::UIViewController>& controller)
    {
        m_retainSubViewCtrl = controller;
    }

private:
    void setupLayout();

    bool mIsSecurity = false;
    int32_t mSignalQuality = 0;
    QPointer<platform::UIImageView> m_signalQualityImg;
    QPointer<platform::UIImageView> m_isSecurityImg;
    std::shared_ptr<platform::UIViewController> m_retainSubViewCtrl;
};
