#pragma once
#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include "platform/ui/view.h"

namespace jltest {

// The texts of the shown single-line labels under `root` that are not shown
// whole: ended in an ellipsis, or reaching past the sides of what the views
// around the label show of it (a label scrolled out of view is not judged).
inline QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (jl::ui::Label* l : root->findChildren<jl::ui::Label*>()) {
        const QString text = l->text();
        if (!l->isVisible() || text.isEmpty() || l->wordWrap()) continue;
        if (l->displayedText() != text) {
            cut << text;
            continue;
        }
        // Where the text's letters are, by the label's alignment.
        const QRect box = l->contentsRect();
        const int width = QFontMetrics(l->font()).horizontalAdvance(text);
        int x = box.left();
        if (l->alignment() & Qt::AlignRight) x = box.right() + 1 - width;
        if (l->alignment() & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
        QRect letters(l->mapTo(root, QPoint(x, box.top())), QSize(width, box.height()));
        // What the label's parents show of it.
        QRect shown(l->mapTo(root, QPoint(0, 0)), l->size());
        for (QWidget* p = l->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
            shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        if (shown.top() > letters.bottom() || shown.bottom() < letters.top())
            continue;  // out of view
        if (letters.left() < shown.left() || letters.right() > shown.right()) cut << text;
    }
    return cut;
}

}  // namespace jltest
