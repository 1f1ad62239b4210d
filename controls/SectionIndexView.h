#pragma once
// A section index laid over a table: the section titles (letters) in a column along the right
// edge. A finger on the column chooses the title under it: the titles near the finger bulge
// out to the left (up to `maxItemDeflection` points, fading off over `rangeOfDeflection`
// titles on either side), the chosen one grows to the selected-item font, and a curtain is
// drawn behind the column. The choice is reported to the data source at once, or, with
// `getSelectedItemsAfterPanGestureIsFinished`, only when the finger lifts. Touches away from
// the column go through to what lies below (the table).
//
// The view covers the table (its owner pins it to the table's container) and asks its data
// source for the titles on refreshIndexItems. Main thread; owned by its superview.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <cstdint>
#include <optional>

class SectionIndexView;

class SectionIndexViewDataSource {
public:
    virtual ~SectionIndexViewDataSource() = default;
    // The titles, top to bottom.
    virtual QStringList sectionIndexTitlesForIndexView(SectionIndexView* indexView) = 0;
    // The title at this position was chosen; returns the section it stands for.
    virtual int64_t sectionForSectionIndexTitle(SectionIndexView* indexView, const QString& title, int64_t index) = 0;
};

class SectionIndexView : public platform::UIView {
    Q_OBJECT

public:
    enum class ItemsAlignment : int64_t { Left = 0, Center = 1, Right = 2 };

    explicit SectionIndexView(const QRectF& frame = QRectF());
    ~SectionIndexView() override;

    SectionIndexViewDataSource* dataSource() const { return m_dataSource; }
    // The data source outlives the view or clears itself first.
    void setDataSource(SectionIndexViewDataSource* dataSource) { m_dataSource = dataSource; }
    // Asks the data source for the titles again and redraws.
    void refreshIndexItems();
    const QStringList& indexItems() const { return m_items; }

    // ---- settings ------------------------------------------------------------------------
    bool getSelectedItemsAfterPanGestureIsFinished = true;
    QFont font;
    QFont selectedItemFont;
    QColor fontColor = QColor(204, 204, 204);
    QColor selectedItemFontColor = QColor(255, 255, 255);
    QColor curtainColor = QColor(0, 0, 0, 128);
    // Seconds the curtain stays after the finger lifts (0: it goes at once).
    double curtainFade = 0;
    // The curtain stays after the finger lifts, marking the title chosen, until the next touch.
    bool curtainStays = false;
    // The curtain is a band that follows the chosen title rather than the whole column.
    bool curtainMoves = true;
    // The curtain is inset by the margins rather than reaching the view's edges.
    bool curtainMargins = false;
    // The titles keep their natural spacing (centred) instead of filling the height.
    bool ergonomicHeight = false;
    double upperMargin = 5;
    double lowerMargin = 5;
    double rightMargin = 5;
    ItemsAlignment itemsAligment = ItemsAlignment::Right;
    double maxItemDeflection = 100;
    int64_t rangeOfDeflection = 5;
    // Titles away from the finger are drawn darker.
    bool darkening = false;
    // Titles away from the finger fade the farther they are.
    bool fading = true;

    // ---- state ---------------------------------------------------------------------------
    // The title under the finger while it is down; none otherwise.
    std::optional<int64_t> touchedIndex() const { return m_touched; }
    // Whether the curtain shows.
    bool isCurtainShown() const { return m_curtainShown; }
    // The frame of title `index` at rest (view coordinates); an empty rectangle for none.
    QRectF itemFrame(int64_t index) const;
    // The width of the column that takes touches.
    double columnWidth() const;

    bool pointInside(const QPointF& point) const override;
    void touchesBegan(const platform::UITouch& touch) override;
    void touchesMoved(const platform::UITouch& touch) override;
    void touchesEnded(const platform::UITouch& touch) override;
    void touchesCancelled(const platform::UITouch& touch) override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    std::optional<int64_t> indexAt(double y) const;
    void track(const QPointF& point);
    void report(int64_t index);
    void finish(bool report);
    double itemPitch() const;
    double firstItemTop() const;

    SectionIndexViewDataSource* m_dataSource = nullptr;
    QStringList m_items;
    std::optional<int64_t> m_touched;
    std::optional<int64_t> m_lastReported;
    std::optional<int64_t> m_curtainIndex;
    double m_touchY = 0;
    bool m_curtainShown = false;
    uint64_t m_fadeGeneration = 0;
    platform::RunLoopTimerPtr m_fadeTimer;
};
