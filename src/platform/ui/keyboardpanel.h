#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

namespace jl::ui {

class TextField;

// The phone's on-screen keyboard, shown by the window while a text field or text
// view is being edited. Its keys type into it as the desktop keyboard does (a
// field's keyboard kind and delegate judge every key). The layout follows a
// field's keyboard kind: letters (with a page of digits and punctuation), or the
// number pad; the return key carries the field's return-key title.
class KeyboardPanel : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardPanel(QWidget* parent = nullptr);

    // A TextField, a TextView, or none.
    void setTarget(QWidget* entry);
    QWidget* target() const { return target_; }

    enum class Page { Letters, Digits, NumberPad };
    Page page() const { return page_; }

    // The keys as drawn now (tests press them): what each key shows and where.
    struct Key {
        enum class Kind { Text, Shift, Backspace, PageSwitch, Space, Return, Blank };
        Kind kind;
        QString label;
        QRect rect;
    };
    const QVector<Key>& keys() const { return keys_; }
    // The rectangle of the key showing `label` (an empty one when none does).
    QRect keyRect(const QString& label) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutKeys();
    void press(const Key& key);
    void sendKey(int qtKey, const QString& text);
    QString returnTitle() const;

    TextField* field() const;
    QPointer<QWidget> target_;
    Page page_ = Page::Letters;
    bool shift_ = false;
    QVector<Key> keys_;
    int pressed_ = -1;
};

}  // namespace jl::ui
