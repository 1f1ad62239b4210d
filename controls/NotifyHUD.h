#pragma once
// A short notice over a screen: a picture above one line of text on a dark rounded panel. It
// fades in, stays, fades out and takes itself away; the caller places it (setCenter) and
// adds it where it should show, then presents it. While it is on its way (isAnimating) a
// caller that shows one notice at a time leaves a new one out.
//
// Main thread; owned by its superview once added.

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QPointer>
#include <QString>

#include <functional>

class NotifyHUD : public platform::UIView {
    Q_OBJECT

public:
    static constexpr double kWidth = 160;
    static constexpr double kImageSize = 44;

    // Sized to fit the picture and the text.
    static NotifyHUD* notifyHUDWithImage(const platform::UIImage& image, const QString& text);
    NotifyHUD(const platform::UIImage& image, const QString& text);

    // Fades in over `speed` seconds, stays `duration` seconds, fades out over `speed` seconds,
    // runs the completion and leaves its superview.
    void presentWithDuration(double duration, double speed, std::function<void()> completion = {});
    bool isAnimating() const { return m_animating; }

    platform::UIImageView* imageView() const { return m_imageView.data(); }
    platform::UILabel* textLabel() const { return m_textLabel.data(); }

private:
    QPointer<platform::UIImageView> m_imageView;
    QPointer<platform::UILabel> m_textLabel;
    bool m_animating = false;
};
