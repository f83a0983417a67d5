#pragma once
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

namespace jl::ui {

// The bar tint used by navigation bars, toolbars, search bars and segmented controls.
inline QColor barTint() { return QColor(39, 92, 176); }
inline QColor rgb(int r, int g, int b, double alpha = 1.0) {
    return QColor(r, g, b, int(alpha * 255 + 0.5));
}

// Views are Qt widgets placed by fixed frames in points (one point is one pixel).
inline void setFrame(QWidget* view, const QRect& frame) { view->setGeometry(frame); }
inline QRect frame(const QWidget* view) { return view->geometry(); }

// Numeric tags: cells and screens find their subviews by tag.
void setTag(QObject* view, int tag);
int tag(const QObject* view);
// The view itself when it carries the tag, else the first descendant that does
// (depth first, in subview order).
QWidget* viewWithTag(QWidget* root, int tag);
template <typename T>
T* viewWithTag(QWidget* root, int tag) {
    return qobject_cast<T*>(viewWithTag(root, tag));
}

void setBackgroundColor(QWidget* view, const QColor& color);
QColor backgroundColor(const QWidget* view);

// A plain view.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr) : QWidget(parent) {}
    View(const QRect& frame, QWidget* parent = nullptr) : QWidget(parent) { setGeometry(frame); }
    void addSubview(QWidget* child);
};

enum class TextAlignment { Left, Center, Right };

// A text label: alignment, colour, font, shadow, several lines, and shrinking the
// font to fit the width down to a minimum size. Its text is plain text: a label
// that is to show markup the application composed itself (every value in it
// escaped) says so with setTextFormat(Qt::RichText).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QRect& frame, QWidget* parent = nullptr);
    // A label made with its font (setFontSize) and colour (setTextColor) at once:
    // each is set on the widget once rather than first to the defaults.
    Label(const QRect& frame, double points, bool bold, const QColor& colour,
          QWidget* parent = nullptr);

    void setTextAlignment(TextAlignment a);
    void setTextColor(const QColor& c);
    QColor textColor() const { return textColor_; }
    // Inside a highlighted or selected table row a label shows its highlighted
    // colour (white unless set).
    void setHighlightedTextColor(const QColor& c);
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setFontSize(double points, bool bold = false);
    void setShadow(const QColor& color, const QPoint& offset);
    void setNumberOfLines(int n);  // 0: as many as needed
    void setAdjustsFontSizeToFitWidth(bool on, double minimumSize = 8);
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setText(const QString& text);
    // The text as drawn: a single line wider than the label (after any shrinking)
    // is cut at the tail with an ellipsis.
    QString displayedText() const;
    // The frame a table row placed the label at and the narrower one the row gave
    // it so as to end at the row's content edge (TableViewCell): none while the
    // label has its own frame.
    struct Narrowing {
        QRect given, made;
    };
    const std::optional<Narrowing>& narrowing() const { return narrowing_; }
    void setNarrowing(const std::optional<Narrowing>& n) { narrowing_ = n; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void fitFont();
    void applyColor();
    // Whether QLabel would draw the text as one plain line through its style.
    bool paintsAsPlainLabel() const;
    // The font fitFont() chose, and for what: asked again for the same text, width
    // and sizes while the label still has that font, it keeps it without measuring.
    struct Fit {
        QString text;
        int width = -1;
        double base = 0, minimum = 0;
        bool bold = false;
        QFont font;
    } fit_;
    QColor textColor_ = Qt::black;
    QColor highlightedColor_ = Qt::white;
    bool highlighted_ = false;
    bool shrink_ = false;
    double minimumSize_ = 8;
    double baseSize_ = 17;
    bool bold_ = false;
    QColor shadowColor_;  // none while invalid
    QPoint shadowOffset_;
    std::optional<Narrowing> narrowing_;
};

// Size that text takes in a font, wrapped at maxWidth when maxWidth > 0.
QSize sizeWithFont(const QString& text, const QFont& font, int maxWidth = 0);
// How wide `text` is on one line in `font`, in whole pixels, as
// QFontMetrics::horizontalAdvance answers it: measured once per font and text for
// the labels' fitting, eliding and narrowing alike.
int textWidth(const QFont& font, const QString& text);
QFont systemFont(double points, bool bold = false);
// The application's default font becomes the system font at the size desktop
// widgets use (12 pixels), so that widgets without a font of their own and style
// sheets that set only a size or weight share the system font's faces and sizes.
inline constexpr int kDefaultFontPixels = 12;
void useSystemFont();
// Called before the QApplication exists: fontconfig takes `file` as the process's
// configuration in place of the system's, which names the same font folders but
// takes milliseconds of the start to read (dozens of files of rules for other
// programs' fonts, and every template the system ships). Programs the application
// starts read the system's as always. Not when the user names a configuration
// (FONTCONFIG_FILE or FONTCONFIG_PATH) or the file cannot be read. True when taken.
bool useOwnFontConfiguration(const QString& file);

// The striped grey-blue behind grouped tables and forms.
inline QColor groupTableViewBackgroundColor() { return QColor(197, 204, 212); }

// A button with a title and/or an image and target-action on release inside.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Type { RoundedRect, Custom };
    explicit Button(Type type = Type::RoundedRect, QWidget* parent = nullptr);
    void setTitle(const QString& title) { setText(title); }
    QString title() const { return text(); }
    void setImage(const QString& resourceName);
    // A named image (see imageNamed) stretched behind the title; the highlighted
    // one shows while the button is pressed (the normal one when none is set).
    void setBackgroundImage(const QString& imageName, bool highlighted = false);
    QString backgroundImageName(bool highlighted = false) const {
        return highlighted ? backgroundHighlighted_ : backgroundNormal_;
    }
    void setTitleColor(const QColor& c);
    void addTarget(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Type type_;
    QString backgroundNormal_, backgroundHighlighted_;
};

}  // namespace jl::ui
