/*
 * Keeps each alert window alive in a process-wide list from showAlert until release runs.
 * showAlert builds a transparent window one level above the alert level, with an empty root
 * controller, wraps the alert's buttons so that any press also releases the window, and shows the
 * alert on that root. close either closes the alert and releases afterwards, or releases at once
 * when the alert has already gone. release puts the window's destruction and its removal from the
 * list on a later main-queue turn.
 */
#include "app/AlertWindow.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIViewController.h"

using platform::DispatchQueue;
using platform::UIViewController;
using platform::UIWindow;

namespace {

// The strong references that keep open windows alive; release is the only place that removes one.
QList<std::shared_ptr<AlertWindow>>& openList()
{
    static QList<std::shared_ptr<AlertWindow>> list;
    return list;
}

} // namespace

std::shared_ptr<AlertWindow> AlertWindow::showAlert(const std::shared_ptr<QNCompatibleAlert>& alert, bool animated)
{
    if (!alert)
        return nullptr;
    // wrapButtons must run after this shared_ptr owns the object, because weak_from_this is empty
    // before then and the wrapped buttons would never release the window.
    std::shared_ptr<AlertWindow> self(new AlertWindow());
    self->m_alert = alert;
    self->wrapButtons();
    auto* window = new UIWindow();
    // One level above the alert level, so the alert stands over other alert-level windows too.
    window->setWindowLevel(platform::UIWindowLevelAlert + 1);
    window->setBackgroundColor(Qt::transparent);
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::transparent);
    window->makeKeyAndVisible();
    self->m_window = window;
    self->m_showing = true;
    // From here the list keeps the object alive even if the caller drops the returned handle.
    openList().append(self);
    alert->showOnViewController(root, animated);
    return self;
}

void AlertWindow::wrapButtons()
{
    // Every button ends the window after its own action.
    std::weak_ptr<AlertWindow> weak = weak_from_this();
    const auto wrap = [weak](QNCompatibleAlert::Action action) -> QNCompatibleAlert::Action {
        return [weak, action] {
            if (action)
                action();
            if (const auto self = weak.lock()) {
                self->m_showing = false;
                self->release();
            }
        };
    };
    // The cancel and destructive actions are wrapped only when cancelAction and destructiveAction
    // are set; every default button is wrapped.
    if (m_alert->cancelAction)
        m_alert->mCancelButtonAct = wrap(m_alert->mCancelButtonAct);
    if (m_alert->destructiveAction)
        m_alert->mDestructiveButtonAct = wrap(m_alert->mDestructiveButtonAct);
    for (const auto& button : m_alert->mDefaultButtonArray)
        button->setButtonAction(wrap(button->buttonAction()));
}

void AlertWindow::close(bool animated, std::function<void()> completion)
{
    if (!m_showing) {
        // Even when nothing is showing, the completion still runs, on a later main-queue turn.
        if (completion)
            DispatchQueue::main()->async(std::move(completion));
        return;
    }
    m_showing = false;
    // Holds the object until the closing callback has run, even if the list and the caller let it
    // go meanwhile.
    auto self = shared_from_this();
    if (!m_alert->isAlertViewShowing()) {
        // Closed behind this window's back: only the window is left to go.
        release();
        if (completion)
            DispatchQueue::main()->async(std::move(completion));
        return;
    }
    m_alert->closeAlertViewAnimated(animated, [self, completion] {
        self->release();
        if (completion)
            completion();
    });
}

void AlertWindow::release()
{
    // Not inside the alert's own handling: the window goes on the next turn.
    auto self = shared_from_this();
    DispatchQueue::main()->async([self] {
        if (UIWindow* window = self->m_window.data()) {
            // Cleared first so window() returns null from here on; a second release then finds no
            // window and removeAll does nothing.
            self->m_window.clear();
            window->setHidden(true);
            window->detachFromSuperview();
            delete window;
        }
        openList().removeAll(self);
    });
}

QList<std::shared_ptr<AlertWindow>> AlertWindow::openWindows()
{
    return openList();
}
