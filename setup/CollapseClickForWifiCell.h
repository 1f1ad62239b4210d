#pragma once
// One row of the Wi-Fi network accordion: a 50-point header (the network's name, a lock for a
// secured network, the signal strength and a chevron, under a button that covers it all) and,
// one point below it, the area that holds the view of the row's content controller (the
// password panel). The row clips what lies below its own height, so a closed row shows its
// header only. CollapseClickForWifiArrow is the chevron. Main thread; owned by the accordion,
// and the row owns its content controller.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <QPainterPath>
#include <QPointer>

#include <memory>

// The chevron: points right; turned a quarter it points down.
class CollapseClickForWifiArrow : public platform::UIView {
    Q_OBJECT

public:
    // White until drawn with another colour.
    explicit CollapseClickForWifiArrow(const QRectF& frame = QRectF());

    QColor arrowColor() const { return m_arrowColor; }
    // Stores the colour and redraws.
    void drawWithColor(const QColor& color);
    // The chevron filled by drawRect in the rectangle: 0.6 of its width, its full height,
    // centred, each stroke 2 points wide across.
    static QPainterPath chevronInRect(const QRectF& rect);
    // The chevron for the view's frame scaled by 0.8 both ways and centred.
    QPainterPath drawBezierPathOfArrow() const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_arrowColor;
};

class CollapseClickForWifiCell : public platform::UIView {
    Q_OBJECT

public:
    static constexpr double kHeaderHeight = 50;
    // Where the content area starts inside the row.
    static constexpr double kContentTop = kHeaderHeight + 1;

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

    int32_t index() const { return m_index; }
    void setIndex(int32_t index) { m_index = index; }
    bool isClicked() const { return m_isClicked; }
    void setIsClicked(bool clicked) { m_isClicked = clicked; }

    platform::UIView* TitleView() const { return m_titleView.data(); }
    platform::UILabel* TitleLabel() const { return m_titleLabel.data(); }
    platform::UIButton* TitleButton() const { return m_titleButton.data(); }
    CollapseClickForWifiArrow* TitleArrow() const { return m_titleArrow.data(); }
    platform::UIImageView* signalQualityImg() const { return m_signalQualityImg.data(); }
    platform::UIImageView* isSecurityImg() const { return m_isSecurityImg.data(); }
    platform::UIView* ContentView() const { return m_contentView.data(); }
    std::shared_ptr<platform::UIViewController> retainSubViewCtrl() const { return m_retainSubViewCtrl; }
    void setRetainSubViewCtrl(const std::shared_ptr<platform::UIViewController>& controller)
    {
        m_retainSubViewCtrl = controller;
    }

private:
    void setupLayout();

    bool mIsSecurity = false;
    int32_t mSignalQuality = 0;
    int32_t m_index = 0;
    bool m_isClicked = false;
    QPointer<platform::UIView> m_titleView;
    QPointer<platform::UILabel> m_titleLabel;
    QPointer<platform::UIButton> m_titleButton;
    QPointer<CollapseClickForWifiArrow> m_titleArrow;
    QPointer<platform::UIImageView> m_signalQualityImg;
    QPointer<platform::UIImageView> m_isSecurityImg;
    QPointer<platform::UIView> m_contentView;
    std::shared_ptr<platform::UIViewController> m_retainSubViewCtrl;
};
