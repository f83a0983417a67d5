#pragma once
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/ui/view.h"
#include "services/places/placecategories.h"

namespace jl {

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// One category of the bar: its label, search text (or the word of the screen it
// opens), list title and icon.
class CategoryObject {
public:
    QString categoryName, query, category, imgName;
    static CategoryObject from(const places::PlaceCategory& c) {
        return {c.categoryName, c.query, c.category, c.imgName};
    }
};

// Receives the taps of the bar's buttons.
class CategoryBarDelegate {
public:
    virtual ~CategoryBarDelegate() = default;
    virtual void backToAirports(const CategoryObject& category, double x) = 0;
};

// One category button: the icon, an invisible button over it and the label
// under it. A tap reports the category and the button's x to the delegate.
class ActionView : public QWidget {
    Q_OBJECT
public:
    ActionView(const QRect& frame, const CategoryObject& category,
               places::BarFamily family = places::BarFamily::Phone, QWidget* parent = nullptr);
    ~ActionView() override;
    ui::Label* label() const { return label_; }
    void setVDelegate(CategoryBarDelegate* d) { vDelegate_ = d; }
    const CategoryObject& catgryObj() const { return catgryObj_; }
    double positionOfFlash() const { return positionOfFlash_; }
    void clickEvent();

private:
    CategoryObject catgryObj_;
    CategoryBarDelegate* vDelegate_ = nullptr;
    double positionOfFlash_ = 0;
    QPointer<ui::Label> label_;
};

// The bar's horizontally scrolling row: it follows drags and the wheel and
// settles on whole button widths once let go.
class CategoryScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit CategoryScrollView(const QRect& frame, QWidget* parent = nullptr);
    // The width the row settles on (the phone's buttons unless set).
    void setFamily(places::BarFamily family) { family_ = family; }
    QWidget* content() const { return content_; }
    void setContentSize(const QSize& s);
    QSize contentSize() const;
    double contentOffset() const;
    void setContentOffset(double x, bool animated = false);
    // Settles the row (the end of a drag or of its deceleration).
    void decisionMake();
    // The buttons, in order.
    QList<ActionView*> buttons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QWidget* content_;
    places::BarFamily family_ = places::BarFamily::Phone;
    double offset_ = 0;
    bool dragging_ = false, moved_ = false;
    QPointF pressPos_;
    double pressOffset_ = 0;
};

// The badge that names the chosen category over a map: its picture with a white
// label on it (the badge's child), each with its tag.
struct CategoryBadge {
    ui::ImageView* badge = nullptr;
    ui::Label* label = nullptr;
};
CategoryBadge makeCategoryBadge(const QRect& frame, QWidget* parent, int badgeTag, int labelTag);

}  // namespace jl
