#pragma once
// The maker's online store inside the application: a web page (the store link of the
// configuration, which must be https) with back and forward buttons that follow the page's
// history, a close button, a spinner while a page loads (hidden at the latest 10 s after the
// load began) and the alert "页面加载失败" when a page cannot be loaded at all.
//
// The opener makes it and presents it:
//     presentViewController(std::make_shared<VextoraStoreWebView>(), true);
// It loads the store page once, when its view loads, and closes only by its close button.
// Main thread; owned by its presenter.

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/WKWebView.h"

#include <QPointer>
#include <QUrl>

class VextoraStoreWebView : public VXDBaseViewController, public platform::WKNavigationDelegate {
    Q_OBJECT

public:
    static constexpr double kIndicatorTimeoutSeconds = 10.0;
    static constexpr double kToolbarHeight = 44;

    VextoraStoreWebView();
    ~VextoraStoreWebView() override;

    void viewDidLoad() override;

    // ---- actions -------------------------------------------------------------------------
    void OnCloseButtonClicked(platform::UIControl* sender);
    void OnGoBackButtonClicked(platform::UIControl* sender);
    void OnGoForwardButtonClicked(platform::UIControl* sender);

    // ---- named steps ---------------------------------------------------------------------
    void initVXStoreViewUseWKWebView();
    void wkWebViewGoBack();
    void wkWebViewGoForward();
    void showIndicator();
    void hideIndicator();
    // The page loaded: the store link when it is a well-formed https link, else none.
    static QUrl storeURL();

    // ---- navigation ----------------------------------------------------------------------
    void webViewDidStartProvisionalNavigation(platform::WKWebView* webView) override;
    void webViewDidCommitNavigation(platform::WKWebView* webView) override;
    void webViewDidFinishNavigation(platform::WKWebView* webView) override;
    void webViewDidFailProvisionalNavigationWithError(platform::WKWebView* webView, const QString& error) override;

    // ---- views ---------------------------------------------------------------------------
    platform::WKWebView* wkWebView() const { return m_webView.data(); }
    platform::UIButton* goBackButton() const { return m_goBackButton.data(); }
    platform::UIButton* goForwardButton() const { return m_goForwardButton.data(); }
    platform::UIButton* closeButton() const { return m_closeButton.data(); }
    platform::UIView* WebViewContentView() const { return m_contentView.data(); }
    // Null until the first load starts.
    platform::UIActivityIndicatorView* indicatorView() const { return m_indicator.data(); }

private:
    void setupLayout();
    void updateHistoryButtons();
    void showLoadFailure();

    QPointer<platform::WKWebView> m_webView;
    QPointer<platform::UIButton> m_goBackButton;
    QPointer<platform::UIButton> m_goForwardButton;
    QPointer<platform::UIButton> m_closeButton;
    QPointer<platform::UIView> m_contentView;
    QPointer<platform::UIActivityIndicatorView> m_indicator;
};
