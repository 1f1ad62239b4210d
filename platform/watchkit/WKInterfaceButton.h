#pragma once
// A button: a title (plain, or attributed in runs of their own colours) on a rounded
// background colour or picture. A tap on an enabled button runs its action; a disabled one
// is drawn faded and ignores touches. As wide as its container and as tall as its title
// needs (at least 32 points) unless given a size.

#include "platform/watchkit/WKAttributedString.h"
#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

namespace platform {

class WKInterfaceButton : public WKInterfaceObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit WKInterfaceButton(const QString& title = QString(), QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The title shown (the string of an attributed title).
    QString title() const;
    void setAttributedTitle(const WKAttributedString& title);
    // The attributed title, or the plain title in white.
    WKAttributedString attributedTitle() const;
    bool hasAttributedTitle() const { return m_attributed.has_value(); }
    // The colour the title's character at `index` is drawn in.
    QColor titleColorAtIndex(int index) const;
    void setFont(const QFont& font);
    QFont font() const { return m_font; }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundImage(const WKImage& image);
    // A null or unknown name clears the picture.
    void setBackgroundImageNamed(const QString& name);
    QString backgroundImageName() const { return m_backgroundImageName; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // What a tap runs.
    void setAction(Action action) { m_action = std::move(action); }

    static constexpr double kMinimumHeight = 32;
    static constexpr double kCornerRadius = 6;
    static QColor defaultBackgroundColor() { return QColor(0x2e, 0x2e, 0x30); }

    QSizeF sizeThatFits(const QSizeF& available) const override;
    bool acceptsTouches() const override { return m_enabled; }
    bool tapAt(const QPointF& point) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<WKAttributedString> m_attributed;
    QFont m_font;
    QColor m_background = defaultBackgroundColor();
    WKImage m_backgroundImage;
    QString m_backgroundImageName;
    bool m_enabled = true;
    Action m_action;
};

} // namespace platform
