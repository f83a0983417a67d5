#pragma once
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace jl::ui {

class PickerView;

// What a picker shows and what a choice does.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual int numberOfComponentsInPickerView(PickerView*) { return 1; }
    virtual int numberOfRowsInComponent(PickerView*, int component) = 0;
    virtual QString titleForRow(PickerView*, int row, int component) = 0;
    // -1: the components share the width.
    virtual double widthForComponent(PickerView*, int component) { return -1; }
    // The user turned a column to a row (not called for selectRow by code).
    virtual void didSelectRow(PickerView*, int row, int component) {}
};

// A spinning-wheel picker of one or more columns. The row in the middle band of
// a column is its selected row. The user turns a column with the mouse wheel, a
// click on a row above or below the band, or the Up/Down keys (Left/Right move
// between columns); each turn tells the delegate. A selection always names a row
// that exists: after a reload it is brought inside the new row count.
class PickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    explicit PickerView(QWidget* parent = nullptr);

    void setDelegate(PickerViewDelegate* d);
    PickerViewDelegate* delegate() const { return delegate_; }
    void setShowsSelectionIndicator(bool on);
    bool showsSelectionIndicator() const { return indicator_; }

    void reloadAllComponents();
    void reloadComponent(int component);
    int numberOfComponents() const { return int(columns_.size()); }
    int numberOfRowsInComponent(int component) const;
    // -1 when the column has no rows.
    int selectedRowInComponent(int component) const;
    void selectRow(int row, int component, bool animated);

    // Where a row of a column is drawn now (offset 0 is the middle band).
    QRect rowRect(int component, int offset) const;
    QString titleForRow(int row, int component) const;

    QSize sizeHint() const override { return QSize(320, 216); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Column {
        int rows = 0;
        int selected = 0;
        QRect rect;
    };
    void layoutColumns();
    int columnAt(int x) const;
    void turnTo(int component, int row);

    PickerViewDelegate* delegate_ = nullptr;
    std::vector<Column> columns_;
    bool indicator_ = false;
    int focus_ = 0;
    int wheelRest_ = 0;
};

}  // namespace jl::ui
