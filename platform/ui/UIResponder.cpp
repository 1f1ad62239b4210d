/*
 * Holds the single first responder in a file-wide pointer. The focus moves only when the new
 * responder may take it and the old one may give it up. Unhandled touches pass along
 * nextResponder. UITouch stores its locations in root-view coordinates and converts them on
 * request.
 */
#include "platform/ui/UIResponder.h"

#include "platform/ui/UIView.h"

namespace platform {

namespace {
// Not owned. The UIResponder destructor clears it when its responder goes away.
UIResponder* g_firstResponder = nullptr;
}

UIView* UITouch::view() const
{
    return m_view.data();
}

UIView* UITouch::window() const
{
    return m_root.data();
}

void UITouch::setRoot(UIView* root)
{
    m_root = root;
}

void UITouch::setView(UIView* view)
{
    m_view = view;
}

QPointF UITouch::locationInView(const UIView* view) const
{
    // With no view, no root, or the root itself, the stored root location is returned as it is.
    if (!view || !m_root || view == m_root)
        return m_location;
    return m_root->convertPointToView(m_location, view);
}

QPointF UITouch::previousLocationInView(const UIView* view) const
{
    if (!view || !m_root || view == m_root)
        return m_previous;
    return m_root->convertPointToView(m_previous, view);
}

UIResponder::~UIResponder()
{
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
}

bool UIResponder::becomeFirstResponder()
{
    if (g_firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (g_firstResponder) {
        UIResponder* previous = g_firstResponder;
        if (!previous->canResignFirstResponder())
            return false;
        // Cleared before the old responder's callback, so that callback already sees itself as no
        // longer first responder.
        g_firstResponder = nullptr;
        previous->didResignFirstResponder();
    }
    g_firstResponder = this;
    didBecomeFirstResponder();
    // didBecomeFirstResponder may pass the focus on again, so the result reports whether this
    // responder still holds it.
    return g_firstResponder == this;
}

bool UIResponder::resignFirstResponder()
{
    // Resigning when not first responder succeeds without doing anything.
    if (g_firstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    g_firstResponder = nullptr;
    didResignFirstResponder();
    return true;
}

bool UIResponder::isFirstResponder() const
{
    return g_firstResponder == this;
}

UIResponder* UIResponder::currentFirstResponder()
{
    return g_firstResponder;
}

void UIResponder::touchesBegan(const UITouch& touch)
{
    // Each phase walks up the chain until a responder overrides it. At the end of the chain the
    // touch is dropped.
    if (UIResponder* next = nextResponder())
        next->touchesBegan(touch);
}

void UIResponder::touchesMoved(const UITouch& touch)
{
    if (UIResponder* next = nextResponder())
        next->touchesMoved(touch);
}

void UIResponder::touchesEnded(const UITouch& touch)
{
    if (UIResponder* next = nextResponder())
        next->touchesEnded(touch);
}

void UIResponder::touchesCancelled(const UITouch& touch)
{
    if (UIResponder* next = nextResponder())
        next->touchesCancelled(touch);
}

} // namespace platform
