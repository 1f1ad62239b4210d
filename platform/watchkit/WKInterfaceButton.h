#pragma once
// A button: a title (plain, or attributed in runs of their own colours) on a rounded
// background colour or picture. A tap on an enabled button runs its action; a disabled one
// is drawn faded and ignores touches. As wide as its container and as tall as its title
// needs (at least 32 points) unless given a size.

#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceControl.h"

#include <QColor>

#include <functional>

namespace platform {

// The title, the font, the enabled state and the plate's corner radius are
// WKInterfaceTitledControl's.
class WKInterfaceButton : public WKInterfaceTitledControl {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit WKInterfaceButton(const QString& title = QString(), QWidget* parent = nullptr);

    // The colour the title's character at `index` is drawn in.
    QColor titleColorAtIndex(int index) const;

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundImage(const WKImage& image);
    // A null or unknown name clears the picture.
    void setBackgroundImageNamed(const QString& name);
    QString backgroundImageName() const { return m_backgroundImageName; }

    // What a tap runs.
    void setAction(Action action) { m_action = std::move(action); }

    static constexpr double kMinimumHeight = 32;

    QSizeF sizeThatFits(const QSizeF& available) const override;
    bool tapAt(const QPointF& point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = defaultBackgroundColor();
    WKImage m_backgroundImage;
    QString m_backgroundImageName;
    Action m_action;
};

} // namespace platform
